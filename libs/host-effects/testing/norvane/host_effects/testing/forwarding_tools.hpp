/*
 * Wraps one set of host tools in another, so that a test can subclass the wrapper and replace
 * single steps while the rest still reach the wrapped set. The wrapper owns the wrapped tools and
 * holds no other state.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/host_effects/host_tools.hpp"

namespace norvane_desktop_host_effects::testing {

// Host tools that hand every step to another set of tools; a test overrides only the steps it watches or
// holds back.
class ForwardingTools : public host_tools::HostTools {
 public:
  // The tools must not be null: every forwarded step dereferences them without a check.
  explicit ForwardingTools(std::unique_ptr<host_tools::HostTools> inner) : inner_(std::move(inner)) {}

  // Marked override throughout, so a changed signature in the interface fails to compile here
  // instead of leaving a step that is no longer forwarded.
  bool open(const std::string& target) override;
  host_tools::ToolResult<std::string> title_bar_setting() override;
  host_tools::ToolResult<void> launch_codex(const host_tools::CodexLaunch& launch) override;
  bool relaunch(const std::filesystem::path& installed) override;
  std::expected<void, host_tools::ImageRefusal> verify_image(const std::filesystem::path& image,
                                                             const host_tools::OfferedPackage& offered,
                                                             const host_tools::StopCheck& stop) override;
  host_tools::ToolResult<void> attach_image(const std::filesystem::path& image,
                                            const host_tools::OfferedPackage& offered,
                                            const std::filesystem::path& mount_point,
                                            const host_tools::StopCheck& stop) override;
  host_tools::ToolResult<void> detach_image(const std::filesystem::path& mount_point) override;
  host_tools::ToolResult<void> copy_bundle(const std::filesystem::path& source,
                                           const std::filesystem::path& destination) override;
  host_tools::ToolResult<std::string> read_property(const std::filesystem::path& bundle,
                                                    std::string_view key) override;
  host_tools::ToolResult<void> check_seal(const std::filesystem::path& path) override;
  host_tools::ToolResult<std::string> architectures(const std::filesystem::path& executable) override;
  std::expected<void, std::string_view> check_signer(const std::filesystem::path& bundle,
                                                     std::string_view distribution,
                                                     const std::optional<std::string>& team) override;

 protected:
  // Lets a subclass watch or delay a step and then carry it out. Calls the wrapped tools make on
  // themselves stay within them and don't come back through the subclass's overrides.
  host_tools::HostTools& inner() { return *inner_; }

 private:
  // Set once by the constructor and released with the wrapper, so a reference from inner() must
  // not outlive it.
  std::unique_ptr<host_tools::HostTools> inner_;
};

}  // namespace norvane_desktop_host_effects::testing
