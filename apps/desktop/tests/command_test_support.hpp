#pragma once

// What the command tests share: the desktop's own resident start spawning the stand-in daemon built beside
// the tests, invoking a command as the shell does, and the fixture of a command test on the stand-in.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <semaphore>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "captured_diagnostics.hpp"
#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/diagnostics/event/control.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::testing {

// `adjust`, when given, sees the spawned resident before the session takes it (to observe its channel).
inline lifecycle::startup::ResidentStart standin_start(std::function<void(bootstrap::Resident&)> adjust = {}) {
  return [adjust =
              std::move(adjust)](lifecycle::startup::StartArguments& arguments) -> lifecycle::startup::StartResult {
    auto resident = bootstrap::open_resident(*arguments.root, standin, arguments.exit_requested,
                                             native_diagnostics::NativeDiagnostics{}, std::nullopt);
    if (!resident) return std::unexpected(resident.error());
    // A loaded test machine can hold the stand-in longer than the two seconds an acknowledgement gets; the
    // tests that let one run out set their own wait in `adjust`.
    if (resident->owned) resident->owned->timing.acknowledgement = std::chrono::seconds(10);
    if (adjust) adjust(*resident);
    return bootstrap::resident_session::session_from_resident(std::move(*resident));
  };
}

// Spawns the stand-in under `root` as another desktop would and lets go of its host lock, leaving the daemon
// running: a desktop started on `root` afterwards adopts it, and an adopted daemon is no trusted authority.
// The daemon answers from the stand-in state set at this call; keep the result alive while the test runs.
inline std::expected<bootstrap::Resident, bootstrap::StartFailure> adopted_standin(
    const std::filesystem::path& root) {
  auto earlier = bootstrap::open_resident(root, standin, std::make_shared<std::atomic<bool>>(false),
                                          native_diagnostics::NativeDiagnostics{}, std::nullopt);
  if (earlier) earlier->host_lock.reset();
  return earlier;
}

// Invokes a command as the shell does; the answer comes from the command's own thread.
inline std::future<bridge::Answer> invoke_command(bridge::Dispatcher& dispatcher, const std::string& command,
                                                  boost::json::object arguments, const std::string& label) {
  auto promise = std::make_shared<std::promise<bridge::Answer>>();
  auto answer = promise->get_future();
  bridge::Invocation invocation{command, std::move(arguments), label,
                                [promise](bridge::Answer answer) { promise->set_value(std::move(answer)); }};
  EXPECT_TRUE(dispatcher.dispatch(invocation)) << command;
  return answer;
}

// The same, waiting at most 30 s for the answer.
inline bridge::Answer call_command(bridge::Dispatcher& dispatcher, const std::string& command,
                                   boost::json::object arguments, const std::string& label) {
  auto answer = invoke_command(dispatcher, command, std::move(arguments), label);
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error(command + " did not answer");
  }
  return answer.get();
}

// The requests of `operation` the stand-in wrote to its request log, in order, each as its whole line; all
// of them when `operation` is empty.
inline std::vector<boost::json::object> standin_requests(const std::filesystem::path& request_log,
                                                         std::string_view operation) {
  std::vector<boost::json::object> found;
  if (!std::filesystem::exists(request_log)) return found;
  std::istringstream lines(read_file(request_log));
  for (std::string line; std::getline(lines, line);) {
    auto request = norvane_domain::json::parse(line).value().as_object();
    if (operation.empty() || request.at("operation_id").as_string() == operation) {
      found.push_back(std::move(request));
    }
  }
  return found;
}

// The stand-in journal's requests and grant frames, in order: "request <operation>" and "grant <kind>
// <digest>[ refused]".
inline std::vector<std::string> journal_channel_lines(const std::filesystem::path& journal) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(journal)) return lines;
  std::istringstream text(read_file(journal));
  const std::regex request(R"(^request (\S+) \S+$)");
  const std::regex grant(R"(^grant (\S+) \S+ (\S+)( refused)?$)");
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (std::regex_match(line, match, request)) {
      lines.push_back("request " + match[1].str());
    } else if (std::regex_match(line, match, grant)) {
      lines.push_back("grant " + match[1].str() + " " + match[2].str() + match[3].str());
    }
  }
  return lines;
}

