#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The steps of a browser-style sign-in through which the daemon reuses a coding agent's subscription
// account, and the daemon's answer to each. Only references travel here, never a secret: the callback text
// itself is registered beforehand as a protected input and named by its candidate.
namespace norvane_application_api::subscription_login {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::compute_change::ComputeCandidateRefV2;

enum class SubscriptionLoginProviderV1 : std::uint8_t { codex, claude };
NORVANE_JSON_ENUM(SubscriptionLoginProviderV1, "SubscriptionLoginProviderV1", codec::EnumOptions{},
                  {SubscriptionLoginProviderV1::codex, "codex"},
                  {SubscriptionLoginProviderV1::claude, "claude"});

// Where a login stands at the daemon; its transitions are the daemon's.
enum class SubscriptionLoginStatusV1 : std::uint8_t {
  pending,
  authorized,
  cancelled,
  failed,
  expired,
  forgotten
};
NORVANE_JSON_ENUM(SubscriptionLoginStatusV1, "SubscriptionLoginStatusV1", codec::EnumOptions{},
                  {SubscriptionLoginStatusV1::pending, "pending"},
                  {SubscriptionLoginStatusV1::authorized, "authorized"},
                  {SubscriptionLoginStatusV1::cancelled, "cancelled"},
                  {SubscriptionLoginStatusV1::failed, "failed"},
                  {SubscriptionLoginStatusV1::expired, "expired"},
                  {SubscriptionLoginStatusV1::forgotten, "forgotten"});

// ----- The request -----

namespace login_step {
struct List {
  SubscriptionLoginProviderV1 provider{};
  friend bool operator==(const List&, const List&) = default;
};
struct Start {
  SubscriptionLoginProviderV1 provider{};
  friend bool operator==(const Start&, const Start&) = default;
};
struct Status {
  std::string login_ref;
  friend bool operator==(const Status&, const Status&) = default;
};
// Completes a login with the callback input registered under `input_candidate`.
struct Callback {
  std::string login_ref;
  ComputeCandidateRefV2 input_candidate;
  friend bool operator==(const Callback&, const Callback&) = default;
};
struct Cancel {
  std::string login_ref;
  friend bool operator==(const Cancel&, const Cancel&) = default;
};
struct Forget {
  std::string login_ref;
  friend bool operator==(const Forget&, const Forget&) = default;
};
}  // namespace login_step

// One step of a login, tagged by "action". Every member is required, and a member of another step is
// refused as unknown.
struct ComputeSubscriptionLoginRequestV1
    : std::variant<login_step::List, login_step::Start, login_step::Status, login_step::Callback,
                   login_step::Cancel, login_step::Forget> {
  using variant::variant;

  // Whether the daemon may be asked at all: a login reference of 1 to 256 bytes, none of them a control
  // byte, a space or 0x7F (it travels into a browser address); a callback's candidate must also pass its
  // shape check (checked first). Listing and starting are always valid.
  bool valid() const;
};
NORVANE_JSON_UNION(
    ComputeSubscriptionLoginRequestV1, "ComputeSubscriptionLoginRequestV1",
    codec::internally_tagged("action"),
    codec::fields<login_step::List>("list", field("provider", &login_step::List::provider)),
    codec::fields<login_step::Start>("start", field("provider", &login_step::Start::provider)),
    codec::fields<login_step::Status>("status", field("login_ref", &login_step::Status::login_ref)),
    codec::fields<login_step::Callback>("callback", field("login_ref", &login_step::Callback::login_ref),
                                        field("input_candidate", &login_step::Callback::input_candidate)),
    codec::fields<login_step::Cancel>("cancel", field("login_ref", &login_step::Cancel::login_ref)),
    codec::fields<login_step::Forget>("forget", field("login_ref", &login_step::Forget::login_ref)));

// The login reference rule on its own: 1 to 256 bytes, no byte at or below 0x20 and none equal to 0x7F.
// Bytes of non-ASCII characters pass.
bool valid_login_ref(std::string_view login_ref);

// ----- The result -----

// One login the daemon reports. The optional members are left out when absent, never written as null.
struct ComputeSubscriptionLoginSessionV1 {
  SubscriptionLoginProviderV1 provider{};
  std::string login_ref;
  SubscriptionLoginStatusV1 status{};
  std::optional<std::string> authorization_url;
  std::optional<ComputeCandidateRefV2> callback_input_candidate;
  std::optional<std::string> account_ref;
  std::optional<ComputeCandidateRefV2> candidate;
  std::optional<std::string> reason_code;
  friend bool operator==(const ComputeSubscriptionLoginSessionV1&,
                         const ComputeSubscriptionLoginSessionV1&) = default;
};
NORVANE_JSON_RECORD(
    ComputeSubscriptionLoginSessionV1, "ComputeSubscriptionLoginSessionV1", codec::strict,
    field("provider", &ComputeSubscriptionLoginSessionV1::provider),
    field("login_ref", &ComputeSubscriptionLoginSessionV1::login_ref),
    field("status", &ComputeSubscriptionLoginSessionV1::status),
    field("authorization_url", &ComputeSubscriptionLoginSessionV1::authorization_url)
        .omit_none()
        .omissible_at_end(),
    field("callback_input_candidate", &ComputeSubscriptionLoginSessionV1::callback_input_candidate)
        .omit_none()
        .omissible_at_end(),
    field("account_ref", &ComputeSubscriptionLoginSessionV1::account_ref).omit_none().omissible_at_end(),
    field("candidate", &ComputeSubscriptionLoginSessionV1::candidate).omit_none().omissible_at_end(),
    field("reason_code", &ComputeSubscriptionLoginSessionV1::reason_code).omit_none().omissible_at_end());

// The daemon's answer to every login step. The schema text is passed on as received: nothing compares it.
struct ComputeSubscriptionLoginResultV1 {
  std::string schema;
  std::vector<ComputeSubscriptionLoginSessionV1> sessions;
  friend bool operator==(const ComputeSubscriptionLoginResultV1&,
                         const ComputeSubscriptionLoginResultV1&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionLoginResultV1, "ComputeSubscriptionLoginResultV1", codec::strict,
                    field("schema", &ComputeSubscriptionLoginResultV1::schema),
                    field("sessions", &ComputeSubscriptionLoginResultV1::sessions));

// Why a callback cannot be submitted; its text is "SUBSCRIPTION_LOGIN_STALE".
struct SubscriptionLoginStale {
  friend bool operator==(const SubscriptionLoginStale&, const SubscriptionLoginStale&) = default;
};
inline constexpr std::string_view subscription_login_stale_code = "SUBSCRIPTION_LOGIN_STALE";

// The candidate under which a callback for `login_ref` is to be registered: that of the first session whose
// reference equals `login_ref` byte for byte, when it is pending and carries one. Any other case (no such
// session, another status, no candidate) is stale; later sessions of the same reference are not consulted.
std::expected<ComputeCandidateRefV2, SubscriptionLoginStale> find_callback_session(
    const ComputeSubscriptionLoginResultV1& result, std::string_view login_ref);

}  // namespace norvane_application_api::subscription_login
