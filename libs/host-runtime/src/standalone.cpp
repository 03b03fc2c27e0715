/*
 * Works out where a standalone installation keeps its manifest, state, data and runtime files, and
 * whether one is there. from_environment collects the variables and passes them to from_values,
 * which touches neither environment nor disk; the socket paths follow from runtime_dir, and
 * installation_present looks for the manifest or either socket.
 */
#include "norvane/host_runtime/standalone.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace norvane_host_runtime::standalone {

namespace {

std::optional<std::filesystem::path> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

// lstat does not follow links, so a dangling symbolic link counts as present. A failed call of any
// kind, a denied search of a parent included, counts as absent.
bool entry_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::filesystem::path absolute_or(const std::optional<std::filesystem::path>& path,
                                  const std::filesystem::path& fallback) {
  // A relative or empty value is treated like an unset one and gives way to the fallback.
  if (path && path->is_absolute()) return *path;
  return fallback;
}

std::optional<StandaloneLayout> StandaloneLayout::from_environment() {
  return from_values(true, variable("HOME"), variable("XDG_STATE_HOME"), variable("XDG_DATA_HOME"),
                     variable("XDG_RUNTIME_DIR"));
}

std::optional<StandaloneLayout> StandaloneLayout::from_values(
    bool macos, const std::optional<std::filesystem::path>& home,
    const std::optional<std::filesystem::path>& xdg_state_home,
    const std::optional<std::filesystem::path>& xdg_data_home,
    const std::optional<std::filesystem::path>& xdg_runtime_dir) {
  if (!home || !home->is_absolute()) return std::nullopt;
  StandaloneLayout layout;
  layout.home = *home;
  // The manifest stays in the home's data directory whatever XDG_DATA_HOME says, so every layout finds it.
  layout.manifest = *home / ".local/share/norvane/standalone.json";
  // This branch returns before the XDG values are looked at, so here the home alone decides the
  // layout.
  if (macos) {
    layout.state_dir = *home / "Library/Application Support/ai.norvane.cli";
    layout.data_dir = *home / ".local/share/norvane";
    layout.runtime_dir = layout.state_dir / "run";
    return layout;
  }
  layout.state_dir = absolute_or(xdg_state_home, *home / ".local/state") / "norvane";
  layout.data_dir = absolute_or(xdg_data_home, *home / ".local/share") / "norvane";
  // A given runtime directory is taken without a "norvane" suffix because the socket paths add
  // their own.
  layout.runtime_dir = absolute_or(xdg_runtime_dir, layout.state_dir / "run");
  return layout;
}

std::filesystem::path StandaloneLayout::protected_input_socket() const { return runtime_dir / "norvane/input.sock"; }

std::filesystem::path StandaloneLayout::control_socket() const { return runtime_dir / "norvane/control.sock"; }

bool StandaloneLayout::installation_present() const {
  return entry_exists(manifest) || entry_exists(control_socket()) || entry_exists(protected_input_socket());
}

}  // namespace norvane_host_runtime::standalone
