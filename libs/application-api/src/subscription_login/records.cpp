/*
 * Defines the JSON codecs for subscription logins, validates login requests step by step, and
 * finds the session that can still take a callback.
 */
#include "norvane/application_api/subscription_login/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::subscription_login {

NORVANE_JSON_DEFINE(SubscriptionLoginProviderV1);
NORVANE_JSON_DEFINE(SubscriptionLoginStatusV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionLoginRequestV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionLoginSessionV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionLoginResultV1);

bool valid_login_ref(std::string_view login_ref) {
  if (login_ref.empty() || login_ref.size() > 256) return false;
  for (const char c : login_ref) {
    // Where char is signed, a byte such as 0xC3 would be negative and fail the test for 0x20 and
    // below. As unsigned, bytes of 0x80 and above pass, each counting toward the 256.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

namespace {

struct LoginStepValid {
  bool operator()(const login_step::List&) const { return true; }
  bool operator()(const login_step::Start&) const { return true; }
  bool operator()(const login_step::Callback& step) const {
    return step.input_candidate.validate_shape().has_value() && valid_login_ref(step.login_ref);
  }
  // Takes each step without an overload of its own. A new step type lacking a login_ref won't
  // compile until it gets one.
  bool operator()(const auto& step) const { return valid_login_ref(step.login_ref); }
};

}  // namespace

bool ComputeSubscriptionLoginRequestV1::valid() const {
  return std::visit(LoginStepValid{}, static_cast<const variant&>(*this));
}

std::expected<ComputeCandidateRefV2, SubscriptionLoginStale> find_callback_session(
    const ComputeSubscriptionLoginResultV1& result, std::string_view login_ref) {
  for (const auto& session : result.sessions) {
    if (session.login_ref != login_ref) continue;
    if (session.status == SubscriptionLoginStatusV1::pending && session.callback_input_candidate)
      return *session.callback_input_candidate;
    // The first session with this login_ref decides. If it isn't pending or has no callback
    // candidate, the result is stale, even if a later session has the same ref.
    break;
  }
  return std::unexpected(SubscriptionLoginStale{});
}

}  // namespace norvane_application_api::subscription_login
