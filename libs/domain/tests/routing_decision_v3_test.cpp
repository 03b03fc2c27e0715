/*
 * Checks the validity rules and the JSON forms of the v3 decision service, of the change record
 * that saves or deletes one, and of the variant that holds a service of any version. Small
 * builders produce a connection, a resolved context and a service that fit together, and the table
 * rows then disturb one part at a time. The builders check nothing themselves, so rows can also
 * hold records that validation must refuse. In the JSON tables one string stands for the outcome,
 * either the record written back compactly or "error: " with the message, so accepted and refused
 * inputs share a loop. A resolved context has to be sealed after its members are set, because its
 * digest is calculated from them.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/decision_record.hpp"
#include "norvane/domain/routing/decision_v3.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;
using Source = DecisionContextSourceV1;

// Built from the library's host constant, so the rows for the official endpoint follow that
// constant if it changes.
std::string official_endpoint() { return "https://" + std::string(official_decision_service_host) + "/v1/kestrion"; }

// The default endpoint is on a host other than the official one. A default native connection
// therefore fits a context whose header flag is false and is refused with one whose flag is true.
NativeConnectionV2 v3_native(std::string endpoint = "https://judge.example/v1/kestrion",
                             DecisionWireProtocolV2 protocol = DecisionWireProtocolV2::kestrion) {
  return NativeConnectionV2{"Corvatel", protocol, "judge-model", std::move(endpoint), 5000,
                            SharedSourceAuthenticationV2{"source-1", change::CanonicalDigest::of_bytes("lineage")}};
}

// A custom connection must come without a context: ValidContext refuses it even with a context
// that a native connection would accept.
CustomConnectionV2 v3_custom() { return CustomConnectionV2{"https://judge.example/v1", 5000, std::nullopt}; }

// The windows are passed through unchecked, since some rows need policies that validation refuses,
// such as a custom window of 0 or an automatic policy that states a window.
DecisionContextPolicyV1 v3_policy(DecisionContextModeV1 mode, std::optional<std::uint32_t> window,
                                  std::optional<std::uint32_t> per_question,
                                  CorvatelLongContextV1 long_context = CorvatelLongContextV1::automatic) {
  return {mode, window, per_question, long_context};
}

// A resolved context that passes its own check, sealed after the given windows, sources and header.
ResolvedDecisionContextV1 v3_resolved(std::uint32_t request, std::uint32_t per_question, Source request_source,
                                      Source per_question_source, bool header) {
  ResolvedDecisionContextV1 resolved;
  resolved.request_window_tokens = request;
  resolved.per_question_window_tokens = per_question;
  resolved.request_source = request_source;
  resolved.per_question_source = per_question_source;
  resolved.catalog_revision = 7;
  resolved.catalog_digest = change::CanonicalDigest::of_bytes("catalogue");
  resolved.corvatel_long_context_header = header;
  resolved.accounting_algorithm = ResolvedDecisionContextV1::accounting_rule;
  resolved.reserve_policy = ResolvedDecisionContextV1::reserve_rule;
  // Sealing comes last because the digest is taken from the members set above. Changing a window
  // afterwards leaves the old digest in place, and validation then refuses the context. The
  // dereference assumes that the calculation succeeded.
  resolved.context_digest = *resolved.calculate_digest();
  return resolved;
}

// Policy and resolved context agree here: no window is asked for, so both sources are fallback.
// The per-question window is a quarter of the request window, 32768 / 4 = 8192, the same ratio as
// 4096 to 1024 in the custom rows. The header flag is left to the caller because its right value
// depends on the connection.
DecisionContextConfigurationV1 automatic_context(bool header = false) {
  return {v3_policy(DecisionContextModeV1::automatic, std::nullopt, std::nullopt),
          v3_resolved(32768, 8192, Source::fallback, Source::fallback, header)};
}

// The defaults give a valid id, revision and name, so a test that passes just a connection and a
// context sees the effect of those two.
DecisionServiceV3 v3_service(DecisionConnectionV2 connection, std::optional<DecisionContextConfigurationV1> context,
                             std::string id = "judge", std::uint64_t revision = 1) {
  return DecisionServiceV3{DecisionServiceSchemaV3::v3, std::move(id), revision, "Judge", std::move(connection),
                           std::move(context)};
}

// Whether a context fits depends on the connection kind, the policy and the resolved figures
// together. A native connection needs a context and a custom one must have none.
TEST(DecisionServiceV3, ValidContext) {
  using Mode = DecisionContextModeV1;
  // Takes the requested and the resolved figures separately so that a row can make them disagree.
  // A requested window must come back unchanged with source user: 4096 resolved to 4096 passes,
  // while 4000, or 4096 with source fallback, is refused. The per-question window may run from 1
  // up to the request window, so 4096 of 4096 passes and 0 and 4097 fail. The header flag stays
  // false because these rows use the default endpoint.
  const auto custom_window = [](std::optional<std::uint32_t> window, std::optional<std::uint32_t> per_question,
                                std::uint32_t request, Source request_source, std::uint32_t resolved_per_question,
                                Source per_question_source) {
    return DecisionContextConfigurationV1{
        v3_policy(Mode::custom, window, per_question),
        v3_resolved(request, resolved_per_question, request_source, per_question_source, false)};
  };
  // The digest was calculated for 32768 tokens and is kept while the window becomes 16384, so the
  // context no longer matches its own seal.
  ResolvedDecisionContextV1 unsealed = automatic_context().resolved;
  unsealed.request_window_tokens = 16384;
  struct Case {
    std::string label;
    DecisionConnectionV2 connection;
    std::optional<DecisionContextConfigurationV1> context;
    bool valid;
  };
  // In the native rows the header flag has to be true when the endpoint is the official one, the
  // protocol is kestrion and long context is automatic, and false as soon as one of these differs.
  // The endpoint is compared in normalised form: upper-case scheme, port 443 and the x/.. step all
  // reduce to the same address. An automatic policy must state no window and its request source
  // must not be user, yet the per-question source may be.
  const Case cases[] = {
      {"custom without context", v3_custom(), std::nullopt, true},
      {"custom with a valid context", v3_custom(), automatic_context(), false},
      {"native without context", v3_native(), std::nullopt, false},
      {"native, automatic, other endpoint", v3_native(), automatic_context(), true},
      {"native, header for another endpoint", v3_native(), automatic_context(true), false},
      {"official endpoint without the header", v3_native(official_endpoint()), automatic_context(), false},
      {"official endpoint with the header", v3_native(official_endpoint()), automatic_context(true), true},
      {"official endpoint spelled otherwise, with the header",
       v3_native("HTTPS://" + std::string(official_decision_service_host) + ":443/v1/x/../kestrion"),
       automatic_context(true), true},
      {"official endpoint over openai_decisions, header",
       v3_native(official_endpoint(), DecisionWireProtocolV2::openai_decisions), automatic_context(true), false},
      {"official endpoint over openai_decisions, no header",
       v3_native(official_endpoint(), DecisionWireProtocolV2::openai_decisions), automatic_context(), true},
      {"long context disabled, header",
       v3_native(official_endpoint()),
       DecisionContextConfigurationV1{
           v3_policy(Mode::automatic, std::nullopt, std::nullopt, CorvatelLongContextV1::disabled),
           automatic_context(true).resolved},
       false},
      {"long context disabled, no header",
       v3_native(official_endpoint()),
       DecisionContextConfigurationV1{
           v3_policy(Mode::automatic, std::nullopt, std::nullopt, CorvatelLongContextV1::disabled),
           automatic_context().resolved},
       true},
      {"automatic with a window",
       v3_native(), DecisionContextConfigurationV1{v3_policy(Mode::automatic, 32768, std::nullopt),
                                                   v3_resolved(32768, 8192, Source::user, Source::fallback, false)},
       false},
      {"automatic, request source user",
       v3_native(), DecisionContextConfigurationV1{v3_policy(Mode::automatic, std::nullopt, std::nullopt),
                                                   v3_resolved(32768, 8192, Source::user, Source::fallback, false)},
       false},
      {"automatic, per-question source user",
       v3_native(), DecisionContextConfigurationV1{v3_policy(Mode::automatic, std::nullopt, std::nullopt),
                                                   v3_resolved(32768, 8192, Source::fallback, Source::user, false)},
       true},
      {"custom 4096", v3_native(), custom_window(4096, std::nullopt, 4096, Source::user, 1024, Source::fallback), true},
      {"custom 4096 resolved to 4000", v3_native(),
       custom_window(4096, std::nullopt, 4000, Source::user, 1024, Source::fallback), false},
      {"custom 4096 from metadata", v3_native(),
       custom_window(4096, std::nullopt, 4096, Source::fallback, 1024, Source::fallback), false},
      {"custom without window", v3_native(),
       custom_window(std::nullopt, std::nullopt, 4096, Source::user, 1024, Source::fallback), false},
      {"custom window 0", v3_native(), custom_window(0, std::nullopt, 4096, Source::user, 1024, Source::fallback),
       false},
      {"per-question equal to the window", v3_native(), custom_window(4096, 4096, 4096, Source::user, 4096, Source::user),
       true},
      {"per-question 0", v3_native(), custom_window(4096, 0, 4096, Source::user, 1024, Source::user), false},
      {"per-question above the window", v3_native(), custom_window(4096, 4097, 4096, Source::user, 4096, Source::user),
       false},
      {"per-question resolved otherwise", v3_native(), custom_window(4096, 2048, 4096, Source::user, 1024, Source::user),
       false},
      {"per-question not from the user", v3_native(),
       custom_window(4096, 1024, 4096, Source::user, 1024, Source::fallback), false},
      {"resolved context breaks its seal", v3_native(),
       DecisionContextConfigurationV1{automatic_context().policy, unsealed}, false},
  };
  for (const auto& [label, connection, context, valid] : cases) {
    // Id, revision and name are the same valid values in every row, so a refusal can come only
    // from the connection and its context.
    const DecisionServiceV3 service = v3_service(connection, context);
    EXPECT_EQ(service.valid_context(), valid) << label;
    // The full check must reach the same answer as the context check, which shows that validate()
    // includes it.
    EXPECT_EQ(service.validate(), valid) << label;
  }
}

// Covers the members other than the context. The rows use a custom connection without a context,
// which is a fitting pair, so the context rule cannot hide the rule under test. An id needs 1 to
// 128 characters, a revision starts at 1, and a connection that fails its own check fails the
// service.
TEST(DecisionServiceV3, Validate) {
  struct Case {
    std::string label;
    DecisionServiceV3 service;
    bool valid;
  };
  DecisionServiceV3 named = v3_service(v3_custom(), std::nullopt);
  // Works on a copy, so the shared valid service stays unchanged for the other rows.
  const auto with_name = [&](std::string name) {
    DecisionServiceV3 copy = named;
    copy.name = std::move(name);
    return copy;
  };
  // Shows that the name limit counts characters and not bytes. The loop appends one three-byte
  // UTF-8 character 128 times, which is 384 bytes and still valid; one more ASCII letter makes 129
  // characters and is refused.
  std::string three_byte_name;
  for (int i = 0; i < 128; ++i) three_byte_name += "\xE8\xAA\x9E";
  const Case cases[] = {
      {"valid", named, true},
      {"empty id", v3_service(v3_custom(), std::nullopt, ""), false},
      {"id of 128", v3_service(v3_custom(), std::nullopt, std::string(128, 'a')), true},
      {"id of 129", v3_service(v3_custom(), std::nullopt, std::string(129, 'a')), false},
      {"revision 0", v3_service(v3_custom(), std::nullopt, "judge", 0), false},
      {"name of 128 characters", with_name(three_byte_name), true},
      {"name of 129 characters", with_name(three_byte_name + "a"), false},
      {"name with a leading space", with_name(" Judge"), false},
      {"name with a tab", with_name("Ju\tdge"), false},
      {"invalid connection", v3_service(CustomConnectionV2{"https://judge.example", 0, std::nullopt}, std::nullopt),
       false},
  };
  for (const auto& [label, service, valid] : cases) EXPECT_EQ(service.validate(), valid) << label;
}

// Fixes both directions of the JSON codec, including the exact error texts, so rewording a message
// or reordering members when writing breaks this test.
TEST(DecisionServiceV3, Json) {
  const std::string custom = codec::to_compact(v3_service(v3_custom(), std::nullopt));
  const std::string native = codec::to_compact(v3_service(v3_native(), automatic_context()));
  const std::string context = codec::to_compact(automatic_context());
  const std::string custom_connection = codec::to_compact(DecisionConnectionV2{v3_custom()});
  const std::string native_connection = codec::to_compact(DecisionConnectionV2{v3_native()});
  // These are ASSERT checks because the strings serve as expected values in the rows below. An
  // empty context is left out when written, not written as null.
  ASSERT_EQ(custom,
            R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)" +
                custom_connection + "}");
  ASSERT_EQ(native,
            R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)" +
                native_connection + R"(,"context":)" + context + "}");
  // The windows that the policy does not state are left out in the same way.
  ASSERT_TRUE(context.starts_with(R"({"policy":{"mode":"automatic","corvatel_long_context":"automatic"},"resolved":)"));
  // Reading refuses a well-formed record whose connection and context do not fit, so such a
  // service cannot enter through JSON and wait for a later validate() call.
  const std::string mismatch = "error: " + std::string(DecisionServiceV3::context_mismatch);
  // The first four elements of the array form; the rows add the brackets, the connection and,
  // where needed, the context.
  const std::string head = R"("norvane.decision-service/v3","judge",1,"Judge",)";
  // Reading accepts members in any order, the array form, a null context and the schema name as a
  // map with a null value; all are written back in the one plain form. The array may end after the
  // connection, so five elements with a custom connection are read, while five with a native one
  // give the mismatch. A bad member is reported before absent ones: {"context":{}} complains about
  // `policy`, although `schema` is absent too.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {custom, custom},
      {native, native},
      {R"({"context":null,"connection":)" + custom_connection +
           R"(,"name":"Judge","revision":1,"id":"judge","schema":{"norvane.decision-service/v3":null}})",
       custom},
      {"[" + head + custom_connection + "]", custom},
      {"[" + head + custom_connection + ",null]", custom},
      {"[" + head + native_connection + "," + context + "]", native},
      {R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)" +
           custom_connection + R"(,"context":)" + context + "}",
       mismatch},
      {R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)" +
           native_connection + "}",
       mismatch},
      {R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)" +
           native_connection + R"(,"context":null})",
       mismatch},
      {"[" + head + native_connection + "]", mismatch},
      {R"(["norvane.decision-service/v3","judge",1,"Judge"])", "error: invalid length 4, expected struct Wire with 6 elements"},
      {"[]", "error: invalid length 0, expected struct Wire with 6 elements"},
      {"[" + head + custom_connection + ",null,1]", "error: invalid length 7, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct Wire"},
      {R"({"schema":"norvane.decision-service/v2"})",
       "error: unknown variant `norvane.decision-service/v2`, expected `norvane.decision-service/v3`"},
      {R"({"schema":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"schema":5})", "error: invalid type: integer `5`, expected string or map"},
      {R"({"schema":"norvane.decision-service/v3","extra":1})",
       "error: unknown field `extra`, expected one of `schema`, `id`, `revision`, `name`, `connection`, `context`"},
      {"{}", "error: missing field `schema`"},
      {R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge"})",
       "error: missing field `connection`"},
      {R"({"revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"context":{"policy":{"mode":"automatic","corvatel_long_context":"automatic"},"extra":1}})",
       "error: unknown field `extra`, expected `policy` or `resolved`"},
      {R"({"context":{}})", "error: missing field `policy`"},
      {R"({"context":{"policy":{"mode":"automatic","corvatel_long_context":"automatic"}}})",
       "error: missing field `resolved`"},
      {R"({"context":[{"mode":"automatic","corvatel_long_context":"automatic"}]})",
       "error: invalid length 1, expected struct DecisionContextConfigurationV1 with 2 elements"},
      {R"({"context":[1,2,3]})", "error: invalid type: integer `1`, expected struct DecisionContextPolicyV1"},
      {R"({"context":5})", "error: invalid type: integer `5`, expected struct DecisionContextConfigurationV1"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionServiceV3>(input), expected) << input;
  }
  // The buffered reader words a surplus element differently from the value reader, so the same
  // seven elements are checked through both.
  EXPECT_EQ(testing::from_buffered_written<DecisionServiceV3>("[" + head + custom_connection + ",null,1]"),
            "error: invalid length 7, expected 6 elements in sequence");
  EXPECT_EQ(testing::from_buffered_written<DecisionServiceV3>("[" + head + native_connection + "]"), mismatch);
  EXPECT_EQ(testing::from_text_written<DecisionServiceV3>(R"({"id":"a","id":"b"})"), "error: duplicate field `id`");
  // Left open at the end so that the lines below can either close the array or add a third element
  // first.
  const std::string configuration_head = "[" + codec::to_compact(automatic_context().policy) + "," +
                                         codec::to_compact(automatic_context().resolved);
  EXPECT_EQ(testing::from_value_written<DecisionContextConfigurationV1>(configuration_head + "]"), context);
  EXPECT_EQ(testing::from_value_written<DecisionContextConfigurationV1>(configuration_head + ",1]"),
            "error: invalid length 3, expected fewer elements in array");
  EXPECT_EQ(testing::from_buffered_written<DecisionContextConfigurationV1>(configuration_head + ",1]"),
            "error: invalid length 3, expected 2 elements in sequence");
}

// The highest revision has no successor, as adding 1 wraps around to 0.
constexpr std::uint64_t v3_last = std::numeric_limits<std::uint64_t>::max();

// A change that saves a service must carry the revision right after the expected one, under
// exactly the same id. A deletion has no new revision but needs an expected revision of at least
// 1, and a source id may be named once.
TEST(DecisionServiceChangeV3, Validate) {
  using Sources = std::vector<DecisionExpectedSourceRevisionV1>;
  const auto service = [](std::uint64_t revision, std::string id = "judge") {
    return v3_service(v3_native(), automatic_context(), std::move(id), revision);
  };
  // A native connection without its context, which makes the service itself invalid while its id
  // and revision still suit the change.
  DecisionServiceV3 unfit = service(1);
  unfit.context.reset();
  struct Case {
    std::string_view label;
    DecisionServiceChangeV3 change;
    bool valid;
  };
  // With expected revision 0, a service of revision 1 is accepted and one of revision 2 is
  // refused. At the highest revision the row offers 0, the wrapped successor, and expects a
  // refusal, while a deletion there is still allowed. Source ids are compared with case, so "A"
  // and "a" count as two sources.
  const Case cases[] = {
      {"first save", {"judge", 0, service(1), {}}, true},
      {"revision skipped", {"judge", 0, service(2), {}}, false},
      {"last revision with a service", {"judge", v3_last, service(0), {}}, false},
      {"last revision deleted", {"judge", v3_last, std::nullopt, {}}, true},
      {"deletion of revision 0", {"judge", 0, std::nullopt, {}}, false},
      {"service id in another case", {"judge", 0, service(1, "Judge"), {}}, false},
      {"service without its context", {"judge", 0, unfit, {}}, false},
      {"sources differing in case", {"judge", 1, std::nullopt, Sources{{"A", 1}, {"a", 2}}}, true},
      {"source twice", {"judge", 1, std::nullopt, Sources{{"a", 1}, {"a", 2}}}, false},
  };
  for (const auto& [label, change, valid] : cases) EXPECT_EQ(change.validate(), valid) << label;
}

TEST(DecisionServiceChangeV3, Json) {
  const std::string service = codec::to_compact(v3_service(v3_native(), automatic_context()));
  // Written below without any check, which yields text that reading must then refuse.
  DecisionServiceV3 unfit = v3_service(v3_native(), automatic_context());
  unfit.context.reset();
  const std::string deletion = R"({"id":"judge","expected_revision":1,"service":null,"expected_source_revisions":[]})";
  // Unlike the context inside a service, an absent service is written as null. It may be left out
  // of the object form, but the array form needs all four elements. The check on the nested
  // service also runs here, and its message comes through unchanged.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {deletion, deletion},
      {R"({"id":"judge","expected_revision":1,"expected_source_revisions":[]})", deletion},
      {R"(["judge",1,null,[]])", deletion},
      {R"({"id":"judge","expected_revision":0,"service":)" + service + R"(,"expected_source_revisions":[]})",
       R"({"id":"judge","expected_revision":0,"service":)" + service + R"(,"expected_source_revisions":[]})"},
      {R"({"id":"judge","expected_revision":0,"service":)" + codec::to_compact(unfit) +
           R"(,"expected_source_revisions":[]})",
       "error: " + std::string(DecisionServiceV3::context_mismatch)},
      {R"(["judge",1,null])", "error: invalid length 3, expected struct DecisionServiceChangeV3 with 4 elements"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceChangeV3"},
      {R"({"service":5})", "error: invalid type: integer `5`, expected struct Wire"},
      {R"({"id":"judge","services":null})",
       "error: unknown field `services`, expected one of `id`, `expected_revision`, `service`, "
       "`expected_source_revisions`"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionServiceChangeV3>(input), expected) << input;
  }
}

// The forms are told apart by which one can be read, so the variant index must show the version: 0
// for v1, 1 for v2 and 2 for v3.
TEST(DecisionServiceRecord, TriesEachVersionInOrder) {
  const std::string v1 =
      R"({"id":"judge","revision":1,"name":"Judge","connection":{"kind":"custom","endpoint":"e","timeout_ms":1,)"
      R"("auth_header":null}})";
  const std::string v2 = codec::to_compact(DecisionServiceV2{DecisionServiceSchemaV2::v2, "judge", 1, "Judge",
                                                             v3_custom()});
  const std::string v3 = codec::to_compact(v3_service(v3_native(), automatic_context()));
  // When no version fits, this one text replaces the reasons of the single attempts. A v3 service
  // without its context is thus reported this way and not as a mismatch.
  const std::string untagged = "error: data did not match any variant of untagged enum DecisionServiceRecord";
  struct Case {
    std::string input;
    std::string written;
    std::size_t version;
  };
  // The last two object rows are cut from valid text: one reopens the v2 object to add a member,
  // the other drops everything from the context on and closes the object again. In rows that
  // expect an error the version is a filler and is not compared.
  const Case cases[] = {
      {v1, v1, 0},
      {v2, v2, 1},
      {v3, v3, 2},
      {R"(["judge",1,"Judge",{"kind":"custom","endpoint":"e","timeout_ms":1,"auth_header":null}])", v1, 0},
      {v2.substr(0, v2.size() - 1) + R"(,"extra":1})", untagged, 0},
      {v3.substr(0, v3.find(R"(,"context")")) + "}", untagged, 0},
      {"null", untagged, 0},
  };
  for (const auto& [input, written, version] : cases) {
    auto record = codec::from_value<DecisionServiceRecord>(testing::parsed(input));
    if (!record) {
      EXPECT_EQ("error: " + record.error().message, written) << input;
      // A failed read has no index and nothing to write, so the remaining checks are skipped.
      continue;
    }
    EXPECT_EQ(record->index(), version) << input;
    // A record is written back in the version it was read as; an old one is not upgraded on the
    // way.
    EXPECT_EQ(codec::to_compact(*record), written) << input;
  }
}

}  // namespace
}  // namespace norvane_domain::routing
