#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/prices/effective.hpp"
#include "norvane/application_api/prices/targets.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::prices {
namespace {

using namespace norvane_application_api::test_support;

// Already in written order, with the tag first, so it is its own expected output and the target of
// the reordered row. The edit context below spells the same locator out again, so a change here
// does not reach it.
constexpr std::string_view price_binding_locator = R"({"kind":"binding","binding_id":"b"})";
// Holds a second tagged object inside the first: the outer `kind` picks the locator variant, the
// inner one the model identity, and each is checked against its own list of names.
constexpr std::string_view price_source_model_locator =
    R"({"kind":"source_model","source_id":"s","model_identity":{"kind":"local_model","id":"m"}})";

// The tag may come last, so the members can't be judged until `kind` has been found. The same
// member is then known or unknown by variant: `binding_id` is required under `binding` and refused
// under `source_model`. There is no positional form, so an array is refused outright. An empty
// `binding_id` passes, since reading checks the shape and not whether the id is usable.
TEST(PriceTargetLocator, TheTagStandsAnywhereAndEachVariantTakesOnlyItsOwnMembers) {
  // A row whose second text starts with "error: " expects the read to fail with that message; for
  // the others the second text is what the value must be written back as.
  check_value_rows<PriceTargetLocatorV1>({
      {price_binding_locator, price_binding_locator},
      {R"({"binding_id":"b","kind":"binding"})", price_binding_locator},
      {R"({"model_identity":{"id":"m","kind":"local_model"},"source_id":"s","kind":"source_model"})",
       price_source_model_locator},
      {R"({"kind":"binding","binding_id":""})", R"({"kind":"binding","binding_id":""})"},
      {R"({"kind":"binding","binding_id":"b","source_id":"s"})",
       "error: unknown field `source_id`, expected `binding_id`"},
      {R"({"kind":"source_model","source_id":"s","model_identity":{"kind":"local_model","id":"m"},"binding_id":"b"})",
       "error: unknown field `binding_id`, expected `source_id` or `model_identity`"},
      {R"({"kind":"binding"})", "error: missing field `binding_id`"},
      {R"({"kind":"source_model","source_id":"s"})", "error: missing field `model_identity`"},
      {R"({"kind":"Binding","binding_id":"b"})",
       "error: unknown variant `Binding`, expected `binding` or `source_model`"},
      {R"({"kind":"source_model","source_id":"s","model_identity":{"kind":"model","id":"m"}})",
       "error: unknown variant `model`, expected `catalog_model` or `local_model`"},
      {R"({"binding_id":"b"})", "error: missing field `kind`"},
      {R"(["binding","b"])",
       "error: invalid type: sequence, expected internally tagged enum PriceTargetLocatorV1"},
      {"null", "error: invalid type: null, expected internally tagged enum PriceTargetLocatorV1"},
  });
  // Command arguments keep repeats while they are read: a tag given twice is refused, even with one value.
  check_text_rows<PriceTargetLocatorV1>({
      {R"({"kind":"binding","binding_id":"b","kind":"binding"})", "error: duplicate field `kind`"},
      {R"({"kind":"binding","binding_id":"b","binding_id":"c"})", "error: duplicate field `binding_id`"},
  });
}

// Names match exactly, so neither a capital nor a hyphen in place of the underscore is forgiven.
// The map form of a name, `{"output":null}`, is refused as well, although the agent check scope
// accepts that form.
TEST(PriceRateField, OnlyTheFourExactNamesRead) {
  check_value_rows<PriceRateFieldV1>({
      {R"("input_uncached")", R"("input_uncached")"},
      {R"("output")", R"("output")"},
      {R"("cache_read")", R"("cache_read")"},
      {R"("cache_write")", R"("cache_write")"},
      {R"("Output")",
       "error: unknown variant `Output`, expected one of `input_uncached`, `output`, `cache_read`, "
       "`cache_write`"},
      {R"("cache-read")",
       "error: unknown variant `cache-read`, expected one of `input_uncached`, `output`, `cache_read`, "
       "`cache_write`"},
      {R"({"output":null})", "error: invalid type: map, expected a string"},
      {"1", "error: invalid type: integer `1`, expected a string"},
  });
}

// The three revisions have different values, 7, 2 and 0, so members swapped by the reader or
// writer would show in the text. The tests below replace fragments of this literal by exact
// spelling, commas included, so reordering or reformatting it means changing those fragments too.
constexpr std::string_view price_edit_context =
    R"({"target_locator":{"kind":"binding","binding_id":"b"},"expected_source_revision":7,)"
    R"("expected_binding_revision":2,"expected_override_revision":0})";

// The limits are those of u64. 18446744073709551615 is the largest value and must come back digit
// for digit, not rounded through a double. One more no longer fits an integer and is read as
// 1.8446744073709552e+19, so the complaint is about the type, whereas -1 is still an integer and
// gets a complaint about its value. A revision of 0 is accepted.
TEST(PriceEditContext, TheThreeRevisionsAreRequiredNumbers) {
  // Where a row drops a member, the fragment includes its trailing comma. Otherwise the text would
  // be broken JSON and a syntax error would hide the missing-field message.
  check_value_rows<PriceEditContextV1>({
      {price_edit_context, price_edit_context},
      {replaced(price_edit_context, R"("expected_source_revision":7)",
                R"("expected_source_revision":18446744073709551615)"),
       replaced(price_edit_context, R"("expected_source_revision":7)",
                R"("expected_source_revision":18446744073709551615)")},
      {replaced(price_edit_context, R"("expected_binding_revision":2,)", ""),
       "error: missing field `expected_binding_revision`"},
      {replaced(price_edit_context, R"("expected_binding_revision":2)", R"("expected_binding_revision":"2")"),
       R"(error: invalid type: string "2", expected u64)"},
      {replaced(price_edit_context, R"("expected_override_revision":0)",
                R"("expected_override_revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {replaced(price_edit_context, R"("expected_source_revision":7)", R"("expected_source_revision":7.5)"),
       "error: invalid type: floating point `7.5`, expected u64"},
      {replaced(price_edit_context, R"("expected_source_revision":7)",
                R"("expected_source_revision":18446744073709551616)"),
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {replaced(price_edit_context, R"("expected_source_revision":7)", R"("expected_source_revision":null)"),
       "error: invalid type: null, expected u64"},
      {replaced(price_edit_context, R"("target_locator":{"kind":"binding","binding_id":"b"},)", ""),
       "error: missing field `target_locator`"},
      {replaced(price_edit_context, R"("expected_override_revision":0)",
                R"("expected_override_revision":0,"source_id":"s")"),
       "error: unknown field `source_id`, expected one of `target_locator`, `expected_source_revision`, "
       "`expected_binding_revision`, `expected_override_revision`"},
  });
  // Standing alone, an absent context is written as null. As a member of a reply item it is left
  // out instead, which the last test in this file shows.
  check_value_rows<std::optional<PriceEditContextV1>>(
      {{"null", "null"}, {price_edit_context, price_edit_context}});
}

// The list is passed on without tidying: two identical targets with the same `query_id` both stay,
// an empty `query_id` is kept, and "usd" is not raised to "USD". Only `valuation_kind` is held to
// a fixed set of names. An empty list is allowed, but a missing or null one is not.
TEST(GetEffectivePrices, TargetsAreRequiredAndSentAsGiven) {
  // Joined at run time because adjacent raw literals can't be concatenated with a string_view
  // constant. The members stand in written order, so the same string can be used on both sides of
  // a row.
  const std::string target = R"({"query_id":"q","target_locator":)" +
                             std::string(price_source_model_locator) +
                             R"(,"currency":"USD","valuation_kind":"api_equivalent"})";
  // The third row reverses the members at both levels and expects them back as `query_id`,
  // `target_locator`, `currency`, `valuation_kind`, with the locator's tag first.
  check_value_rows<GetEffectivePricesV2>({
      {R"({"targets":[]})", R"({"targets":[]})"},
      {R"({"targets":[)" + target + "," + target + "]}", R"({"targets":[)" + target + "," + target + "]}"},
      {R"({"targets":[{"valuation_kind":"usage_estimate","currency":"usd","target_locator":{"binding_id":"b","kind":"binding"},"query_id":""}]})",
       R"({"targets":[{"query_id":"","target_locator":{"kind":"binding","binding_id":"b"},"currency":"usd","valuation_kind":"usage_estimate"}]})"},
      {"{}", "error: missing field `targets`"},
      {R"({"targets":null})", "error: invalid type: null, expected a sequence"},
      {R"({"targets":[],"limit":1})", "error: unknown field `limit`, expected `targets`"},
      {R"({"targets":[)" + replaced(target, R"(,"currency":"USD")", "") + "]}",
       "error: missing field `currency`"},
      {R"({"targets":[)" + replaced(target, "api_equivalent", "list_price") + "]}",
       "error: unknown variant `list_price`, expected `usage_estimate` or `api_equivalent`"},
      {R"({"targets":[)" + replaced(target, R"("query_id":"q")", R"("query_id":1)") + "]}",
       "error: invalid type: integer `1`, expected a string"},
  });
}

// The fixture covers both states of the optional context, present on the first item and absent on
// the second, so the round trip exercises both ways of writing an item.
TEST(EffectivePricesResult, TheStandInsReplyReadsBackUnchanged) {
  expect_fixture_round_trip<EffectivePricesResultV2>("GetEffectivePrices.json");
  const auto result = read_value_record<EffectivePricesResultV2>(standin_fixture("GetEffectivePrices.json"));
  // An assertion that stops the test, because the lines below index items 0 and 1.
  ASSERT_EQ(result.items.size(), 2u);
  // Stops here too, since the next line reads through the optional.
  ASSERT_TRUE(result.items[0].edit_context.has_value());
  EXPECT_EQ(result.items[0].edit_context->expected_binding_revision, 2u);
  EXPECT_FALSE(result.items[1].edit_context.has_value());
}

// Two optional members follow opposite rules. A missing `generation_ref` is added to the output as
// null, while a null `edit_context` vanishes from it. `evaluated_at` is signed, so -5 passes.
// 9223372036854775808 is one past the i64 maximum but still fits an unsigned integer, so it is
// refused by value and not as a floating point number.
TEST(EffectivePricesResult, OptionalMembersAreWrittenAsTheirRulesSay) {
  const json::Value reply = parsed(standin_fixture("GetEffectivePrices.json"));
  // The same text goes into inputs and expected outputs, so the rows hold only while the fixture's
  // quote is already in the form the writer produces.
  const std::string quote = standin_member(reply.as_object().at("items").as_array().at(0), "quote");
  const std::string item = R"({"query_id":"q","quote":)" + quote + "}";
  // The context comes last because that is where the writer puts it, so this item must survive a
  // row unchanged.
  const std::string item_with_context =
      R"({"query_id":"q","quote":)" + quote + R"(,"edit_context":)" + std::string(price_edit_context) + "}";
  // Adds the outer braces, so the rows list members only. The view is copied into a new string
  // before the call returns, which lets callers pass a temporary concatenation.
  const auto answer = [](std::string_view members) { return "{" + std::string(members) + "}"; };
  // Unknown members are refused at this level, unlike in the machine envelope, so a reply with an
  // extra member such as `display_rates` fails as a whole.
  check_value_rows<EffectivePricesResultV2>({
      {answer(R"("pending_activation":true,"evaluated_at":0,"items":[])"),
       answer(R"("pending_activation":true,"generation_ref":null,"evaluated_at":0,"items":[])")},
      {answer(R"("items":[)" + item +
              R"(],"evaluated_at":-5,"generation_ref":null,"pending_activation":false)"),
       answer(R"("pending_activation":false,"generation_ref":null,"evaluated_at":-5,"items":[)" + item +
              "]")},
      {answer(R"("pending_activation":false,"evaluated_at":1,"items":[{"edit_context":null,"quote":)" +
              quote + R"(,"query_id":"q"}])"),
       answer(R"("pending_activation":false,"generation_ref":null,"evaluated_at":1,"items":[)" + item + "]")},
      {answer(R"("pending_activation":false,"evaluated_at":1,"items":[)" + item_with_context + "]"),
       answer(R"("pending_activation":false,"generation_ref":null,"evaluated_at":1,"items":[)" +
              item_with_context + "]")},
      {answer(R"("pending_activation":null,"evaluated_at":0,"items":[])"),
       "error: invalid type: null, expected a boolean"},
      {answer(R"("evaluated_at":0,"items":[])"), "error: missing field `pending_activation`"},
      {answer(R"("pending_activation":true,"items":[])"), "error: missing field `evaluated_at`"},
      {answer(R"("pending_activation":true,"evaluated_at":0)"), "error: missing field `items`"},
      {answer(R"("pending_activation":true,"evaluated_at":0,"items":null)"),
       "error: invalid type: null, expected a sequence"},
      {answer(R"("pending_activation":true,"evaluated_at":1.5,"items":[])"),
       "error: invalid type: floating point `1.5`, expected i64"},
      {answer(R"("pending_activation":true,"evaluated_at":"1","items":[])"),
       R"(error: invalid type: string "1", expected i64)"},
      {answer(R"("pending_activation":true,"evaluated_at":9223372036854775808,"items":[])"),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {answer(R"("pending_activation":true,"evaluated_at":0,"items":[{"query_id":"q"}])"),
       "error: missing field `quote`"},
      {answer(R"("pending_activation":true,"evaluated_at":0,"items":[{"query_id":"q","quote":null}])"),
       "error: invalid type: null, expected struct FrozenPriceQuoteV1"},
      {answer(R"("pending_activation":true,"evaluated_at":0,"items":[],"display_rates":[])"),
       "error: unknown field `display_rates`, expected one of `pending_activation`, `generation_ref`, "
       "`evaluated_at`, "
       "`items`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::prices
