/*
 * Checks the JSON forms, validation limits and equality of classifier auth headers, decision
 * connections and decision services, in a first and a second version. The JSON tables pair an
 * input with the text the record is written back as, or with "error: " and the whole message, so
 * error wording is part of what is held fixed. Inputs arrive by three paths, from text, from a
 * parsed value and from buffered content, and some forms are accepted on one path only. The
 * validation tables start from a record that passes and vary one property at a time, with limits
 * tried on both sides. The shared fixtures are constants, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/classifier.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;
using testing::from_buffered_written;
using testing::Row;

// Both writers give the same text, and that text reads back as the record written.
template <class T>
void expect_round_trip(const T& record) {
  // This text is written straight from the record, while the next line goes through a value tree
  // first. A member added to one writer and forgotten in the other, or written in another order,
  // makes the two differ here.
  const std::string compact = codec::to_compact(record);
  EXPECT_EQ(json::to_compact(codec::to_value(record)), compact);
  auto back = codec::from_text<T>(compact);
  // Has to stop before back is dereferenced when reading failed. The stop leaves this helper only,
  // so a caller that loops over several records still goes on to the next one.
  ASSERT_TRUE(back) << compact;
  EXPECT_EQ(*back, record) << compact;
}

using norvane_domain::testing::repeated;

// The limit counts characters, not bytes: the euro sign takes 3 bytes, so 128 of them are 384
// bytes and still pass a limit of 128, while 129 fail. Empty text fails whatever the limit.
TEST(CheckedText, Rule) {
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string text;
    std::uint64_t max;
    bool valid;
  };
  // White space, Unicode kinds included, is refused at either end but allowed inside, so U+00A0
  // fails in front of x and passes between a and b. U+FEFF and U+200B do not count as white space
  // and pass even at an end. Control characters fail anywhere, from tab through 0x7F up to U+009F.
  // The literals are split after \x7F and \xFF because the hex escape would otherwise take the
  // following b as one more digit.
  const Case cases[] = {
      {"", 128, false},
      {"   ", 128, false},
      {" x", 128, false},
      {"x ", 128, false},
      {"x\t", 128, false},
      {"\u00A0x", 128, false},
      {"x\u3000", 128, false},
      {"a b", 128, true},
      {"a\u00A0b", 128, true},
      {"a\u3000b", 128, true},
      {"\uFEFFx", 128, true},
      {"x\u200B", 128, true},
      {repeated(euro, 128), 128, true},
      {repeated(euro, 129), 128, false},
      {"a\tb", 128, false},
      {"a\nb", 128, false},
      {"a\x7F" "b", 128, false},
      {"a\u0085b", 128, false},
      {"a\u009Fb", 128, false},
      {"x", 0, false},
      {"x", 1, true},
      {"a\xFF" "b", 128, false},  // not UTF-8
  };
  // One expected value serves three functions: valid_text, text and valid_bounded_text have to
  // agree on each row. A change to the rule in one of them alone fails here.
  for (const auto& [value, max, valid] : cases) {
    EXPECT_EQ(valid_text(value, max), valid) << value << " / " << max;
    EXPECT_EQ(text(value, max), valid) << value;
    EXPECT_EQ(valid_bounded_text(value, max), valid) << value;
  }
}

// The refused names are of two kinds. Some contain a character outside the permitted set, such as
// a space, a colon, a slash or a non-ASCII letter; others are reserved names, compared without
// regard to case, so HOST and cOnNeCtIoN fail. The comparison takes the whole name: TE is refused
// but TEX passes. Authorization and Proxy-Authorization are not reserved. Length runs from 1 to
// 128.
TEST(ClassifierTransport, HeaderNames) {
  const std::pair<std::string, bool> cases[] = {
      {"X-Api-Key", true},
      {"TEX", true},
      {"Proxy-Authorization", true},
      {"authorization", true},
      {"!#$%&'*+-.^_`|~", true},
      {std::string(128, 't'), true},
      {std::string(129, 't'), false},
      {"", false},
      {"TE", false},
      {"Content-Length", false},
      {"HOST", false},
      {"Transfer-Encoding", false},
      {"cOnNeCtIoN", false},
      {"upgrade", false},
      {"Trailer", false},
      {"content-type", false},
      {"X Api", false},
      {"X:Api", false},
      {"X/Api", false},
      {"X\xC3\xA9", false},
  };
  for (const auto& [name, valid] : cases) {
    // Endpoint, timeout and secret reference are held at values that pass, so the name alone
    // decides the result.
    EXPECT_EQ(valid_classifier_transport("https://judge.example", 5000, ClassifierAuthHeaderV1{name, "vault/key"}),
              valid)
        << name;
  }
}

// The timeout must lie from 1 to 3,600,000 ms, which is one hour, both ends included. The endpoint
// follows the checked text rule with a limit of 2048 characters and is not parsed as a URL, which
// is why "not a url at all" passes. 2048 two-byte letters are 4096 bytes and pass too, so this
// limit also counts characters.
TEST(ClassifierTransport, EndpointTimeoutAndSecretReference) {
  struct Case {
    std::string endpoint;
    std::uint64_t timeout_ms;
    std::optional<ClassifierAuthHeaderV1> header;
    bool valid;
  };
  // Keeps the header name at one that passes, so that in the rows using it the reference decides.
  // References are 1 to 256 characters of ASCII letters, digits and a few separators; a space, an
  // at sign or an accented letter fails.
  const auto header = [](std::string ref) { return ClassifierAuthHeaderV1{"X-Api-Key", std::move(ref)}; };
  const Case cases[] = {
      {"e", 0, std::nullopt, false},
      {"e", 1, std::nullopt, true},
      {"e", 3'600'000, std::nullopt, true},
      {"e", 3'600'001, std::nullopt, false},
      {"not a url at all", 5000, std::nullopt, true},
      {"", 5000, std::nullopt, false},
      {" https://judge.example", 5000, std::nullopt, false},
      {"https://judge.example ", 5000, std::nullopt, false},
      {"https://judge\t.example", 5000, std::nullopt, false},
      {std::string(2048, 'e'), 5000, std::nullopt, true},
      {std::string(2049, 'e'), 5000, std::nullopt, false},
      {repeated("\xC3\xA9", 2048), 5000, std::nullopt, true},
      {"e", 5000, header("Vault-1/judge:key.v2_a"), true},
      {"e", 5000, header(std::string(256, 'r')), true},
      {"e", 5000, header(std::string(257, 'r')), false},
      {"e", 5000, header(""), false},
      {"e", 5000, header("vault key"), false},
      {"e", 5000, header("vault@key"), false},
      {"e", 5000, header("vault\xC3\xA9"), false},
      {"e", 0, header("vault/key"), false},
  };
  // The last row pairs a good header with timeout 0 and must still fail: the parts are joined by
  // "and", and a header does not replace the other checks.
  for (const auto& [endpoint, timeout_ms, auth, valid] : cases) {
    EXPECT_EQ(valid_classifier_transport(endpoint, timeout_ms, auth), valid)
        << endpoint.substr(0, 40) << " / " << timeout_ms << " / " << (auth ? auth->value_secret_ref : "none");
  }
}

// A record can be read from an object in any member order or from an array in declared order, but
// it is written back as an object in declared order, so the array ["n","r"] comes out with name
// first. Unknown members are errors rather than being skipped, which keeps a literal "value" next
// to the reference from being dropped without notice.
TEST(ClassifierAuthHeader, Json) {
  testing::check_value_rows<ClassifierAuthHeaderV1>({
      {R"(["n","r"])", R"({"name":"n","value_secret_ref":"r"})"},
      {R"({"value_secret_ref":"r","name":"n"})", R"({"name":"n","value_secret_ref":"r"})"},
      {R"({"name":"n","value_secret_ref":"r","value":"s"})",
       "error: unknown field `value`, expected `name` or `value_secret_ref`"},
      {R"({"name":"n"})", "error: missing field `value_secret_ref`"},
      {R"(["n"])", "error: invalid length 1, expected struct ClassifierAuthHeaderV1 with 2 elements"},
      {R"(["n","r","x"])", "error: invalid length 3, expected fewer elements in array"},
      {"null", "error: invalid type: null, expected struct ClassifierAuthHeaderV1"},
  });
  // Repeated members are tried through the text reader, where both occurrences of a name are still
  // present in the input. The second one is an error; it neither wins nor is ignored.
  testing::check_text_rows<ClassifierAuthHeaderV1>({
      {R"({"name":"n","name":"m","value_secret_ref":"r"})", "error: duplicate field `name`"},
  });
}

// ----- First version -----

const char* const kestrion_v1 =
    R"({"kind":"kestrion","provider":"p","model":"m","endpoint":"e","timeout_ms":5000,)"
    R"("auth_header":{"name":"Authorization","value_secret_ref":"r"}})";
// The absent header is written out as null. An object without auth_header reads as the same
// record, so reading and writing such an input adds the member.
const char* const custom_v1 = R"({"kind":"custom","endpoint":"e","timeout_ms":5000,"auth_header":null})";

// The kind is settled before the other members are looked at: with "timeout_ms":true in front of
// an unknown kind, the unknown kind is what gets reported. That also lets the tag stand last in an
// object. Only the custom kind may leave out auth_header or give null; for kestrion both are
// errors. In the array form the tag is not counted, so ["custom","e",5000] has length 2, and there
// the trailing null cannot be left out.
TEST(DecisionConnectionV1, Json) {
  // The array behind an initializer_list declared like this lives as long as the variable, so the
  // loop below may read it.
  const std::initializer_list<Row> rows = {
      {kestrion_v1, kestrion_v1},
      {custom_v1, custom_v1},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":5000})", custom_v1},
      {R"(["custom","e",5000,null])", custom_v1},
      {R"({"endpoint":"e","timeout_ms":5000,"auth_header":{"name":"Authorization","value_secret_ref":"r"},)"
       R"("model":"m","provider":"p","kind":"kestrion"})",
       kestrion_v1},
      {R"(["kestrion","p","m","e",5000,["Authorization","r"]])", kestrion_v1},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum DecisionConnectionV1"},
      {"{}", "error: missing field `kind`"},
      {"[]", "error: missing field `kind`"},
      {R"({"kind":"Custom"})", "error: unknown variant `Custom`, expected `kestrion` or `custom`"},
      {R"({"kind":"Kestrion"})", "error: unknown variant `Kestrion`, expected `kestrion` or `custom`"},
      {R"({"kind":""})", "error: unknown variant ``, expected `kestrion` or `custom`"},
      {R"({"timeout_ms":true,"kind":"Custom"})", "error: unknown variant `Custom`, expected `kestrion` or `custom`"},
      {R"({"kind":null})", "error: invalid type: null, expected variant identifier"},
      {R"({"kind":"kestrion","provider":"p","model":"m","endpoint":"e","timeout_ms":5000})",
       "error: missing field `auth_header`"},
      {R"({"kind":"kestrion","model":"m"})", "error: missing field `provider`"},
      {R"({"kind":"custom","timeout_ms":1})", "error: missing field `endpoint`"},
      {R"({"kind":"kestrion","provider":"p","model":"m","endpoint":"e","timeout_ms":5000,"auth_header":null})",
       "error: invalid type: null, expected struct ClassifierAuthHeaderV1"},
      {R"({"kind":"kestrion","value_secret_ref":"r"})",
       "error: unknown field `value_secret_ref`, expected one of `provider`, `model`, `endpoint`, `timeout_ms`, "
       "`auth_header`"},
      {R"({"kind":"custom","provider":"p"})",
       "error: unknown field `provider`, expected one of `endpoint`, `timeout_ms`, `auth_header`"},
      {R"(["custom","e",5000])", "error: invalid length 2, expected struct variant DecisionConnectionV1::Custom"},
      {R"(["kestrion","p","m","e",5000])",
       "error: invalid length 4, expected struct variant DecisionConnectionV1::Kestrion"},
      {R"(["kestrion","p","m","e",5000,["n","r"],1])", "error: invalid length 6, expected 5 elements in sequence"},
      {R"(["custom","e",5000,null,1])", "error: invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"kestrion","timeout_ms":true})", "error: invalid type: boolean `true`, expected u64"},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"kind":"custom","endpoint":5,"timeout_ms":1})", "error: invalid type: integer `5`, expected a string"},
      {R"({"kind":1})", "error: invalid type: integer `1`, expected variant identifier"},
  };
  // A number as tag fails on this path: {"kind":1} is an invalid type here. The buffered rows
  // further down take the same 1 as custom, counting kinds from 0, and refuse 2 as out of range.
  // The two paths have to stay different.
  for (const auto& row : rows) EXPECT_EQ(testing::from_value_written<DecisionConnectionV1>(row.input), row.expected)
      << row.input;
  testing::check_text_rows<DecisionConnectionV1>({
      {R"({"kind":"custom","kind":"custom","endpoint":"e","timeout_ms":1})", "error: duplicate field `kind`"},
      {R"({"kind":"custom","endpoint":"e","endpoint":"f","timeout_ms":1})", "error: duplicate field `endpoint`"},
  });
  // Inside buffered content the tag may be the variant's position.
  testing::check_buffered_rows<DecisionConnectionV1>({
      {R"({"kind":1,"endpoint":"e","timeout_ms":5000})", custom_v1},
      {R"([1,"e",5000,null])", custom_v1},
      {R"({"kind":2})", "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":true})", "error: invalid type: boolean `true`, expected variant identifier"},
  });
}

// Equality has to take in the optional header and, inside it, the secret reference. Two
// connections that name different secrets are different even when all else matches.
TEST(DecisionConnectionV1, EqualityAndWriters) {
  const ClassifierAuthHeaderV1 header{"Authorization", "vault/a"};
  // Declared with the connection type rather than as CustomConnection, because the braced list in
  // the loop at the end needs a single element type.
  const DecisionConnectionV1 bare = CustomConnection{"e", 5000, std::nullopt};
  const DecisionConnectionV1 with_header = CustomConnection{"e", 5000, header};
  EXPECT_NE(bare, with_header);
  const DecisionConnectionV1 kestrion = KestrionConnection{"p", "m", "e", 5000, header};
  // Differs from the record above in the reference alone, vault/b instead of vault/a, so this
  // fails if the comparison stops at the header name.
  EXPECT_NE(kestrion, DecisionConnectionV1(KestrionConnection{"p", "m", "e", 5000, {"Authorization", "vault/b"}}));
  for (const auto& connection : {bare, with_header, kestrion}) expect_round_trip(connection);
}

// The explicit std::string makes the first + a string operation; two character pointers cannot be
// added.
const std::string service_v1 = std::string(R"({"id":"judge","revision":5,"name":"Judge","connection":)") + custom_v1 + "}";

// A schema member is unknown to this version, so text of the second version is refused instead of
// being read with the schema ignored. The revision is kept as an exact 64-bit integer:
// 18446744073709551615 is 2^64 - 1, and a detour through a double would round it to 2^64. Errors
// inside the connection come up unchanged, with no path in front of them.
TEST(DecisionServiceV1, Json) {
  const std::string connection = custom_v1;
  const std::vector<std::pair<std::string, std::string>> rows = {
      {service_v1, service_v1},
      {R"({"connection":)" + connection + R"(,"name":"Judge","revision":5,"id":"judge"})", service_v1},
      {R"(["judge",5,"Judge",["custom","e",5000,null]])", service_v1},
      {R"({"schema":"x","id":"judge"})",
       "error: unknown field `schema`, expected one of `id`, `revision`, `name`, `connection`"},
      {R"({"id":"judge","name":"Judge"})", "error: missing field `revision`"},
      {R"(["judge",5,"Judge"])", "error: invalid length 3, expected struct DecisionServiceV1 with 4 elements"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceV1"},
      {R"({"id":5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"id":"judge","revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"id":"judge","revision":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"id":"judge","revision":"5"})", "error: invalid type: string \"5\", expected u64"},
      {R"({"id":"judge","revision":18446744073709551615,"name":"Judge","connection":)" + connection + "}",
       R"({"id":"judge","revision":18446744073709551615,"name":"Judge","connection":)" + connection + "}"},
      {R"({"id":"judge","revision":5,"name":"Judge","connection":{"kind":"Custom"}})",
       "error: unknown variant `Custom`, expected `kestrion` or `custom`"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionServiceV1>(input), expected) << input;
  }
  // Too many elements are reported in different words depending on the path. Both count all 5, but
  // the direct path says "fewer elements in array" and the buffered path names the 4 it wanted.
  // Unlike in a connection, there is no tag to leave out of the count.
  const std::string five = R"(["judge",5,"Judge",["custom","e",5000,null],1])";
  EXPECT_EQ(testing::from_value_written<DecisionServiceV1>(five),
            "error: invalid length 5, expected fewer elements in array");
  EXPECT_EQ(from_buffered_written<DecisionServiceV1>(five), "error: invalid length 5, expected 4 elements in sequence");
  testing::check_text_rows<DecisionServiceV1>({
      {R"({"id":"judge","name":"a","name":"b"})", "error: duplicate field `name`"},
  });
  // A null is not taken as an empty list. The assertion has to come before error(), since there is
  // an error to look at only when reading failed.
  auto list = codec::from_value<std::vector<DecisionServiceV1>>(testing::parsed("null"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "invalid type: null, expected a sequence");
  auto service = codec::from_text<DecisionServiceV1>(service_v1);
  ASSERT_TRUE(service);
  expect_round_trip(*service);
}

// The starting point for the validation table below. It must stay valid itself: if one of its
// values broke a limit, the rows expecting false would pass for the wrong reason. The row "as
// made" guards against that.
DecisionServiceV1 kestrion_service() {
  return DecisionServiceV1{"judge", 5, "Judge",
                           KestrionConnection{"provider", "model", "https://kestrion.example", 5000,
                                              ClassifierAuthHeaderV1{"Authorization", "vault/judge"}}};
}

// Limits held here: an id of 1 to 128 ASCII characters where a separator may stand alone but "//"
// and ".." may not, a revision of at least 1, a name and provider of up to 128 characters and a
// model of up to 256. Names, providers and models count characters, not bytes, as the rows with
// euro signs show.
TEST(DecisionServiceV1, Validate) {
  const std::string euro = "\xE2\x82\xAC";
  // The written reference return type matters. Without it the lambda would return a copy, and a
  // change such as a new provider would be lost before validate() runs. std::get throws when the
  // connection is not kestrion, so the rows using this must not replace the connection first.
  const auto kestrion = [](DecisionServiceV1& s) -> KestrionConnection& { return std::get<KestrionConnection>(s.connection); };
  struct Case {
    std::string_view label;
    std::function<void(DecisionServiceV1&)> change;
    bool valid;
  };
  // The kestrion rows with Host and X-Api-Key show that this version applies just the general
  // header rule to kestrion: any name that is not reserved will do. The second version is stricter
  // for its native kind.
  const Case cases[] = {
      {"as made", [](auto&) {}, true},
      {"id of 128", [](auto& s) { s.id = std::string(128, 'a'); }, true},
      {"id of 129", [](auto& s) { s.id = std::string(129, 'a'); }, false},
      {"id with single separators", [](auto& s) { s.id = "a/b.c:d-e_f"; }, true},
      {"id with //", [](auto& s) { s.id = "a//b"; }, false},
      {"id with ..", [](auto& s) { s.id = "a..b"; }, false},
      {"empty id", [](auto& s) { s.id = ""; }, false},
      {"id with a space", [](auto& s) { s.id = "a b"; }, false},
      {"id outside ASCII", [](auto& s) { s.id = "j\xC3\xA9"; }, false},
      {"revision 0", [](auto& s) { s.revision = 0; }, false},
      {"largest revision", [](auto& s) { s.revision = std::numeric_limits<std::uint64_t>::max(); }, true},
      {"empty name", [](auto& s) { s.name = ""; }, false},
      {"blank name", [](auto& s) { s.name = "   "; }, false},
      {"name with trailing space", [](auto& s) { s.name = "Judge "; }, false},
      {"name with a line feed", [](auto& s) { s.name = "Ju\ndge"; }, false},
      {"name of 128 characters", [&](auto& s) { s.name = repeated(euro, 128); }, true},
      {"name of 129 characters", [&](auto& s) { s.name = repeated(euro, 129); }, false},
      {"provider of 128", [&](auto& s) { kestrion(s).provider = std::string(128, 'p'); }, true},
      {"provider of 129", [&](auto& s) { kestrion(s).provider = std::string(129, 'p'); }, false},
      {"empty provider", [&](auto& s) { kestrion(s).provider = ""; }, false},
      {"model of 256", [&](auto& s) { kestrion(s).model = repeated(euro, 256); }, true},
      {"model of 257", [&](auto& s) { kestrion(s).model = repeated(euro, 257); }, false},
      {"model with trailing space", [&](auto& s) { kestrion(s).model = "m "; }, false},
      {"kestrion timeout 0", [&](auto& s) { kestrion(s).timeout_ms = 0; }, false},
      {"kestrion header reserved", [&](auto& s) { kestrion(s).auth_header.name = "Host"; }, false},
      {"kestrion with any permitted header", [&](auto& s) { kestrion(s).auth_header.name = "X-Api-Key"; }, true},
      {"custom without header", [](auto& s) { s.connection = CustomConnection{"https://judge.example", 1, std::nullopt}; },
       true},
      {"custom timeout above an hour",
       [](auto& s) { s.connection = CustomConnection{"https://judge.example", 3'600'001, std::nullopt}; }, false},
      {"custom endpoint of 2049",
       [](auto& s) { s.connection = CustomConnection{std::string(2049, 'e'), 1, std::nullopt}; }, false},
      {"custom with a good header",
       [](auto& s) { s.connection = CustomConnection{"e", 1, ClassifierAuthHeaderV1{"X-Api-Key", "vault/k"}}; }, true},
      {"custom with a bad secret reference",
       [](auto& s) { s.connection = CustomConnection{"e", 1, ClassifierAuthHeaderV1{"X-Api-Key", "vault k"}}; },
       false},
  };
  for (const auto& row : cases) {
    // Made anew for each row, so that one row's change cannot carry over into the next.
    DecisionServiceV1 service = kestrion_service();
    row.change(service);
    EXPECT_EQ(service.validate(), row.valid) << row.label;
  }
}

// ----- Second version -----

const std::string digest = "sha256:" + std::string(64, 'a');
// The vendor name moves from kind to wire_protocol in this version, and the header sits one level
// deeper, inside an authentication object with a kind of its own. Member order is the order of
// writing, since the tests compare whole texts.
const std::string native_v2 =
    R"({"kind":"native","provider":"p","wire_protocol":"kestrion","model":"m","endpoint":"e","timeout_ms":5000,)"
    R"("authentication":{"kind":"independent","auth_header":{"name":"Authorization","value_secret_ref":"r"}}})";
// Uses digest, which is filled in at start-up. Within one source file such objects are initialized
// in the order of their definitions, so digest has to stay above this one.
const std::string shared_v2 =
    R"({"kind":"native","provider":"p","wire_protocol":"openai_decisions","model":"m","endpoint":"e",)"
    R"("timeout_ms":5000,"authentication":{"kind":"shared_source","source_id":"s","source_lineage_digest":")" +
    digest + R"("}})";
// The custom kind has the same text in both versions, yet it reads into a different type in each.
const char* const custom_v2 = R"({"kind":"custom","endpoint":"e","timeout_ms":5000,"auth_header":null})";

// Two tags are nested here, that of the connection and that of its authentication, and a missing
// kind gives the same message at either level. A wire protocol may be a string or an object with
// exactly one key whose value is null; {} also works as that value, because members behind a tag
// are buffered. A bad member is reported before missing ones: "authentication":true fails on its
// type although provider is absent. Array lengths leave out the tag, so ["independent"] has length
// 0.
TEST(DecisionConnectionV2, Json) {
  // Length messages here end in the wanted count, "with 3 elements", which the first version's
  // connection messages lack. Sharing the wording between versions would break one of the two
  // tables.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {native_v2, native_v2},
      {shared_v2, shared_v2},
      {custom_v2, custom_v2},
      {R"({"timeout_ms":5000,"endpoint":"e","kind":"custom"})", custom_v2},
      {R"(["custom","e",5000,null])", custom_v2},
      {R"(["native","p","kestrion","m","e",5000,["independent",["Authorization","r"]]])", native_v2},
      {R"({"kind":"native","provider":"p","wire_protocol":{"openai_decisions":{}},"model":"m","endpoint":"e",)"
       R"("timeout_ms":5000,"authentication":["shared_source","s",")" + digest + R"("]})",
       shared_v2},
      {R"(["native","p",{"openai_decisions":null},"m","e",5000,["shared_source","s",")" + digest + R"("]])",
       shared_v2},
      // The members after the tag of the array form are held-back content as well.
      {R"(["native","p",{"openai_decisions":{}},"m","e",5000,["shared_source","s",")" + digest + R"("]])",
       shared_v2},
      {"5", "error: invalid type: integer `5`, expected internally tagged enum DecisionConnectionV2"},
      {"[]", "error: missing field `kind`"},
      {R"({"kind":"Native"})", "error: unknown variant `Native`, expected `native` or `custom`"},
      {R"({"kind":"native","provider":"p","wire_protocol":"kestrion","model":"m","endpoint":"e","timeout_ms":1})",
       "error: missing field `authentication`"},
      {R"({"kind":"native","authentication":{"auth_header":["n","r"]}})", "error: missing field `kind`"},
      {R"({"kind":"native","authentication":true})",
       "error: invalid type: boolean `true`, expected internally tagged enum DecisionAuthenticationV2"},
      {R"({"kind":"native","authentication":{"kind":"Independent"}})",
       "error: unknown variant `Independent`, expected `independent` or `shared_source`"},
      {R"({"kind":"native","authentication":{"kind":"independent"}})", "error: missing field `auth_header`"},
      {R"({"kind":"native","authentication":{"kind":"independent","auth_header":null}})",
       "error: invalid type: null, expected struct ClassifierAuthHeaderV1"},
      {R"({"kind":"native","authentication":{"kind":"independent","source_id":"s"}})",
       "error: unknown field `source_id`, expected `auth_header`"},
      {R"({"kind":"native","authentication":{"kind":"shared_source","auth_header":null}})",
       "error: unknown field `auth_header`, expected `source_id` or `source_lineage_digest`"},
      {R"({"kind":"native","authentication":["independent"]})",
       "error: invalid length 0, expected struct variant DecisionAuthenticationV2::Independent with 1 element"},
      {R"({"kind":"native","authentication":["shared_source","s"]})",
       "error: invalid length 1, expected struct variant DecisionAuthenticationV2::SharedSource with 2 elements"},
      {R"({"kind":"native","authentication":["independent",["n","r"],1]})",
       "error: invalid length 2, expected 1 element in sequence"},
      {R"({"kind":"native","authentication":{"kind":"shared_source","source_lineage_digest":5}})",
       "error: invalid type: integer `5`, expected a string"},
      {R"({"kind":"custom","provider":"p"})",
       "error: unknown field `provider`, expected one of `endpoint`, `timeout_ms`, `auth_header`"},
      {R"({"kind":"native","auth_header":null})",
       "error: unknown field `auth_header`, expected one of `provider`, `wire_protocol`, `model`, `endpoint`, "
       "`timeout_ms`, `authentication`"},
      {R"(["custom","e",5000])",
       "error: invalid length 2, expected struct variant DecisionConnectionV2::Custom with 3 elements"},
      {R"(["native","p","kestrion","m","e"])",
       "error: invalid length 4, expected struct variant DecisionConnectionV2::Native with 6 elements"},
      {R"(["custom","e",5000,null,null])", "error: invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":"5"})", "error: invalid type: string \"5\", expected u64"},
      {R"({"kind":"native","wire_protocol":"Kestrion"})",
       "error: unknown variant `Kestrion`, expected `kestrion` or `openai_decisions`"},
      {R"({"kind":"native","wire_protocol":"openai-decisions"})",
       "error: unknown variant `openai-decisions`, expected `kestrion` or `openai_decisions`"},
      {R"({"kind":"native","wire_protocol":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"kind":"native","wire_protocol":{"kestrion":null,"openai_decisions":null}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"kind":"native","wire_protocol":5})", "error: invalid type: integer `5`, expected string or map"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionConnectionV2>(input), expected) << input;
  }
  // Repeated tags are caught at both levels, in the connection and inside the authentication, even
  // though other members are missing as well.
  testing::check_text_rows<DecisionConnectionV2>({
      {R"({"kind":"custom","kind":"custom"})", "error: duplicate field `kind`"},
      {R"({"kind":"native","authentication":{"kind":"independent","kind":"independent"}})",
       "error: duplicate field `kind`"},
  });
  // On its own the wire protocol takes an empty object only from buffered content.
  EXPECT_EQ(testing::from_value_written<DecisionWireProtocolV2>(R"({"kestrion":{}})"),
            "error: invalid type: map, expected unit");
  EXPECT_EQ(from_buffered_written<DecisionWireProtocolV2>(R"({"kestrion":{}})"), R"("kestrion")");
  // The optional has to look at null before the protocol does, and turns it into "no value". A
  // bare protocol has no reading for null.
  EXPECT_EQ(testing::from_value_written<std::optional<DecisionWireProtocolV2>>("null"), "null");
}

// Everything except the authentication passes validation, so the argument decides. The result has
// the connection type, which lets native and custom records share one table or braced list.
DecisionConnectionV2 native(DecisionAuthenticationV2 authentication) {
  return NativeConnectionV2{"provider", DecisionWireProtocolV2::kestrion, "model", "https://judge.example", 5000,
                            std::move(authentication)};
}
DecisionAuthenticationV2 independent(std::string header_name) {
  return IndependentAuthenticationV2{ClassifierAuthHeaderV1{std::move(header_name), "vault/judge"}};
}
// The digest is built without a check on purpose of the table below, which needs malformed digests
// inside a record to see validate() refuse them. A checking constructor would stop those rows from
// being built.
DecisionAuthenticationV2 shared(std::string source_id, std::string lineage) {
  return SharedSourceAuthenticationV2{std::move(source_id), change::CanonicalDigest::from_unchecked_text(lineage)};
}

TEST(DecisionConnectionV2, Validate) {
  const std::string euro = "\xE2\x82\xAC";
  // Takes the connection by value, changes that copy and returns it, so each row owns its record.
  // It works on native connections only; std::get throws for a custom one.
  const auto with = [](DecisionConnectionV2 connection, auto change) {
    change(std::get<NativeConnectionV2>(connection));
    return connection;
  };
  const auto custom = [](std::string endpoint, std::uint64_t timeout, std::optional<ClassifierAuthHeaderV1> header) {
    return DecisionConnectionV2(CustomConnectionV2{std::move(endpoint), timeout, std::move(header)});
  };
  const std::string upper_digest = "sha256:" + std::string(64, 'A');
  struct Case {
    std::string_view label;
    DecisionConnectionV2 connection;
    bool valid;
  };
  // Independent authentication accepts only Authorization, in any letter case; the same X-Api-Key
  // passes on a custom connection. A lineage digest is "sha256:" and 64 lower-case hex digits, 7 +
  // 64 = 71 characters. The row with 70 drops the first letter, so its prefix is broken as well as
  // its length; the row with 72 adds one digit. Source ids follow the same limits as service ids:
  // 128 characters, no "//" and no "..".
  const Case cases[] = {
      {"independent", native(independent("Authorization")), true},
      {"independent, any case", native(independent("aUtHoRiZaTiOn")), true},
      {"independent, other header", native(independent("X-Api-Key")), false},
      {"independent, longer name", native(independent("Authorizations")), false},
      {"custom with the same other header", custom("e", 1, ClassifierAuthHeaderV1{"X-Api-Key", "vault/judge"}), true},
      {"custom without header", custom("e", 1, std::nullopt), true},
      {"custom timeout 0", custom("e", 0, std::nullopt), false},
      {"custom timeout an hour", custom("e", 3'600'000, std::nullopt), true},
      {"custom timeout past an hour", custom("e", 3'600'001, std::nullopt), false},
      {"custom endpoint of 2048", custom(std::string(2048, 'e'), 1, std::nullopt), true},
      {"custom endpoint of 2049", custom(std::string(2049, 'e'), 1, std::nullopt), false},
      {"custom header Host", custom("e", 1, ClassifierAuthHeaderV1{"host", "vault/judge"}), false},
      {"custom header Content-Length", custom("e", 1, ClassifierAuthHeaderV1{"CONTENT-LENGTH", "r"}), false},
      {"custom header with a colon", custom("e", 1, ClassifierAuthHeaderV1{"X:Key", "r"}), false},
      {"custom bad secret reference", custom("e", 1, ClassifierAuthHeaderV1{"X-Key", "r!"}), false},
      {"shared source", native(shared("sources/main", digest)), true},
      {"shared source, openai protocol",
       with(native(shared("sources/main", digest)),
            [](auto& n) { n.wire_protocol = DecisionWireProtocolV2::openai_decisions; }),
       true},
      {"shared source, upper-case digits", native(shared("s", upper_digest)), false},
      {"shared source, upper-case prefix", native(shared("s", "SHA256:" + std::string(64, 'a'))), false},
      {"shared source, 70 characters", native(shared("s", digest.substr(1))), false},
      {"shared source, 72 characters", native(shared("s", digest + "a")), false},
      {"shared source id of 128", native(shared(std::string(128, 's'), digest)), true},
      {"shared source id of 129", native(shared(std::string(129, 's'), digest)), false},
      {"shared source id with //", native(shared("a//b", digest)), false},
      {"shared source id with ..", native(shared("a..b", digest)), false},
      {"shared source id with a space", native(shared("a b", digest)), false},
      {"provider of 128", with(native(independent("Authorization")), [&](auto& n) { n.provider = repeated(euro, 128); }),
       true},
      {"provider of 129", with(native(independent("Authorization")), [&](auto& n) { n.provider = repeated(euro, 129); }),
       false},
      {"empty provider", with(native(independent("Authorization")), [](auto& n) { n.provider = ""; }), false},
      {"provider with a control", with(native(independent("Authorization")), [](auto& n) { n.provider = "p\x01q"; }),
       false},
      {"model of 256", with(native(independent("Authorization")), [](auto& n) { n.model = std::string(256, 'm'); }),
       true},
      {"model of 257", with(native(independent("Authorization")), [](auto& n) { n.model = std::string(257, 'm'); }),
       false},
      {"model with a leading space", with(native(independent("Authorization")), [](auto& n) { n.model = " m"; }),
       false},
      {"native timeout 0", with(native(shared("s", digest)), [](auto& n) { n.timeout_ms = 0; }), false},
  };
  for (const auto& row : cases) EXPECT_EQ(row.connection.validate(), row.valid) << row.label;
}

// Pins the exact text of a custom connection besides the round trip, because a round trip alone
// would also pass if reader and writer changed together.
TEST(DecisionConnectionV2, EqualityAndWriters) {
  const DecisionConnectionV2 bare = CustomConnectionV2{"e", 5000, std::nullopt};
  const DecisionConnectionV2 with_header = CustomConnectionV2{"e", 5000, ClassifierAuthHeaderV1{"X-Key", "r"}};
  EXPECT_NE(bare, with_header);
  EXPECT_EQ(codec::to_compact(bare), custom_v2);
  // The two differ in the digest only, so equality must reach into the shared source
  // authentication.
  EXPECT_NE(native(shared("s", digest)), native(shared("s", "sha256:" + std::string(64, 'b'))));
  for (const auto& connection : {bare, with_header, native(independent("Authorization")), native(shared("s", digest))}) {
    expect_round_trip(connection);
  }
}

const std::string service_v2 =
    R"({"schema":"norvane.decision-service/v2","id":"judge","revision":5,"name":"Judge","connection":)" +
    std::string(custom_v2) + "}";

// The schema is required and must match exactly: a capital N, a trailing space or v3 is an unknown
// variant. Text of the first version therefore fails here for lack of a schema. As with the wire
// protocol, a single-key object holding null stands for the string, and 1 in place of null is
// refused. The schema is an ordinary first element of the array form and is counted, so leaving
// out the connection gives length 4 of 5.
TEST(DecisionServiceV2, Json) {
  const std::string connection = custom_v2;
  const std::vector<std::pair<std::string, std::string>> rows = {
      {service_v2, service_v2},
      {R"({"connection":)" + connection +
           R"(,"name":"Judge","revision":5,"id":"judge","schema":"norvane.decision-service/v2"})",
       service_v2},
      {R"({"schema":{"norvane.decision-service/v2":null},"id":"judge","revision":5,"name":"Judge","connection":)" +
           connection + "}",
       service_v2},
      {R"(["norvane.decision-service/v2","judge",5,"Judge",["custom","e",5000,null]])", service_v2},
      {R"({"id":"judge","revision":5,"name":"Judge","connection":)" + connection + "}",
       "error: missing field `schema`"},
      {R"({"schema":"norvane.decision-service/v3"})",
       "error: unknown variant `norvane.decision-service/v3`, expected `norvane.decision-service/v2`"},
      {R"({"schema":"Norvane.decision-service/v2"})",
       "error: unknown variant `Norvane.decision-service/v2`, expected `norvane.decision-service/v2`"},
      {R"({"schema":"norvane.decision-service/v2 "})",
       "error: unknown variant `norvane.decision-service/v2 `, expected `norvane.decision-service/v2`"},
      {R"({"schema":{"norvane.decision-service/v2":1}})", "error: invalid type: integer `1`, expected unit"},
      {R"({"schema":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"schema":null})", "error: invalid type: null, expected string or map"},
      {R"({"schema":"norvane.decision-service/v2","context":null})",
       "error: unknown field `context`, expected one of `schema`, `id`, `revision`, `name`, `connection`"},
      {R"(["norvane.decision-service/v2","judge",5,"Judge"])",
       "error: invalid length 4, expected struct DecisionServiceV2 with 5 elements"},
      {R"(["norvane.decision-service/v2","judge",5,"Judge",["custom","e",5000,null],1])",
       "error: invalid length 6, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceV2"},
      {R"({"revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"revision":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"revision":"5"})", "error: invalid type: string \"5\", expected u64"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionServiceV2>(input), expected) << input;
  }
  // The schema written as an object holding {} is tried through buffered content, the path on
  // which an empty object may stand for null.
  EXPECT_EQ(from_buffered_written<DecisionServiceV2>(
                R"({"schema":{"norvane.decision-service/v2":{}},"id":"judge","revision":5,"name":"Judge",)"
                R"("connection":)" + connection + "}"),
            service_v2);
  // The same six elements as in the table above, with the buffered path's wording instead of the
  // direct one.
  EXPECT_EQ(from_buffered_written<DecisionServiceV2>(
                R"(["norvane.decision-service/v2","judge",5,"Judge",["custom","e",5000,null],1])"),
            "error: invalid length 6, expected 5 elements in sequence");
  testing::check_text_rows<DecisionServiceV2>({
      {R"({"schema":"norvane.decision-service/v2","id":"a","id":"b"})", "error: duplicate field `id`"},
  });
  auto service = codec::from_text<DecisionServiceV2>(service_v2);
  ASSERT_TRUE(service);
  expect_round_trip(*service);
}

TEST(DecisionServiceV2, Validate) {
  const std::string euro = "\xE2\x82\xAC";
  // The schema is fixed because the type offers the tests a single value; the remaining members
  // come from the row.
  const auto service = [](std::string id, std::uint64_t revision, std::string name, DecisionConnectionV2 connection) {
    return DecisionServiceV2{DecisionServiceSchemaV2::v2, std::move(id), revision, std::move(name),
                             std::move(connection)};
  };
  // Being const, it is copied into each record that uses it, so the rows stay independent of one
  // another.
  const auto good = native(independent("Authorization"));
  struct Case {
    std::string_view label;
    DecisionServiceV2 record;
    bool valid;
  };
  // Id, revision and name keep the limits of the first version. The last row has a sound service
  // around a native connection with X-Api-Key and must fail, which shows that validate() goes on
  // into the connection.
  const Case cases[] = {
      {"valid", service("judge", 5, "Judge", good), true},
      {"id of 128", service(std::string(128, 'a'), 5, "Judge", good), true},
      {"id of 129", service(std::string(129, 'a'), 5, "Judge", good), false},
      {"id with single separators", service("a/b.c", 5, "Judge", good), true},
      {"id with //", service("a//b", 5, "Judge", good), false},
      {"empty id", service("", 5, "Judge", good), false},
      {"id outside ASCII", service("j\xC3\xA9", 5, "Judge", good), false},
      {"revision 0", service("judge", 0, "Judge", good), false},
      {"largest revision", service("judge", std::numeric_limits<std::uint64_t>::max(), "Judge", good), true},
      {"empty name", service("judge", 5, "", good), false},
      {"name with a trailing space", service("judge", 5, "Judge ", good), false},
      {"name of 128", service("judge", 5, repeated(euro, 128), good), true},
      {"name of 129", service("judge", 5, repeated(euro, 129), good), false},
      {"invalid connection", service("judge", 5, "Judge", native(independent("X-Api-Key"))), false},
  };
  for (const auto& row : cases) EXPECT_EQ(row.record.validate(), row.valid) << row.label;
}

}  // namespace
}  // namespace norvane_domain::routing
