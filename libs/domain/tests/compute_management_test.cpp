/*
 * Checks how management targets, native endpoints and capability facts are read from JSON and
 * written back, and how targets are validated and turned into credential destinations. Most tests
 * hand a table to check_value_rows, where a row pairs an input with the text it must be written
 * back as or the error it must give. Direct tests build a valid target, change one field and call
 * validate() and credential_destination() on it. Reading and validating are separate steps, so a
 * target that breaks the validation rules still survives a read and a write. Shared JSON fragments
 * serve as input and as expected output, so they must stay in exact written form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "norvane/domain/compute/managed_identity.hpp"
#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::management {
namespace {

using testing::check_value_rows;

// The exact written form of management_target(): the same values, keys in field order, no spaces.
// Change the two together, because the reading test ends by writing management_target() out and
// comparing it with this text.
const std::string management_target_text =
    R"({"scheme":"HTTP","authority":"127.0.0.1","port":8080,"request_path":"/v1/chat/completions",)"
    R"("upstream_protocol":"chat_completions","protocol_profile_id":"profile/custom/chat_completions",)"
    R"("protocol_profile_revision":1})";

// Returns a new valid target on each call, so a test can spoil one field without affecting the
// next case. The values are given by position and must follow the member order. The scheme is in
// upper case, which gives the letter case test something to compare its lower-case variants with.
ComputeManagementTargetV2 management_target() {
  return {"HTTP",
          "127.0.0.1",
          8080,
          "/v1/chat/completions",
          registry::UpstreamProtocol::chat_completions,
          "profile/custom/chat_completions",
          1};
}

// The destinations and key ids below were worked out apart from this code, by
// fixtures/compute_management_identifiers.py.
TEST(ComputeManagementTarget, CredentialDestinationsOfValidTargets) {
  ComputeManagementTargetV2 upper = management_target();
  // The port is the usual one for https and still has to be given as a number. The revision is
  // 18446744073709551615, which is 2^64 - 1, so a conversion through a signed or narrower integer
  // would change the digest.
  ComputeManagementTargetV2 mixed{
      "https",   "Api.Example.COM",    443, "/v1/Messages", registry::UpstreamProtocol::messages,
      "urn:x:1", 18446744073709551615u};
  // Covers text that a stricter check might refuse: an IPv6 address without brackets, the highest
  // port, a space inside the path and a profile id of one byte.
  ComputeManagementTargetV2 spaced{
      "https", "fe80::1", 65535, "/v1/my models", registry::UpstreamProtocol::responses, "a", 7};
  const std::pair<ComputeManagementTargetV2, std::string> cases[] = {
      {upper, "compute-target/4e98927a8b3e96f1e9befde424197744"},
      {mixed, "compute-target/0b3a174875c091b1a434b0677cb85be3"},
      {spaced, "compute-target/911e1be5240afe96088a2cca2a5ed15d"},
  };
  for (const auto& [target, expected] : cases) {
    // validate() answers with a number, not a bool: 255 means no rule is broken, and 3 is what the
    // invalid targets further down give. A plain truth test would accept both.
    EXPECT_EQ(target.validate(), 255) << expected;
    auto destination = target.credential_destination();
    // Stops the test here if there is no destination, since the lines below dereference the result
    // and that is undefined for an expected that holds an error.
    ASSERT_TRUE(destination) << expected;
    EXPECT_EQ(*destination, expected);
    // The length is fixed whatever the target holds: 15 bytes for "compute-target/" and 32
    // hexadecimal digits, 47 in all.
    EXPECT_EQ(destination->size(), 47u);
  }
}

// Letter case is ignored in the scheme and the authority but counts in the path and the profile
// id. If the digest folded case in either of those two fields as well, two targets that differ
// there would share one destination and the EXPECT_NE lines would fail.
TEST(ComputeManagementTarget, LetterCaseOfSchemeAndHostNamesTheSameDestination) {
  const auto base = *management_target().credential_destination();
  // Applies one change to a new valid target and returns the destination. The result is
  // dereferenced without a check, so a change passed in here must leave the target valid.
  auto variant = [](auto change) {
    ComputeManagementTargetV2 target = management_target();
    change(target);
    return *target.credential_destination();
  };
  EXPECT_EQ(variant([](auto& t) { t.scheme = "http"; }), base);
  EXPECT_EQ(variant([](auto& t) { t.scheme = "hTtP"; }), base);
  EXPECT_EQ(variant([](auto& t) { t.authority = "LOCALHOST"; }),
            variant([](auto& t) { t.authority = "localhost"; }));
  EXPECT_NE(variant([](auto& t) { t.request_path = "/V1/chat/completions"; }), base);
  EXPECT_NE(variant([](auto& t) { t.protocol_profile_id = "Profile/custom/chat_completions"; }), base);
  EXPECT_NE(variant([](auto& t) { t.upstream_protocol = registry::UpstreamProtocol::responses; }), base);
  // Folding the case must not merge the two schemes: https on the same host, port and path is
  // another destination.
  EXPECT_NE(variant([](auto& t) { t.scheme = "https"; }), base);
}

// Each row spoils one field of an otherwise valid target, so a failure points at a single rule.
// The rows sit next to the limits of the valid table below: 254 bytes of authority against 253,
// 2049 of path against 2048, 257 of profile id against 256.
TEST(ComputeManagementTarget, ValidateRulesInvalidTargetsGiveKindThreeAndNoDestination) {
  using Change = void (*)(ComputeManagementTargetV2&);
  // Change is a plain function pointer, so the lambdas in the table may not capture anything. The
  // white space rows for the authority go beyond ASCII, with the no-break space, the ideographic
  // space and the next line character, so a check for ASCII blanks alone would let some of them
  // through.
  const std::pair<std::string_view, Change> invalid[] = {
      {"ftp", [](auto& t) { t.scheme = "ftp"; }},
      {"http:", [](auto& t) { t.scheme = "http:"; }},
      {"leading space", [](auto& t) { t.scheme = " http"; }},
      {"httpx", [](auto& t) { t.scheme = "httpx"; }},
      {"empty scheme", [](auto& t) { t.scheme = ""; }},
      {"port 0", [](auto& t) { t.port = 0; }},
      {"empty authority", [](auto& t) { t.authority = ""; }},
      {"254-byte authority", [](auto& t) { t.authority = std::string(254, 'a'); }},
      {"user info", [](auto& t) { t.authority = "user@host"; }},
      {"slash", [](auto& t) { t.authority = "host/x"; }},
      {"query", [](auto& t) { t.authority = "host?"; }},
      {"fragment", [](auto& t) { t.authority = "#host"; }},
      {"space", [](auto& t) { t.authority = "ho st"; }},
      {"tab", [](auto& t) { t.authority = "host\t"; }},
      {"no-break space", [](auto& t) { t.authority = "host\u00a0"; }},
      {"ideographic space", [](auto& t) { t.authority = "\u3000host"; }},
      {"next line", [](auto& t) { t.authority = "a\u0085b"; }},
      {"empty path", [](auto& t) { t.request_path = ""; }},
      {"relative path", [](auto& t) { t.request_path = "v1/chat"; }},
      {"path query", [](auto& t) { t.request_path = "/v1/chat?x=1"; }},
      {"path fragment", [](auto& t) { t.request_path = "/a#b"; }},
      {"path carriage return", [](auto& t) { t.request_path = "/a\rb"; }},
      {"path line feed", [](auto& t) { t.request_path = "/a\nb"; }},
      {"2049-byte path", [](auto& t) { t.request_path = "/" + std::string(2048, 'p'); }},
      {"empty profile", [](auto& t) { t.protocol_profile_id = ""; }},
      {"257-byte profile", [](auto& t) { t.protocol_profile_id = std::string(257, 'p'); }},
      {"double slash", [](auto& t) { t.protocol_profile_id = "profile//x"; }},
      {"parent", [](auto& t) { t.protocol_profile_id = "profile/../x"; }},
      {"double dot", [](auto& t) { t.protocol_profile_id = "a..b"; }},
      {"profile space", [](auto& t) { t.protocol_profile_id = "a b"; }},
      {"profile at", [](auto& t) { t.protocol_profile_id = "a@b"; }},
      {"profile non-ASCII", [](auto& t) { t.protocol_profile_id = "caf\u00e9"; }},
      {"revision 0", [](auto& t) { t.protocol_profile_revision = 0; }},
  };
  for (const auto& [name, change] : invalid) {
    // Built again for each row; a target shared by the loop would pile up faults and hide a rule
    // that no longer works.
    ComputeManagementTargetV2 target = management_target();
    change(target);
    EXPECT_EQ(target.validate(), 3) << name;
    // The error carries the same 3 as validate(), whichever rule was broken. The number doesn't
    // tell which field is at fault, so the row name is printed with a failure.
    EXPECT_EQ(target.credential_destination(), std::unexpected(std::uint8_t{3})) << name;
  }
  // The accepted side of the same limits. The path of "/" and 2047 letters is exactly 2048 bytes.
  // A path may hold spaces, tabs, percent signs and non-ASCII letters, although the table above
  // refuses carriage returns, line feeds, "?" and "#". Colons and square brackets are allowed in
  // the authority.
  const std::pair<std::string_view, Change> valid[] = {
      {"HTTPS", [](auto& t) { t.scheme = "HTTPS"; }},
      {"Https", [](auto& t) { t.scheme = "Https"; }},
      {"port 1", [](auto& t) { t.port = 1; }},
      {"port 65535", [](auto& t) { t.port = 65535; }},
      {"253-byte authority", [](auto& t) { t.authority = std::string(253, 'a'); }},
      {"IPv6 without brackets", [](auto& t) { t.authority = "2001:db8::1"; }},
      {"brackets", [](auto& t) { t.authority = "[::1]"; }},
      {"root path", [](auto& t) { t.request_path = "/"; }},
      {"2048-byte path", [](auto& t) { t.request_path = "/" + std::string(2047, 'p'); }},
      {"path space percent tab", [](auto& t) { t.request_path = "/v1/my models%20\t\u00e9"; }},
      {"one-byte profile", [](auto& t) { t.protocol_profile_id = "a"; }},
      {"256-byte profile", [](auto& t) { t.protocol_profile_id = std::string(256, 'p'); }},
      {"urn profile", [](auto& t) { t.protocol_profile_id = "urn:x:1"; }},
      {"largest revision", [](auto& t) { t.protocol_profile_revision = 18446744073709551615u; }},
  };
  for (const auto& [name, change] : valid) {
    ComputeManagementTargetV2 target = management_target();
    change(target);
    EXPECT_EQ(target.validate(), 255) << name;
    EXPECT_TRUE(target.credential_destination()) << name;
  }
}

// Reading checks only the shape: known keys, JSON types, integer ranges and the protocol names.
// The rules of validate() are not applied, so code that reads a target has to call validate()
// itself before relying on it.
TEST(ComputeManagementTarget, ReadingTakesAnyJsonValidTargetAndWritesItBackUnchanged) {
  // Breaks several validation rules at once, with the scheme ftp, port 0, a "?" in the path and a
  // double dot in the profile id, yet each value has the right JSON type and so it must be carried
  // through unchanged.
  const std::string invalid_target =
      R"({"scheme":"ftp","authority":"","port":0,"request_path":"x?y","upstream_protocol":"responses",)"
      R"("protocol_profile_id":"a..b","protocol_profile_revision":0})";
  // Objects may list their keys in any order and arrays give the values in field order; both are
  // written as an object in field order. An array that is too short and one that is too long give
  // different messages. When several fields are missing, the first in field order is named, which
  // is why an object with only an authority reports `scheme`. A revision of 1.0 is refused
  // although it is a whole number, because a u64 must be written as an integer.
  check_value_rows<ComputeManagementTargetV2>({
      {management_target_text, management_target_text},
      {invalid_target, invalid_target},
      {R"(["HTTP","127.0.0.1",8080,"/v1/chat/completions","chat_completions","profile/custom/chat_completions",1])",
       management_target_text},
      {R"({"protocol_profile_revision":1,"protocol_profile_id":"profile/custom/chat_completions",)"
       R"("upstream_protocol":"chat_completions","request_path":"/v1/chat/completions","port":8080,)"
       R"("authority":"127.0.0.1","scheme":"HTTP"})",
       management_target_text},
      {R"(["http","h",80,"/","responses","p"])",
       "error: invalid length 6, expected struct ComputeManagementTargetV2 with 7 elements"},
      {R"(["http","h",80,"/","responses","p",1,2])",
       "error: invalid length 8, expected fewer elements in array"},
      {R"({"scheme":"http","authority":"h","port":80,"request_path":"/","upstream_protocol":"responses",)"
       R"("protocol_profile_id":"p"})",
       "error: missing field `protocol_profile_revision`"},
      {R"({"authority":"h"})", "error: missing field `scheme`"},
      {R"({"scheme":"http","authority":"h","port":65536,"request_path":"/","upstream_protocol":"responses",)"
       R"("protocol_profile_id":"p","protocol_profile_revision":1})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"scheme":"http","authority":"h","port":-1,"request_path":"/","upstream_protocol":"responses",)"
       R"("protocol_profile_id":"p","protocol_profile_revision":1})",
       "error: invalid value: integer `-1`, expected u16"},
      {R"({"scheme":"http","authority":"h","port":80,"request_path":"/","upstream_protocol":"grpc",)"
       R"("protocol_profile_id":"p","protocol_profile_revision":1})",
       "error: unknown variant `grpc`, expected one of `responses`, `chat_completions`, `messages`"},
      {R"({"scheme":"http","authority":"h","port":80,"request_path":"/","upstream_protocol":"responses",)"
       R"("protocol_profile_id":"p","protocol_profile_revision":1,"note":1})",
       "error: unknown field `note`, expected one of `scheme`, `authority`, `port`, `request_path`, "
       "`upstream_protocol`, `protocol_profile_id`, `protocol_profile_revision`"},
      {R"({"scheme":"http","authority":"h","port":80,"request_path":"/","upstream_protocol":"responses",)"
       R"("protocol_profile_id":"p","protocol_profile_revision":1.0})",
       "error: invalid type: floating point `1.0`, expected u64"},
      {R"("http://h")",
       "error: invalid type: string \"http://h\", expected struct ComputeManagementTargetV2"},
      {"null", "error: invalid type: null, expected struct ComputeManagementTargetV2"},
  });
  // The value tree and the compact text carry the same members in the same order.
  EXPECT_EQ(json::codec::to_compact(json::codec::to_value(management_target())), management_target_text);
}

TEST(ManagedKeyId, DigestOfSourceAndInputInThatOrder) {
  // The first two rows hold the same texts swapped and expect different ids, so mixing up the two
  // arguments would be noticed. The last row has a non-ASCII letter and quotation marks, which
  // ties the id to how such characters are encoded before hashing.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"source-1", "candidate/native/abc"}, "credential/managed-b9ef5a97c533fe627386a3c6"},
      {{"candidate/native/abc", "source-1"}, "credential/managed-60002b4d8e6d0992049dea26"},
      {{"", ""}, "credential/managed-de093b2097b9d969144eec5e"},
      {{"source-\u00e9", "input \"1\""}, "credential/managed-2c71aca630f1517ce44e9b0a"},
  };
  for (const auto& [texts, expected] : cases) {
    auto id = managed_identity::managed_key_id(texts.first, texts.second);
    ASSERT_TRUE(id) << expected;
    EXPECT_EQ(*id, expected);
    // 19 bytes for "credential/managed-" and 24 hexadecimal digits make 43.
    EXPECT_EQ(id->size(), 43u);
  }
}

// ----- Native endpoints -----

const std::string endpoint_header_rules =
    R"({"content_type":"application/json","required_headers":[["x-v","2"]],"forbidden_forward_headers":["cookie"]})";
// Already in written form, so the endpoint rows can splice it into the input and the expected text
// alike.
const std::string endpoint_bearer = R"({"kind":"bearer"})";

// Two optional fields behave differently when they are absent: an endpoint writes `recheck` as
// null, while a descriptor drops `display_template_id` altogether. Its `inventory_path` follows
// the endpoint's way and is written as null.
TEST(ComputeNativeEndpoint, RecheckIsAlwaysWrittenAndTheDescriptorLeavesOutAMissingTemplate) {
  // Left without its closing brace so that the rows can append more members or just close it.
  const std::string bare = "{\"target\":" + management_target_text + ",\"authentication\":" + endpoint_bearer;
  const std::string written_without = bare + ",\"recheck\":null}";
  const std::string descriptor = R"({"display_template_id":"tpl","inventory_path":"/v1/models",)"
                                 R"("protocol_header_semantics":)" +
                                 endpoint_header_rules + "}";
  // `recheck` may be left out of an object but not out of an array, where two elements are one too
  // few and an explicit null is needed. An empty descriptor fails on `protocol_header_semantics`,
  // the one descriptor field that has no fallback.
  check_value_rows<ComputeNativeEndpointV3>({
      {bare + "}", written_without},
      {written_without, written_without},
      {bare + ",\"recheck\":" + descriptor + "}", bare + ",\"recheck\":" + descriptor + "}"},
      {"[" + management_target_text + "," + endpoint_bearer + ",null]", written_without},
      {"[" + management_target_text + "," + endpoint_bearer + "]",
       "error: invalid length 2, expected struct ComputeNativeEndpointV3 with 3 elements"},
      {"[" + management_target_text + "," + endpoint_bearer + ",null,null]",
       "error: invalid length 4, expected fewer elements in array"},
      {"{\"authentication\":" + endpoint_bearer + "}", "error: missing field `target`"},
      {"{\"target\":" + management_target_text + "}", "error: missing field `authentication`"},
      {bare + ",\"recheck\":null,\"extra\":1}",
       "error: unknown field `extra`, expected one of `target`, `authentication`, `recheck`"},
      {bare + ",\"recheck\":{}}", "error: missing field `protocol_header_semantics`"},
      {bare + ",\"recheck\":\"x\"}",
       "error: invalid type: string \"x\", expected struct ComputeNativeRecheckDescriptorV2"},
      {bare + ",\"recheck\":5}",
       "error: invalid type: integer `5`, expected struct ComputeNativeRecheckDescriptorV2"},
      // The target's own rules are not the endpoint's: an invalid target is carried unchanged.
      {R"({"target":["https","h",0,"","messages","",0],"authentication":{"kind":"api_key_header","header":"x-key"}})",
       R"({"target":{"scheme":"https","authority":"h","port":0,"request_path":"","upstream_protocol":"messages",)"
       R"("protocol_profile_id":"","protocol_profile_revision":0},)"
       R"("authentication":{"kind":"api_key_header","header":"x-key"},"recheck":null})"},
      {"true", "error: invalid type: boolean `true`, expected struct ComputeNativeEndpointV3"},
  });
  // A null `display_template_id` is read like a missing one and is not written. In the array form
  // both optional fields still need their place, so two nulls alone are refused with length 2.
  check_value_rows<ComputeNativeRecheckDescriptorV2>({
      {"{\"protocol_header_semantics\":" + endpoint_header_rules + "}",
       "{\"inventory_path\":null,\"protocol_header_semantics\":" + endpoint_header_rules + "}"},
      {"{\"display_template_id\":null,\"inventory_path\":\"\",\"protocol_header_semantics\":" +
           endpoint_header_rules + "}",
       "{\"inventory_path\":\"\",\"protocol_header_semantics\":" + endpoint_header_rules + "}"},
      {"{\"display_template_id\":\"\",\"protocol_header_semantics\":" + endpoint_header_rules + "}",
       "{\"display_template_id\":\"\",\"inventory_path\":null,\"protocol_header_semantics\":" +
           endpoint_header_rules + "}"},
      {"[null,null," + endpoint_header_rules + "]",
       "{\"inventory_path\":null,\"protocol_header_semantics\":" + endpoint_header_rules + "}"},
      {"[null,null]",
       "error: invalid length 2, expected struct ComputeNativeRecheckDescriptorV2 with 3 elements"},
      {"{\"inventory_path\":5,\"protocol_header_semantics\":" + endpoint_header_rules + "}",
       "error: invalid type: integer `5`, expected a string"},
      {"{\"inventory_path\":{},\"protocol_header_semantics\":" + endpoint_header_rules + "}",
       "error: invalid type: map, expected a string"},
  });
  // Elements in object and in array form can be mixed in one list and come out alike. One bad
  // element fails the whole list with that element's own message, and null is not taken as an
  // empty list.
  check_value_rows<std::vector<ComputeNativeEndpointV3>>({
      {"[]", "[]"},
      {"[" + written_without + ",[" + management_target_text + "," + endpoint_bearer + ",null]]",
       "[" + written_without + "," + written_without + "]"},
      {"[" + written_without + ",{\"target\":" + management_target_text + "}]",
       "error: missing field `authentication`"},
      {"{}", "error: invalid type: map, expected a sequence"},
      {"null", "error: invalid type: null, expected a sequence"},
  });
}

// ----- Capability facts -----

TEST(ComputeManagementFact, AFactWithoutValueIsWrittenWithItsBasisAlone) {
  // A missing value and a null value are the same fact, written with the basis alone. The basis
  // may also be an object with a single key and null, as in {"observed":null}, and is written as
  // the plain name. In an array the value comes first, so ["unknown"] fails on the type of the
  // value before its length is looked at, while [null] gets past the value and fails with length
  // 1.
  check_value_rows<ComputeFlagFactV2>({
      {R"({"basis":"observed"})", R"({"basis":"observed"})"},
      {R"({"value":null,"basis":"observed"})", R"({"basis":"observed"})"},
      {R"({"basis":"user_declared","value":true})", R"({"value":true,"basis":"user_declared"})"},
      {R"({"basis":{"observed":null}})", R"({"basis":"observed"})"},
      {R"([null,"unknown"])", R"({"basis":"unknown"})"},
      {R"([false,"runtime_fallback"])", R"({"value":false,"basis":"runtime_fallback"})"},
      {R"(["unknown"])", "error: invalid type: string \"unknown\", expected a boolean"},
      {R"([null])", "error: invalid length 1, expected struct ComputeManagementFactValueV2 with 2 elements"},
      {R"([null,"unknown",1])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"value":true})", "error: missing field `basis`"},
      {R"({"value":"true","basis":"observed"})", "error: invalid type: string \"true\", expected a boolean"},
      {R"({"value":1,"basis":"observed"})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"basis":"observed","source":"x"})", "error: unknown field `source`, expected `value` or `basis`"},
      {R"({"basis":"Observed"})",
       "error: unknown variant `Observed`, expected one of `registered_catalog`, `runtime_fallback`, "
       "`observed`, "
       "`user_declared`, `connector_verified`, `unknown`"},
      {R"({"basis":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"basis":{"observed":null,"unknown":null}})",
       "error: invalid value: map, expected map with a single key"},
      {R"("observed")",
       "error: invalid type: string \"observed\", expected struct ComputeManagementFactValueV2"},
  });
  // Zero is a real value and is written, unlike an absent one. The whole u64 range must survive,
  // up to 18446744073709551615. A negative integer is reported as an invalid value, a fraction as
  // an invalid type.
  check_value_rows<ComputeCountFactV2>({
      {R"({"value":0,"basis":"registered_catalog"})", R"({"value":0,"basis":"registered_catalog"})"},
      {R"({"value":18446744073709551615,"basis":"connector_verified"})",
       R"({"value":18446744073709551615,"basis":"connector_verified"})"},
      {R"({"value":-1,"basis":"observed"})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"value":1.5,"basis":"observed"})", "error: invalid type: floating point `1.5`, expected u64"},
  });
  // The value carries its own tag. `kind` may come after the other members on input but is written
  // first, and in the array form the tag is the first element, so ["toggle","thinking"] becomes
  // kind `toggle` with that parameter.
  check_value_rows<ComputeReasoningFactV2>({
      {R"({"value":{"profile":"high","kind":"fixed"},"basis":"observed"})",
       R"({"value":{"kind":"fixed","profile":"high"},"basis":"observed"})"},
      {R"([["toggle","thinking"],"observed"])",
       R"({"value":{"kind":"toggle","parameter":"thinking"},"basis":"observed"})"},
      {R"({"value":true,"basis":"observed"})",
       "error: invalid type: boolean `true`, expected internally tagged enum NativeReasoningCapabilityV1"},
  });
}

// A fact about which nothing is known still has to be present with its basis. Leaving one out is
// an error and isn't read as `unknown`.
TEST(ComputeManagedCapabilities, SixFactsAlwaysWrittenInFieldOrder) {
  const std::string bare_six =
      R"({"tool":{"basis":"unknown"},"vision":{"basis":"unknown"},"streaming":{"basis":"unknown"},)"
      R"("context_tokens":{"basis":"unknown"},"max_output_tokens":{"basis":"unknown"},)"
      R"("native_reasoning":{"basis":"unknown"}})";
  const std::string full =
      R"({"tool":{"value":true,"basis":"observed"},"vision":{"value":false,"basis":"registered_catalog"},)"
      R"("streaming":{"basis":"runtime_fallback"},"context_tokens":{"value":200000,"basis":"registered_catalog"},)"
      R"("max_output_tokens":{"value":8192,"basis":"user_declared"},)"
      R"("native_reasoning":{"value":{"kind":"toggle","parameter":"thinking"},"basis":"connector_verified"}})";
  // The object and array forms can be mixed at each level: the third row is an array whose facts
  // are partly arrays and partly objects, and it must give the same text as the full object. Five
  // facts and seven facts are both refused, each with its own message.
  check_value_rows<ComputeManagedCapabilitiesV2>({
      {bare_six, bare_six},
      {full, full},
      {R"([[true,"observed"],[false,"registered_catalog"],{"basis":"runtime_fallback"},[200000,"registered_catalog"],)"
       R"({"value":8192,"basis":"user_declared"},[["toggle","thinking"],"connector_verified"]])",
       full},
      {R"([[null,"unknown"],[null,"unknown"],[null,"unknown"],[null,"unknown"],[null,"unknown"]])",
       "error: invalid length 5, expected struct ComputeManagedCapabilitiesV2 with 6 elements"},
      {R"([[null,"unknown"],[null,"unknown"],[null,"unknown"],[null,"unknown"],[null,"unknown"],[null,"unknown"],)"
       R"([null,"unknown"]])",
       "error: invalid length 7, expected fewer elements in array"},
      {R"({"tool":{"basis":"unknown"},"vision":{"basis":"unknown"},"streaming":{"basis":"unknown"},)"
       R"("context_tokens":{"basis":"unknown"},"native_reasoning":{"basis":"unknown"}})",
       "error: missing field `max_output_tokens`"},
      {R"("tool")", "error: invalid type: string \"tool\", expected struct ComputeManagedCapabilitiesV2"},
      {"7", "error: invalid type: integer `7`, expected struct ComputeManagedCapabilitiesV2"},
      {"null", "error: invalid type: null, expected struct ComputeManagedCapabilitiesV2"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::management
