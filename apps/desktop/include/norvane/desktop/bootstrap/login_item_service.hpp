#pragma once

#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/host_effects/login_item.hpp"

namespace norvane_desktop::bootstrap::authority {

// The application's login item as the host effects keep it (an autostart entry), behind the authority's
// login-item slots.
class HostLoginItemService final : public LoginItemService {
 public:
  explicit HostLoginItemService(norvane_desktop_host_effects::login_item::Host host) : host_(std::move(host)) {}

  std::expected<std::uint8_t, std::string> status() override;
  std::expected<void, std::string> unregister() override;
  LoginItemCompensation register_again() override;

 private:
  norvane_desktop_host_effects::login_item::Host host_;
};

}  // namespace norvane_desktop::bootstrap::authority
