/*
 * Checks the hello records that each side sends, the request wrapper with its optional grant, the
 * holder for secret text and the client's failure record. Reading is tested from raw text, so
 * repeated members and trailing characters can be seen, and each case is reduced to one outcome
 * line. Writing is compared as exact text, and several records are written twice, directly and
 * through a JSON value, to hold both routes to the same result. The secret tests follow one text
 * through copies, moves and destruction and use an observer, created before the texts, to see what
 * was wiped and in which order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "norvane/application_api/protocol/client_failure.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

// Turns either result of the read into one string, so accepted and refused lines can share a
// table. Only the message of an error is kept, not where in the text it arose.
std::string hello_written(std::string_view line) {
  auto hello = read_server_hello(line);
  if (!hello) return "error: " + hello.error().message;
  return codec::to_compact(*hello);
}

TEST(ProtocolHandshake, ClientHelloBeginsWithTheApiVersion) {
  // Neither version is set here, so the 2.0 in the expected text comes from the record's own
  // default member values. Raising a default changes this text.
  ClientHelloV1 hello{.client_name = "norvane-desktop", .client_version = "0.5.3"};
  EXPECT_EQ(codec::to_compact(hello),
            R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
            R"("client_name":"norvane-desktop","client_version":"0.5.3"})");
}

// Unlike the error record, the server hello refuses members it does not know. A failure reply such
// as {"ok":false,...} is therefore turned away at its first member instead of being taken for an
// incomplete hello.
TEST(ProtocolHandshake, ServerHelloIsReadStrictly) {
  constexpr std::string_view full =
      R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
      R"("daemon_version":"1.2.3","release_version":"0.5.3","capabilities":["local-control-v2","client-access-v1"]})";
  // Members may come in any order or as an array, but an array needs exactly five elements: four
  // is reported against the struct's length, six as too many. Version numbers are 16 bits wide, so
  // 65536 is the first value past the limit of 65535. The list is initialised directly from the
  // braces, which keeps its backing array alive as long as the variable itself.
  const std::initializer_list<Row> rows{
      {full, full},
      {R"({"capabilities":[],"release_version":"r","daemon_version":"d","machine_schema_version":{"major":2,)"
       R"("minor":0},"api_version":{"minor":1,"major":2}})",
       R"({"api_version":{"major":2,"minor":1},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":[]})"},
      {R"([{"major":2,"minor":0},{"major":2,"minor":0},"d","r",["a"]])",
       R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":["a"]})"},
      {R"([{"major":2,"minor":0},{"major":2,"minor":0},"d","r"])",
       "error: invalid length 4, expected struct ServerHelloV1 with 5 elements"},
      {R"([{"major":2,"minor":0},{"major":2,"minor":0},"d","r",[],[]])",
       "error: invalid length 6, expected fewer elements in array"},
      {R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r"})",
       "error: missing field `capabilities`"},
      {R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":[],"extra":1})",
       "error: unknown field `extra`, expected one of `api_version`, `machine_schema_version`, "
       "`daemon_version`, "
       "`release_version`, `capabilities`"},
      {R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","daemon_version":"d","release_version":"r","capabilities":[]})",
       "error: duplicate field `daemon_version`"},
      {R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":[7]})",
       "error: invalid type: integer `7`, expected a string"},
      {R"({"api_version":{"major":65536,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":[]})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"api_version":{"major":2,"minor":0},"machine_schema_version":{"major":2,"minor":0},)"
       R"("daemon_version":"d","release_version":"r","capabilities":[]} x)",
       "error: trailing characters"},
      {R"({"ok":false,"error":{"code":"DAEMON_UNAVAILABLE"}})",
       "error: unknown field `ok`, expected one of `api_version`, `machine_schema_version`, "
       "`daemon_version`, "
       "`release_version`, `capabilities`"},
  };
  for (const auto& row : rows) EXPECT_EQ(hello_written(row.input), row.expected) << row.input;
}

TEST(ProtocolHandshake, WireRequestWritesTheGrantLastOrNotAtAll) {
  // The payload has z before a to show that its members keep the order they came in. With no grant
  // the member is left out altogether rather than written as null.
  LocalControlWireRequestV2 request{.request_id = "r-1",
                                    .operation_id = "GetAgentPlanStatus",
                                    .payload = parsed(R"({"z":1,"a":{}})"),
                                    .protected_grant = std::nullopt};
  EXPECT_EQ(
      codec::to_compact(request),
      R"({"schema_version":{"major":2,"minor":0},"request_id":"r-1","operation_id":"GetAgentPlanStatus",)"
      R"("payload":{"z":1,"a":{}}})");
  // The capability appears in the written request as plain text, so the output holds the secret
  // just as the request does.
  request.protected_grant =
      ProtectedClientGrantV2{PrincipalKind::sealed_collaboration, SecretText("cap-secret")};
  const std::string expected =
      R"({"schema_version":{"major":2,"minor":0},"request_id":"r-1","operation_id":"GetAgentPlanStatus",)"
      R"("payload":{"z":1,"a":{}},"protected_grant":{"principal_kind":"sealed_collaboration",)"
      R"("capability":"cap-secret"}})";
  EXPECT_EQ(codec::to_compact(request), expected);
  // The direct writer and the route through a value tree must agree on the grant's place and
  // spelling as well.
  EXPECT_EQ(json::to_compact(codec::to_value(request)), expected);

  // A copy carries the capability too.
  LocalControlWireRequestV2 copy = request;
  EXPECT_EQ(codec::to_compact(copy), expected);
}

TEST(ProtocolHandshake, PrincipalKindsAreWrittenAsTheirNames) {
  const std::pair<PrincipalKind, std::string_view> table[] = {
      {PrincipalKind::interactive_user, R"("interactive_user")"},
      {PrincipalKind::desktop, R"("desktop")"},
      {PrincipalKind::skill, R"("skill")"},
      {PrincipalKind::sealed_collaboration, R"("sealed_collaboration")"},
  };
  // Both writers are checked for each kind, since each could spell a name on its own.
  for (const auto& [kind, text] : table) {
    EXPECT_EQ(codec::to_compact(kind), text);
    EXPECT_EQ(json::to_compact(codec::to_value(kind)), text);
  }
}

TEST(ProtocolHandshake, SecretTextLeavesNothingBehindWhenMoved) {
  // The length matters: common std::string implementations keep short text inside the object and
  // long text on the heap. Moving the long one hands over a pointer, while moving "short" below
  // copies characters that would otherwise stay in the source.
  SecretText secret("a-capability-long-enough-to-live-on-the-heap");
  SecretText moved(std::move(secret));
  // A moved-from std::string only promises some valid state; SecretText has to promise an empty
  // one.
  EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): the wipe is what is tested
  EXPECT_EQ(moved.view(), "a-capability-long-enough-to-live-on-the-heap");
  SecretText short_one("short");
  SecretText target;
  target = std::move(short_one);
  EXPECT_TRUE(short_one.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(target.view(), "short");
  // Copy assignment replaces the old text and leaves its source intact, so the two compare equal.
  target = moved;
  EXPECT_EQ(target, moved);
}

TEST(ProtocolHandshake, TheWipeObserverSeesEveryHeldTextOnceItIsWiped) {
  norvane_application_api::testing::SecretWipes wipes;
  {
    SecretText secret("one");
    SecretText copy = secret;
    SecretText moved(std::move(secret));
    SecretText other("Bearer one");
    // Assigning over copy wipes the "one" it held, which is the single entry expected at this
    // point. The temporary has given its text away and adds nothing when it is destroyed.
    copy = SecretText("two");
    // Nothing is wiped while held; a move leaves an empty holder, which has nothing to report.
    EXPECT_EQ(wipes.texts(), std::vector<std::string>{"one"});
  }
  // Locals are destroyed in reverse order of declaration: other gives "Bearer one", moved gives
  // "one", copy gives "two", and the emptied secret gives nothing. Reordering the declarations
  // above changes this list.
  EXPECT_EQ(wipes.texts(), (std::vector<std::string>{"one", "Bearer one", "one", "two"}));
  EXPECT_TRUE(wipes.saw("Bearer one"));
  // Only a whole wiped text counts as seen; the beginning of one does not.
  EXPECT_FALSE(wipes.saw("Bearer"));
}

TEST(ProtocolClientFailure, WritesCodeThenSubmission) {
  EXPECT_EQ(codec::to_compact(
                ClientFailure{FailureCode::transport_unavailable, SubmissionState::may_have_reached_server}),
            R"({"code":"transport_unavailable","submission":"may_have_reached_server"})");
  // No size check ties this table to the enumeration, so a new failure code needs its row added by
  // hand.
  const std::pair<FailureCode, std::string_view> codes[] = {
      {FailureCode::locator_unavailable, "locator_unavailable"},
      {FailureCode::transport_unavailable, "transport_unavailable"},
      {FailureCode::deadline, "deadline"},
      {FailureCode::peer_rejected, "peer_rejected"},
      {FailureCode::schema_incompatible, "schema_incompatible"},
      {FailureCode::frame_invalid, "frame_invalid"},
      {FailureCode::frame_too_large, "frame_too_large"},
      {FailureCode::response_mismatch, "response_mismatch"},
      {FailureCode::protected_input_unavailable, "protected_input_unavailable"},
      {FailureCode::observation_stopped, "observation_stopped"},
      {FailureCode::unsupported_platform, "unsupported_platform"},
  };
  for (const auto& [code, text] : codes) {
    ClientFailure failure{code, SubmissionState::not_sent};
    // The pieces join into one object: for deadline the result is
    // {"code":"deadline","submission":"not_sent"}.
    const std::string expected = R"({"code":")" + std::string(text) + R"(","submission":"not_sent"})";
    EXPECT_EQ(codec::to_compact(failure), expected);
    EXPECT_EQ(json::to_compact(codec::to_value(failure)), expected);
  }
}

}  // namespace
}  // namespace norvane_application_api::protocol
