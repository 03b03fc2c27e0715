#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norvane_client_core::testing {

// A fresh private directory under /tmp, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The stand-in resident as a real child process, serving "control.sock" in a directory of its own. Returns
// once it has reported ready; stopped and reaped when dropped.
class StandinProcess {
 public:
  explicit StandinProcess(const std::vector<std::string>& flags = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::filesystem::path socket_path() const { return directory_.path() / "control.sock"; }
  // The stand-in's journal: "connection", "hello <name> <version>", "request <operation> <request id>".
  std::vector<std::string> journal() const;
  // The ready frame it wrote on its standard output.
  const std::string& ready_line() const { return ready_line_; }

 private:
  TemporaryDirectory directory_;
  pid_t pid_ = -1;
  std::string ready_line_;
};

// A request id of the one form the stand-in accepts, 64 lower-case hex digits, made from a short label (at
// most 32 bytes) so that a test's requests stay told apart: the label's bytes in hex, zero-padded in front.
std::string request_id(std::string_view label);

// A socket file nobody listens on.
void bind_without_listening(const std::filesystem::path& path);

}  // namespace norvane_client_core::testing
