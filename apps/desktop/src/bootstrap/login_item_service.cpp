/*
 * Wraps the host's login item calls, turning their error enum into text codes and their status
 * enum into a byte. All three methods act through the same host_; status and unregister return
 * errors, while register_again reports failure inside its result.
 */
#include "norvane/desktop/bootstrap/login_item_service.hpp"

namespace norvane_desktop::bootstrap::authority {

namespace login_item = norvane_desktop_host_effects::login_item;

namespace {

// The switch has no default, which lets the compiler warn about an unhandled enumerator; the last
// return answers for a value outside the enum.
std::string code_of(login_item::LoginItemError error) {
  switch (error) {
    case login_item::LoginItemError::not_bundled:
      return "LOGIN_ITEM_NOT_BUNDLED";
    case login_item::LoginItemError::register_failed:
      return "LOGIN_ITEM_REGISTER_FAILED";
    case login_item::LoginItemError::unregister_failed:
      return "LOGIN_ITEM_UNREGISTER_FAILED";
  }
  return "LOGIN_ITEM_UNAVAILABLE";
}

}  // namespace

std::expected<std::uint8_t, std::string> HostLoginItemService::status() {
  auto read = login_item::status(host_);
  if (!read) return std::unexpected(code_of(read.error()));
  return static_cast<std::uint8_t>(*read);
}

std::expected<void, std::string> HostLoginItemService::unregister() {
  auto removed = login_item::unregister_item(host_);
  if (!removed) return std::unexpected(code_of(removed.error()));
  return {};
}

LoginItemCompensation HostLoginItemService::register_again() {
  auto registered = login_item::register_item(host_);
  if (registered) return {.failed = false, .status = static_cast<std::uint8_t>(*registered)};
  // A failed registration does not tell the present state, so it is read afresh. If that fails as
  // well, the status stays empty: failed and unknown.
  auto now = login_item::status(host_);
  return {.failed = true,
          .status = now ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*now)) : std::nullopt};
}

}  // namespace norvane_desktop::bootstrap::authority
