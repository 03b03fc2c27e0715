#include "daemon_start.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "norvane/host_runtime/subscription_proxy.hpp"
#include "startup_channel.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_standin {

namespace {

const std::vector<std::string_view> daemon_flags = {
    "--role",           "--storage-root",       "--runtime-root",           "--listen",
    "--lkg",            "--shutdown-fd",        "--capability-fd",          "--capability-ack-fd",
    "--diagnostics-root", "--diagnostics-parent-session", "--cpa-binary", "--cpa-sha256",
    "--codex-desktop-engine"};

bool daemon_flag(std::string_view name) {
  for (std::string_view flag : daemon_flags) {
    if (flag == name) return true;
  }
  return false;
}

std::optional<int> descriptor(std::string_view text) {
  int value = -1;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct FailureFrame {
  std::string schema = "norvane.daemon-startup-failure/v1";
  std::string code;
};
NORVANE_JSON_RECORD(FailureFrame, "FailureFrame", codec::strict, codec::field("schema", &FailureFrame::schema),
                    codec::field("code", &FailureFrame::code));

struct ProgressFrame {
  std::string schema = "norvane.daemon-upgrade-progress/v1";
  std::string phase;
};
NORVANE_JSON_RECORD(ProgressFrame, "ProgressFrame", codec::strict, codec::field("schema", &ProgressFrame::schema),
                    codec::field("phase", &ProgressFrame::phase));

std::expected<void, std::string> listen_on(const std::filesystem::path& path) {
  ::unlink(path.c_str());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return std::unexpected(std::string("socket path too long"));
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  // Kept open for the life of the process, never accepted from: only its presence matters here.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket, 4) != 0) {
    return std::unexpected(std::string("agent-grant socket: ") + std::strerror(errno));
  }
  return {};
}

// One line appended to the file NORVANE_STANDIN_HISTORY names, which outlives the starts that write it.
void append_history(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  [[maybe_unused]] ssize_t written = ::write(file, line.data(), line.size());
  ::close(file);
}

// Taken before the stand-in opens anything of its own, so that the list is what the parent handed down.
void record_start(const std::vector<std::string_view>& arguments) {
  append_history(environment("NORVANE_STANDIN_HISTORY"), "start " + std::to_string(::getpid()) + "\n");
  const std::string path = environment("NORVANE_STANDIN_RECORD");
  if (path.empty()) return;
  std::string text = "pid " + std::to_string(::getpid()) + "\n";
  for (std::string_view argument : arguments) text += "arg " + std::string(argument) + "\n";
  if (DIR* directory = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
      if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
      char target[512] = {};
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
      text += "fd " + std::string(entry->d_name) + " " + std::string(target, length > 0 ? length : 0) + "\n";
    }
    ::closedir(directory);
  }
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  [[maybe_unused]] ssize_t written = ::write(file, text.data(), text.size());
  ::close(file);
}

// The gateway listens where it was told; an address still held by someone else fails the start, as the
// daemon's gateway would.
bool bind_gateway(const std::string& listen) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(listen.c_str() + colon + 1)));
  if (::inet_pton(AF_INET, listen.substr(0, colon).c_str(), &address.sin_addr) != 1) return false;
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  return socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         ::listen(socket, 16) == 0;
}

// NORVANE_STANDIN_HOLD_BEFORE_BIND names a file. A start that finds no such file writes the address it
// was told to listen on into it and binds only once "<file>.taken" exists (or after two minutes), so that
// a test can take the port between the desktop's release and this bind; later starts bind at once.
void hold_before_bind(const std::string& gateway_listen) {
  const std::string path = environment("NORVANE_STANDIN_HOLD_BEFORE_BIND");
  struct stat status {};
  if (path.empty() || ::lstat(path.c_str(), &status) == 0) return;
  const std::string part = path + ".part";
  const int file = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  [[maybe_unused]] ssize_t written = ::write(file, gateway_listen.data(), gateway_listen.size());
  ::close(file);
  if (::rename(part.c_str(), path.c_str()) != 0) return;
  const std::string taken = path + ".taken";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::lstat(taken.c_str(), &status) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// As the daemon does at its start: the desired subscription proxy record of the data root (the default one
// when there is none) is taken up and written down as applied. NORVANE_STANDIN_PROXY "skip" writes nothing,
// "other" writes a record of another revision.
void apply_subscription_proxy(const DaemonStart& start) {
  namespace proxy = norvane_host_runtime::subscription_proxy;
  const std::string mode = environment("NORVANE_STANDIN_PROXY");
  if (mode == "skip") return;
  const std::filesystem::path root = start.storage_root.parent_path();
  auto config = proxy::SubscriptionProxyStore(root).load();
  if (!config) return;
  if (mode == "other") config->revision = proxy::nonce().value_or(std::string(32, '0'));
  static_cast<void>(proxy::SubscriptionProxyStore::write(root, proxy::applied_file_name, *config));
}

}  // namespace

