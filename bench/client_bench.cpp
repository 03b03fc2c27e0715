// One full control call to the stand-in resident (path and peer checks, hellos, request, reply) beside the
// floor under it: a raw Unix-socket connect and two round trips of the same byte sizes, with the same
// system calls as the client (a non-blocking socket, a poll before each read), in the same run.
// Each benchmark reports the median of its single calls as "median_us". Run it on two cores (taskset -c 0,1):
// the client takes one and the server the other, as a desktop and its daemon would.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "norvane/client_core/client.hpp"
#include "norvane/client_core/frame.hpp"

extern char** environ;

namespace {

namespace protocol = norvane_application_api::protocol;
using Clock = std::chrono::steady_clock;

std::filesystem::path make_directory() {
  char pattern[] = "/tmp/norvane-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  return pattern;
}

// Client and server each on a core of their own: the first two cores this process may use (taskset -c 0,1
// gives it two). Server processes are started while this process sits on the server's core, so that they
// inherit it; the benchmark loops run on the client's. With fewer than two cores nothing is pinned.
class CorePair {
 public:
  CorePair() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE && cores.size() < 2; ++core) {
      if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    }
    if (cores.size() == 2) cores_ = {cores[0], cores[1]};
  }

  void pin_server() const { pin(cores_.second); }
  void pin_client() const { pin(cores_.first); }

 private:
  void pin(int core) const {
    if (core < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }

  std::pair<int, int> cores_{-1, -1};
};

const CorePair& core_pair() {
  static const CorePair instance;
  return instance;
}

// The stand-in as a child process, for the whole run.
struct Standin {
  Standin() {
    core_pair().pin_server();
    start();
    core_pair().pin_client();
  }
  void start() {
    std::vector<std::string> arguments = {NORVANE_STANDIN_PATH, "--control-socket=" + socket.string(),
                                          "--exit-with-parent"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    // Ready once its ready frame is written.
    for (char byte = 0; ::read(output[0], &byte, 1) == 1 && byte != '\n';) {
    }
    ::close(output[0]);
  }
  ~Standin() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(directory);
  }
  std::filesystem::path directory = make_directory();
  std::filesystem::path socket = directory / "control.sock";
  pid_t pid = -1;
};

Standin& standin() {
  static Standin instance;
  return instance;
}

protocol::LocalControlWireRequestV2 echo_request() {
  protocol::LocalControlWireRequestV2 request;
  // The stand-in takes only the form real clients draw: 64 lower-case hex digits.
  request.request_id = std::string(60, '0') + "0001";
  request.operation_id = "Echo";
  request.payload = norvane_domain::json::Object{{"plan_id", "plan-0001"}, {"revision", 42}};
  return request;
}

norvane_client_core::Client client() {
  return norvane_client_core::Client("norvane-desktop",
                                     norvane_client_core::LocalEndpoint(standin().socket, standin().pid));
}

// The four frames of one call, as the client and the stand-in write them.
struct FrameSizes {
  std::size_t client_hello, server_hello, request, response;
};

FrameSizes frame_sizes() {
  protocol::ClientHelloV1 client_hello{.client_name = "norvane-desktop",
                                       .client_version = std::string(norvane_client_core::release_version)};
  protocol::ServerHelloV1 server_hello{.api_version = {2, 0},
                                       .machine_schema_version = {2, 0},
                                       .daemon_version = std::string(norvane_client_core::release_version),
                                       .release_version = std::string(norvane_client_core::release_version),
                                       .capabilities = {"local-control-v2", "client-access-v1",
                                                        "compute-discovery-points-v2"}};
  auto reply = client().call_wire(echo_request());
  if (!reply) std::abort();
  return {norvane_client_core::encode(client_hello)->size(), norvane_client_core::encode(server_hello)->size(),
          norvane_client_core::encode(echo_request())->size(), norvane_client_core::encode(*reply)->size()};
}

double median_of(std::vector<double>& microseconds) {
  std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
  return microseconds[microseconds.size() / 2];
}

void report_median(benchmark::State& state, std::vector<double>& microseconds) {
  if (!microseconds.empty()) state.counters["median_us"] = median_of(microseconds);
}

void BM_FullCall(benchmark::State& state) {
  auto caller = client();
  std::vector<double> samples;
  for (auto _ : state) {
    auto started = Clock::now();
    auto reply = caller.call_wire(echo_request());
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    if (!reply) state.SkipWithError("call failed");
    benchmark::DoNotOptimize(reply);
  }
  report_median(state, samples);
}
BENCHMARK(BM_FullCall)->MinTime(2.0);

// Reads until a line feed arrives.
bool read_line(int socket, std::string& buffer) {
  buffer.clear();
  char chunk[8192];
  while (buffer.find('\n') == std::string::npos) {
    ssize_t received = ::recv(socket, chunk, sizeof chunk, 0);
    if (received <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(received));
  }
  return true;
}

