#include "norvane/product_session/decision_services.hpp"

#include <utility>
#include <variant>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/secret_memory.hpp"
#include "norvane/domain/text/unicode.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_product_session::session::decision_services {

NORVANE_JSON_DEFINE(ClassifierDecisionTestInput);
NORVANE_JSON_DEFINE(DecisionServiceSaveInput);
NORVANE_JSON_DEFINE(DecisionServiceSaveInputV2);
NORVANE_JSON_DEFINE(DecisionServiceSaveInputV3);
NORVANE_JSON_DEFINE(ClassifierHeaderSecretSaveInput);
NORVANE_JSON_DEFINE(DecisionServiceList);

ProtectedInputGuard::ProtectedInputGuard(std::shared_ptr<authority::HostAuthority> authority,
                                         ComputeCandidateRefV2 input)
    : authority_(std::move(authority)), input_(std::move(input)) {}

ProtectedInputGuard::ProtectedInputGuard(ProtectedInputGuard&& other) noexcept
    : authority_(std::move(other.authority_)), input_(std::exchange(other.input_, std::nullopt)) {}

ProtectedInputGuard& ProtectedInputGuard::operator=(ProtectedInputGuard&& other) noexcept {
  if (this == &other) return *this;
  release();
  authority_ = std::move(other.authority_);
  input_ = std::exchange(other.input_, std::nullopt);
  return *this;
}

ProtectedInputGuard::~ProtectedInputGuard() {
  release();
}

void ProtectedInputGuard::release() noexcept {
  if (!input_ || !authority_) return;
  const ComputeCandidateRefV2 input = *std::exchange(input_, std::nullopt);
  // A refusal or a failing host leaves the input with the session authority, which releases it with the
  // session; a drop has no one to report to.
  try {
    (void)authority_->release_model_input(input);
  } catch (...) {
  }
}

namespace {

namespace routing = norvane_domain::routing;
namespace text = norvane_domain::text;
using authority::HostAuthority;

std::unexpected<DesktopFailure> fail(std::string_view code) {
  return std::unexpected(DesktopFailure::from(code));
}

// What the header a secret is bound to carries: "Bearer " and the trimmed secret, or the secret as typed.
enum class ValueForm { bearer, as_typed };

constexpr std::string_view bearer_header = "Authorization";

// A credential must hold something besides white space and may not break a header line.
bool credential_allowed(std::string_view secret) {
  return !text::trimmed(secret).empty() && secret.find_first_of("\r\n") == std::string_view::npos;
}

// A header secret holds no C0 control (line breaks included) and no DEL.
bool header_secret_allowed(std::string_view secret) {
  for (const char byte : secret) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) return false;
  }
  return true;
}

Result<ValueForm> bind_header(routing::DecisionConnectionV1& connection, const std::string& reference) {
  if (auto* kestrion = std::get_if<routing::KestrionConnection>(&connection)) {
    kestrion->auth_header = routing::ClassifierAuthHeaderV1{std::string(bearer_header), reference};
    return ValueForm::bearer;
  }
  auto& custom = std::get<routing::CustomConnection>(connection);
  if (!custom.auth_header) return fail(decision_auth_header_required);
  custom.auth_header->value_secret_ref = reference;
  return ValueForm::as_typed;
}

Result<ValueForm> bind_header(routing::DecisionConnectionV2& connection, const std::string& reference) {
  if (auto* native = std::get_if<routing::NativeConnectionV2>(&connection)) {
    auto* independent = std::get_if<routing::IndependentAuthenticationV2>(&native->authentication);
    // A connection that borrows a compute source's credential has no header of its own to fill.
    if (independent == nullptr) return fail(decision_service_invalid);
    independent->auth_header = routing::ClassifierAuthHeaderV1{std::string(bearer_header), reference};
    return ValueForm::bearer;
  }
  auto& custom = std::get<routing::CustomConnectionV2>(connection);
  if (!custom.auth_header) return fail(decision_auth_header_required);
  custom.auth_header->value_secret_ref = reference;
  return ValueForm::as_typed;
}

