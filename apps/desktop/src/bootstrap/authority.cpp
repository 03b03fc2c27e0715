#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/code_failure.hpp"

#include <exception>

namespace norvane_desktop::bootstrap::authority {

using norvane_application_api::agent_settings::AgentLoginItemStatusV2;

namespace {


std::optional<AgentLoginItemStatusV2> known_status(std::uint8_t status) {
  switch (status) {
    case 0:
      return AgentLoginItemStatusV2::not_registered;
    case 1:
      return AgentLoginItemStatusV2::enabled;
    case 2:
      return AgentLoginItemStatusV2::requires_approval;
    case 3:
      return AgentLoginItemStatusV2::not_found;
    default:
      return std::nullopt;
  }
}

bool absent(AgentLoginItemStatusV2 status) {
  return status == AgentLoginItemStatusV2::not_registered || status == AgentLoginItemStatusV2::not_found;
}

}  // namespace

// ----- ResidentAccess -----

ResidentAccess::ResidentAccess(NativeAuthority& authority)
    : authority_(&authority), lock_(authority.mutex_), unwinding_at_entry_(std::uncaught_exceptions()) {}

ResidentAccess::ResidentAccess(ResidentAccess&& other) noexcept
    : authority_(other.authority_), lock_(std::move(other.lock_)), unwinding_at_entry_(other.unwinding_at_entry_) {}

ResidentAccess::~ResidentAccess() {
  // A holder that unwinds through the lock may have left the resident half changed.
  if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_at_entry_) authority_->broken_ = true;
}

Resident& ResidentAccess::resident() const { return authority_->resident_; }

// ----- NativeAuthority -----

NativeAuthority::NativeAuthority(Resident resident, std::shared_ptr<LoginItemService> login_items)
    : resident_(std::move(resident)), login_items_(std::move(login_items)) {}

std::optional<ResidentAccess> NativeAuthority::lock() {
  ResidentAccess access(*this);
  if (broken_) return std::nullopt;
  return access;
}

void NativeAuthority::stop_resident() {
  auto access = lock();
  if (access) access->resident().owned.reset();
}

AnyAuthority NativeAuthority::as_any() { return {&typeid(NativeAuthority), this}; }

bool NativeAuthority::has_authority() {
  auto access = lock();
  if (!access) return false;
  auto& owned = access->resident().owned;
  return owned && owned->authority_available && owned->running();
}

std::optional<NativeConnectionStatus> NativeAuthority::native_connection() {
  auto access = lock();
  if (!access) return NativeConnectionStatus::restart_required;
  return access->resident().native_connection();
}

product_authority::Result<SecretText> NativeAuthority::register_operation(
    const norvane_domain::change::CanonicalDigest& accepted, const norvane_domain::change::RevisionSetV1& revisions,
    std::string_view operation_kind) {
  auto access = lock();
  if (!access) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  return access->resident().register_operation(accepted, revisions, operation_kind);
}

product_authority::Result<void> NativeAuthority::register_input(const ComputeCandidateRefV2& candidate,
                                                                SecretText secret) {
  // The secret wipes itself on every path that does not move it on.
  if (!candidate.validate_shape()) return code_failure("PROTECTED_INPUT_INVALID");
  auto access = lock();
  if (!access) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  Resident& resident = access->resident();
  const bool usable = !secret.empty() && secret.view().size() <= product_authority::secret_limit && resident.owned &&
                      resident.owned->authority_available && resident.owned->running();
  if (!usable) return code_failure("PROTECTED_INPUT_INVALID");
  auto registered = resident.register_model_input_once(candidate, std::move(secret));
  if (!registered) {
    if (resident.owned) resident.owned->authority_available = false;
    return registered;
  }
  if (!resident.owned) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  resident.owned->registered_inputs.insert(candidate.candidate_ref);
  return {};
}

product_authority::Result<void> NativeAuthority::release_model_input(const ComputeCandidateRefV2& candidate) {
  auto access = lock();
  if (!access) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  return access->resident().release_model_input(candidate);
}

product_authority::Result<AgentLoginItemDeclarationV2> NativeAuthority::remove_resident_login_item() {
  if (!login_items_) return code_failure("SERVICE_UNAVAILABLE");
  auto before_byte = login_items_->status();
  if (!before_byte) return code_failure("SERVICE_UNAVAILABLE");
  auto before = known_status(*before_byte);
  if (!before) return code_failure("SERVICE_UNAVAILABLE");
  if (absent(*before)) return AgentLoginItemDeclarationV2{.before = *before, .after = *before, .created = false};
  if (!login_items_->unregister()) return code_failure("SERVICE_UNAVAILABLE");
  auto after_byte = login_items_->status();
  if (!after_byte) return code_failure("SERVICE_UNAVAILABLE");
  auto after = known_status(*after_byte);
  if (!after || !absent(*after)) return code_failure("SERVICE_UNAVAILABLE");
  return AgentLoginItemDeclarationV2{.before = *before, .after = *after, .created = false};
}

LoginItemCompensation NativeAuthority::compensate_resident_login_item_removal() {
  if (!login_items_) return {.failed = true, .status = std::nullopt};
  return login_items_->register_again();
}

std::expected<ResidentAccess, std::string> resident(product_authority::HostAuthority& host) {
  auto* native = host.as_any().downcast<NativeAuthority>();
  if (native == nullptr) return code_failure("RESIDENT_UNAVAILABLE");
  auto access = native->lock();
  if (!access) return code_failure("RESIDENT_UNAVAILABLE");
  return std::move(*access);
}

}  // namespace norvane_desktop::bootstrap::authority