// Reads until a line feed arrives from a non-blocking socket, waiting before each read as the client does.
bool read_line_polled(int socket, std::string& buffer) {
  buffer.clear();
  char chunk[8192];
  while (buffer.find('\n') == std::string::npos) {
    pollfd entry{.fd = socket, .events = POLLIN, .revents = 0};
    if (::poll(&entry, 1, 60'000) <= 0) return false;
    ssize_t received = ::recv(socket, chunk, sizeof chunk, 0);
    if (received < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (received <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(received));
  }
  return true;
}

bool write_all(int socket, const std::string& bytes) {
  return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A line of `size` bytes, its line feed included.
std::string line_of(std::size_t size) { return std::string(size - 1, 'x') + "\n"; }

sockaddr_un address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  return address;
}

// A server in another process, as the stand-in is, that answers each connection with a line of the server
// hello's size and then a line of the response's size; and the client's side of one such exchange.
class RawServer {
 public:
  explicit RawServer(const FrameSizes& sizes)
      : address_(address_of(directory_ / "raw.sock")),
        client_hello_(line_of(sizes.client_hello)),
        request_(line_of(sizes.request)) {
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0 ||
        ::listen(listener, 128) != 0) {
      std::abort();
    }
    core_pair().pin_server();
    server_ = ::fork();
    if (server_ == 0) serve(listener, line_of(sizes.server_hello), line_of(sizes.response));
    core_pair().pin_client();
    ::close(listener);
  }
  ~RawServer() {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    std::filesystem::remove_all(directory_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  pid_t pid() const { return server_; }

  // A connect and two round trips with the client's own system calls: a non-blocking socket, and a wait in
  // poll for each answer before it is read (a blocking read was found to cost about 10 µs more a call than
  // this, which let the full call read faster than the floor under it); false when any step fails.
  bool exchange() {
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ok = ::connect(socket, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0 &&
              write_all(socket, client_hello_) && read_line_polled(socket, buffer_) &&
              write_all(socket, request_) && read_line_polled(socket, buffer_);
    ::close(socket);
    return ok;
  }

 private:
  [[noreturn]] static void serve(int listener, const std::string& server_hello, const std::string& response) {
    std::string buffer;
    while (true) {
      int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      if (read_line(connection, buffer) && write_all(connection, server_hello) && read_line(connection, buffer)) {
        write_all(connection, response);
      }
      ::close(connection);
    }
  }

  std::filesystem::path directory_ = make_directory();
  sockaddr_un address_;
  std::string client_hello_, request_, buffer_;
  pid_t server_ = -1;
};

void BM_RawConnectAndTwoRoundTrips(benchmark::State& state) {
  RawServer raw(frame_sizes());
  std::vector<double> samples;
  for (auto _ : state) {
    auto started = Clock::now();
    bool ok = raw.exchange();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    if (!ok) state.SkipWithError("raw round trip failed");
  }
  report_median(state, samples);
}
BENCHMARK(BM_RawConnectAndTwoRoundTrips)->MinTime(2.0);

// Whether every thread of `process` is off the processor (sleeping or waiting): the server has finished
// what the previous exchange left it to do.
bool idle(pid_t process) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto closing = text.rfind(')');
    if (closing != std::string::npos && closing + 2 < text.size() && text[closing + 2] == 'R') return false;
  }
  return true;
}

// Waits, briefly at most, until both servers are idle.
void settle(pid_t standin_process, pid_t raw_process) {
  const auto limit = Clock::now() + std::chrono::milliseconds(20);
  while ((!idle(standin_process) || !idle(raw_process)) && Clock::now() < limit) std::this_thread::yield();
}

// The two taken in turns, so that whatever else the machine does weighs on both alike; "ratio" is the full
// call's median over the raw exchange's. A server's leftover work after its reply slows whatever comes
// next, so the turns either alternate their order (each side follows the other equally often) or each
// starts once both servers have finished their work.
enum class Turns { alternating, settled };

void BM_FullCallBesideRaw(benchmark::State& state, Turns turns) {
  RawServer raw(frame_sizes());
  auto caller = client();
  std::vector<double> full, bare;
  bool call_first = true;
  for (auto _ : state) {
    const auto timed_call = [&] {
      if (turns == Turns::settled) settle(standin().pid, raw.pid());
      auto started = Clock::now();
      auto reply = caller.call_wire(echo_request());
      full.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
      if (!reply) state.SkipWithError("call failed");
      benchmark::DoNotOptimize(reply);
    };
    const auto timed_exchange = [&] {
      if (turns == Turns::settled) settle(standin().pid, raw.pid());
      auto started = Clock::now();
      bool ok = raw.exchange();
      bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
      if (!ok) state.SkipWithError("raw round trip failed");
    };
    if (call_first) {
      timed_call();
      timed_exchange();
    } else {
      timed_exchange();
      timed_call();
    }
    if (turns == Turns::alternating) call_first = !call_first;
  }
  if (full.empty() || bare.empty()) return;
  double full_median = median_of(full), raw_median = median_of(bare);
  state.counters["full_median_us"] = full_median;
  state.counters["raw_median_us"] = raw_median;
  state.counters["ratio"] = full_median / raw_median;
}
BENCHMARK_CAPTURE(BM_FullCallBesideRaw, alternating, Turns::alternating)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FullCallBesideRaw, settled, Turns::settled)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
