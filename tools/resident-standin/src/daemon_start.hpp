#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stand-in started as the desktop starts the daemon: "--role all --storage-root … --runtime-root …
// --listen … --lkg … --shutdown-fd 3 --capability-fd 4 --capability-ack-fd 5" and the optional diagnostics,
// sidecar and engine arguments, each name followed by its value as the next argument.
//
// How such a start misbehaves is chosen by the environment, which the desktop hands down unchanged:
//   NORVANE_STANDIN_START   "ready" (the default), "fail:<DAEMON CODE>", "stall", "exit",
//                           "mismatch:<role|process_id|control_endpoint|gateway_listen|schema>", "garbage"
//   NORVANE_STANDIN_PROGRESS  comma-separated storage-upgrade phases written before the ending frame
//   NORVANE_STANDIN_SHUTDOWN  "ignore" to keep running after descriptor 3 closes
//   NORVANE_STANDIN_RECORD    a file that receives "pid <n>", one "arg <text>" per argument and one
//                             "fd <n> <target>" per descriptor the process was started with
//   NORVANE_STANDIN_HISTORY   a file that each start appends "start <pid>" to, and each stop through
//                             descriptor 3 "stopped shutdown-fd <pid>"
//   NORVANE_STANDIN_HOLD_BEFORE_BIND  a file: the first start writes its listen address there and binds
//                             the gateway only once "<file>.taken" exists
//   NORVANE_STANDIN_PROXY     "skip" leaves "subscription-proxy-applied.json" unwritten, "other" writes it
//                             with another revision than the desired record's
namespace norvane_standin {

struct DaemonStart {
  std::vector<std::string> arguments;  // every daemon argument as given, in order
  std::string role;
  std::filesystem::path storage_root;
  std::filesystem::path runtime_root;
  std::string listen;
  std::filesystem::path last_known_good;
  int shutdown_fd = -1;
  int capability_fd = -1;
  int capability_ack_fd = -1;

  std::filesystem::path control_socket() const { return runtime_root / "norvane" / "control.sock"; }
  std::filesystem::path agent_grant_socket() const { return runtime_root / "norvane" / "agent-grant-v1.sock"; }
};

// Takes the daemon's arguments out of `arguments`, leaving the stand-in's own "--name=value" flags. None
// when no "--role" was given: the stand-in then runs as the tests of the control client start it.
std::expected<std::optional<DaemonStart>, std::string> take_daemon_arguments(std::vector<std::string_view>& arguments);

// Makes the socket directory and the agent-grant socket, clearing sockets a gone daemon left behind, so
// that the control socket can be bound where the desktop expects it.
std::expected<void, std::string> prepare_runtime(const DaemonStart& start);

// Binds the gateway where the daemon was told to listen, first thing after the arguments are taken: the
// port the desktop released for it is free for any other program until then, and many desktops start at
// once on a test machine. A start the environment makes fail or exit binds nothing. Whether it is bound.
bool take_gateway(const DaemonStart& start);

// Writes the progress frames and the ending frame the environment asks for; a gateway that could not be
// bound fails the start. Returns false when the start must end here (a failure frame was written, or the
// daemon exits silently); "stall" never returns.
bool report_start(const DaemonStart& start, const std::string& gateway_listen, bool gateway_bound);

// Ends the process when descriptor 3 closes, unless told to ignore that.
void watch_shutdown(const DaemonStart& start);

}  // namespace norvane_standin
