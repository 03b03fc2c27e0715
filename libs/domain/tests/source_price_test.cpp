/*
 * Checks the price records: identifier and evidence rules, the target a price belongs to, decimal
 * token rates, schedules, settings and the frozen quote. Validation answers with a number, where
 * 255 means valid, while reading JSON gives a record or an error message. The two are kept apart,
 * so a source digest too short for validation can still be read and written unchanged. JSON
 * fragments are joined into larger records, and the same fragments build both input and expected
 * text. Rows that repeat a member stand in check_text_rows tables.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <initializer_list>
#include <string>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/compute/price.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::compute::source_price {
namespace {

const std::string source_digest = "sha256:" + std::string(64, 'b');

// A target that passes validation; tests take one and change what they need. It returns a new
// value on each call, so a change does not reach the next row.
PriceTargetV1 target() {
  return {workspace::WorkspaceId::from_unchecked_text("personal/default"), "openai",
          change::CanonicalDigest::from_unchecked_text(source_digest), CatalogModel{"gpt-5"}, "USD",
          PriceValuationKindV1::usage_estimate};
}

// The identifier rows take 1 and 256 characters and refuse 0 and 257. Dots, slashes, colons,
// dashes and underscores are allowed, but not two dots or two slashes in a row. Evidence must be
// sha256: in lower case followed by 64 hex digits of either case, and must not be the digest of
// empty content.
TEST(ComputeRules, IdentifiersAndEvidence) {
  const std::pair<std::string, std::uint8_t> identifiers[] = {
      {"a", 255}, {std::string(256, 'a'), 255}, {std::string(257, 'a'), 1}, {"", 1}, {"provider/model-1:beta_2", 255},
      {"a..b", 1}, {"a//b", 1}, {"/", 255}, {"a b", 1}, {"a@b", 1}, {"é", 1}, {"a\n", 1},
  };
  for (const auto& [text, kind] : identifiers) EXPECT_EQ(common::validate_identifier(text), kind) << text;
  // The digest of zero bytes has the right shape, yet it stands for no content and is refused with
  // the same kind as malformed evidence.
  const std::string empty_content = change::CanonicalDigest::of_bytes(std::string_view()).text();
  std::string upper_empty = empty_content;
  // Index 7 is the first character after the prefix sha256:, so only the hex digits change case.
  // Writing the empty digest in capitals must not get it past the rule.
  for (std::size_t i = 7; i < upper_empty.size(); ++i) upper_empty[i] = static_cast<char>(std::toupper(upper_empty[i]));
  const std::pair<std::string, std::uint8_t> evidence[] = {
      {"sha256:" + std::string(64, 'a'), 255}, {"sha256:" + std::string(64, 'A'), 255},
      {"sha256:" + std::string(63, 'a'), 6},   {"SHA256:" + std::string(64, 'a'), 6},
      {empty_content, 6},                      {upper_empty, 6},
      {"", 6},
  };
  for (const auto& [text, kind] : evidence) EXPECT_EQ(common::validate_evidence(text), kind) << text;
}

// The workspace is checked before the source and the source before the currency, as the rows with
// two faults show. The kinds differ by member: 17 for workspace and currency, 1 for source and
// model, 6 for the source digest. So a//b gives 17 as a workspace, although validate_identifier
// answers 1 for that text.
TEST(PriceTarget, ValidationStopsAtTheFirstFailingRule) {
  struct Case {
    const char* name;
    void (*change)(PriceTargetV1&);
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"valid", [](PriceTargetV1&) {}, 255},
      {"workspace with //", [](PriceTargetV1& t) { t.workspace_id = workspace::WorkspaceId::from_unchecked_text("a//b"); }, 17},
      {"bad workspace and source",
       [](PriceTargetV1& t) {
         t.workspace_id = workspace::WorkspaceId::from_unchecked_text("");
         t.source_id = "a b";
       },
       17},
      {"bad source and currency",
       [](PriceTargetV1& t) {
         t.source_id = "";
         t.currency = "usd";
       },
       1},
      {"empty-content digest", [](PriceTargetV1& t) { t.source_identity_digest = change::CanonicalDigest::of_bytes(std::string_view()); }, 6},
      {"local model with ..", [](PriceTargetV1& t) { t.model_identity = LocalModel{"a..b"}; }, 1},
      {"two-letter currency", [](PriceTargetV1& t) { t.currency = "EU"; }, 17},
      {"GBP", [](PriceTargetV1& t) { t.currency = "GBP"; }, 255},
  };
  for (const auto& each : cases) {
    auto value = target();
    each.change(value);
    EXPECT_EQ(value.validate(), each.kind) << each.name;
    // digest() must refuse what validate() refuses, so a target that fails validation has no
    // digest.
    EXPECT_EQ(value.digest().has_value(), each.kind == 255) << each.name;
  }
}

TEST(PriceTarget, DigestIsTheCanonicalTextsAndReadingIsStrict) {
  // The digest is taken over compact text with the member names sorted, also inside
  // model_identity, where id comes before kind. The codec writes another order, starting with
  // workspace_id, so hashing its text would give a different digest.
  const std::string canonical = R"({"currency":"USD","model_identity":{"id":"gpt-5","kind":"catalog_model"},)"
                                R"("source_id":"openai","source_identity_digest":")" + source_digest +
                                R"(","valuation_kind":"usage_estimate","workspace_id":"personal/default"})";
  EXPECT_EQ(target().digest().value(), change::CanonicalDigest::of_bytes(canonical));
  // The digest covers the kind as well as the id, so a local and a catalog model both called gpt-5
  // are different targets.
  auto other = target();
  other.model_identity = LocalModel{"gpt-5"};
  EXPECT_NE(other.digest().value(), target().digest().value());
  EXPECT_EQ(json::codec::to_compact(target()),
            R"({"workspace_id":"personal/default","source_id":"openai","source_identity_digest":")" + source_digest +
                R"(","model_identity":{"kind":"catalog_model","id":"gpt-5"},"currency":"USD","valuation_kind":"usage_estimate"})");

  EXPECT_TRUE(json::codec::from_value<PriceTargetV1>(*json::parse(json::codec::to_compact(target()))));
  auto local = json::codec::from_value<PriceModelIdentityV1>(*json::parse(R"({"id":"m","kind":"local_model"})"));
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, PriceModelIdentityV1(LocalModel{"m"}));
  // Refused are a missing id, a missing kind, a null id, an extra member and the array form. Each
  // text is valid JSON, so the parse result can be dereferenced and the refusal comes from the
  // codec, not the parser.
  for (const char* refused : {R"({"kind":"catalog_model"})", R"({"id":"m"})", R"({"kind":"local_model","id":null})",
                              R"({"kind":"catalog_model","id":"m","x":1})", R"(["catalog_model","m"])"}) {
    EXPECT_FALSE(json::codec::from_value<PriceModelIdentityV1>(*json::parse(refused))) << refused;
  }
  EXPECT_EQ(testing::from_value_written<PriceModelIdentityV1>(R"(["catalog_model","m"])"),
            "error: invalid type: sequence, expected internally tagged enum PriceModelIdentityV1");
  auto extra = *json::parse(json::codec::to_compact(target()));
  extra.as_object()["x"] = 1;
  EXPECT_FALSE(json::codec::from_value<PriceTargetV1>(extra));
}

}  // namespace
}  // namespace norvane_domain::compute::source_price

namespace norvane_domain::compute::source_price {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

// One whole unit is 1000000 micros, and a fraction is filled up to six digits: 3.75 gives 3 *
// 1000000 + 750000 = 3750000. Leading zeros are allowed as long as the text has at most 27 bytes,
// and the largest result is 18446744073709551615, the u64 maximum.
TEST(TokenRateDecimal, AcceptsExactDecimalsOfMicros) {
  const std::pair<std::string, std::uint64_t> accepted[] = {
      {"0", 0},
      {"1", 1'000'000},
      {"1.5", 1'500'000},
      {"3.75", 3'750'000},
      {"0.000001", 1},
      {"1.500000", 1'500'000},
      {"007", 7'000'000},
      {"18446744073709", 18'446'744'073'709'000'000u},
      {"18446744073709.551615", 18'446'744'073'709'551'615u},
      {std::string(26, '0') + "1", 1'000'000},
      {std::string(19, '0') + "1.000001", 1'000'001},
  };
  for (const auto& [text, micros] : accepted) {
    auto rate = TokenRateV1::parse_decimal(text);
    ASSERT_TRUE(rate) << text;
    EXPECT_EQ(rate->micros_per_million_tokens, micros) << text;
  }
}

// Each way to overflow has its row: 18446744073709.551616 is one micro too many and fails in the
// addition, 18446744073710 fails in the multiplication by 1000000, and 18446744073709551616 does
// not fit as an integer part. A fraction needs 1 to 6 digits, so 0.0000001 is refused rather than
// rounded to 0. Signs, exponents, blanks, separators and bytes outside ASCII are refused too.
TEST(TokenRateDecimal, RefusesEverythingElseWithKind17) {
  const std::string refused[] = {
      // overflow of the multiplication, the addition or the integer part itself
      "18446744073709.551616", "18446744073710", "99999999999999999999999", "18446744073709551616",
      // length: 28 bytes, even of a small value
      std::string(27, '0') + "1", "",
      // shape
      ".5", "1.", ".", "1.2.3", "1..5", "0.0000001", "1.2345678",
      // characters
      "+1", "-1", "1e6", "1,5", "1_000", " 1", "1 ", "\xd9\xa1", "1.\xd9\xa1", "0x10", "1\n",
  };
  for (const auto& text : refused) {
    auto rate = TokenRateV1::parse_decimal(text);
    ASSERT_FALSE(rate) << text;
    EXPECT_EQ(rate.error(), 17) << text;
  }
}

// The tag state chooses the variant and may stand after the other members. Each variant takes only
// its own member, so reason beside a known rate counts as an unknown field.
TEST(TokenRate, ObjectTaggedByState) {
  // Micros must be an integer in the u64 range. 1e6 is refused though its value is whole, since
  // the exponent makes it floating point. 18446744073709551616, one above the maximum, is also
  // read as floating point and so fails on its type, while -1 stays an integer and fails on its
  // value.
  check_value_rows<TokenRateV1>({
      {R"({"micros_per_million_tokens":18446744073709551615,"state":"known"})",
       R"({"state":"known","micros_per_million_tokens":18446744073709551615})"},
      {R"({"reason":"unverified_offer_mapping","state":"unknown"})",
       R"({"state":"unknown","reason":"unverified_offer_mapping"})"},
      {R"({"state":"known","micros_per_million_tokens":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"state":"known","micros_per_million_tokens":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"state":"known","micros_per_million_tokens":1e6})",
       "error: invalid type: floating point `1000000.0`, expected u64"},
      {R"({"state":"known","micros_per_million_tokens":"5"})",
       "error: invalid type: string \"5\", expected u64"},
      {R"({"state":"known","micros_per_million_tokens":18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"state":"known"})", "error: missing field `micros_per_million_tokens`"},
      {R"({"state":"known","micros_per_million_tokens":1,"reason":"ambiguous_rule"})",
       "error: unknown field `reason`, expected `micros_per_million_tokens`"},
      {R"({"state":"unknown","reason":"Ambiguous_rule"})",
       "error: unknown variant `Ambiguous_rule`, expected one of `snapshot_unavailable`, `target_not_in_snapshot`, "
       "`price_not_collected`, `cache_rate_not_collected`, `unsupported_billing_condition`, "
       "`invalid_execution_time`, `ambiguous_rule`, `disabled_rule`, `unverified_offer_mapping`"},
      {R"({"state":"Known","micros_per_million_tokens":1})",
       "error: unknown variant `Known`, expected `known` or `unknown`"},
      {R"({"micros_per_million_tokens":1})", "error: missing field `state`"},
      {R"(["known",1])", "error: invalid type: sequence, expected internally tagged enum TokenRateV1"},
  });
  check_text_rows<TokenRateV1>({
      {R"({"state":"known","micros_per_million_tokens":1,"micros_per_million_tokens":2})",
       "error: duplicate field `micros_per_million_tokens`"},
      {R"({"state":"known","micros_per_million_tokens":1,"state":"known"})", "error: duplicate field `state`"},
  });
}

// All four rates must be present: one that was not collected is given as unknown with a reason,
// not left out. Members may come in another order and are written as input_uncached, output,
// cache_read, cache_write.
TEST(TokenRate, RatesNeedAllFourAndKeepTheirOrder) {
  const std::string known = R"({"state":"known","micros_per_million_tokens":1})";
  const std::string unknown = R"({"state":"unknown","reason":"cache_rate_not_collected"})";
  const std::string written = R"({"input_uncached":)" + known + R"(,"output":)" + known + R"(,"cache_read":)" +
                              unknown + R"(,"cache_write":)" + unknown + "}";
  const std::string shuffled = R"({"cache_write":)" + unknown + R"(,"cache_read":)" + unknown + R"(,"output":)" +
                               known + R"(,"input_uncached":)" + known + "}";
  const std::string without_cache_write = R"({"input_uncached":)" + known + R"(,"output":)" + known +
                                          R"(,"cache_read":)" + unknown + "}";
  const std::string fifth = written.substr(0, written.size() - 1) + R"(,"reasoning":)" + known + "}";
  check_value_rows<TokenRatesV1>({
      {shuffled, written},
      {without_cache_write, "error: missing field `cache_write`"},
      {fifth,
       "error: unknown field `reasoning`, expected one of `input_uncached`, `output`, `cache_read`, `cache_write`"},
      {"[]", "error: invalid type: sequence, expected struct TokenRatesV1"},
  });
  check_text_rows<TokenRatesV1>({
      {written.substr(0, written.size() - 1) + R"(,"output":)" + known + "}", "error: duplicate field `output`"},
  });
  check_value_rows<PriceUnitV1>({
      {R"("micros_per_million_tokens")", R"("micros_per_million_tokens")"},
      {R"("micros")", "error: unknown variant `micros`, expected `micros_per_million_tokens`"},
  });
}

// Reading checks that numbers fit their types and does not compare them: an effective_until before
// effective_from and an end minute before the start are both taken. Weekdays do change: they are
// sorted and repeated days are dropped, so [5,1,5,3] is written as [1,3,5].
TEST(PriceSchedule, CarriesValuesInTheirRangesAndMergesWeekdays) {
  // Supplies the six members that stay the same, with -32768 as the lowest i16 value, and closes
  // the object after the part under test.
  const auto schedule = [](std::string_view changed) {
    return R"({"timezone_id":"Europe/Paris","timezone_data_revision":"2026a","schedule_compile_version":"1",)"
           R"("effective_from":100,"effective_until":-100,"utc_offset_minutes":-32768,)" +
           std::string(changed) + "}";
  };
  const std::string tail = R"("weekdays":[1,3,5],"start_minute":1439,"end_minute":0)";
  // The short inputs at the end hold one bad member each, whose value is refused before the
  // missing members are noticed. 9223372036854775808 is one above the i64 maximum but still read
  // as an integer, so the message speaks of its value and not of its type.
  check_value_rows<price::PriceScheduleV1>({
      {schedule(R"("weekdays":[5,1,5,3],"start_minute":1439,"end_minute":0)"), schedule(tail)},
      {schedule(R"("end_minute":0,"start_minute":1439,"weekdays":[])"),
       schedule(R"("weekdays":[],"start_minute":1439,"end_minute":0)")},
      {schedule(R"("weekdays":[256],"start_minute":0,"end_minute":0)"),
       "error: invalid value: integer `256`, expected u8"},
      {schedule(R"("weekdays":[-1],"start_minute":0,"end_minute":0)"),
       "error: invalid value: integer `-1`, expected u8"},
      {schedule(R"("weekdays":[1.0],"start_minute":0,"end_minute":0)"),
       "error: invalid type: floating point `1.0`, expected u8"},
      {schedule(R"("weekdays":null,"start_minute":0,"end_minute":0)"),
       "error: invalid type: null, expected a sequence"},
      {schedule(R"("weekdays":[],"start_minute":65536,"end_minute":0)"),
       "error: invalid value: integer `65536`, expected u16"},
      {schedule(R"("weekdays":[],"start_minute":0)"), "error: missing field `end_minute`"},
      {schedule(tail + R"(,"days":[])"),
       "error: unknown field `days`, expected one of `timezone_id`, `timezone_data_revision`, "
       "`schedule_compile_version`, `effective_from`, `effective_until`, `utc_offset_minutes`, `weekdays`, "
       "`start_minute`, `end_minute`"},
      {R"({"timezone_id":null})", "error: invalid type: null, expected a string"},
      {R"({"utc_offset_minutes":32768})", "error: invalid value: integer `32768`, expected i16"},
      {R"({"effective_from":9223372036854775808})", "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"effective_until":1.5})", "error: invalid type: floating point `1.5`, expected i64"},
  });
  check_text_rows<price::PriceScheduleV1>({
      {schedule(tail + R"(,"end_minute":0)"), "error: duplicate field `end_minute`"},
  });
}

// The digest and revision of a reference are not judged on reading: an empty digest, sha256:ABC
// and revision 0 come back as they went in.
TEST(PriceProvenance, ReferencesAreCarriedExactly) {
  for (const char* origin : {"manual", "catalog", "legacy_override", "api_reference", "unknown"}) {
    const std::string text = "\"" + std::string(origin) + "\"";
    EXPECT_EQ(testing::from_value_written<PriceOriginV1>(text), text);
  }
  const std::string origins = "`manual`, `catalog`, `legacy_override`, `api_reference`, `unknown`";
  // Names match exactly: a capital, a shortened name or a dash in place of the underscore is
  // refused.
  check_value_rows<PriceOriginV1>({
      {R"("Manual")", "error: unknown variant `Manual`, expected one of " + origins},
      {R"("api")", "error: unknown variant `api`, expected one of " + origins},
      {R"("legacy-override")", "error: unknown variant `legacy-override`, expected one of " + origins},
  });
  check_value_rows<PriceFactRefV1>({
      {R"({"digest":"","revision":0,"id":"f"})", R"({"id":"f","revision":0,"digest":""})"},
      {R"({"id":"f","revision":18446744073709551615,"digest":"sha256:ABC"})",
       R"({"id":"f","revision":18446744073709551615,"digest":"sha256:ABC"})"},
      {R"({"id":"f","revision":-1,"digest":"d"})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"id":"f","revision":1.5,"digest":"d"})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"id":"f","revision":"3","digest":"d"})", "error: invalid type: string \"3\", expected u64"},
      {R"({"id":"f","revision":18446744073709551616,"digest":"d"})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"id":"f","revision":1})", "error: missing field `digest`"},
      {R"({"id":"f","revision":1,"digest":"d","source":"s"})",
       "error: unknown field `source`, expected one of `id`, `revision`, `digest`"},
      {R"(["f",1,"d"])", "error: invalid type: sequence, expected struct PriceFactRefV1"},
  });
  // An empty list of catalog references is valid, but the member must be there and must not be
  // null. The references keep their order, and an error inside one becomes the error of the whole
  // record, without naming its place.
  check_value_rows<PriceGenerationRefV1>({
      {R"({"catalog_refs":[],"configuration_revision":2,"digest":"x","id":"g"})",
       R"({"id":"g","digest":"x","configuration_revision":2,"catalog_refs":[]})"},
      {R"({"id":"g","digest":"x","configuration_revision":2,)"
       R"("catalog_refs":[{"id":"a","revision":1,"digest":"d"},{"id":"b","revision":0,"digest":"e"}]})",
       R"({"id":"g","digest":"x","configuration_revision":2,)"
       R"("catalog_refs":[{"id":"a","revision":1,"digest":"d"},{"id":"b","revision":0,"digest":"e"}]})"},
      {R"({"id":"g","digest":"x","configuration_revision":2})", "error: missing field `catalog_refs`"},
      {R"({"id":"g","digest":"x","configuration_revision":2,"catalog_refs":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"id":"g","digest":"x","configuration_revision":2,)"
       R"("catalog_refs":[{"id":"a","revision":1,"digest":"d"},{"id":"b","digest":"e"}]})",
       "error: missing field `revision`"},
  });
  check_value_rows<PriceReferenceOfferV1>({
      {R"({"offer_ref":"o","model_configuration_id":"m"})", R"({"model_configuration_id":"m","offer_ref":"o"})"},
      {R"({"model_configuration_id":"m"})", "error: missing field `offer_ref`"},
      {R"({"model_configuration_id":"m","offer":"o"})",
       "error: unknown field `offer`, expected `model_configuration_id` or `offer_ref`"},
  });
  check_text_rows<PriceFactRefV1>({
      {R"({"id":"f","revision":1,"digest":"d","id":"f"})", "error: duplicate field `id`"},
  });
}

// The kind decides how strict reading is. For set, rates are required and another member is
// refused. For follow_catalog, which carries no data of its own, other members are dropped and do
// not come back in the written text.
TEST(PriceSetting, SetCarriesRatesAndFollowCatalogDropsTheRest) {
  const std::string rates =
      R"({"input_uncached":{"state":"known","micros_per_million_tokens":3750000},)"
      R"("output":{"state":"known","micros_per_million_tokens":15000000},)"
      R"("cache_read":{"state":"unknown","reason":"cache_rate_not_collected"},)"
      R"("cache_write":{"state":"unknown","reason":"cache_rate_not_collected"}})";
  check_value_rows<SourcePriceSettingV1>({
      {R"({"rates":)" + rates + R"(,"kind":"set"})", R"({"kind":"set","rates":)" + rates + "}"},
      {R"({"kind":"follow_catalog","rates":)" + rates + "}", R"({"kind":"follow_catalog"})"},
      {R"({"kind":"set"})", "error: missing field `rates`"},
      {R"({"kind":"set","rates":)" + rates + R"(,"note":1})", "error: unknown field `note`, expected `rates`"},
      {R"({"kind":"Set","rates":)" + rates + "}",
       "error: unknown variant `Set`, expected `set` or `follow_catalog`"},
      {R"({"kind":"followCatalog"})", "error: unknown variant `followCatalog`, expected `set` or `follow_catalog`"},
      {R"({"type":"follow_catalog"})", "error: missing field `kind`"},
      {R"("follow_catalog")",
       "error: invalid type: string \"follow_catalog\", expected internally tagged enum SourcePriceSettingV1"},
  });
  // Dropping members does not extend to the tag: kind given twice is refused for follow_catalog
  // too.
  check_text_rows<SourcePriceSettingV1>({
      {R"({"kind":"set","rates":)" + rates + R"(,"rates":)" + rates + "}", "error: duplicate field `rates`"},
      {R"({"kind":"follow_catalog","kind":"follow_catalog"})", "error: duplicate field `kind`"},
  });
  // The same split applies here: unsupported needs its condition, which may be empty, while
  // standard_tokens drops a condition it is given.
  check_value_rows<PriceBillingContextV1>({
      {R"({"condition":"","kind":"unsupported"})", R"({"kind":"unsupported","condition":""})"},
      {R"({"kind":"standard_tokens","condition":"night"})", R"({"kind":"standard_tokens"})"},
      {R"({"kind":"unsupported"})", "error: missing field `condition`"},
      {R"({"kind":"unsupported","condition":5})", "error: invalid type: integer `5`, expected a string"},
      {R"("standard_tokens")",
       "error: invalid type: string \"standard_tokens\", expected internally tagged enum PriceBillingContextV1"},
  });
}

// The members of a quote in writing order, with the four optional ones left out.
std::string quote_of(std::initializer_list<std::string_view> members) {
  // The text starts with the brace, so a size above 1 means that a member is already there and a
  // comma is due. An empty list gives {}.
  std::string text = "{";
  for (auto member : members) {
    if (text.size() > 1) text += ',';
    text += member;
  }
  return text + "}";
}

// Each constant from here to quote_digest is one whole member, so tests can reorder, leave out or
// repeat members. The digest in this one is far too short for the evidence rule, which reading
// does not apply.
constexpr std::string_view exact_target =
    R"("exact_target":{"workspace_id":"personal/default","source_id":"openai",)"
    R"("source_identity_digest":"sha256:ABCDEF","model_identity":{"kind":"catalog_model","id":"gpt-5"},)"
    R"("currency":"USD","valuation_kind":"usage_estimate"})";
constexpr std::string_view source_ref = R"("actual_source_ref":"openai")";
// Differs from the usage_estimate inside exact_target; reading does not compare the two.
constexpr std::string_view valuation = R"("valuation_kind":"api_equivalent")";
// In lower case, unlike the USD of the target, and kept as given.
constexpr std::string_view currency = R"("currency":"usd")";
constexpr std::string_view unit = R"("unit":"micros_per_million_tokens")";
// A known rate of 0 is distinct from an unknown rate: cache_write costs nothing, while the price
// of cache_read was not collected.
constexpr std::string_view rates =
    R"("rates":{"input_uncached":{"state":"known","micros_per_million_tokens":3750000},)"
    R"("output":{"state":"known","micros_per_million_tokens":15000000},)"
    R"("cache_read":{"state":"unknown","reason":"cache_rate_not_collected"},)"
    R"("cache_write":{"state":"known","micros_per_million_tokens":0}})";
constexpr std::string_view origin = R"("origin":"catalog")";
constexpr std::string_view overrides = R"("applied_override_refs":[])";
constexpr std::string_view rules = R"("selected_rule_refs":[{"id":"r","revision":3,"digest":"d"}])";
constexpr std::string_view execution = R"("attempt_execution_at":-5)";
constexpr std::string_view billing = R"("billing_context":{"kind":"standard_tokens"})";
constexpr std::string_view reasons = R"("unknown_reasons":["cache_rate_not_collected"])";
// Does not have the shape of a digest; reading carries this text along and does not compute the
// digest again to compare it.
constexpr std::string_view quote_digest = R"("quote_digest":"q1")";

// Absent and null mean the same for the four optional members, and both are written as null, so a
// written quote has all 17 members.
TEST(FrozenQuote, WritesEveryMemberInOrderWithNullsForAbsentValues) {
  // The thirteen required members in reverse, so the order of the written text cannot come from
  // the input.
  const std::string minimal = quote_of({quote_digest, reasons, billing, execution, rules, overrides, origin, rates,
                                        unit, currency, valuation, source_ref, exact_target});
  const std::string written =
      quote_of({R"("generation_ref":null)", exact_target, source_ref, R"("actual_offer_ref":null)",
                R"("reference_model_offer_ref":null)", valuation, currency, unit, rates, origin, overrides, rules,
                execution, R"("applied_schedule":null)", billing, reasons, quote_digest});
  const std::string schedule =
      R"("applied_schedule":{"timezone_id":"UTC","timezone_data_revision":"r","schedule_compile_version":"v",)"
      R"("effective_from":0,"effective_until":1,"utc_offset_minutes":0,"weekdays":[0,6],"start_minute":0,)"
      R"("end_minute":60})";
  const std::string full =
      quote_of({R"("generation_ref":{"id":"g","digest":"x","configuration_revision":1,"catalog_refs":[]})",
                exact_target, source_ref, R"("actual_offer_ref":"offer")",
                R"("reference_model_offer_ref":{"model_configuration_id":"m","offer_ref":"o"})", valuation,
                currency, unit, rates, origin, overrides, rules, execution, schedule, billing, reasons,
                quote_digest});
  // Gives the four optional members as null, some of them out of place; the result must equal the
  // one for leaving them out.
  const std::string nulls = quote_of({R"("applied_schedule":null)", R"("generation_ref":null)", exact_target,
                                      source_ref, valuation, currency, unit, rates, origin, overrides, rules,
                                      R"("actual_offer_ref":null)", execution, billing, reasons, quote_digest,
                                      R"("reference_model_offer_ref":null)"});
  const std::string names =
      "`generation_ref`, `exact_target`, `actual_source_ref`, `actual_offer_ref`, `reference_model_offer_ref`, "
      "`valuation_kind`, `currency`, `unit`, `rates`, `origin`, `applied_override_refs`, `selected_rule_refs`, "
      "`attempt_execution_at`, `applied_schedule`, `billing_context`, `unknown_reasons`, `quote_digest`";
  // One or two members are enough in the rows for value errors and unknown names, because these
  // stop the reading before missing members are looked for. The row that reads written back shows
  // that writing is stable: a written quote gives the same text again.
  check_value_rows<FrozenPriceQuoteV1>({
      {minimal, written},
      {nulls, written},
      {written, written},
      {full, full},
      {quote_of({exact_target, source_ref, valuation, currency, rates, origin, overrides, rules, execution, billing,
                 reasons, quote_digest}),
       "error: missing field `unit`"},
      {quote_of({exact_target, source_ref, valuation, currency, unit, rates, origin, overrides, rules, execution,
                 billing, quote_digest}),
       "error: missing field `unknown_reasons`"},
      {quote_of({exact_target, source_ref, valuation, currency, unit, rates, origin, rules, execution, billing,
                 reasons, quote_digest}),
       "error: missing field `applied_override_refs`"},
      {quote_of({exact_target, R"("quote_id":"x")"}), "error: unknown field `quote_id`, expected one of " + names},
      {quote_of({R"("attempt_execution_at":1.5)"}), "error: invalid type: floating point `1.5`, expected i64"},
      {quote_of({R"("attempt_execution_at":"5")"}), "error: invalid type: string \"5\", expected i64"},
      {quote_of({R"("attempt_execution_at":9223372036854775808)"}),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {quote_of({R"("actual_source_ref":null)"}), "error: invalid type: null, expected a string"},
      {quote_of({R"("unknown_reasons":null)"}), "error: invalid type: null, expected a sequence"},
      {R"([])", "error: invalid type: sequence, expected struct FrozenPriceQuoteV1"},
      {R"(null)", "error: invalid type: null, expected struct FrozenPriceQuoteV1"},
  });
  check_text_rows<FrozenPriceQuoteV1>({
      {minimal, written},
      {quote_of({rates, exact_target, source_ref, valuation, currency, unit, rates}),
       "error: duplicate field `rates`"},
  });
}

// Reading does not normalise: the source digest keeps its capitals, the currency stays in lower
// case, and a quote_digest that is no digest is kept, so the quote can be passed on as it came.
TEST(FrozenQuote, ReadFromTheDaemonsReplyKeepsItsTextsAsReceived) {
  const std::string text = quote_of({exact_target, source_ref, valuation, currency, unit, rates, origin, overrides,
                                     rules, execution, billing, reasons, R"("quote_digest":"not a digest")"});
  auto quote = json::codec::from_value<FrozenPriceQuoteV1>(testing::parsed(text));
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->exact_target.source_identity_digest.text(), "sha256:ABCDEF");
  EXPECT_EQ(quote->currency, "usd");
  EXPECT_EQ(quote->quote_digest.text(), "not a digest");
  EXPECT_EQ(quote->attempt_execution_at, -5);
  // std::get throws when the rate is unknown, so this line also checks which variant was read.
  EXPECT_EQ(std::get<KnownTokenRate>(quote->rates.input_uncached).micros_per_million_tokens, 3'750'000u);
  EXPECT_EQ(quote->rates.cache_read, TokenRateV1(UnknownTokenRate{PriceUnknownReasonV1::cache_rate_not_collected}));
  // Optional members left out of the text must be empty after reading, not filled with default
  // records.
  EXPECT_FALSE(quote->generation_ref || quote->actual_offer_ref || quote->reference_model_offer_ref ||
               quote->applied_schedule);
  // A quote can be written through a JSON value or straight to text, and both ways must give the
  // same bytes, member order included.
  EXPECT_EQ(json::to_compact(json::codec::to_value(*quote)), json::codec::to_compact(*quote));
}

}  // namespace
}  // namespace norvane_domain::compute::source_price
