#include <utility>

#include "norvane/domain/text/unicode.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/macos_command_lines.hpp"

namespace norvane_desktop_host_effects::host_tools {
namespace macos {

namespace fs = std::filesystem;

CommandLine open_target(const std::string& target) {
  return {"open", {target}};
}

CommandLine title_bar_setting() {
  return {"defaults", {"read", "-g", "AppleActionOnDoubleClick"}};
}

CommandLine codex_launch(const fs::path& bundle, const fs::path& codex_home, const fs::path& user_data) {
  return {"/usr/bin/open",
          {"-n", "--env", "CODEX_HOME=" + codex_home.native(), "--env",
           "CODEX_SQLITE_HOME=" + codex_home.native(), "--env",
           "CODEX_ELECTRON_USER_DATA_PATH=" + user_data.native(), bundle.native(), "--args",
           "--user-data-dir=" + user_data.native()}};
}

CommandLine relaunch(const fs::path& installed_bundle) {
  return {"/usr/bin/open", {"-a", installed_bundle.native()}};
}

CommandLine image_verify(const fs::path& image) {
  return {"/usr/bin/hdiutil", {"verify", image.native()}};
}

CommandLine image_attach(const fs::path& image, const fs::path& mount_point) {
  return {"/usr/bin/hdiutil",
          {"attach", "-readonly", "-nobrowse", "-mountpoint", mount_point.native(), image.native()}};
}

CommandLine image_detach(const fs::path& mount_point) {
  return {"/usr/bin/hdiutil", {"detach", mount_point.native()}};
}

CommandLine bundle_copy(const fs::path& source, const fs::path& destination) {
  return {"/usr/bin/ditto", {source.native(), destination.native()}};
}

CommandLine property_read(const fs::path& bundle, std::string_view key) {
  return {"/usr/bin/plutil",
          {"-extract", std::string(key), "raw", "-o", "-", (bundle / "Contents/Info.plist").native()}};
}

CommandLine seal_check(const fs::path& path) {
  return {"/usr/bin/codesign", {"--verify", "--strict", path.native()}};
}

CommandLine architectures(const fs::path& executable) {
  return {"/usr/bin/lipo", {"-archs", executable.native()}};
}

CommandLine signature_details(const fs::path& bundle) {
  return {"/usr/bin/codesign", {"--display", "--verbose=4", bundle.native()}};
}

CommandLine execution_assessment(const fs::path& bundle) {
  return {"/usr/sbin/spctl", {"--assess", "--type", "execute", bundle.native()}};
}

namespace {

// Lines split at line feeds, each without a trailing carriage return.
bool has_line(std::string_view text, std::string_view wanted) {
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == wanted) return true;
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::expected<void, std::string_view> judge_signature_details(
    std::string_view details, std::string_view distribution,
    const std::optional<std::string>& expected_team) {
  if (distribution == controlled_trial) {
    if (has_line(details, "Signature=adhoc")) return {};
    return std::unexpected(signature_identity_mismatch);
  }
  if (!expected_team) return std::unexpected(signature_identity_unconfigured);
  if (!has_line(details, "TeamIdentifier=" + *expected_team) ||
      details.find("Authority=Developer ID Application:") == std::string_view::npos) {
    return std::unexpected(signature_identity_mismatch);
  }
  return {};
}

}  // namespace macos

namespace {

namespace fs = std::filesystem;
using macos::CommandLine;

bool valid_utf8(std::string_view text) {
  return norvane_domain::text::for_each_scalar(text, [](char32_t) {});
}

class MacosBackend final : public HostTools {
 public:
  explicit MacosBackend(MacosOptions options) : options_(std::move(options)) {}

  bool open(const std::string& target) override { return started(macos::open_target(target)); }

  ToolResult<std::string> title_bar_setting() override {
    return output_of(macos::title_bar_setting(), {.output = child_process::OutputMode::collected},
                     options_.limits.title_bar);
  }

  ToolResult<void> launch_codex(const CodexLaunch& launch) override {
    return succeeds(macos::codex_launch(launch.application, launch.codex_home, launch.user_data), {},
                    options_.limits.codex_launch);
  }

  bool relaunch(const fs::path& installed) override { return started(macos::relaunch(installed)); }