std::expected<std::optional<DaemonStart>, std::string> take_daemon_arguments(std::vector<std::string_view>& arguments) {
  record_start(arguments);
  std::vector<std::string_view> rest;
  std::map<std::string_view, std::string_view> values;
  DaemonStart start;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (!daemon_flag(arguments[index])) {
      rest.push_back(arguments[index]);
      continue;
    }
    if (index + 1 >= arguments.size()) return std::unexpected("missing value for " + std::string(arguments[index]));
    start.arguments.emplace_back(arguments[index]);
    start.arguments.emplace_back(arguments[index + 1]);
    values[arguments[index]] = arguments[index + 1];
    ++index;
  }
  arguments = std::move(rest);
  if (!values.contains("--role")) return std::optional<DaemonStart>();
  for (std::string_view required : {"--storage-root", "--runtime-root", "--listen", "--lkg", "--shutdown-fd",
                                    "--capability-fd", "--capability-ack-fd"}) {
    if (!values.contains(required)) return std::unexpected(std::string(required) + " is required");
  }
  start.role = values["--role"];
  start.storage_root = values["--storage-root"];
  start.runtime_root = values["--runtime-root"];
  start.listen = values["--listen"];
  start.last_known_good = values["--lkg"];
  auto shutdown = descriptor(values["--shutdown-fd"]);
  auto capability = descriptor(values["--capability-fd"]);
  auto ack = descriptor(values["--capability-ack-fd"]);
  if (!shutdown || !capability || !ack) return std::unexpected(std::string("invalid descriptor argument"));
  start.shutdown_fd = *shutdown;
  start.capability_fd = *capability;
  start.capability_ack_fd = *ack;
  return std::optional<DaemonStart>(std::move(start));
}

std::expected<void, std::string> prepare_runtime(const DaemonStart& start) {
  const std::filesystem::path directory = start.runtime_root / "norvane";
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(std::string("socket directory: ") + std::strerror(errno));
  }
  ::unlink(start.control_socket().c_str());
  return listen_on(start.agent_grant_socket());
}

bool take_gateway(const DaemonStart& start) {
  const std::string mode = environment("NORVANE_STANDIN_START");
  if (mode.starts_with("fail:") || mode == "exit") return false;
  hold_before_bind(start.listen);
  return bind_gateway(start.listen);
}

bool report_start(const DaemonStart& start, const std::string& gateway_listen, bool gateway_bound) {
  std::string progress = environment("NORVANE_STANDIN_PROGRESS");
  while (!progress.empty()) {
    const std::size_t comma = progress.find(',');
    write_startup_frame(codec::to_compact(ProgressFrame{.phase = progress.substr(0, comma)}));
    progress = comma == std::string::npos ? "" : progress.substr(comma + 1);
  }

  const std::string mode = environment("NORVANE_STANDIN_START");
  ReadyFrame ready{.control_endpoint = start.control_socket().string(),
                   .gateway_listen = gateway_listen,
                   .process_id = static_cast<std::uint32_t>(::getpid())};
  // A daemon that gives up starting takes its sockets with it; only one that is killed leaves them.
  auto give_up = [&](const std::string& code) {
    ::unlink(start.control_socket().c_str());
    ::unlink(start.agent_grant_socket().c_str());
    write_startup_frame(codec::to_compact(FailureFrame{.code = code}));
    return false;
  };
  if (mode.starts_with("fail:")) return give_up(mode.substr(5));
  if (mode == "exit") return false;
  if (!gateway_bound) return give_up("gateway_unavailable");
  if (mode == "stall") {
    for (;;) ::pause();
  }
  if (mode == "garbage") {
    write_startup_frame("not a frame");
    return true;
  }
  if (mode == "mismatch:role") ready.role = "gateway";
  if (mode == "mismatch:schema") ready.schema = "norvane.daemon-ready/v2";
  if (mode == "mismatch:process_id") ready.process_id = static_cast<std::uint32_t>(::getppid());
  if (mode == "mismatch:control_endpoint") ready.control_endpoint = (start.runtime_root / "other.sock").string();
  if (mode == "mismatch:gateway_listen") {
    const std::size_t colon = gateway_listen.rfind(':');
    const int port = std::atoi(gateway_listen.c_str() + colon + 1);
    ready.gateway_listen = gateway_listen.substr(0, colon + 1) + std::to_string(port == 65535 ? 1 : port + 1);
  }
  apply_subscription_proxy(start);
  write_startup_frame(codec::to_compact(ready));
  return true;
}

void watch_shutdown(const DaemonStart& start) {
  const bool ignore = environment("NORVANE_STANDIN_SHUTDOWN") == "ignore";
  std::thread([descriptor = start.shutdown_fd, ignore, record = environment("NORVANE_STANDIN_RECORD"),
               history = environment("NORVANE_STANDIN_HISTORY"), sockets = std::array{start.control_socket(), start.agent_grant_socket()}] {
    char byte = 0;
    for (;;) {
      const ssize_t got = ::read(descriptor, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
    }
    if (ignore) {
      for (;;) ::pause();
    }
    // An orderly stop takes the sockets with it; only a daemon that is killed leaves them behind.
    for (const auto& socket : sockets) ::unlink(socket.c_str());
    // Written down, so that a test tells a stop through the descriptor from a death by a signal.
    if (!record.empty()) {
      const int file = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (file >= 0) {
        static constexpr char line[] = "stopped shutdown-fd\n";
        [[maybe_unused]] ssize_t written = ::write(file, line, sizeof line - 1);
        ::close(file);
      }
    }
    append_history(history, "stopped shutdown-fd " + std::to_string(::getpid()) + "\n");
    std::_Exit(0);
  }).detach();
}

}  // namespace norvane_standin

namespace norvane_standin {
namespace {
NORVANE_JSON_DEFINE(FailureFrame);
NORVANE_JSON_DEFINE(ProgressFrame);
}  // namespace
}  // namespace norvane_standin
