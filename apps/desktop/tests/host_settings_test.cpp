// The gateway listener and subscription proxy commands through the dispatcher, over the real session start
// with the stand-in daemon; a window whose restart request is recorded stands in for the shell.

#include "norvane/desktop/host_commands/host_settings.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <boost/json/serialize.hpp>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/desktop/host_commands/host_commands.hpp"

namespace norvane_desktop::host_commands {
namespace {

namespace fs = std::filesystem;
namespace startup = norvane_desktop::lifecycle::startup;
using bridge::Answer;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using namespace std::chrono_literals;

// The host stores read only private files of ours.
void write_private_file(const fs::path& path, const std::string& text) {
  // The mode counts only when open creates the file; a file that is already there is emptied and
  // keeps the mode it has. An ASSERT here ends only this helper, so the calling test goes on after
  // a failure.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0) << path;
  ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(file);
}

// Only the body is compared; the succeeded flag is not part of the text. Tests that care about it
// check it on their own.
std::string settings_text(const Answer& answer) {
  return boost::json::serialize(answer.body);
}
// settings_native("WINDOW_DENIED") gives {"source":"native","code":"WINDOW_DENIED"}. The code goes
// in unescaped, so it must hold no quotes or backslashes.
std::string settings_native(std::string_view code) {
  return R"({"source":"native","code":")" + std::string(code) + "\"}";
}

// Records restart requests; a held one waits, as the shell's does, until the test lets it go.
class RestartRecordingWindow final : public HostWindow {
 public:
  bool minimize(std::string_view) override { return true; }
  bool zoom(std::string_view) override { return true; }
  void request_exit(int status) override { exits.push_back(status); }
  void request_restart() override {
    // Counted before the wait, so a test can see that the request arrived while the command's
    // thread is still held below.
    ++restarts;
    if (hold) released.wait();
  }

  std::vector<int> exits;
  std::atomic<int> restarts = 0;
  // A plain bool, so it is set before the threads that read it are started; starting a thread
  // makes the earlier write visible to it.
  bool hold = false;
  std::promise<void> release;
  // Must stay below release, because members are initialised in order of declaration and this one
  // takes its future from it. It is shared because several held commands may wait at once, and a
  // promise hands out its future only once.
  std::shared_future<void> released = release.get_future().share();
};

// What a status is expected to show when there is no listener file. The tests compare it as text,
// so the order of the keys matters.
constexpr char default_listener[] =
    R"({"schema_version":"norvane.gateway-listener/v1","desired":{"address":"127.0.0.1","port_mode":"automatic"}})";
// Serves twice: as the config expected when no proxy file exists, and as an applied record that
// agrees with that config.
constexpr char default_proxy[] =
    R"({"schema":"norvane.subscription-proxy/v1","revision":"default","policy":{"mode":"inherit"}})";

// Three agents, two of them with a context.
constexpr char three_agents[] =
    R"({"agents":[)"
    R"({"agent_id":"agent_claude_default","version":"2.1.0","configuration_state":"configured",)"
    R"("available_surfaces":["claude_cli"],"context_id":"ctx-one"},)"
    R"({"agent_id":"agent_codex_default","version":"1.0.0","configuration_state":"configured",)"
    R"("available_surfaces":["codex_cli"],"context_id":"ctx-two"},)"
    R"({"agent_id":"agent_gemini_default","version":"1.0.0","configuration_state":"not_configured",)"
    R"("available_surfaces":[]}]})";

// Desired and applied get the same address and port, with the port mode fixed. Nothing is checked
// here, so port 0 goes into the text as it is and the refusal is left to the store.
std::string listener_with_applied(std::string_view address, int port) {
  return R"({"schema_version":"norvane.gateway-listener/v1","desired":{"address":")" + std::string(address) +
         R"(","port_mode":"fixed","port":)" + std::to_string(port) + R"(},"applied":{"address":")" +
         std::string(address) + R"(","port":)" + std::to_string(port) + R"(,"applied_at_unix":1700000000}})";
}