// A command test against the stand-in daemon that the desktop's own session start spawns: HOME and the
// stand-in's variables set for the test (and put back after it), the session started on the stand-in, a
// command frame, and a dispatcher with the commands that `bind` binds; the logs the stand-in writes; the
// calls the shell makes. Each command runs on a thread of its own, joined when the test ends.
class StandinCommandTest : public ::testing::Test {
 public:
  using Bind = std::function<void(bridge::Dispatcher&, const std::shared_ptr<commands::CommandFrame>&)>;

  explicit StandinCommandTest(Bind bind) : bind_(std::move(bind)) {}

  void SetUp() override {
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("NORVANE_STANDIN_REQUEST_LOG", request_log().c_str(), 1);
    ::setenv("NORVANE_STANDIN_JOURNAL", journal().c_str(), 1);
  }

  void TearDown() override {
    open_gate();
    // The running stand-in's holds: a `held` made for the next start stays as it is.
    release(started_hold_);
    join_threads();
    // Drops the session, which stops the spawned daemon and lets the host lock go.
    dispatcher.reset();
    frame.reset();
    state.reset();
  }

  // Joins every task thread, those started while the others end included.
  void join_threads() {
    for (;;) {
      std::vector<std::thread> running;
      {
        std::lock_guard lock(threads_mutex);
        running.swap(threads);
      }
      if (running.empty()) return;
      for (auto& thread : running) thread.join();
    }
  }

  // Runs `task` on a thread of its own, joined at the latest when the test ends. Tasks start tasks, and
  // pages answer, from threads of their own: the list is shared between them.
  void run_on_thread(std::function<void()> task) {
    std::lock_guard lock(threads_mutex);
    threads.emplace_back(std::move(task));
  }
  bridge::TaskRunner runner() {
    return [this](std::function<void()> task) { run_on_thread(std::move(task)); };
  }

  // Starts the session as the desktop's set-up does, through `resident_start`, with the stand-in's state
  // `standin_state` (left as it is when none); the frame asks `windows` and reports to `diagnostics`.
  void start_standin(const std::optional<std::string>& standin_state, commands::WindowAccess windows,
                     lifecycle::startup::ResidentStart resident_start = standin_start(),
                     norvane_diagnostics::context::DiagnosticHandle diagnostics = {}) {
    if (standin_state) ::setenv("NORVANE_STANDIN_STATE", standin_state->c_str(), 1);
    started_hold_ = hold_release_;
    lifecycle::startup::StartArguments arguments;
    arguments.root = data.path() / "ai.norvane.desktop";
    listen_on_a_loopback_address_of_its_own(*arguments.root);
    state = lifecycle::startup::start_session(std::move(arguments), std::move(resident_start), runner());
    frame = commands::CommandFrame::create(state, std::move(windows), std::move(diagnostics));
    dispatcher = std::make_unique<bridge::Dispatcher>(runner());
    bind_(*dispatcher, frame);
  }
  // Test programs start daemons side by side on one machine, and the port a data root keeps for its
  // gateway is free for any of them whenever its own daemon is down: between two starts, and between the
  // desktop's release of the port and the daemon's bind, when another start may choose it and keep it. A
  // kept port that another program holds fails the start, as it must. So each data root's gateway
  // listens on a loopback address of its own, where no other test's daemon listens.
  static void listen_on_a_loopback_address_of_its_own(const std::filesystem::path& root) {
    namespace listener = norvane_host_runtime::gateway_listener;
    const listener::GatewayListenerStore store(root);
    if (std::filesystem::exists(store.path())) return;
    std::filesystem::create_directories(root);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    auto config = listener::GatewayListenerConfigV1::default_config();
    std::random_device random;
    config.desired.address = "127." + std::to_string(random() % 256) + "." + std::to_string(random() % 256) + "." +
                             std::to_string(1 + random() % 254);
    ASSERT_TRUE(store.save(config)) << store.path();
  }

  // The windows "main", visible as `main_visible`, and "settings", visible; no other window answers. Each
  // event sent to a page counts in `sent` (when given) and is taken as `taken` says.
  static commands::WindowAccess main_and_settings(bool main_visible, bool taken,
                                                  std::atomic<int>* sent = nullptr) {
    return {.visibility = [main_visible](std::string_view label) -> std::optional<bool> {
              if (label == "main") return main_visible;
              if (label == "settings") return true;
              return std::nullopt;
            },
            .emit =
                [taken, sent](std::string_view, std::string_view, const boost::json::value&) {
                  if (sent != nullptr) sent->fetch_add(1);
                  return taken;
                }};
  }

