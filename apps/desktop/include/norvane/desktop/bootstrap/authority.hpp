#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/product_session/authority.hpp"

// The desktop's trusted authority: the product session registers confirmed operations and protected inputs
// through it, and it turns each into one exchange on the protected channel of the resident it owns.
namespace norvane_desktop::bootstrap::authority {

namespace product_authority = norvane_product_session::authority;
using product_authority::AgentLoginItemDeclarationV2;
using product_authority::AnyAuthority;
using product_authority::LoginItemCompensation;

// The application's own login item, as the host effects report it: the status byte is 0 not registered,
// 1 enabled, 2 requires approval, 3 not found, 4 anything else.
class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  // Fails when the application is not installed where a login item can name it.
  virtual std::expected<std::uint8_t, std::string> status() = 0;
  virtual std::expected<void, std::string> unregister() = 0;
  virtual LoginItemCompensation register_again() = 0;
};

class NativeAuthority;

// Exclusive access to the resident: the authority's lock, held until this is dropped. Used for upgrade
// exchanges, recovery and replacement of the daemon, which exclude every grant and input meanwhile.
class ResidentAccess {
 public:
  ResidentAccess(ResidentAccess&& other) noexcept;
  ResidentAccess& operator=(ResidentAccess&&) = delete;
  ~ResidentAccess();

  Resident& resident() const;
  Resident* operator->() const { return &resident(); }

 private:
  friend class NativeAuthority;
  explicit ResidentAccess(NativeAuthority& authority);

  NativeAuthority* authority_;
  std::unique_lock<std::mutex> lock_;
  int unwinding_at_entry_;
};

class NativeAuthority final : public product_authority::HostAuthority {
 public:
  explicit NativeAuthority(Resident resident, std::shared_ptr<LoginItemService> login_items = nullptr);

  AnyAuthority as_any() override;
  bool has_authority() override;
  std::optional<NativeConnectionStatus> native_connection() override;
  product_authority::Result<SecretText> register_operation(const norvane_domain::change::CanonicalDigest& accepted,
                                                           const norvane_domain::change::RevisionSetV1& revisions,
                                                           std::string_view operation_kind) override;
  product_authority::Result<void> register_input(const ComputeCandidateRefV2& candidate, SecretText secret) override;
  product_authority::Result<void> release_model_input(const ComputeCandidateRefV2& candidate) override;
  product_authority::Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override;
  LoginItemCompensation compensate_resident_login_item_removal() override;

  // None when the lock was left broken by a holder that ended abnormally.
  std::optional<ResidentAccess> lock();

  // Stops a daemon this desktop spawned, at once, whoever still holds this authority; nothing is asked of it
  // afterwards. The host lock stays held until the authority itself goes.
  void stop_resident();

 private:
  friend class ResidentAccess;

  std::mutex mutex_;
  // Set, under the lock, by a holder that unwinds through it; from then on nobody touches the resident.
  bool broken_ = false;
  Resident resident_;
  std::shared_ptr<LoginItemService> login_items_;
};

// The resident behind a session's host authority, locked; "RESIDENT_UNAVAILABLE" when the authority is not
// the desktop's own or its lock is broken.
std::expected<ResidentAccess, std::string> resident(product_authority::HostAuthority& authority);

}  // namespace norvane_desktop::bootstrap::authority
