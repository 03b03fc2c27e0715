/*
 * Passes each step straight to the wrapped tools with the arguments as given, and hands back their
 * result unchanged, failures included. No step here calls another, so overriding one in a subclass
 * leaves the others as they were.
 */
#include "norvane/host_effects/testing/forwarding_tools.hpp"

namespace norvane_desktop_host_effects::testing {

namespace fs = std::filesystem;

bool ForwardingTools::open(const std::string& target) {
  return inner_->open(target);
}
host_tools::ToolResult<std::string> ForwardingTools::title_bar_setting() {
  return inner_->title_bar_setting();
}
host_tools::ToolResult<void> ForwardingTools::launch_codex(const host_tools::CodexLaunch& launch) {
  return inner_->launch_codex(launch);
}
bool ForwardingTools::relaunch(const fs::path& installed) {
  return inner_->relaunch(installed);
}
// The stop check is handed on by reference, so the wrapped tools consult the caller's own check
// while they work.
std::expected<void, host_tools::ImageRefusal> ForwardingTools::verify_image(
    const fs::path& image, const host_tools::OfferedPackage& offered, const host_tools::StopCheck& stop) {
  return inner_->verify_image(image, offered, stop);
}
// The image and the mount point have the same type, so swapping them would still compile; the
// order must follow the interface.
host_tools::ToolResult<void> ForwardingTools::attach_image(const fs::path& image,
                                                           const host_tools::OfferedPackage& offered,
                                                           const fs::path& mount_point,
                                                           const host_tools::StopCheck& stop) {
  return inner_->attach_image(image, offered, mount_point, stop);
}
host_tools::ToolResult<void> ForwardingTools::detach_image(const fs::path& mount_point) {
  return inner_->detach_image(mount_point);
}
// Here too only the order tells the source from the destination.
host_tools::ToolResult<void> ForwardingTools::copy_bundle(const fs::path& source,
                                                          const fs::path& destination) {
  return inner_->copy_bundle(source, destination);
}
host_tools::ToolResult<std::string> ForwardingTools::read_property(const fs::path& bundle,
                                                                   std::string_view key) {
  return inner_->read_property(bundle, key);
}
host_tools::ToolResult<void> ForwardingTools::check_seal(const fs::path& path) {
  return inner_->check_seal(path);
}
host_tools::ToolResult<std::string> ForwardingTools::architectures(const fs::path& executable) {
  return inner_->architectures(executable);
}
// An absent team is passed on as absent; what that means for the check is left to the wrapped
// tools.
std::expected<void, std::string_view> ForwardingTools::check_signer(const fs::path& bundle,
                                                                    std::string_view distribution,
                                                                    const std::optional<std::string>& team) {
  return inner_->check_signer(bundle, distribution, team);
}

}  // namespace norvane_desktop_host_effects::testing