  // hdiutil runs as one step: there is nothing between steps to stop at. A disk image has no detached
  // signature stating its release: the identity of the application on it is checked once it is attached.
  std::expected<void, ImageRefusal> verify_image(const fs::path& image, const OfferedPackage&,
                                                 const StopCheck&) override {
    if (!update_tool(macos::image_verify(image))) return std::unexpected(ImageRefusal::failed);
    return {};
  }

  ToolResult<void> attach_image(const fs::path& image, const OfferedPackage&, const fs::path& mount_point,
                                const StopCheck&) override {
    return update_tool(macos::image_attach(image, mount_point));
  }

  ToolResult<void> detach_image(const fs::path& mount_point) override {
    return update_tool(macos::image_detach(mount_point));
  }

  ToolResult<void> copy_bundle(const fs::path& source, const fs::path& destination) override {
    return update_tool(macos::bundle_copy(source, destination));
  }

  ToolResult<std::string> read_property(const fs::path& bundle, std::string_view key) override {
    // The running version is read lossily; a verification checks the text itself.
    return text_of(macos::property_read(bundle, key));
  }

  ToolResult<void> check_seal(const fs::path& path) override {
    if (!package_text(macos::seal_check(path))) return std::unexpected(ToolFailed{});
    return {};
  }

  ToolResult<std::string> architectures(const fs::path& executable) override {
    return package_text(macos::architectures(executable));
  }

  std::expected<void, std::string_view> check_signer(
      const fs::path& bundle, std::string_view distribution,
      const std::optional<std::string>& expected_team) override {
    const auto details = package_text(macos::signature_details(bundle));
    if (!details) return std::unexpected(verify_failed);
    if (auto judged = macos::judge_signature_details(*details, distribution, expected_team); !judged)
      return judged;
    if (distribution == controlled_trial) return {};
    if (!package_text(macos::execution_assessment(bundle))) return std::unexpected(verify_failed);
    return {};
  }

 private:
  // The command of a line: an absolute program under the tool root, a bare name found on the search path.
  std::optional<child_process::Command> command_for(const CommandLine& line) const {
    child_process::Command command;
    command.arguments = line.arguments;
    if (line.program.is_absolute()) {
      command.program = options_.tool_root / line.program.relative_path();
      return command;
    }
    const auto found = options_.search_path
                           ? child_process::find_on_path(line.program.native(), *options_.search_path)
                           : child_process::find_on_path(line.program.native());
    if (!found) return std::nullopt;
    command.program = *found;
    return command;
  }

  // Started in a session of its own and not waited for: only whether it started counts.
  bool started(const CommandLine& line) const {
    auto command = command_for(line);
    if (!command) return false;
    command->detached = true;
    const auto status =
        child_process::run(*command, {.timeout = options_.limits.update_tool, .poll = options_.limits.poll});
    return status && *status == 0;
  }

  ToolResult<std::string> output_of(const CommandLine& line, const child_process::Streams& streams,
                                    std::chrono::milliseconds limit) const {
    const auto command = command_for(line);
    if (!command) return std::unexpected(ToolFailed{});
    auto finished =
        child_process::run_to_completion(*command, streams, {.timeout = limit, .poll = options_.limits.poll});
    if (!finished || finished->status != 0) return std::unexpected(ToolFailed{});
    return std::move(finished->output);
  }

  ToolResult<void> succeeds(const CommandLine& line, const child_process::Streams& streams,
                            std::chrono::milliseconds limit) const {
    if (!output_of(line, streams, limit)) return std::unexpected(ToolFailed{});
    return {};
  }

  // An update tool: its standard output, then its standard error.
  ToolResult<std::string> text_of(const CommandLine& line) const {
    return output_of(
        line, {.output = child_process::OutputMode::collected, .error = child_process::ErrorMode::appended},
        options_.limits.update_tool);
  }

  // A tool of the package verification: its text must also be UTF-8.
  ToolResult<std::string> package_text(const CommandLine& line) const {
    auto text = text_of(line);
    if (!text || !valid_utf8(*text)) return std::unexpected(ToolFailed{});
    return text;
  }

  ToolResult<void> update_tool(const CommandLine& line) const {
    if (!text_of(line)) return std::unexpected(ToolFailed{});
    return {};
  }

  MacosOptions options_;
};

}  // namespace

std::unique_ptr<HostTools> macos_backend(MacosOptions options) {
  return std::make_unique<MacosBackend>(std::move(options));
}

}  // namespace norvane_desktop_host_effects::host_tools
