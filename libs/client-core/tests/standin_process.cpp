/*
 * Supplies the tests with a temporary directory, a real child process to talk to, an unserved
 * socket file and readable request ids. StandinProcess starts the child with its socket and
 * journal in its own directory, then blocks on the child's standard output until a full line
 * arrives. Its destructor kills and reaps the child before the directory member is removed.
 */
#include "standin_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace norvane_client_core::testing {

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/norvane-client-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code remove_all reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

StandinProcess::StandinProcess(const std::vector<std::string>& flags) {
  std::vector<std::string> arguments = {NORVANE_STANDIN_PATH, "--control-socket=" + socket_path().string(),
                                        "--journal=" + (directory_.path() / "journal").string(), "--exit-with-parent"};
  arguments.insert(arguments.end(), flags.begin(), flags.end());
  // These pointers lead into the strings of arguments, which must not change again before the
  // spawn.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output does not inherit close-on-exec, so it is the one pipe end the
  // child keeps. With the parent's write end closed too, a child that exits early gives end of
  // file instead of a long wait.
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start the stand-in");
  }
  // Ready means listening: the frame is written only after listen().
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char byte = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd entry{.fd = output[0], .events = POLLIN, .revents = 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    if (::read(output[0], &byte, 1) != 1 || byte == '\n') break;
    ready_line_.push_back(byte);
  }
  ::close(output[0]);
  if (byte != '\n') throw std::runtime_error("the stand-in did not report ready");
}

StandinProcess::~StandinProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::vector<std::string> StandinProcess::journal() const {
  std::vector<std::string> lines;
  std::ifstream file(directory_.path() / "journal");
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void bind_without_listening(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind failed");
  }
  ::close(socket);
}

std::string request_id(std::string_view label) {
  static constexpr char digits[] = "0123456789abcdef";
  if (label.size() > 32) throw std::invalid_argument("a request id label holds at most 32 bytes");
  // "wait" gives 56 zeros and then 77616974.
  std::string id(64 - 2 * label.size(), '0');
  for (unsigned char byte : label) {
    id.push_back(digits[byte >> 4]);
    id.push_back(digits[byte & 0x0f]);
  }
  return id;
}

}  // namespace norvane_client_core::testing