// Gives each test a home and a data root of its own and keeps hold of the threads the commands run
// on. Members go in reverse order of declaration: state first, then window and dispatcher, and the
// directories and the environment after them.
class HostSettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", home.path().c_str(), 1);
    ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
  }

  void TearDown() override {
    // Must come before the join: a command held in request_restart ends only once this value is
    // set, and the join would otherwise wait for ever. A promise takes a value once, so a test
    // must not release the window itself.
    window->release.set_value();
    join_settings_threads();
  }

  void join_settings_threads() {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(threads_mutex);
      // The list is taken out under the lock and joined outside it. A thread being joined may
      // start another task through runner(), which needs the same mutex, so joining under the lock
      // could deadlock. A thread added meanwhile lands in the emptied list and waits for the next
      // call.
      running.swap(threads);
    }
    for (auto& thread : running) thread.join();
  }

  fs::path root() const { return data.path() / "ai.norvane.desktop"; }
  fs::path listener_file() const { return root() / "gateway-listener.json"; }
  fs::path proxy_file() const { return root() / "subscription-proxy.json"; }

  // Runs each task on a new thread and returns at once. The function captures the fixture, and all
  // the runners made here fill the same list, so one join covers the session start and the
  // commands alike.
  startup::BlockingRunner runner() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(threads_mutex);
      threads.emplace_back(std::move(task));
    };
  }

  // The session start over the stand-in (or `start`), the host commands bound; waits for the start to end
  // unless told not to.
  // An earlier state, and the daemon it started, are gone first.
  void start_settings(startup::ResidentStart start = norvane_desktop::testing::standin_start(),
                      bool wait = true) {
    // Tasks still running may use the old dispatcher and state, so they end before either is
    // replaced. With the window holding restarts this would block, so a test that sets hold starts
    // only once, before its first command.
    join_settings_threads();
    // Replacing the dispatcher drops the commands bound to the old one, which were given the old
    // state. Only then does the reset below give up the fixture's own reference.
    dispatcher = std::make_unique<bridge::Dispatcher>(runner());
    state.reset();
    startup::StartArguments arguments;
    arguments.root = root();
    state = startup::start_session(std::move(arguments), std::move(start), runner());
    bind_host_commands(
        *dispatcher,
        HostServices{state, lifecycle::diagnostics::DiagnosticsState::start(std::nullopt), window, runner()});
    // Taking the slot blocks until the start has ended; the lock is let go again at the end of
    // this statement. A start that waits for the test to open a gate needs wait = false, or the
    // two would wait for each other.
    if (wait) startup::SlotLock waited(*state->session);
  }

  // Hands over arguments that are already an object, so the reading of a body text is not covered
  // here; settings_page_call is for that.
  Answer settings_call(const std::string& command, boost::json::object arguments = {},
                       const std::string& label = "main") {
    return norvane_desktop::testing::call_command(*dispatcher, command, std::move(arguments), label);
  }

  // A call as the page makes it, from the request body's text.
  Answer settings_page_call(const std::string& command, std::string_view body) {
    auto read = bridge::read_arguments(body);
    // A body that cannot be read becomes a failed answer with the error as a string, and nothing
    // is dispatched.
    if (!read) return Answer{false, boost::json::string(read.error())};
    // Shared with the callback, so an answer that comes after the wait below has run out still
    // finds a living promise.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    bridge::Invocation invocation{command, std::move(read->arguments), "main",
                                  [promise](Answer given) { promise->set_value(std::move(given)); },
                                  std::move(read->document)};
    EXPECT_TRUE(dispatcher->dispatch(invocation)) << command;
    // A command that never answers becomes a failed answer after 30 seconds instead of hanging the
    // whole run.
    if (answer.wait_for(30s) != std::future_status::ready) return Answer{false, "no answer"};
    return answer.get();
  }

  norvane_desktop::testing::ScopedEnvironment environment{
      {"HOME", "HERMES_HOME", "NORVANE_STANDIN_STATE", "NORVANE_STANDIN_PROXY", "NORVANE_STANDIN_START"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  std::mutex threads_mutex;
  std::vector<std::thread> threads;
  std::unique_ptr<bridge::Dispatcher> dispatcher;
  std::shared_ptr<RestartRecordingWindow> window = std::make_shared<RestartRecordingWindow>();
  std::shared_ptr<startup::DesktopState> state;
};

TEST_F(HostSettingsFixture, ListenerStatusReportsTheStoreTheConnectAddressAndTheAgentsWithAContext) {
  ::setenv("NORVANE_STANDIN_STATE", three_agents, 1);
  // Comes after the agents are put in the environment, so that the daemon started here can see
  // them. Of the three agents two carry a context_id, hence the count of 2 in the answers.
  start_settings();
  ASSERT_NE(state->session->session, nullptr);
  struct Case {
    std::string name;
    std::optional<std::string> file;  // none: no file
    std::string answer;
  };
  const std::string all = listener_with_applied("0.0.0.0", 4100);
  const std::string other = listener_with_applied("10.1.2.3", 4101);
  const Case cases[] = {
      {"no file, a running session", std::nullopt,
       std::string(R"({"config":)") + default_listener +
           R"(,"connect_address":null,"suggested_agent_base_url":null,"existing_agent_count":2,"ready":false})"},
      {"applied on all interfaces", all,
       R"({"config":)" + all +
           R"(,"connect_address":"127.0.0.1:4100","suggested_agent_base_url":"http://127.0.0.1:4100/v1",)"
           R"("existing_agent_count":2,"ready":true})"},
      {"applied on another address", other,
       R"({"config":)" + other +
           R"(,"connect_address":"10.1.2.3:4101","suggested_agent_base_url":"http://10.1.2.3:4101/v1",)"
           R"("existing_agent_count":2,"ready":true})"},
      {"applied on port 0", listener_with_applied("127.0.0.1", 0),
       settings_native("GATEWAY_LISTENER_CONFIG_INVALID")},
      {"a corrupt file", "{\"schema_version\":", settings_native("GATEWAY_LISTENER_CONFIG_INVALID")},
  };
  for (const Case& c : cases) {
    // One session serves all the cases, so the answers can differ only because the file is read
    // again on each call. The removal gives the first case its missing file, whatever the start
    // left behind.
    fs::remove(listener_file());
    if (c.file) write_private_file(listener_file(), *c.file);
    const Answer answer = settings_call("gateway_listener_status");
    EXPECT_EQ(settings_text(answer), c.answer) << c.name;
  }
}

// Without a session, or with a daemon that refuses the agent read, the status still answers; while the
// start runs it waits for it.
TEST_F(HostSettingsFixture, ListenerStatusWithoutAnAgentReadLeavesTheCountOut) {
  const std::string applied = listener_with_applied("127.0.0.1", 4102);
  const std::string refusal =
      R"({"status":"error","error":{"code":"SNAPSHOT_UNAVAILABLE","category":"unavailable",)"
      R"("message_key":"standin.SNAPSHOT_UNAVAILABLE","retryable":true,"details_schema":"none"}})";
  {
    SCOPED_TRACE("a failed start");
    start_settings(startup::resident_start_unavailable);
    write_private_file(listener_file(), applied);
    // The applied address is still reported, but ready is false because there is no session. The
    // count is null rather than 0, since nobody could be asked.
    EXPECT_EQ(
        settings_text(settings_call("gateway_listener_status")),
        R"({"config":)" + applied +
            R"(,"connect_address":"127.0.0.1:4102","suggested_agent_base_url":"http://127.0.0.1:4102/v1",)"
            R"("existing_agent_count":null,"ready":false})");
  }
  {
    SCOPED_TRACE("the daemon refuses the agent list");
    ::setenv("NORVANE_STANDIN_STATE", (R"({"replies":{"ListAgents":[)" + refusal + "]}}").c_str(), 1);
    // The start chooses a port of its own: a fixed one may be held by another program (or another run of
    // these tests) on a busy machine.
    fs::remove(listener_file());
    start_settings();
    const Answer answer = settings_call("gateway_listener_status");
    ASSERT_TRUE(answer.succeeded) << settings_text(answer);
    // Checked field by field, because the port is not known beforehand. Ready is true although the
    // test removed the file before the start, so the applied record was written during that start.
    EXPECT_EQ(answer.body.at("existing_agent_count"), nullptr);
    EXPECT_EQ(answer.body.at("ready"), true);
  }
  {
    SCOPED_TRACE("a start still running");
    auto go = std::make_shared<std::promise<void>>();
    auto gate = go->get_future().share();
    start_settings(
        [gate](startup::StartArguments&) -> startup::StartResult {
          // Holds the start open until the test sets the value. The capture is a shared_future, so
          // the start keeps a copy of its own.
          gate.wait();
          return std::unexpected(startup::StartFailure{"RESIDENT_UNAVAILABLE"});
        },
        false);
    auto answer =
        norvane_desktop::testing::invoke_command(*dispatcher, "gateway_listener_status", {}, "main");
    // No answer within 100 ms shows the command waiting for the start. The gate is opened right
    // after this and before the next ASSERT, so a failure there cannot leave a thread that
    // TearDown would join for ever.
    EXPECT_EQ(answer.wait_for(100ms), std::future_status::timeout);
    go->set_value();
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(answer.get().body.at("ready"), false);
  }
}

// On a full disk the listener's Apply and Reset say the disk is full, not that the folder is not writable,
// and nothing restarts. The disk is a small tmpfs over the data root, where the machine lets a test mount one.
TEST_F(HostSettingsFixture, ApplyAndRecoverOnAFullDiskSayTheDiskIsFull) {
  // Mounted over the directory SetUp made, with the same owner-only mode, so the data root differs
  // from the usual one only in its size.
  if (::mount("tmpfs", root().c_str(), "tmpfs", 0, "size=128k,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // Unmounts when the test body ends, also after a failed ASSERT, and so before TearDown and
  // before the temporary directory goes. MNT_DETACH lets it succeed even while a file on the disk
  // is still open.
  struct Unmount {
    fs::path disk;
    ~Unmount() { ::umount2(disk.c_str(), MNT_DETACH); }
  } unmount{root()};
  start_settings(startup::resident_start_unavailable);
  {
    std::ofstream filler(root() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block makes a full disk show at once instead of leaving the data in the
    // stream's buffer. At most 32 blocks of 4096 bytes fit into 128k, so the loop ends soon. The
    // closed file stays and keeps the space used.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  for (const auto& [command, body] : {std::pair<std::string, std::string>{"gateway_listener_apply",
                                                                          R"({"input":{"scope":"local"}})"},
                                      {"gateway_listener_recover", ""}}) {
    EXPECT_EQ(settings_text(settings_page_call(command, body)), settings_native("DATA_DISK_FULL")) << command;
  }
  EXPECT_EQ(window->restarts.load(), 0);
}

TEST_F(HostSettingsFixture, ApplyAndRecoverWriteTheStoreAndRestart) {
  start_settings(startup::resident_start_unavailable);
  struct Case {
    std::string name;
    std::optional<std::string> before;  // the file before the call; none: no file
    std::string command;
    std::string body;
    std::string failure;  // empty: the change is written and the application restarts
    std::string desired;  // the desired listener afterwards, when written
  };
  // The two fixed listeners have different ports, 4200 and 4201, so a result shows that its port
  // came from the file before the call.
  const std::string fixed_local =
      R"({"schema_version":"norvane.gateway-listener/v1","desired":{"address":"127.0.0.1","port_mode":"fixed","port":4200}})";
  const std::string fixed_external =
      R"({"schema_version":"norvane.gateway-listener/v1","desired":{"address":"0.0.0.0","port_mode":"fixed","port":4201}})";
  // Consent is checked before the file is read: external without it on a corrupt file is answered
  // with the missing confirmation, not with the invalid file. Apply builds on the stored port and
  // so refuses a corrupt file; recover does not need the old content and replaces it.
  const Case cases[] = {
      {"external without consent", fixed_local, "gateway_listener_apply", R"({"input":{"scope":"external"}})",
       "REMOTE_LISTENER_CONFIRMATION_REQUIRED", ""},
      {"external without consent on a corrupt file", "{", "gateway_listener_apply",
       R"({"input":{"scope":"external","accept_remote_risk":false}})",
       "REMOTE_LISTENER_CONFIRMATION_REQUIRED", ""},
      {"external keeps a fixed port", fixed_local, "gateway_listener_apply",
       R"({"input":{"scope":"external","accept_remote_risk":true}})", "",
       R"({"address":"0.0.0.0","port_mode":"fixed","port":4200})"},
      {"the positional form", fixed_local, "gateway_listener_apply", R"({"input":["external",true]})", "",
       R"({"address":"0.0.0.0","port_mode":"fixed","port":4200})"},
      {"local keeps a fixed port", fixed_external, "gateway_listener_apply", R"({"input":["local"]})", "",
       R"({"address":"127.0.0.1","port_mode":"fixed","port":4201})"},
      {"an automatic listener stays automatic", std::nullopt, "gateway_listener_apply",
       R"({"input":{"scope":"external","accept_remote_risk":true}})", "",
       R"({"address":"0.0.0.0","port_mode":"automatic"})"},
      {"the same listener again", std::nullopt, "gateway_listener_apply",
       R"({"input":{"scope":"local","accept_remote_risk":true}})", "",
       R"({"address":"127.0.0.1","port_mode":"automatic"})"},
      {"apply on a corrupt file", "{", "gateway_listener_apply", R"({"input":{"scope":"local"}})",
       "GATEWAY_LISTENER_CONFIG_INVALID", ""},
      {"recover replaces a corrupt file", "{", "gateway_listener_recover", "", "",
       R"({"address":"127.0.0.1","port_mode":"automatic"})"},
  };
  for (const Case& c : cases) {
    fs::remove(listener_file());
    if (c.before) write_private_file(listener_file(), *c.before);
    // The window is shared by all the cases, so restarts are counted from here and not from zero.
    const int restarts_before = window->restarts.load();
    const Answer answer = settings_page_call(c.command, c.body);
    if (!c.failure.empty()) {
      EXPECT_EQ(settings_text(answer), settings_native(c.failure)) << c.name;
      EXPECT_EQ(window->restarts.load(), restarts_before) << c.name;
      if (c.before) {
        // A refused call must leave the file as it was, byte for byte, even when it is corrupt.
        EXPECT_EQ(read_file(listener_file()), *c.before) << c.name;
      } else {
        EXPECT_FALSE(fs::exists(listener_file())) << c.name;
      }
      continue;
    }
    // Holds for an unchanged listener too: applying local over the default is written and restarts
    // all the same.
    EXPECT_EQ(window->restarts.load(), restarts_before + 1) << c.name;
    const auto written = norvane_domain::json::parse(read_file(listener_file()));
    ASSERT_TRUE(written) << c.name;
    EXPECT_EQ(norvane_domain::json::to_compact(written->as_object().at("desired")), c.desired) << c.name;
    EXPECT_EQ(written->as_object().at("operation").as_object().at("state"), "submitted") << c.name;
  }
}

// The restart never answers: the command's thread stays in the request while the shell shuts down.
TEST_F(HostSettingsFixture, ARestartingCommandSendsNoReply) {
  // Set before any thread runs. The three commands then stay blocked side by side, each on its own
  // thread, until TearDown releases them.
  window->hold = true;
  start_settings(startup::resident_start_unavailable);
  for (const auto& [command, arguments] :
       {std::pair<std::string, boost::json::object>{"gateway_listener_apply",
                                                    {{"input", {{"scope", "local"}}}}},
        {"gateway_listener_recover", {}},
        {"subscription_proxy_apply", {{"policy", {{"mode", "direct"}}}}}}) {
    const int before = window->restarts.load();
    auto answer = norvane_desktop::testing::invoke_command(*dispatcher, command, arguments, "main");
    // Waits at least ten seconds for the request to arrive, since the command runs on another
    // thread; the check below then tells whether it did.
    for (int i = 0; i < 10000 && window->restarts.load() == before; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(window->restarts.load(), before + 1) << command;
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout) << command;
  }
}

TEST_F(HostSettingsFixture, ProxyStatusIsAppliedOnlyWhenTheDaemonRunsTheDesiredRecord) {
  struct Case {
    std::string name;
    std::string standin_proxy;  // how the stand-in writes its applied record
    bool started;
    bool applied;
  };
  const Case cases[] = {
      {"the daemon took the default record", "", true, true},
      {"the daemon wrote nothing", "skip", true, false},
      {"the daemon runs another revision", "other", true, false},
  };
  for (const Case& c : cases) {
    ::setenv("NORVANE_STANDIN_PROXY", c.standin_proxy.c_str(), 1);
    // A record left by the case before would spoil the next one: after the first case wrote the
    // default record, "skip" would find it and answer applied.
    fs::remove(root() / "subscription-proxy-applied.json");
    start_settings();
    ASSERT_NE(state->session->session, nullptr) << c.name;
    EXPECT_EQ(settings_text(settings_call("subscription_proxy_status")),
              std::string(R"({"config":)") + default_proxy + R"(,"applied":)" +
                  (c.applied ? "true" : "false") + "}")
        << c.name;
  }
  // The files agree, but no session is in the slot.
  start_settings(startup::resident_start_unavailable);
  ASSERT_TRUE(fs::exists(root() / "subscription-proxy-applied.json"));
  // Overwrites what the last case left with a record equal to the desired default. The files now
  // agree, so the false below can come only from the missing session.
  write_private_file(root() / "subscription-proxy-applied.json", default_proxy);
  EXPECT_EQ(settings_text(settings_call("subscription_proxy_status")),
            std::string(R"({"config":)") + default_proxy + R"(,"applied":false})");
}

TEST_F(HostSettingsFixture, ProxyApplyStoresTheCanonicalPolicyUnderANewRevisionAndRestarts) {
  start_settings(startup::resident_start_unavailable);
  // Status refuses the broken file, but the apply below takes it, because the new policy replaces
  // the whole record. The listener's apply differs: it refuses a corrupt file.
  write_private_file(proxy_file(), "{\"schema\":");
  EXPECT_EQ(settings_text(settings_call("subscription_proxy_status")),
            settings_native("SUBSCRIPTION_PROXY_INVALID_OR_UNAVAILABLE"));

  // A corrupt desired file is replaced.
  ASSERT_TRUE(settings_page_call("subscription_proxy_apply",
                                 R"({"policy":{"mode":"manual","url":"http://pr%4Fxy.example:80/"}})")
                  .succeeded);
  EXPECT_EQ(window->restarts.load(), 1);
  const Answer manual = settings_call("subscription_proxy_status");
  ASSERT_TRUE(manual.succeeded) << settings_text(manual);
  // The stored URL is the normalised one: %4F decodes to O and is lowered, giving proxy.example,
  // port 80 is dropped as the default for http, and so is the trailing slash. The missing no_proxy
  // is filled in as an empty string.
  const auto& config = manual.body.at("config");
  EXPECT_EQ(boost::json::serialize(config.at("policy")),
            R"({"mode":"manual","url":"http://proxy.example","no_proxy":""})");
  const std::string first_revision(config.at("revision").as_string());
  EXPECT_EQ(first_revision.size(), 32u);

  // The same policy again is a new revision and a new restart.
  ASSERT_TRUE(settings_page_call(
                  "subscription_proxy_apply",
                  R"({"policy":{"mode":"manual","url":"http://proxy.example","no_proxy":"a.example"}})")
                  .succeeded);
  ASSERT_TRUE(settings_page_call("subscription_proxy_apply", R"({"policy":{"mode":"direct"}})").succeeded);
  ASSERT_TRUE(settings_page_call("subscription_proxy_apply", R"({"policy":{"mode":"direct"}})").succeeded);
  // One restart from the first apply and three from the applies above, the repeated direct policy
  // included.
  EXPECT_EQ(window->restarts.load(), 4);
  const Answer direct = settings_call("subscription_proxy_status");
  EXPECT_EQ(boost::json::serialize(direct.body.at("config").at("policy")), R"({"mode":"direct"})");
  EXPECT_NE(direct.body.at("config").at("revision").as_string(), first_revision);

  // The store's own refusal of a policy the reader took.
  EXPECT_EQ(
      settings_text(settings_page_call("subscription_proxy_apply",
                                       R"({"policy":{"mode":"manual","url":"socks5://proxy.example"}})")),
      settings_native("SUBSCRIPTION_PROXY_INVALID_OR_UNAVAILABLE"));
  // The refused policy asked for no restart, so the count stays at 4.
  EXPECT_EQ(window->restarts.load(), 4);
}

// What the argument readers refuse never reaches the command: no file is written and nothing restarts.
TEST_F(HostSettingsFixture, RefusedArgumentsEndTheCallBeforeTheCommandRuns) {
  start_settings(startup::resident_start_unavailable);
  // These break the shape of the arguments: a field the mode does not allow, an unknown mode or
  // scope, a missing url, an extra key, a third positional value.
  const std::pair<std::string, std::string> refused[] = {
      {"subscription_proxy_apply", R"({"policy":{"mode":"direct","url":"http://proxy.example"}})"},
      {"subscription_proxy_apply", R"({"policy":{"mode":"socks"}})"},
      {"subscription_proxy_apply", R"({"policy":{"mode":"manual"}})"},
      {"gateway_listener_apply", R"({"input":{"scope":"everywhere"}})"},
      {"gateway_listener_apply", R"({"input":{"scope":"local","extra":1}})"},
      {"gateway_listener_apply", R"({"input":["external",true,1]})"},
  };
  for (const auto& [command, body] : refused) {
    const Answer answer = settings_page_call(command, body);
    EXPECT_FALSE(answer.succeeded) << body;
    // A string body marks a refusal by the reader; a refusal by the command itself would be an
    // object with a source and a code. The message must name the command.
    ASSERT_TRUE(answer.body.is_string()) << settings_text(answer);
    const std::string message(answer.body.as_string());
    EXPECT_NE(message.find(command), std::string::npos) << message;
  }
  EXPECT_EQ(window->restarts.load(), 0);
  EXPECT_FALSE(fs::exists(proxy_file()));
  EXPECT_FALSE(fs::exists(listener_file()));
}

TEST_F(HostSettingsFixture, OnlyTheMainWindowIsServedAndNothingChanges) {
  start_settings(startup::resident_start_unavailable);
  // The arguments are ones the main window could use, consent included, so the window's label is
  // the only reason left for a refusal.
  const std::pair<std::string, boost::json::object> calls[] = {
      {"gateway_listener_status", {}},
      {"gateway_listener_apply", {{"input", {{"scope", "external"}, {"accept_remote_risk", true}}}}},
      {"gateway_listener_recover", {}},
      {"subscription_proxy_status", {}},
      {"subscription_proxy_apply", {{"policy", {{"mode", "direct"}}}}},
  };
  for (const auto& [command, arguments] : calls) {
    // "Main" shows that the label is compared with regard to case, and the empty label that a
    // missing name does not pass for the main window.
    for (const std::string label : {"settings", "Main", ""}) {
      EXPECT_EQ(settings_text(settings_call(command, arguments, label)), settings_native("WINDOW_DENIED"))
          << command << " from '" << label << "'";
    }
  }
  EXPECT_EQ(window->restarts.load(), 0);
  EXPECT_FALSE(fs::exists(proxy_file()));
  EXPECT_FALSE(fs::exists(listener_file()));
}

TEST_F(HostSettingsFixture, WithoutADataRootTheCommandsAnswerAppDataUnavailable) {
  // Built by hand because start_settings always sets a root. Here the arguments carry the reason
  // why there is none.
  dispatcher = std::make_unique<bridge::Dispatcher>(runner());
  startup::StartArguments arguments;
  arguments.root_failure = bootstrap::StartFailureKind::private_path_unavailable;
  state = startup::start_session(std::move(arguments), startup::resident_start_unavailable, runner());
  bind_host_commands(
      *dispatcher,
      HostServices{state, lifecycle::diagnostics::DiagnosticsState::start(std::nullopt), window, runner()});
  const std::pair<std::string, boost::json::object> calls[] = {
      {"gateway_listener_status", {}},
      {"gateway_listener_apply", {{"input", {{"scope", "local"}}}}},
      {"gateway_listener_recover", {}},
      {"subscription_proxy_status", {}},
      {"subscription_proxy_apply", {{"policy", {{"mode", "direct"}}}}},
  };
  // The status commands are refused as well. With a root they answer even after a failed start, so
  // it is the missing root that decides here, not the missing session.
  for (const auto& [command, arguments] : calls) {
    EXPECT_EQ(settings_text(settings_call(command, arguments)), settings_native("APP_DATA_UNAVAILABLE"))
        << command;
  }
  EXPECT_EQ(window->restarts.load(), 0);
}

}  // namespace
}  // namespace norvane_desktop::host_commands
