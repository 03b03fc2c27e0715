// The host commands through the dispatcher, over the real session start with the stand-in daemon where a
// command touches the daemon, and with stand-in `xdg-open` and `gsettings` tools on PATH.

#include "norvane/desktop/host_commands/host_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json/serialize.hpp>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/lifecycle/startup_report.hpp"
#include "norvane/host_effects/open_tool.hpp"
#include "norvane/host_effects/testing/children.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::host_commands {
namespace {

namespace fs = std::filesystem;
namespace startup = norvane_desktop::lifecycle::startup;
using bridge::Answer;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;
using namespace std::chrono_literals;
using norvane_product_session::session::NativeConnectionStatus;

using norvane_desktop::testing::standin;

std::string text(const Answer& answer) { return boost::json::serialize(answer.body); }

std::string native(std::string_view code) { return R"({"source":"native","code":")" + std::string(code) + "\"}"; }
std::string bare(std::string_view code) { return "\"" + std::string(code) + "\""; }

class FakeWindow final : public HostWindow {
 public:
  bool minimize(std::string_view label) override {
    calls.push_back("minimize " + std::string(label));
    return answers;
  }
  bool zoom(std::string_view label) override {
    calls.push_back("zoom " + std::string(label));
    return answers;
  }
  void request_exit(int status) override { exits.push_back(status); }
  void request_restart() override { ++restarts; }

  std::vector<std::string> calls;
  std::vector<int> exits;
  int restarts = 0;
  bool answers = true;
};

class HostCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("PATH", bin().c_str(), 1);
    fs::create_directories(bin());
    ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
  }

  void TearDown() override {
    // The pool may still hold a start that waits for the test; it ends before the state goes.
    release_start.set_value();
    pool.join();
  }

  fs::path bin() const { return home.path() / "bin"; }
  fs::path root() const { return data.path() / "ai.norvane.desktop"; }
  fs::path opened_record() const { return home.path() / "opened"; }

  // Records what each start was given: a record of its own, the argument count, each argument on a line of
  // its own and "end", written at once. Built-ins only: PATH holds nothing else.
  void install_opener() {
    write_file(bin() / "xdg-open",
               "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" end >> \"" + opened_record().native() + "\"\n");
    ::chmod((bin() / "xdg-open").c_str(), 0755);
  }
  // Waits until every opener started has run to its end: each has written what it was given by then. The
  // opener is started, not waited for, and a busy machine may take a while to run it.
  static bool openers_ended() {
    for (int i = 0; i < 3000; ++i) {
      if (norvane_desktop_host_effects::testing::running_children_named("xdg-open").empty()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // What the starts of the stand-in opener were given, one entry a start: its one argument, or a note of
  // anything else.
  std::vector<std::string> starts() const {
    std::vector<std::string> found;
    std::istringstream record(read_file(opened_record()));
    for (std::string count; std::getline(record, count);) {
      std::string argument;
      std::string end;
      if (count == "1" && std::getline(record, argument) && std::getline(record, end) && end == "end") {
        found.push_back(argument);
      } else {
        found.push_back("unexpected record from: " + count);
      }
    }
    return found;
  }
  // What the stand-in opener was given, once every opener started has ended: the one argument of its one
  // start, or a note of anything else.
  std::string opened() const {
    const bool ended = openers_ended();
    const auto found = starts();
    if (!ended) return "an opener still runs";
    if (found.size() != 1) return "unexpected: " + std::to_string(found.size()) + " starts";
    return found.front();
  }
  // Nothing was opened before: an opener started now ends, and once every opener started has ended the
  // record holds this one's start alone. It is then removed for what the test does next.
  void expect_nothing_opened_before() {
    ASSERT_TRUE(norvane_desktop_host_effects::open_tool::start("later"));
    EXPECT_TRUE(openers_ended());
    EXPECT_EQ(starts(), std::vector<std::string>{"later"});
    fs::remove(opened_record());
  }

  void install_gsettings(const std::string& body) {
    write_file(bin() / "gsettings", "#!/bin/sh\n" + body + "\n");
    ::chmod((bin() / "gsettings").c_str(), 0755);
  }

  // Spawns the stand-in for the session, as the desktop's own start does.
  startup::ResidentStart standin_start(std::function<void(bootstrap::Resident&)> adjust = {}) {
    return [this, adjust](startup::StartArguments& arguments)
               -> startup::StartResult {
      auto resident = bootstrap::open_resident(*arguments.root, standin, cancel, native_diagnostics::NativeDiagnostics{},
                                               std::nullopt);
      if (!resident) return std::unexpected(resident.error());
      if (adjust) adjust(*resident);
      return bootstrap::resident_session::session_from_resident(std::move(*resident));
    };
  }

  // The desktop state after the session start, with the nine commands bound.
  void start(startup::ResidentStart start, std::optional<fs::path> data_root, bool wait = true) {
    startup::StartArguments arguments;
    arguments.root = data_root;
    if (!data_root) arguments.root_failure = bootstrap::StartFailureKind::private_path_unavailable;
    state = startup::start_session(std::move(arguments), std::move(start), blocking());
    bind_host_commands(dispatcher, HostServices{state, lifecycle::diagnostics::DiagnosticsState::start(data_root),
                                                window, blocking()});
    if (wait) startup::SlotLock waited(*state->session);
  }

  startup::BlockingRunner blocking() {
    return [this](std::function<void()> task) { boost::asio::post(pool, std::move(task)); };
  }

  Answer call(std::string_view command, boost::json::object arguments = {}, std::string label = "main") {
    std::optional<Answer> answer;
    bridge::Invocation invocation{std::string(command), std::move(arguments), std::move(label),
                                  [&answer](Answer given) { answer = std::move(given); }};
    EXPECT_TRUE(dispatcher.dispatch(invocation)) << command;
    return answer.value_or(Answer{false, "no answer"});
  }

  // A call as the page makes it: the request body's text.
  Answer call_page(std::string_view command, std::string_view body) {
    auto read = bridge::read_arguments(body);
    if (!read) return Answer{false, boost::json::string(read.error())};
    std::optional<Answer> answer;
    bridge::Invocation invocation{std::string(command), std::move(read->arguments), "main",
                                  [&answer](Answer given) { answer = std::move(given); }, std::move(read->document)};
    EXPECT_TRUE(dispatcher.dispatch(invocation)) << command;
    return answer.value_or(Answer{false, "no answer"});
  }

  norvane_product_session::session::ProductSession* product() const {
    return state->session->session ? state->session->session->product_session() : nullptr;
  }

  norvane_desktop::testing::ScopedEnvironment environment{
      {"HOME", "PATH", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "NORVANE_STANDIN_START",
       "NORVANE_STANDIN_CHANNEL", "NORVANE_STANDIN_PROGRESS"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> release_start;
  boost::asio::thread_pool pool{3};
  bridge::Dispatcher dispatcher{[](std::function<void()> task) { task(); }};
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::shared_ptr<startup::DesktopState> state;
};

TEST_F(HostCommandsTest, OnlyTheMainWindowIsServedEachInItsOwnForm) {
  install_opener();
  install_gsettings("printf \"'minimize'\\n\"");
  start(startup::resident_start_unavailable, root());
  struct Case {
    std::string_view command;
    boost::json::object arguments;
    std::string answer;
  };
  const Case cases[] = {
      {"perform_titlebar_double_click", {}, native("WINDOW_DENIED")},
      {"open_external_url", {{"url", "https://example.com/"}}, native("WINDOW_DENIED")},
      {"quit_desktop", {}, native("WINDOW_DENIED")},
      {"restart_desktop", {}, native("WINDOW_DENIED")},
      {"diagnostic_status", {}, native("window_denied")},
      {"set_diagnostic_level", {{"input", {{"expected_revision", 0}, {"level", "debug"}}}}, native("window_denied")},
      {"open_diagnostic_directory", {}, native("window_denied")},
      {"startup_status", {}, bare("WINDOW_DENIED")},
      {"open_startup_recovery_directory", {}, bare("WINDOW_DENIED")},
      {"recover_native_connection", {}, native("WINDOW_DENIED")},
  };
  for (const Case& c : cases) {
    for (std::string label : {"settings", "Main", "main ", ""}) {
      const Answer answer = call(c.command, c.arguments, label);
      EXPECT_FALSE(answer.succeeded) << c.command;
      EXPECT_EQ(text(answer), c.answer) << c.command << " from '" << label << "'";
    }
  }
  // Nothing happened: no window action, no exit, nothing opened, no settings written, no expiry.
  EXPECT_TRUE(window->calls.empty());
  EXPECT_TRUE(window->exits.empty());
  expect_nothing_opened_before();
  EXPECT_FALSE(fs::exists(root() / "diagnostics" / "settings.json"));
  EXPECT_EQ(state->confirmation_generation.load(), 0u);
}

TEST_F(HostCommandsTest, TheTitleBarDoubleClickFollowsTheSystemSetting) {
  start(startup::resident_start_unavailable, root());
  struct Case {
    std::optional<std::string> gsettings;  // none: the tool is missing
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"printf \"'minimize'\\n\"", {"minimize main"}},
      {"printf \"  'Minimize'\\n\"", {"minimize main"}},
      {"printf \"'none'\\n\"", {}},
      {"printf \"'toggle-maximize'\\n\"", {"zoom main"}},
      {"printf \"'lower'\\n\"", {"zoom main"}},
      {"printf \"''\\n\"", {"zoom main"}},
      {"printf \"'minimize'\\n\"; exit 1", {"zoom main"}},
      {std::nullopt, {"zoom main"}},
  };
  for (const Case& c : cases) {
    fs::remove(bin() / "gsettings");
    if (c.gsettings) install_gsettings(*c.gsettings);
    window->calls.clear();
    const Answer answer = call("perform_titlebar_double_click");
    EXPECT_TRUE(answer.succeeded) << c.gsettings.value_or("missing");
    EXPECT_EQ(text(answer), "null");
    EXPECT_EQ(window->calls, c.calls) << c.gsettings.value_or("missing");
  }

  // A window the shell cannot act on fails the command, unless nothing was to be done.
  window->answers = false;
  install_gsettings("printf \"'minimize'\\n\"");
  EXPECT_EQ(text(call("perform_titlebar_double_click")), native("WINDOW_ACTION_FAILED"));
  install_gsettings("exit 1");
  EXPECT_EQ(text(call("perform_titlebar_double_click")), native("WINDOW_ACTION_FAILED"));
  install_gsettings("printf \"'none'\\n\"");
  EXPECT_EQ(text(call("perform_titlebar_double_click")), "null");
}

TEST(ExternalUrl, OnlyPlainWebLinksWithAHostPass) {
  const std::string longest = "https://example.com/" + std::string(2048 - 20, 'a');
  struct Case {
    std::string url;
    std::string_view code;  // empty: accepted
  };
  const Case cases[] = {
      {"https://example.com", ""},
      {"http://example.com/path?q=1#top", ""},
      {"https://xn--r8jz45g.jp/パス", ""},
      {"https://例え.jp/パス", "EXTERNAL_URL_INVALID"},
      {"https://exa\u200bmple.com/", "EXTERNAL_URL_INVALID"},
      {"https://exa%41mple.com/", "EXTERNAL_URL_INVALID"},
      {"https://example.com\\@other.com/", "EXTERNAL_URL_INVALID"},
      {"https://example.com:65535/", ""},
      {"https://[::1]:8080/", ""},
      {"https://example.com:99999/", "EXTERNAL_URL_INVALID"},
      {"https://example.com:0/", "EXTERNAL_URL_INVALID"},
      {"https://example.com:8x/", "EXTERNAL_URL_INVALID"},
      {"https://host/@someone", ""},
      {"https://host?who=@someone", ""},
      {"https://host#@", ""},
      {longest, ""},
      {longest + "a", "EXTERNAL_URL_INVALID"},
      {"", "EXTERNAL_URL_INVALID"},
      {"HTTPS://example.com", "EXTERNAL_URL_SCHEME_DENIED"},
      {"Http://example.com", "EXTERNAL_URL_SCHEME_DENIED"},
      {"ftp://example.com", "EXTERNAL_URL_SCHEME_DENIED"},
      {"file:///etc/passwd", "EXTERNAL_URL_SCHEME_DENIED"},
      {"javascript:alert(1)", "EXTERNAL_URL_SCHEME_DENIED"},
      {"a", "EXTERNAL_URL_SCHEME_DENIED"},
      {"http:/", "EXTERNAL_URL_SCHEME_DENIED"},
      {"https:", "EXTERNAL_URL_SCHEME_DENIED"},
      {"https://", "EXTERNAL_URL_INVALID"},
      {"http://", "EXTERNAL_URL_INVALID"},
      {"https:///path", "EXTERNAL_URL_INVALID"},
      {"https://?q", "EXTERNAL_URL_INVALID"},
      {"https://#f", "EXTERNAL_URL_INVALID"},
      {"https://user@host/", "EXTERNAL_URL_INVALID"},
      {"https://user:secret@host", "EXTERNAL_URL_INVALID"},
      {"https://exa mple.com", "EXTERNAL_URL_INVALID"},
      {"https://example.com/\tx", "EXTERNAL_URL_INVALID"},
      {"https://example.com/\n", "EXTERNAL_URL_INVALID"},
      {std::string("https://exa\0mple.com", 20), "EXTERNAL_URL_INVALID"},
      {"https://example.com/\x7f", "EXTERNAL_URL_INVALID"},
      // The byte check comes before the scheme check.
      {"ftp://a b", "EXTERNAL_URL_INVALID"},
  };
  for (const Case& c : cases) {
    auto checked = validated_external_http_url(c.url);
    if (c.code.empty()) {
      ASSERT_TRUE(checked) << c.url;
      EXPECT_EQ(*checked, c.url);
    } else {
      ASSERT_FALSE(checked) << c.url;
      EXPECT_EQ(checked.error(), c.code) << c.url;
    }
  }
}

TEST_F(HostCommandsTest, AnAcceptedLinkGoesToTheOpenerAsItsOnlyArgument) {
  start(startup::resident_start_unavailable, root());
  // Without an opener on PATH the link cannot be opened.
  EXPECT_EQ(text(call("open_external_url", {{"url", "https://example.com/"}})), native("EXTERNAL_URL_OPEN_FAILED"));

  install_opener();
  EXPECT_EQ(text(call("open_external_url", {{"url", "file:///etc/passwd"}})), native("EXTERNAL_URL_SCHEME_DENIED"));
  EXPECT_EQ(text(call("open_external_url", {{"url", "https://a@b"}})), native("EXTERNAL_URL_INVALID"));
  expect_nothing_opened_before();

  const std::string link = "https://example.com/p?q=$(touch${IFS}x);y='1'&z=\"2\"#top";
  const Answer answer = call("open_external_url", {{"url", link}});
  EXPECT_TRUE(answer.succeeded);
  EXPECT_EQ(text(answer), "null");
  EXPECT_EQ(opened(), link);

  // Arguments the shell refuses before the body runs.
  EXPECT_EQ(std::string(call("open_external_url", {}).body.as_string()),
            bridge::missing_argument_text("open_external_url", "url"));
  const Answer number = call("open_external_url", {{"url", 5}});
  EXPECT_FALSE(number.succeeded);
  EXPECT_TRUE(std::string(number.body.as_string()).starts_with("invalid args `url` for command `open_external_url`: "))
      << text(number);
}

// Links opened at once each get their own answer: exactly the links whose open succeeded reached the
// opener, each once, and no more than the rate allows.
TEST_F(HostCommandsTest, LinksOpenedAtOnceAnswerAsTheOpenerRan) {
  start(startup::resident_start_unavailable, root());
  install_opener();
  std::vector<std::future<bool>> opens;
  for (int i = 0; i < 40; ++i) {
    opens.push_back(std::async(std::launch::async, [this, i] {
      return call("open_external_url", {{"url", "https://example.com/" + std::to_string(i)}}).succeeded;
    }));
  }
  std::vector<std::string> succeeded;
  for (int i = 0; i < 40; ++i) {
    if (opens[static_cast<std::size_t>(i)].get()) succeeded.push_back("https://example.com/" + std::to_string(i));
  }
  EXPECT_GE(succeeded.size(), 1u);
  EXPECT_LE(succeeded.size(), 8u);
  // Every link was answered before this point: once every opener started has ended, each has written what
  // it was given.
  ASSERT_TRUE(openers_ended());
  auto reached = starts();
  std::ranges::sort(reached);
  std::ranges::sort(succeeded);
  EXPECT_EQ(reached, succeeded);
}

TEST_F(HostCommandsTest, QuitAsksTheShellToExitWithSuccess) {
  start(startup::resident_start_unavailable, root());
  const Answer answer = call("quit_desktop");
  EXPECT_TRUE(answer.succeeded);
  EXPECT_EQ(text(answer), "null");
  EXPECT_EQ(window->exits, std::vector<int>{0});
}

// A start that failed while the disk that holds the data is full says what to do first, for the page to word;
// the same failure with space left does not. The disk is a small tmpfs, where the machine lets a test mount one.
TEST_F(HostCommandsTest, AStartThatFailedOnAFullDiskAdvisesFreeingSpace) {
  const fs::path disk = home.path() / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  const fs::path full_root = disk / "ai.norvane.desktop";
  ASSERT_EQ(::mkdir(full_root.c_str(), 0700), 0);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  start([](startup::StartArguments&) -> startup::StartResult {
    return std::unexpected(bootstrap::StartFailure("GATEWAY_LISTENER_CONFIG_UNAVAILABLE"));
  }, full_root);
  const std::string full = text(call("startup_status"));
  fs::remove(disk / "filler");
  const std::string freed = text(call("startup_status"));
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_NE(full.find(R"("advice":"free_disk_space")"), std::string::npos) << full;
  EXPECT_EQ(freed.find("advice"), std::string::npos) << freed;
}

// A level change the full disk cannot take says the disk is full, not that the folder is not writable; with
// space again the same change is saved. The disk is a small tmpfs, where the machine lets a test mount one.
TEST_F(HostCommandsTest, ALevelChangeOnAFullDiskSaysTheDiskIsFull) {
  const fs::path disk = home.path() / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  struct Unmount {
    fs::path disk;
    ~Unmount() { ::umount2(disk.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path full_root = disk / "ai.norvane.desktop";
  ASSERT_EQ(::mkdir(full_root.c_str(), 0700), 0);
  start(startup::resident_start_unavailable, full_root);
  ASSERT_TRUE(call("diagnostic_status").succeeded);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  const boost::json::object debug{{"input", {{"expected_revision", 0}, {"level", "debug"}}}};
  EXPECT_EQ(text(call("set_diagnostic_level", debug)), native("disk_full"));
  fs::remove(disk / "filler");
  EXPECT_TRUE(call("set_diagnostic_level", debug).succeeded);
}

// The restart asks the shell for nothing but the restart: no store is written before it.
TEST_F(HostCommandsTest, RestartAsksTheShellToRunTheProgramAgain) {
  start(startup::resident_start_unavailable, root());
  const Answer answer = call("restart_desktop");
  EXPECT_TRUE(answer.succeeded);
  EXPECT_EQ(text(answer), "null");
  EXPECT_EQ(window->restarts, 1);
  EXPECT_TRUE(window->exits.empty());
  EXPECT_FALSE(fs::exists(root() / "gateway-listener.json"));
}

TEST_F(HostCommandsTest, TheDiagnosticLevelIsSavedToTheSettingsFile) {
  install_opener();
  start(startup::resident_start_unavailable, root());
  const fs::path settings = root() / "diagnostics" / "settings.json";
  // The data root lies outside the home folder: the page is told the whole path of the log folder.
  const std::string folder = R"("logs_directory_available":true,"logs_directory":")" +
                             (root() / "diagnostics").native() + R"("})";
  EXPECT_EQ(text(call("diagnostic_status")),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":0,"level":"info"},)" + folder);

  const Answer changed = call("set_diagnostic_level", {{"input", {{"expected_revision", 0}, {"level", "debug"}}}});
  EXPECT_TRUE(changed.succeeded);
  EXPECT_EQ(text(changed),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":1,"level":"debug"},)" + folder);
  const std::string saved = read_file(settings);
  EXPECT_EQ(saved, R"({"schema":"norvane.diagnostic-settings/v1","revision":1,"level":"debug"})");
  EXPECT_EQ(text(call("diagnostic_status")), text(changed));

  // A stale revision and an argument that does not read change nothing.
  EXPECT_EQ(text(call("set_diagnostic_level", {{"input", {{"expected_revision", 0}, {"level", "warn"}}}})),
            native("settings_conflict"));
  for (boost::json::value input : {boost::json::value{{"expected_revision", 1}, {"level", "loud"}},
                                   boost::json::value{{"expected_revision", 1}, {"level", "warn"}, {"also", 1}},
                                   boost::json::value{{"expected_revision", -1}, {"level", "warn"}}}) {
    const Answer refused = call("set_diagnostic_level", {{"input", input}});
    EXPECT_FALSE(refused.succeeded);
    ASSERT_TRUE(refused.body.is_string()) << text(refused);
    EXPECT_TRUE(std::string(refused.body.as_string())
                    .starts_with("invalid args `input` for command `set_diagnostic_level`: "))
        << text(refused);
  }
  // An argument of the wrong kind is quoted in the refusal only by its first 128 characters: a megabyte sent
  // as the record comes back as a short text.
  const Answer huge = call("set_diagnostic_level", {{"input", std::string(std::size_t{1} << 20, 'x')}});
  EXPECT_FALSE(huge.succeeded);
  ASSERT_TRUE(huge.body.is_string()) << text(huge).substr(0, 200);
  EXPECT_EQ(std::string(huge.body.as_string()),
            "invalid args `input` for command `set_diagnostic_level`: invalid type: string \"" + std::string(128, 'x') +
                "\u2026\", expected struct SetDiagnosticLevelInput");
  // A member the page repeats inside the record is refused; the same record once reads.
  const Answer repeated = call_page(
      "set_diagnostic_level", R"({"input":{"expected_revision":1,"level":"warn","level":"error"}})");
  EXPECT_FALSE(repeated.succeeded);
  ASSERT_TRUE(repeated.body.is_string()) << text(repeated);
  EXPECT_TRUE(std::string(repeated.body.as_string())
                  .starts_with("invalid args `input` for command `set_diagnostic_level`: "))
      << text(repeated);
  EXPECT_EQ(read_file(settings), saved);

  // The array form names the revision first.
  const Answer positional = call("set_diagnostic_level", {{"input", boost::json::array{1, "warn"}}});
  EXPECT_EQ(text(positional),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":2,"level":"warn"},)" + folder);

  EXPECT_EQ(text(call("open_diagnostic_directory")), "null");
  EXPECT_EQ(opened(), (root() / "diagnostics").native());
}

TEST_F(HostCommandsTest, WithoutADataRootTheDiagnosticsAreUnavailable) {
  install_opener();
  start(startup::resident_start_unavailable, std::nullopt);
  EXPECT_EQ(text(call("diagnostic_status")),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":0,"level":"info","error":"path_unsafe"},)"
            R"("logs_directory_available":false})");
  EXPECT_EQ(text(call("set_diagnostic_level", {{"input", {{"expected_revision", 0}, {"level", "debug"}}}})),
            native("path_unsafe"));
  EXPECT_EQ(text(call("open_diagnostic_directory")), native("diagnostics_unavailable"));
  expect_nothing_opened_before();
}

TEST_F(HostCommandsTest, AFailedBlockingTaskHasEachCommandsOwnCode) {
  install_opener();
  start(startup::resident_start_unavailable, root());
  // A pool that drops what it is given.
  bridge::Dispatcher dropping([](std::function<void()> task) { task(); });
  bind_host_commands(dropping, HostServices{state, lifecycle::diagnostics::DiagnosticsState::start(root()), window,
                                            [](std::function<void()>) {}});
  dispatcher = std::move(dropping);
  EXPECT_EQ(text(call("diagnostic_status")), native("diagnostics_unavailable"));
  EXPECT_EQ(text(call("set_diagnostic_level", {{"input", {{"expected_revision", 0}, {"level", "debug"}}}})),
            native("diagnostics_unavailable"));
  EXPECT_EQ(text(call("open_diagnostic_directory")), native("diagnostics_unavailable"));
  EXPECT_EQ(text(call("open_external_url", {{"url", "https://example.com/"}})), native("EXTERNAL_URL_OPEN_FAILED"));
  EXPECT_EQ(text(call("recover_native_connection")), native("AUTHORITY_RECOVERY_UNAVAILABLE"));
  // The slot's lock went with the dropped task.
  EXPECT_TRUE(startup::SlotLock::try_take(*state->session));
}

TEST_F(HostCommandsTest, TheReportFollowsTheStartAndRecoveryWaitsForIt) {
  install_opener();
  std::shared_future<void> released = release_start.get_future().share();
  auto spawn = standin_start();
  start(
      [released, spawn](startup::StartArguments& arguments) {
        released.wait();
        return spawn(arguments);
      },
      root(), false);

  EXPECT_EQ(text(call("startup_status")), R"({"state":"starting","recovery_available":false})");
  state->startup->upgrade_phase->store(startup::StorageUpgradePhase::backup);
  const Answer starting = call("startup_status");
  EXPECT_TRUE(starting.succeeded);
  EXPECT_EQ(text(starting), R"({"state":"starting","recovery_available":false,"upgrade_phase":"backup"})");

  // The recovery waits for the start to end before it looks at the slot.
  auto recovery = std::async(std::launch::async, [this] { return call("recover_native_connection"); });
  EXPECT_EQ(recovery.wait_for(300ms), std::future_status::timeout);
  release_start.set_value();
  release_start = std::promise<void>();
  EXPECT_EQ(text(recovery.get()), native("AUTHORITY_RECOVERY_NOT_NEEDED"));
  EXPECT_EQ(state->confirmation_generation.load(), 1u);

  EXPECT_EQ(text(call("startup_status")), R"({"state":"ready","recovery_available":false})");
  EXPECT_EQ(text(call("open_startup_recovery_directory")), bare("STARTUP_RECOVERY_NOT_REQUIRED"));
  {
    // Any other holder of the slot makes the report say "starting" rather than wait.
    startup::SlotLock held(*state->session);
    EXPECT_EQ(text(call("startup_status")), R"({"state":"starting","recovery_available":false,"upgrade_phase":"backup"})");
  }
  expect_nothing_opened_before();
}

TEST_F(HostCommandsTest, AFailedStartIsReportedAndItsRootOpened) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  install_opener();
  start(standin_start(), root());
  const Answer report = call("startup_status");
  EXPECT_TRUE(report.succeeded);
  EXPECT_EQ(text(report), R"({"state":"failed","storage_recovery":{"schema":"norvane.storage-startup-recovery/v1",)"
                          R"("cause":"locked","action":"retry_current"},"code":"DAEMON_STORAGE_LOCKED",)"
                          R"("recovery_available":true})");
  EXPECT_EQ(text(call("recover_native_connection")), native("RESIDENT_UNAVAILABLE"));

  const Answer opened_root = call("open_startup_recovery_directory");
  EXPECT_TRUE(opened_root.succeeded);
  EXPECT_EQ(text(opened_root), "null");
  EXPECT_EQ(opened(), root().native());

  fs::remove(bin() / "xdg-open");
  EXPECT_EQ(text(call("open_startup_recovery_directory")), bare("STARTUP_RECOVERY_OPEN_FAILED"));
}

// A complete, intact upgrade backup of batch "batch-1" named "set-1" under `root`, as the daemon leaves it.
void publish_backup(const fs::path& root) {
  const fs::path storage = root / "storage";
  const fs::path source = root / "storage.upgrade-backups" / "set-1" / "source";
  for (const fs::path& folder : {storage, source / "storage" / "observation"}) {
    fs::create_directories(folder);
    for (fs::path at = folder; at != root; at = at.parent_path()) fs::permissions(at, fs::perms::owner_all);
  }
  write_file(storage / "observation-source-backup.json", R"({"backup_name":"set-1","schema":1,"set_id":"batch-1"})");
  write_file(source.parent_path() / "source-location.json", R"({"schema":1,"complete":true,"batch_id":"batch-1"})");
  write_file(source.parent_path() / "backup-set.manifest.json",
             R"({"schema":"norvane.sqlite-backup-set/v2","set_id":"batch-1"})");
  boost::json::object listed;
  for (const char* name : {"storage/live/control.db", "storage/live/runtime.db", "storage/live/secrets.db",
                           "storage/master-key", "storage/observation-hmac-key", "recovery-package/data.bin"}) {
    fs::create_directories((source / name).parent_path());
    fs::permissions((source / name).parent_path(), fs::perms::owner_all);
    write_file(source / name, name);
    listed[name] = norvane_domain::change::CanonicalDigest::of_bytes(std::string_view(name)).text();
  }
  struct stat observation {};
  ::lstat((source / "storage" / "observation").c_str(), &observation);
  const boost::json::value description{
      {"schema", "norvane.upgrade-source-backup/v2"},
      {"complete", true},
      {"source_info", {{"batch_id", "batch-1"}}},
      {"files", listed},
      {"sealed_observation",
       {{"identity", boost::json::array{static_cast<std::uint64_t>(observation.st_dev),
                                         static_cast<std::uint64_t>(observation.st_ino)}}}}};
  write_file(source / "source-backup.json", boost::json::serialize(description));
  write_file(storage / "startup-recovery.json",
             R"({"schema":"norvane.storage-startup-recovery/v1","cause":"migration_failed",)"
             R"("action":"restore_complete_group","backup_batch":"batch-1","backup_name":"set-1"})");
}

TEST_F(HostCommandsTest, AnInterruptedStorageUpgradeOpensItsPublishedBackup) {
  publish_backup(root());
  const fs::path backup = root() / "storage.upgrade-backups" / "set-1" / "source";
  ::setenv("NORVANE_STANDIN_START", "fail:upgrade_storage_failed", 1);
  install_opener();
  start(standin_start(), root());
  EXPECT_EQ(text(call("startup_status")),
            R"({"state":"failed","storage_recovery":{"schema":"norvane.storage-startup-recovery/v1",)"
            R"("cause":"migration_failed","action":"restore_complete_group","backup_batch":"batch-1",)"
            R"("backup_name":"set-1"},"code":"DAEMON_UPGRADE_STORAGE_FAILED","recovery_available":true,)"
            R"("backup_directory":")" + backup.native() + "\"}");
  EXPECT_EQ(text(call("open_startup_recovery_directory")), "null");
  EXPECT_EQ(opened(), backup.native());
}

TEST_F(HostCommandsTest, WithoutAUsableRootNoRecoveryFolderOpens) {
  install_opener();
  start(standin_start(), std::nullopt);
  EXPECT_EQ(text(call("startup_status")),
            R"({"state":"failed","code":"PRIVATE_PATH_UNAVAILABLE","recovery_available":false})");
  EXPECT_EQ(text(call("open_startup_recovery_directory")), bare("PRIVATE_PATH_UNAVAILABLE"));

  // A root reached through a link is not a private directory.
  fs::create_directory_symlink(root(), data.path() / "linked");
  start(startup::resident_start_unavailable, data.path() / "linked");
  EXPECT_EQ(text(call("startup_status")),
            R"({"state":"failed","code":"RESIDENT_UNAVAILABLE","recovery_available":false})");
  EXPECT_EQ(text(call("open_startup_recovery_directory")), bare("PRIVATE_PATH_INVALID"));
  expect_nothing_opened_before();
}

TEST_F(HostCommandsTest, RecoveryPutsAFreshSessionOverTheSameDaemon) {
  // The stand-in answers the first grant late, so the desktop gives up on it and the channel owes a line. The
  // answer comes seconds after the desktop's short wait has ended, however slowly the machine runs the two.
  ::setenv("NORVANE_STANDIN_CHANNEL", "delay:3000", 1);
  pid_t daemon = -1;
  start(standin_start([&daemon](bootstrap::Resident& resident) {
          resident.owned->timing.acknowledgement = 300ms;
          daemon = resident.owned->process;
        }),
        root());
  ::unsetenv("NORVANE_STANDIN_CHANNEL");
  ASSERT_NE(product(), nullptr);
  const auto digest = norvane_domain::change::CanonicalDigest::of_bytes(std::string_view("accepted"));
  const norvane_domain::change::RevisionSetV1 revisions{.target = 3, .dependencies = {}};
  auto lost = product()->authority->register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_FALSE(lost);
  EXPECT_EQ(product()->authority->native_connection(), NativeConnectionStatus::recovery_required);
  {
    auto access = bootstrap::authority::resident(*product()->authority);
    ASSERT_TRUE(access);
    // The late line and the fresh grant are answers: they get the wait the other command tests give one.
    access->resident().owned->timing.acknowledgement = 10s;
  }
  auto permit = product()->confirmation.begin();
  ASSERT_TRUE(permit);
  const startup::Session* old_session = state->session->session.get();
  std::vector<std::string> expired;
  state->confirmation_cancellers.push_back([&expired](std::string_view label) { expired.emplace_back(label); });

  const Answer recovered = call("recover_native_connection");
  EXPECT_TRUE(recovered.succeeded) << text(recovered);
  EXPECT_EQ(text(recovered), "null");
  ASSERT_NE(product(), nullptr);
  EXPECT_NE(state->session->session.get(), old_session);
  EXPECT_EQ(product()->authority->native_connection(), NativeConnectionStatus::ready);
  EXPECT_EQ(::kill(daemon, 0), 0);
  EXPECT_TRUE(product()->authority->register_operation(digest, revisions, "CheckAgentConnection"));
  // The calling window's pending confirmations went before the recovery.
  EXPECT_EQ(state->confirmation_generation.load(), 1u);
  EXPECT_EQ(expired, std::vector<std::string>{"main"});

  // With the authority intact there is nothing to recover; the session stays, its confirmation does not.
  auto second_permit = product()->confirmation.begin();
  ASSERT_TRUE(second_permit);
  const startup::Session* recovered_session = state->session->session.get();
  EXPECT_EQ(text(call("recover_native_connection")), native("AUTHORITY_RECOVERY_NOT_NEEDED"));
  EXPECT_EQ(state->session->session.get(), recovered_session);
  auto finished = product()->confirmation.finish(*second_permit, true);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), "CONFIRMATION_STALE");
  EXPECT_EQ(state->confirmation_generation.load(), 2u);
}

TEST_F(HostCommandsTest, AnAdoptedDaemonIsNotOursToRecover) {
  // Another desktop spawned the daemon and went away without stopping it.
  auto first = bootstrap::open_resident(root(), standin, cancel, native_diagnostics::NativeDiagnostics{}, std::nullopt);
  ASSERT_TRUE(first) << first.error();
  first->host_lock.reset();
  start(standin_start(), root());
  ASSERT_NE(product(), nullptr);
  EXPECT_EQ(product()->authority->native_connection(), NativeConnectionStatus::not_owned);
  EXPECT_EQ(text(call("recover_native_connection")), native("AUTHORITY_RECOVERY_NOT_OWNED"));
  EXPECT_NE(product(), nullptr);
}

}  // namespace
}  // namespace norvane_desktop::host_commands
