/*
 * Finds desktop applications through their desktop entries, opens paths with the system's opener,
 * and lets a second start ask the running desktop to show itself. Lookup collects the directories
 * find_application searches in order of preference. The show exchange runs over a Unix socket:
 * request_show sends one line and waits for one line back, while ShowListener answers on a thread
 * of its own until it is destroyed. Both ends check that the peer runs as the same user before
 * they exchange a byte, and both share the socket helpers at the top.
 */
#include "norvane/host_effects/workspace.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "desktop_entry.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/private_fs.hpp"

namespace norvane_desktop_host_effects::workspace {

namespace fs = std::filesystem;
using norvane_platform::FileDescriptor;

namespace {

// Unset, empty and relative values all count as absent, so no caller builds a path that depends on
// the working directory.
std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// A bare name is searched on PATH; anything with a slash is taken as a path and must be absolute,
// so "bin/tool" is refused.
std::optional<fs::path> resolve_program(const std::string& program) {
  fs::path path;
  if (program.find('/') == std::string::npos) {
    auto found = child_process::find_on_path(program);
    if (!found) return std::nullopt;
    path = *found;
  } else {
    path = program;
  }
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  // canonical has followed every symbolic link, so these checks and the returned path concern the
  // real file, not a link to it.
  if (error || !fs::is_regular_file(resolved, error) || ::access(resolved.c_str(), X_OK) != 0) return std::nullopt;
  return resolved;
}

// Both texts are compared whole, and their sizes serve as read limits, so the two ends must change
// together. The newline lets read_line stop without waiting for the peer to close.
constexpr std::string_view show_request = "show\n";
constexpr std::string_view show_answer = "ok\n";

// The kernel supplies the peer's credentials, so nothing the peer sends can alter them. A failed
// query counts as another user.
bool same_user(int socket) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

std::optional<sockaddr_un> address_of(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the value-initialised address already
  // holds: with Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
  if (socket.native().size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  return address;
}

// Reads until `expected` bytes arrived, the peer closed, or the deadline passed.
std::string read_line(int socket, std::size_t limit, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  while (text.size() < limit && text.find('\n') == std::string::npos) {
    // The time left is worked out anew on each pass, so neither interrupted calls nor a peer
    // sending single bytes can stretch the wait past the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{socket, POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[16];
    // The result never exceeds the limit: with a limit of 5 and 2 bytes already read, at most 3
    // more are taken.
    ssize_t got = ::recv(socket, buffer, std::min(sizeof buffer, limit - text.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// A send may take only part of the text, so the rest is offered again. MSG_NOSIGNAL makes a closed
// peer a plain failure here instead of a SIGPIPE that would end the process.
bool send_all(int socket, std::string_view text) {
  while (!text.empty()) {
    ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

// The user's own directory goes in first, so its entries win over the system's. XDG_DATA_HOME
// replaces the HOME default and is not added to it.
Lookup Lookup::from_environment() {
  Lookup lookup;
  if (auto data_home = absolute_variable("XDG_DATA_HOME")) {
    lookup.application_directories.push_back(*data_home / "applications");
  } else if (auto home = absolute_variable("HOME")) {
    lookup.application_directories.push_back(*home / ".local/share/applications");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // The bound includes the size so that the last entry ends the loop: "/a:/b" has size 5, its
  // entries start at 0 and 3, and start then becomes 6. A trailing colon only yields an empty
  // entry, which is skipped.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(start, end - start);
    start = end + 1;
    if (!entry.empty() && entry.front() == '/') lookup.application_directories.push_back(fs::path(entry) / "applications");
  }
  return lookup;
}

// An entry that can't be read, has no usable Exec line or names a program that doesn't resolve is
// passed over, so a broken entry in an earlier directory doesn't hide a working one further on.
std::optional<ApplicationEntry> find_application(std::string_view identifier, const Lookup& lookup) {
  std::string file_name = std::string(identifier) + ".desktop";
  // A slash in the identifier could lead the file name out of the directory being searched.
  if (identifier.empty() || identifier.find('/') != std::string_view::npos) return std::nullopt;
  for (const auto& directory : lookup.application_directories) {
    fs::path desktop_file = directory / file_name;
    auto keys = desktop_entry::read(desktop_file);
    if (!keys) continue;
    auto exec = keys->find("Exec");
    if (exec == keys->end()) continue;
    auto arguments = desktop_entry::split_exec(exec->second);
    if (!arguments || arguments->empty()) continue;
    auto executable = resolve_program(arguments->front());
    if (!executable) continue;
    return ApplicationEntry{desktop_file, *executable};
  }
  return std::nullopt;
}

// The directory comes from the resolved executable, so an Exec line naming a link in a bin
// directory still leads to where the program is really kept.
std::optional<fs::path> codex_desktop_bundle(const Lookup& lookup) {
  auto entry = find_application(codex_identifier, lookup);
  if (!entry) return std::nullopt;
  return entry->executable.parent_path();
}

bool open_path(const fs::path& path, std::chrono::milliseconds timeout) {
  // An absolute path never reads as one of the opener's options.
  if (!path.is_absolute()) return false;
  child_process::Command command{.program = "xdg-open", .arguments = {path.native()}, .environment = {}};
  auto status = child_process::run(command, child_process::Limits{.timeout = timeout});
  return status && *status == 0;
}

std::optional<fs::path> show_socket_path() {
  auto runtime = absolute_variable("XDG_RUNTIME_DIR");
  if (!runtime) return std::nullopt;
  return *runtime / login_item::identifier / "show.sock";
}

bool request_show(const fs::path& socket, std::chrono::milliseconds timeout) {
  auto address = address_of(socket);
  if (!address) return false;
  FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) return false;
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
  if (!same_user(connection.get())) return false;
  if (!send_all(connection.get(), show_request)) return false;
  // The clock starts once the request is sent, so the timeout measures the wait for the answer. A
  // close or a timeout leaves the text short, and the comparison fails.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  return read_line(connection.get(), show_answer.size(), deadline) == show_answer;
}

// Kept on the heap so that its address stays the same while the thread uses it, even as the owning
// pointer moves into the listener.
struct ShowListener::State {
  FileDescriptor listening;
  FileDescriptor wake_read;
  FileDescriptor wake_write;
  fs::path socket;
  std::function<void()> on_show;
  std::thread thread;

  void serve() {
    while (true) {
      pollfd waits[2] = {{listening.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
      int ready = ::poll(waits, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // The wake pipe is looked at before the listening socket, so a stop wins over a connection
      // that is also waiting.
      if (ready < 0 || waits[1].revents != 0) return;
      FileDescriptor peer(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer.valid()) continue;
      if (!same_user(peer.get())) continue;
      // Clients are served one at a time; the two seconds keep a silent one from holding up the
      // next, or the destructor's join, for long.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      if (read_line(peer.get(), show_request.size(), deadline) != show_request) continue;
      // The callback runs on this thread and before the answer, so a client that reads "ok" knows
      // it has returned.
      on_show();
      send_all(peer.get(), show_answer);
    }
  }
};

std::unique_ptr<ShowListener> ShowListener::start(const fs::path& socket, std::function<void()> on_show) {
  auto address = address_of(socket);
  if (!address || !socket.is_absolute()) return nullptr;
  if (!norvane_platform::private_fs::prepare_storage_directory(socket.parent_path())) return nullptr;
  auto state = std::make_unique<State>();
  state->listening = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!state->listening.valid()) return nullptr;
  auto bind_socket = [&] {
    return ::bind(state->listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  };
  if (!bind_socket()) {
    // A socket left by a desktop that is gone refuses connections; one that answers belongs to a live desktop.
    if (errno != EADDRINUSE) return nullptr;
    FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return nullptr;
    // lstat doesn't follow links, so only a socket at this very path is removed; a regular file or
    // a link there makes the start fail and stays untouched.
    struct stat status {};
    if (::lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return nullptr;
    if (::unlink(socket.c_str()) != 0 || !bind_socket()) return nullptr;
  }
  if (::listen(state->listening.get(), 8) != 0) return nullptr;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
  state->wake_read = FileDescriptor(wake[0]);
  state->wake_write = FileDescriptor(wake[1]);
  state->socket = socket;
  state->on_show = std::move(on_show);
  // The thread starts last, when every field that serve reads is set. It holds a plain pointer,
  // which stays valid because the destructor joins before the state is freed.
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<ShowListener>(new ShowListener(std::move(state)));
}

ShowListener::ShowListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The byte ends serve's endless poll, and the join waits for a callback still running. The
// listener must therefore not be destroyed from within on_show, where the thread would be joining
// itself.
ShowListener::~ShowListener() {
  char byte = 0;
  (void)!::write(state_->wake_write.get(), &byte, 1);
  state_->thread.join();
  ::unlink(state_->socket.c_str());
}

// Starts no process: it succeeds only when a desktop already listening on the show socket answers.
bool open_own_bundle() {
  if (!login_item::own_bundle()) return false;
  auto socket = show_socket_path();
  return socket && request_show(*socket);
}

}  // namespace norvane_desktop_host_effects::workspace