// The value the header sends. The trimmed secret and the Bearer text are secrets as much as the typed one:
// each is held as SecretText, and the Bearer text is put together in a buffer that is wiped when released
// (a vector, which keeps no bytes in the object itself).
SecretText protected_value(ValueForm form, SecretText secret) {
  if (form == ValueForm::as_typed) return secret;
  const SecretText trimmed(text::trimmed(secret.view()));
  constexpr std::string_view scheme = "Bearer ";
  std::vector<char, norvane_domain::json::WipingAllocator<char>> joined;
  joined.reserve(scheme.size() + trimmed.view().size());
  joined.insert(joined.end(), scheme.begin(), scheme.end());
  joined.insert(joined.end(), trimmed.view().begin(), trimmed.view().end());
  return SecretText(std::string_view(joined.data(), joined.size()));
}

// The steps every version shares: the secret checked, bound under a fresh reference to the service's
// header, and registered as a protected input. No secret: nothing is bound and the guard holds nothing.
template <class Service>
Result<ProtectedInputGuard> bind_service(const std::shared_ptr<HostAuthority>& authority,
                                         std::optional<Service>& service, std::optional<SecretText> secret) {
  if (!secret) return ProtectedInputGuard();
  if (!credential_allowed(secret->view())) return fail(decision_credential_invalid);
  if (!service) return fail(decision_service_invalid);
  auto id = random_id();
  if (!id) return fail(id.error());
  const std::string reference = "decision/" + service->id + "/" + *id;
  auto form = bind_header(service->connection, reference);
  if (!form) return std::unexpected(std::move(form).error());
  auto input = authority->register_model_input(protected_value(*form, std::move(*secret)));
  if (!input) return fail(input.error());
  return ProtectedInputGuard(authority, std::move(*input));
}

std::optional<std::string> slot_of(const ProtectedInputGuard& guard) {
  if (!guard.input()) return std::nullopt;
  return guard.input()->candidate_ref;
}

}  // namespace

Result<Bound<DecisionServiceChangeV1>> bind_secret(const std::shared_ptr<HostAuthority>& authority,
                                                   DecisionServiceSaveInput input) {
  // The slot is the desktop's to fill.
  if (input.change.input_slot) return fail(decision_service_invalid);
  auto guard = bind_service(authority, input.change.service, std::move(input.secret));
  if (!guard) return std::unexpected(std::move(guard).error());
  input.change.input_slot = slot_of(*guard);
  // Returning the failure drops the guard, which releases the input.
  if (!input.change.validate()) return fail(decision_service_invalid);
  return Bound<DecisionServiceChangeV1>{std::move(input.change), std::move(*guard)};
}

Result<Bound<DecisionServiceOperationInputV2>> bind_secret(const std::shared_ptr<HostAuthority>& authority,
                                                           DecisionServiceSaveInputV2 input) {
  auto guard = bind_service(authority, input.change.service, std::move(input.secret));
  if (!guard) return std::unexpected(std::move(guard).error());
  DecisionServiceOperationInputV2 record{std::move(input.change), slot_of(*guard)};
  if (!record.change.validate()) return fail(decision_service_invalid);
  return Bound<DecisionServiceOperationInputV2>{std::move(record), std::move(*guard)};
}

Result<Bound<DecisionServiceOperationInputV3>> bind_secret(const std::shared_ptr<HostAuthority>& authority,
                                                           DecisionServiceSaveInputV3 input) {
  auto guard = bind_service(authority, input.change.service, std::move(input.secret));
  if (!guard) return std::unexpected(std::move(guard).error());
  DecisionServiceOperationInputV3 record{.change = std::move(input.change), .input_slot = slot_of(*guard)};
  if (!record.validate()) return fail(decision_service_invalid);
  return Bound<DecisionServiceOperationInputV3>{std::move(record), std::move(*guard)};
}

Result<Bound<ClassifierHeaderSecretInputV1>> bind_secret(const std::shared_ptr<HostAuthority>& authority,
                                                         ClassifierHeaderSecretSaveInput input) {
  if (!header_secret_allowed(input.secret.view())) return fail(classifier_secret_invalid);
  auto registered = authority->register_model_input(std::move(input.secret));
  if (!registered) return fail(registered.error());
  // The record holds only texts and numbers, so writing it cannot fail.
  ClassifierHeaderSecretInputV1 record{.secret_id = std::move(input.secret_id),
                                       .input_slot = registered->candidate_ref,
                                       .expected_generation = 0};
  return Bound<ClassifierHeaderSecretInputV1>{std::move(record),
                                              ProtectedInputGuard(authority, std::move(*registered))};
}

}  // namespace norvane_product_session::session::decision_services
