#pragma once

#include <filesystem>
#include <optional>

// Where a standalone command-line installation of the product keeps its files. The desktop never starts
// its own daemon while such an installation is present, so the two never serve one user at once.
namespace norvane_host_runtime::standalone {

// Every path is absolute.
struct StandaloneLayout {
  std::filesystem::path home;
  std::filesystem::path state_dir;
  std::filesystem::path data_dir;
  std::filesystem::path runtime_dir;
  std::filesystem::path manifest;

  // The layout from HOME, XDG_STATE_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR. The desktop always probes
  // the installation layout of its home platform (the `macos` layout), whatever it runs on.
  static std::optional<StandaloneLayout> from_environment();
  // None when `home` is absent or relative; in the `macos` layout the XDG values play no part.
  static std::optional<StandaloneLayout> from_values(bool macos, const std::optional<std::filesystem::path>& home,
                                                     const std::optional<std::filesystem::path>& xdg_state_home,
                                                     const std::optional<std::filesystem::path>& xdg_data_home,
                                                     const std::optional<std::filesystem::path>& xdg_runtime_dir);

  std::filesystem::path protected_input_socket() const;
  std::filesystem::path control_socket() const;

  // Whether the installation's manifest, control socket or protected input socket exists. Links are not
  // followed (a dangling link counts as present); an entry whose status cannot be read counts as absent.
  bool installation_present() const;

  friend bool operator==(const StandaloneLayout&, const StandaloneLayout&) = default;
};

// `path` when present and absolute, else `fallback`.
std::filesystem::path absolute_or(const std::optional<std::filesystem::path>& path,
                                  const std::filesystem::path& fallback);

}  // namespace norvane_host_runtime::standalone