  // Ends the session and empties the stand-in's logs for the next start.
  void stop_standin() {
    TearDown();
    std::filesystem::remove(request_log());
    std::filesystem::remove(journal());
  }

  // Sets one of the stand-in's variables, or clears it when `value` is none or empty.
  static void set_standin_variable(const char* name, const std::optional<std::string>& value) {
    if (value && !value->empty()) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // The stand-in state's member that holds its answers to `operations` back until `release_held` (the end of
  // the test releases them too): a test checks what happens meanwhile however long a loaded machine takes, and
  // then lets them go. Each call names a release of its own, so a later start is held afresh.
  std::string held(std::initializer_list<std::string_view> operations) {
    hold_release_ = home.path() / ("release-held-" + std::to_string(++holds_));
    std::string member = R"("holds":{)";
    for (const std::string_view operation : operations) {
      if (!member.ends_with('{')) member += ',';
      member += '"' + std::string(operation) + R"(":")" + hold_release_.native() + '"';
    }
    return member + '}';
  }
  void release_held() { release(hold_release_); }
  // Holds the answers asked for from here on back again, until the next `release_held`.
  void hold_again() { std::filesystem::remove(hold_release_); }

  // `start`, held until `open_gate` (the end of the test opens it too).
  lifecycle::startup::ResidentStart gated(lifecycle::startup::ResidentStart start) {
    gated_ = true;
    return [this, start = std::move(start)](lifecycle::startup::StartArguments& arguments) {
      gate_.acquire();
      return start(arguments);
    };
  }
  void open_gate() {
    if (std::exchange(gated_, false)) gate_.release();
  }

  std::future<bridge::Answer> invoke(const std::string& command, boost::json::object arguments = {},
                                     const std::string& label = "main") {
    return invoke_command(*dispatcher, command, std::move(arguments), label);
  }
  // Waits until the daemon has received the request `received` looks for, or `answer` came first (the command
  // answered without reaching the daemon). The limit is long: on a loaded machine the session's start alone
  // can take many seconds. A failure names the answer that came instead.
  static ::testing::AssertionResult reached_the_daemon(const std::function<bool()>& received,
                                                       std::future<bridge::Answer>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!received()) {
      if (answer.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
        if (received()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the command answered before the daemon got its request: "
                                             << text(answer.get());
      }
      if (std::chrono::steady_clock::now() > deadline)
        return ::testing::AssertionFailure() << "the daemon got no request within two minutes";
    }
    return ::testing::AssertionSuccess();
  }
  // A session whose start failed answers "RESIDENT_UNAVAILABLE"; the start's own failure is said beside it.
  bridge::Answer call(const std::string& command, boost::json::object arguments = {},
                      const std::string& label = "main") {
    auto answer = call_command(*dispatcher, command, std::move(arguments), label);
    if (text(answer) == native("RESIDENT_UNAVAILABLE") && state) {
      if (auto failure = state->startup->failure.get()) {
        const std::string code(failure->code());
        const auto& cause = failure->cause;
        std::fprintf(stderr, "%s: the session's start failed with %s%s%s\n", command.c_str(), code.c_str(),
                     cause ? ": " : "", cause ? cause->c_str() : "");
      }
    }
    return answer;
  }
  static std::string text(const bridge::Answer& answer) { return bridge::answer_text(answer); }
  static std::string native(std::string_view code) {
    return R"({"source":"native","code":")" + std::string(code) + R"("})";
  }
  static std::string transport(std::string_view code, std::string_view submission) {
    return R"({"source":"transport","failure":{"code":")" + std::string(code) + R"(","submission":")" +
           std::string(submission) + R"("}})";
  }
  // The answer's "source", or nothing when it has none.
  static std::string source_of(const bridge::Answer& answer) {
    return answer.body.is_object() && answer.body.as_object().contains("source")
               ? std::string(answer.body.as_object().at("source").as_string())
               : std::string();
  }

  norvane_product_session::session::ProductSession& product_session() {
    return *state->session->session->product_session();
  }
  // The candidate references of the protected inputs the session's authority holds.
  std::vector<std::string> session_inputs() {
    auto lock = frame->lock_session();
    EXPECT_TRUE(lock);
    std::vector<std::string> references;
    for (const auto& input : lock->session()->authority->inputs_for_testing())
      references.push_back(input.candidate_ref);
    return references;
  }

  // A command the frame refuses before anything else: called from the window `label`, on a session whose
  // start failed when `failed_start`, it fails with `expected`.
  struct FrameRefusal {
    bool failed_start;
    std::string label;
    std::string command;
    boost::json::object arguments;
    std::string expected;
  };
  // Each case on a session of its own, which `start` starts and the end of the case ends; `check`, when
  // given, judges the failure in place of comparing its text with `expected`.
  void expect_frame_refusals(
      std::span<const FrameRefusal> cases, const std::function<void()>& start,
      const std::function<void(const FrameRefusal&, const bridge::Answer&)>& check = {}) {
    for (const auto& row : cases) {
      SCOPED_TRACE(row.command + " from " + row.label);
      if (row.failed_start) ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
      start();
      const auto answer = call(row.command, row.arguments, row.label);
      EXPECT_FALSE(answer.succeeded);
      if (check) {
        check(row, answer);
      } else {
        EXPECT_EQ(text(answer), row.expected);
      }
      TearDown();
      ::unsetenv("NORVANE_STANDIN_START");
    }
  }

  // The read-end events queued so far.
  std::vector<norvane_diagnostics::event::control::ProductReadEnd> read_events() const {
    std::vector<norvane_diagnostics::event::control::ProductReadEnd> ends;
    for (const auto& record : diagnostics.records()) {
      if (const auto* end = std::get_if<norvane_diagnostics::event::control::ProductReadEnd>(&record.event))
        ends.push_back(*end);
    }
    return ends;
  }

  std::filesystem::path request_log() const { return home.path() / "requests.log"; }
  std::filesystem::path journal() const { return home.path() / "journal.log"; }
  // Empties both logs of a running stand-in, which keeps its journal open and appends to it.
  void clear_logs() const {
    for (const auto& file : {request_log(), journal()})
      if (std::filesystem::exists(file)) std::filesystem::resize_file(file, 0);
  }
  // The requests of `operation` the daemon received, in order, each as its whole line; all of them when
  // `operation` is empty.
  std::vector<boost::json::object> requests(std::string_view operation = {}) const {
    return standin_requests(request_log(), operation);
  }
  // The same, as values.
  std::vector<boost::json::value> request_lines(std::string_view operation = {}) const {
    std::vector<boost::json::value> found;
    for (auto& request : requests(operation)) found.emplace_back(std::move(request));
    return found;
  }
  // Their payloads.
  std::vector<boost::json::value> payloads(std::string_view operation = {}) const {
    std::vector<boost::json::value> found;
    for (const auto& request : requests(operation)) found.push_back(request.at("payload"));
    return found;
  }
  // Their payloads, written compactly.
  std::vector<std::string> compact_payloads(std::string_view operation = {}) const {
    std::vector<std::string> found;
    for (const auto& request : requests(operation))
      found.push_back(norvane_domain::json::to_compact(request.at("payload")));
    return found;
  }
  // The journal's requests and grant frames, in order.
  std::vector<std::string> channel_lines() const { return journal_channel_lines(journal()); }
  // The protected channel's input and release frames, as journalled.
  std::vector<std::string> protected_frames() const {
    std::vector<std::string> found;
    if (!std::filesystem::exists(journal())) return found;
    std::istringstream lines(read_file(journal()));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("protected-input ") || line.starts_with("release ")) found.push_back(line);
    }
    return found;
  }

  ScopedEnvironment environment{
      {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "NORVANE_STANDIN_START",
       "NORVANE_STANDIN_STATE", "NORVANE_STANDIN_REQUEST_LOG", "NORVANE_STANDIN_JOURNAL",
       "NORVANE_STANDIN_CHANNEL", "NORVANE_STANDIN_CAPABILITIES", "NORVANE_STANDIN_SHUTDOWN"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  norvane_client_core::testing::CapturedDiagnostics diagnostics;
  std::mutex threads_mutex;
  std::vector<std::thread> threads;
  std::shared_ptr<lifecycle::startup::DesktopState> state;
  std::shared_ptr<commands::CommandFrame> frame;
  std::unique_ptr<bridge::Dispatcher> dispatcher;

 private:
  Bind bind_;
  std::counting_semaphore<1> gate_{0};
  bool gated_ = false;
  static void release(const std::filesystem::path& hold) {
    if (!hold.empty() && !std::filesystem::exists(hold)) write_file(hold, "");
  }

  std::filesystem::path hold_release_;
  std::filesystem::path started_hold_;
  int holds_ = 0;
};

}  // namespace norvane_desktop::testing
