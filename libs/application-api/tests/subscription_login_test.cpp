#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/subscription_login/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::subscription_login {
namespace {

using namespace test_support;

TEST(SubscriptionLoginRequest, ReadsByActionAndRefusesMembersOfOtherSteps) {
  const std::string callback =
      R"({"action":"callback","login_ref":"login-7","input_candidate":{"candidate_ref":"cb","candidate_revision":1}})";
  check_value_rows<ComputeSubscriptionLoginRequestV1>({
      {R"({"action":"status","login_ref":"abc"})", R"({"action":"status","login_ref":"abc"})"},
      {R"({"login_ref":"abc","action":"status"})", R"({"action":"status","login_ref":"abc"})"},
      {R"(["status","abc"])", R"({"action":"status","login_ref":"abc"})"},
      {R"({"provider":"claude","action":"list"})", R"({"action":"list","provider":"claude"})"},
      {R"(["start","codex"])", R"({"action":"start","provider":"codex"})"},
      {R"({"action":"cancel","login_ref":"x"})", R"({"action":"cancel","login_ref":"x"})"},
      {R"({"action":"forget","login_ref":"x"})", R"({"action":"forget","login_ref":"x"})"},
      {callback, callback},
      {R"(["callback","login-7",["cb",1]])", callback},
      {R"(["status"])",
       "error: invalid length 0, expected struct variant ComputeSubscriptionLoginRequestV1::Status with 1 "
       "element"},
      {R"(["status","abc","def"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"({"action":"status"})", "error: missing field `login_ref`"},
      {R"({"action":"start"})", "error: missing field `provider`"},
      {R"({"login_ref":"abc"})", "error: missing field `action`"},
      {R"({"action":"status","login_ref":"abc","provider":"codex"})",
       "error: unknown field `provider`, expected `login_ref`"},
      {R"({"action":"Status","login_ref":"abc"})",
       "error: unknown variant `Status`, expected one of `list`, `start`, `status`, `callback`, `cancel`, "
       "`forget`"},
      {R"({"action":7,"login_ref":"abc"})", "error: invalid type: integer `7`, expected variant identifier"},
      {R"({"action":"start","provider":"Codex"})",
       "error: unknown variant `Codex`, expected `codex` or `claude`"},
      {R"({"action":"callback","login_ref":"l","input_candidate":{"candidate_ref":"cb","candidate_revision":1,"x":1}})",
       "error: unknown field `x`, expected `candidate_ref` or `candidate_revision`"},
      {"[]", "error: missing field `action`"},
      {R"("status")",
       "error: invalid type: string \"status\", expected internally tagged enum "
       "ComputeSubscriptionLoginRequestV1"},
  });
}

TEST(SubscriptionLoginRequest, ValidByStep) {
  using login_step::Callback;
  using login_step::Status;
  const std::string longest(256, 'a');
  const struct {
    ComputeSubscriptionLoginRequestV1 request;
    bool expected;
    std::string_view label;
  } validity_cases[] = {
      {login_step::List{SubscriptionLoginProviderV1::codex}, true, "list"},
      {login_step::Start{SubscriptionLoginProviderV1::claude}, true, "start"},
      {Status{"abc"}, true, "plain"},
      {Status{longest}, true, "256 bytes"},
      {Status{longest + "a"}, false, "257 bytes"},
      {Status{""}, false, "empty"},
      {Status{"a b"}, false, "space"},
      {Status{"a\tb"}, false, "tab"},
      {Status{"a\nb"}, false, "line feed"},
      {Status{"a\x7f"
              "b"},
       false, "delete"},
      {Status{std::string("a\0b", 3)}, false, "nul"},
      {Status{"caf\u00e9-login"}, true, "accented"},
      {login_step::Cancel{" "}, false, "cancel checks the reference"},
      {login_step::Forget{"x"}, true, "forget"},
      {Callback{"login-7", {"cb", 1}}, true, "callback"},
      {Callback{"login-7", {"c b", 1}}, true, "inner space"},
      {Callback{"login-7", {"   ", 1}}, false, "spaces only"},
      {Callback{"login-7", {"\u00a0\u3000", 1}}, false, "unicode blanks only"},
      {Callback{"login-7", {"cb", 0}}, false, "revision 0"},
      {Callback{"login 7", {"cb", 1}}, false, "callback reference"},
  };
  for (const auto& validity_case : validity_cases)
    EXPECT_EQ(validity_case.request.valid(), validity_case.expected) << validity_case.label;
}

TEST(SubscriptionLoginResult, SessionForms) {
  const std::string bare = R"({"provider":"codex","login_ref":"l","status":"pending"})";
  const std::string full =
      R"({"provider":"claude","login_ref":"l","status":"authorized","authorization_url":"https://a",)"
      R"("callback_input_candidate":{"candidate_ref":"cb","candidate_revision":1},"account_ref":"acct",)"
      R"("candidate":{"candidate_ref":"c","candidate_revision":2},"reason_code":"R"})";
  check_value_rows<ComputeSubscriptionLoginSessionV1>({
      {bare, bare},
      {full, full},
      {R"({"provider":"codex","login_ref":"l","status":"pending","authorization_url":null})", bare},
      {R"(["codex","l","pending",null,null,null,null,null])", bare},
      {R"(["codex","l","pending"])", bare},
      {R"(["claude","l","authorized","https://a",["cb",1],"acct",["c",2],"R"])", full},
      {R"(["codex","l"])",
       "error: invalid length 2, expected struct ComputeSubscriptionLoginSessionV1 with 8 elements"},
      {R"(["codex","l","pending",null,null,null,null,null,null])",
       "error: invalid length 9, expected fewer elements in array"},
      {R"({"provider":"codex","login_ref":"l"})", "error: missing field `status`"},
      {R"({"provider":"codex","login_ref":"l","status":"pending","extra":1})",
       "error: unknown field `extra`, expected one of `provider`, `login_ref`, `status`, "
       "`authorization_url`, `callback_input_candidate`, `account_ref`, `candidate`, `reason_code`"},
      {R"({"provider":"codex","login_ref":"l","status":"canceled"})",
       "error: unknown variant `canceled`, expected one of `pending`, `authorized`, `cancelled`, `failed`, "
       "`expired`, `forgotten`"},
      {R"({"provider":"Codex","login_ref":"l","status":"pending"})",
       "error: unknown variant `Codex`, expected `codex` or `claude`"},
      {R"({"provider":{"claude":null},"login_ref":"l","status":{"cancelled":null}})",
       R"({"provider":"claude","login_ref":"l","status":"cancelled"})"},
      {R"({"provider":{"claude":null,"codex":null},"login_ref":"l","status":"pending"})",
       "error: invalid value: map, expected map with a single key"},
  });
  check_value_rows<ComputeSubscriptionLoginResultV1>({
      {R"({"schema":"","sessions":[]})", R"({"schema":"","sessions":[]})"},
      {R"(["any text",[)" + bare + "]]", R"({"schema":"any text","sessions":[)" + bare + "]}"},
      {R"({"schema":"s","sessions":[)" + bare + R"(,{"provider":"codex","login_ref":"l"}]})",
       "error: missing field `status`"},
      {R"({"schema":"s"})", "error: missing field `sessions`"},
      {R"(["s"])",
       "error: invalid length 1, expected struct ComputeSubscriptionLoginResultV1 with 2 elements"},
  });
}

TEST(SubscriptionLoginResult, StandinRepliesReadAndWriteBackUnchanged) {
  for (const char* name : {"ManageSubscriptionLogin.json", "ManageSubscriptionLogin.list.json",
                           "ManageSubscriptionLogin.start.json", "ManageSubscriptionLogin.callback.json",
                           "ManageSubscriptionLogin.cancel.json", "ManageSubscriptionLogin.forget.json"})
    expect_fixture_round_trip<ComputeSubscriptionLoginResultV1>(name);
}

TEST(SubscriptionLoginResult, CallbackLookupTakesTheFirstPendingSessionOfTheReference) {
  const ComputeCandidateRefV2 first_candidate{"cb-1", 1};
  const auto login_session = [](std::string login_ref, SubscriptionLoginStatusV1 status,
                                std::optional<ComputeCandidateRefV2> callback) {
    ComputeSubscriptionLoginSessionV1 session;
    session.provider = SubscriptionLoginProviderV1::codex;
    session.login_ref = std::move(login_ref);
    session.status = status;
    session.callback_input_candidate = std::move(callback);
    return session;
  };
  const ComputeSubscriptionLoginResultV1 result{
      "s",
      {login_session("other", SubscriptionLoginStatusV1::pending, ComputeCandidateRefV2{"cb-0", 1}),
       login_session("Login-1", SubscriptionLoginStatusV1::pending, first_candidate),
       login_session("done", SubscriptionLoginStatusV1::authorized, ComputeCandidateRefV2{"cb-2", 1}),
       login_session("bare", SubscriptionLoginStatusV1::pending, std::nullopt),
       // Only the first session of a reference counts, even when a later one could take the callback.
       login_session("twice", SubscriptionLoginStatusV1::expired, std::nullopt),
       login_session("twice", SubscriptionLoginStatusV1::pending, ComputeCandidateRefV2{"cb-3", 1})}};
  const struct {
    std::string_view login_ref;
    std::optional<ComputeCandidateRefV2> expected;
  } lookup_cases[] = {
      {"Login-1", first_candidate}, {"login-1", std::nullopt}, {"done", std::nullopt},
      {"bare", std::nullopt},       {"twice", std::nullopt},   {"missing", std::nullopt},
  };
  for (const auto& lookup_case : lookup_cases) {
    const auto found = find_callback_session(result, lookup_case.login_ref);
    EXPECT_EQ(found.has_value(), lookup_case.expected.has_value()) << lookup_case.login_ref;
    if (found && lookup_case.expected) {
      EXPECT_EQ(*found, *lookup_case.expected) << lookup_case.login_ref;
    }
  }
  EXPECT_EQ(subscription_login_stale_code, "SUBSCRIPTION_LOGIN_STALE");
}

}  // namespace
}  // namespace norvane_application_api::subscription_login
