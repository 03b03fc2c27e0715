/*
 * Implements the HostTools interface for Linux by passing each operation on to child processes or
 * to the linux_package functions. An image here is a release package: it is verified, unpacked
 * into a folder in place of being mounted, and that folder is emptied on detach. The options given
 * at construction supply the release key for both kinds of signature and the time limits for the
 * child processes. Callers get a backend with options of their own from linux_backend, or the one
 * shared instance from system_host_tools.
 */
#include <utility>

#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/codex_instance.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/open_tool.hpp"

namespace norvane_desktop_host_effects::host_tools {

namespace {

namespace fs = std::filesystem;

// Turns a yes or no into the interface's result type; ToolFailed carries no reason.
ToolResult<void> succeeded(bool done) {
  if (!done) return std::unexpected(ToolFailed{});
  return {};
}

class LinuxBackend final : public HostTools {
 public:
  explicit LinuxBackend(LinuxOptions options) : options_(std::move(options)) {}

  bool open(const std::string& target) override { return open_tool::start(target); }

  // GNOME's window-manager setting; gsettings prints it as a GVariant text (a string in single quotes).
  ToolResult<std::string> title_bar_setting() override {
    const child_process::Command command{
        .program = "gsettings",
        .arguments = {"get", "org.gnome.desktop.wm.preferences", "action-double-click-titlebar"},
        .environment = {},
        .detached = false};
    auto finished = child_process::run_to_completion(
        command, {.output = child_process::OutputMode::collected},
        {.timeout = options_.limits.title_bar, .poll = options_.limits.poll});
    // Fails both when there is no finished process to report and when gsettings exits with an
    // error, for example where the schema is not installed.
    if (!finished || finished->status != 0) return std::unexpected(ToolFailed{});
    // Handed on as printed, still with its quotes; the caller has to parse it.
    return std::move(finished->output);
  }

  ToolResult<void> launch_codex(const CodexLaunch& launch) override {
    const auto command =
        codex_instance::launch_command(launch.application, launch.codex_home, launch.user_data);
    const auto status =
        child_process::run(command, {.timeout = options_.limits.codex_launch, .poll = options_.limits.poll});
    // An empty status and a nonzero exit code both count as failure.
    return succeeded(status && *status == 0);
  }

  // The installed tree's desktop executable, with no arguments, in a session of its own.
  bool relaunch(const fs::path& installed) override {
    const child_process::Command command{
        .program = installed / "bin/norvane-desktop", .arguments = {}, .environment = {}, .detached = true};
    const auto started =
        child_process::run(command, {.timeout = options_.limits.update_tool, .poll = options_.limits.poll});
    return started && *started == 0;
  }

  // The package's detached signature, and the release it states, are checked before any of its members is
  // read.
  std::expected<void, ImageRefusal> verify_image(const fs::path& image, const OfferedPackage& offered,
                                                 const StopCheck& stop) override {
    const auto signed_package = linux_package::check_package_signature(image, offered, options_.release_key);
    if (!signed_package) {
      // Only not_offered stays distinct, so that the caller can tell a package signed as another
      // release from one that failed. A missing key, a bad signature or a stop all become failed.
      return std::unexpected(signed_package.error() == linux_package::PackageFault::not_offered
                                 ? ImageRefusal::not_offered
                                 : ImageRefusal::failed);
    }
    if (!linux_package::check_package(image, stop)) return std::unexpected(ImageRefusal::failed);
    return {};
  }

  ToolResult<void> attach_image(const fs::path& image, const OfferedPackage& offered, const fs::path& mount_point,
                                const StopCheck& stop) override {
    // unpack_package repeats the signature check and the member check on the file it opens itself,
    // so attaching does not depend on an earlier verify_image.
    return linux_package::unpack_package(image, offered, mount_point, options_.release_key, stop);
  }

  ToolResult<void> detach_image(const fs::path& mount_point) override {
    // There is no mount to undo: the unpacked files are deleted and the folder stays.
    return linux_package::empty_mount_point(mount_point);
  }

  ToolResult<void> copy_bundle(const fs::path& source, const fs::path& destination) override {
    return linux_package::copy_tree(source, destination);
  }

  ToolResult<std::string> read_property(const fs::path& bundle, std::string_view key) override {
    return linux_package::read_info(bundle, key);
  }

  ToolResult<void> check_seal(const fs::path& path) override { return linux_package::check_seal(path); }

  ToolResult<std::string> architectures(const fs::path& executable) override {
    // Yields one machine name, such as x86_64 or arm64, because an ELF file is built for a single
    // machine.
    return linux_package::elf_machine(executable);
  }

  // No signing team on Linux: both distributions need the release key's signature.
  std::expected<void, std::string_view> check_signer(const fs::path& bundle, std::string_view distribution,
                                                     const std::optional<std::string>&) override {
    return linux_package::check_signature(bundle, distribution, options_.release_key);
  }

 private:
  LinuxOptions options_;
};

}  // namespace

std::unique_ptr<HostTools> linux_backend(LinuxOptions options) {
  return std::make_unique<LinuxBackend>(std::move(options));
}

HostTools& system_host_tools() {
  // Built on the first call, with initialization that is thread-safe in C++, and kept until the
  // program ends, so the returned reference stays valid for callers that store it.
  static const std::unique_ptr<HostTools> tools =
      linux_backend({.release_key = built_in_release_key(), .limits = {}});
  return *tools;
}

}  // namespace norvane_desktop_host_effects::host_tools
