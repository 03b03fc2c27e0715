#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The macOS system tools' command lines, exactly as each use runs them: the program (an absolute path, or a
// bare name looked up on PATH) and its arguments.
namespace norvane_desktop_host_effects::host_tools::macos {

struct CommandLine {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

CommandLine open_target(const std::string& target);
CommandLine title_bar_setting();
CommandLine codex_launch(const std::filesystem::path& bundle, const std::filesystem::path& codex_home,
                         const std::filesystem::path& user_data);
CommandLine relaunch(const std::filesystem::path& installed_bundle);
CommandLine image_verify(const std::filesystem::path& image);
CommandLine image_attach(const std::filesystem::path& image, const std::filesystem::path& mount_point);
CommandLine image_detach(const std::filesystem::path& mount_point);
CommandLine bundle_copy(const std::filesystem::path& source, const std::filesystem::path& destination);
CommandLine property_read(const std::filesystem::path& bundle, std::string_view key);
CommandLine seal_check(const std::filesystem::path& path);
CommandLine architectures(const std::filesystem::path& executable);
CommandLine signature_details(const std::filesystem::path& bundle);
CommandLine execution_assessment(const std::filesystem::path& bundle);

// The judgement of the signature details (standard output then standard error of `signature_details`):
// nothing when the lines show the signer the distribution needs (the execution assessment still follows
// for a "developer-id" bundle), else the code.
std::expected<void, std::string_view> judge_signature_details(
    std::string_view details, std::string_view distribution, const std::optional<std::string>& expected_team);

}  // namespace norvane_desktop_host_effects::host_tools::macos
