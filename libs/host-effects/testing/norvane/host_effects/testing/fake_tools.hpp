#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Strict stand-ins for the macOS system tools: small POSIX shell scripts under a fake root
// (`usr/bin/hdiutil`, …) and in a directory for a test PATH (`open`, `defaults`). Each accepts exactly the
// command lines the desktop runs and refuses any other with exit status 2; every call, accepted or not, is
// appended to the log as one line (the program as the desktop names it, then each argument, separated by
// tabs). A call answers from its answer files (exit status, standard output, standard error, a delay).
// `hdiutil attach` copies the prepared tree into the mount point, `detach` empties it, `ditto` copies.
namespace norvane_desktop_host_effects::testing {

struct FakeAnswer {
  int status = 0;
  std::string standard_output{};
  std::string standard_error{};
  int delay_seconds = 0;
};

class FakeTools {
 public:
  // Writes the tools beneath `directory`: the fake root, the PATH directory, the answers and the log.
  explicit FakeTools(const std::filesystem::path& directory);

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& path_directory() const { return path_directory_; }

  // The answer of one kind of call: "hdiutil-verify", "hdiutil-attach", "hdiutil-detach", "ditto",
  // "plutil" (or "plutil-KEY" for the one key, which then takes precedence), "codesign-verify",
  // "codesign-display", "lipo", "spctl", "open-codex", "open-relaunch", "open" (the one on PATH) or
  // "defaults".
  void answer(const std::string& call, const FakeAnswer& answer) const;
  // The tree `hdiutil attach` copies into the mount point.
  std::filesystem::path attach_tree() const;

  // The logged calls, one per line.
  std::vector<std::string> calls() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path path_directory_;
  std::filesystem::path answers_;
  std::filesystem::path log_;
};

}  // namespace norvane_desktop_host_effects::testing
