// Following the subscriptions: each sign-in step answers the provider's sign-ins as they are after it, and a
// verified check marks its candidate checked.
#include <string>

#include "following.hpp"
#include "following_parts.hpp"

namespace norvane_standin::follow {

namespace {

constexpr std::string_view login_schema = "norvane.compute-subscription-login/v1";

json::Value* login_named(json::Array& sessions, std::string_view login_ref) {
  for (json::Value& session : sessions) {
    if (text(member(session, "login_ref")) == login_ref) return &session;
  }
  return nullptr;
}

// A number no sign-in of this run took yet, counted in the state so that a forgotten sign-in's reference
// is never given again; called with the state's lock held.
std::string next_login_number(ProductState& state) {
  json::Value& count = state.values["subscription_logins_started"];
  count = number(&count, 0) + 1;
  return std::to_string(number(&count, 0));
}

// A step of a sign-in that ended leaves its session without what only a pending one carries.
void settle(json::Object& session, std::string_view status) {
  session["status"] = status;
  session.erase("authorization_url");
  session.erase("callback_input_candidate");
}

Followed followed_logins(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const std::string action = text(member(request.payload, "action"));
  const std::string login_ref = text(member(request.payload, "login_ref"));
  std::string provider = text(member(request.payload, "provider"));
  std::lock_guard lock(state.mutex);
  const auto held_sessions = [&state]() -> json::Array* {
    json::Value* held = state.values.if_contains("subscription_logins");
    return held != nullptr && held->is_array() ? &held->get_array() : nullptr;
  };
  if (held_sessions() == nullptr) return std::nullopt;
  if (action == "start" && provider.empty()) return invalid_arguments(request);
  // A new sign-in's number is counted first: the count can be a new member of the state, and adding one can
  // move the others, the sign-ins among them.
  const std::string number_text = action == "start" ? next_login_number(state) : std::string();
  json::Array& sessions = *held_sessions();
  if (action == "start") {
    sessions.push_back(json::Object{
        {"provider", provider},
        {"login_ref", "login-demo-" + number_text},
        {"status", "pending"},
        {"authorization_url", "https://auth.example.test/authorize?state=s" + number_text},
        {"callback_input_candidate",
         json::Object{{"candidate_ref", "candidate/subscription-login/demo-" + number_text},
                      {"candidate_revision", 1u}}}});
  } else if (action != "list") {
    json::Value* session = login_named(sessions, login_ref);
    if (session == nullptr || !session->is_object()) {
      return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found,
                            protocol::ErrorCategory::not_found);
    }
    provider = text(member(*session, "provider"));
    json::Object& fields = session->get_object();
    const bool pending = text(member(*session, "status")) == "pending";
    if (action == "forget") {
      erase_where(sessions, [&](const json::Value& each) { return text(member(each, "login_ref")) == login_ref; });
    } else if (action == "cancel" && pending) {
      settle(fields, "cancelled");
      fields["reason_code"] = "USER_CANCELLED";
    } else if (action == "callback" && pending) {
      const std::string suffix = login_ref.substr(login_ref.rfind('-') + 1);
      settle(fields, "authorized");
      fields["account_ref"] = "acct-" + suffix;
      fields["candidate"] = json::Object{{"candidate_ref", "cand-" + suffix}, {"candidate_revision", 1u}};
    }
  }
  json::Array answered;
  for (const json::Value& session : sessions) {
    if (text(member(session, "provider")) == provider) answered.push_back(session);
  }
  return succeeded(request, json::Object{{"schema", login_schema}, {"sessions", std::move(answered)}});
}

}  // namespace

void subscription_checked(ProductState& state, const json::Value& payload) {
  const std::string candidate = text(at(&payload, {"spec", "desired_state", "candidate", "candidate_ref"}));
  std::lock_guard lock(state.mutex);
  const json::Value* config = state.values.if_contains("subscription");
  if (const std::string status = text(at(config, {"check_status"})); !status.empty() && status != "verified") return;
  json::Value* listing = data_of(state, "ListComputeSubscriptions");
  json::Value* candidates =
      listing != nullptr && listing->is_object() ? listing->get_object().if_contains("candidates") : nullptr;
  if (candidates == nullptr || !candidates->is_array()) return;
  for (json::Value& entry : candidates->get_array()) {
    if (entry.is_object() && text(at(&entry, {"candidate", "candidate_ref"})) == candidate)
      entry.get_object()["fact_state"] = "complete";
  }
}

const Reads& login_reads() {
  static const Reads rows = {{"ManageSubscriptionLogin", &followed_logins}};
  return rows;
}

}  // namespace norvane_standin::follow
