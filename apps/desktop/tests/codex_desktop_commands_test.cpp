// The Codex desktop launch through the dispatcher, against the stand-in daemon spawned as the desktop spawns
// it: the instance prepared in the test's folder, the app found through a temporary XDG data folder as a
// recording entry, and what the daemon's journal shows of the two target reads.

#include "norvane/desktop/commands/codex_desktop_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace json = norvane_domain::json;
namespace fs = std::filesystem;
using norvane_desktop::commands::CodexLaunchSteps;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;

// The code is spliced in without escaping, so it must be free of quotes and backslashes. Tests
// compare the answer with this as plain text, so the order of the two keys matters.
std::string codex_launch_native(std::string_view code) {
  return R"({"source":"native","code":")" + std::string(code) + R"("})";
}

class CodexLaunchCommandTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  // The binder reads steps_ when it is called, not here, where the member has not been constructed
  // yet. It moves the steps out, so each start() has to set them again before the command is
  // bound.
  CodexLaunchCommandTest()
      : StandinCommandTest(
            [this](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
              norvane_desktop::commands::bind_codex_desktop_commands(dispatcher, frame, std::move(steps_));
            }) {}

  // The second variable names a folder that is not created, so an app installed on the machine
  // cannot be found in place of the test's own entry.
  void SetUp() override {
    StandinCommandTest::SetUp();
    ::setenv("XDG_DATA_HOME", (home.path() / "xdg").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home.path() / "no-system-data").c_str(), 1);
    // The instance folder is created without its "codex" subfolder. Tests rely on that: if
    // codex_home() is absent after a launch, the preparation never got as far as making it.
    fs::create_directories(home.path() / "instance");
    fs::create_directories(home.path() / "shared");
    // One skill in the source home. A prepared instance shows it as the link "skills/review",
    // which tests use as the sign that the preparation ran.
    put(home.path() / "home/skills/review/SKILL.md", "# review");
    // The script appends to the launches file, so repeated starts add up, but it replaces the
    // record. The record is written under a temporary name and then renamed in the same folder, so
    // a waiting test never reads it half written.
    install_app(
        "#!/bin/sh\n"
        "echo launched >> \"" +
        launches().native() +
        "\"\n"
        "{ for argument in \"$@\"; do echo \"arg:$argument\"; done\n"
        "  echo \"home:$CODEX_HOME\"; echo \"sqlite:$CODEX_SQLITE_HOME\"; "
        "echo \"data:$CODEX_ELECTRON_USER_DATA_PATH\"\n"
        "} > \"" +
        (home.path() / "record.tmp").native() +
        "\"\n"
        "mv \"" +
        (home.path() / "record.tmp").native() + "\" \"" + record().native() + "\"\n");
  }

  static void put(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    norvane_desktop::testing::write_file(path, contents);
  }
  // May be called again within a test to replace the script or restore a removed entry. The "%U"
  // is a field code that the launcher must drop: the record expected in the first test has no
  // argument for it.
  void install_app(const std::string& script) {
    put(entry_file(), "[Desktop Entry]\nType=Application\nName=Codex\nExec=\"" + app().native() + "\" %U\n");
    put(app(), script);
    // Writing the file does not make it executable, and without this permission the script could
    // not be run at all.
    fs::permissions(app(), fs::perms::owner_all);
    put(home.path() / "Codex/resources/codex-cli/bin/codex", "");
    fs::permissions(home.path() / "Codex/resources/codex-cli/bin/codex", fs::perms::owner_all);
  }
  fs::path entry_file() const { return home.path() / "xdg/applications/com.openai.codex.desktop"; }
  fs::path app() const { return home.path() / "Codex/codex-desktop"; }
  fs::path record() const { return home.path() / "record"; }
  // A line for every start of the app, written before its record.
  fs::path launches() const { return home.path() / "launches"; }
  fs::path codex_home() const { return home.path() / "instance/codex"; }
  fs::path user_data() const { return home.path() / "instance/desktop"; }

  // Polls up to 1200 times at 25 ms, so about 30 seconds at most, and returns an empty string if
  // the app never wrote its record. Existence is enough of a signal because the file appears by a
  // rename.
  std::string wait_for_record() const {
    for (int i = 0; i < 1200 && !fs::exists(record()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return fs::exists(record()) ? norvane_desktop::testing::read_file(record()) : std::string();
  }

  // The app is started detached, so a start that should not have happened shows only once the app has run.
  // A launch made now, seen through its record, is started after every earlier one and shows they had their
  // chance: the app has then run once, for this launch alone.
  void expect_only_a_later_launch() {
    // The caller checks first that no record exists, since an old one would end the wait below at
    // once. This launch uses a plain state with default steps and has to succeed, even over an
    // instance that an earlier case left prepared.
    stop_standin();
    start(standin_state(scan_entry("ctx-codex")));
    const bridge::Answer answer = launch("ctx-codex");
    ASSERT_TRUE(answer.succeeded) << text(answer);
    ASSERT_FALSE(wait_for_record().empty());
    // Each start appends one line, so an earlier unwanted start would make this two lines.
    EXPECT_EQ(norvane_desktop::testing::read_file(launches()), "launched\n");
  }

  // The Codex desktop entry of the scan, its folders in the test's own folder.
  std::string scan_entry(std::string_view context, std::string_view home_name = "codex") const {
    // Only the codex_home path follows home_name; codex_home() of the fixture still points at
    // "instance/codex". The paths go into the JSON unescaped, so the test folder's path must not
    // hold quotes or backslashes.
    return R"({"agent_id":"agent_codex_desktop","version":"26.1.0","configuration_state":"configured",)"
           R"("available_surfaces":["codex_desktop"],"context_id":")" +
           std::string(context) + R"(","codex_desktop":{"codex_home":")" +
           (home.path() / "instance" / home_name).native() + R"(","user_data":")" + user_data().native() +
           R"(","source_codex_home":")" + (home.path() / "home").native() + R"(","shared_skills":")" +
           (home.path() / "shared").native() + R"("}})";
  }
  static std::string model_status(std::string_view operation_id) {
    // The context is fixed to "ctx-codex", so this status suits only launches of that context. The
    // operation id is the one part a test can vary, to make two reads differ.
    return R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"ctx-codex","state":"configured",)"
           R"("operation_id":")" +
           std::string(operation_id) +
           R"(","operation_state":"succeeded","surface_results":[],"model_verified":true,)"
           R"("current_selection":{"mode":"pi_additional","allowed_plan_ids":["plan-a"]}})";
  }
  // A stand-in whose scan answers `entries` and whose status of the context is configured by "op-11";
  // `extra` adds state members.
  std::string standin_state(const std::string& entries, const std::string& extra = {}) const {
    // `extra` lands after the closing brace of "agent_status" and before the one that ends the
    // state, so it must begin with a comma, as in `,"replies":{...}`.
    return R"({"agent_scan":{"agents":[)" + entries + R"(]},"agent_status":{"ctx-codex":)" +
           model_status("op-11") + "}" + extra + "}";
  }

  void start(const std::string& standin_state_text, CodexLaunchSteps steps = {},
             std::function<void(norvane_desktop::bootstrap::Resident&)> adjust = {}) {
    // Steps without a pool get the fixture's runner. A test that passes its own `blocking` keeps
    // it, which is how the dropped task is simulated.
    if (!steps.blocking) steps.blocking = runner();
    steps_ = std::move(steps);
    // Every window label is reported visible, so the refusal of the "settings" window in a later
    // test cannot come from a hidden window.
    start_standin(
        standin_state_text,
        WindowAccess{.visibility = [](std::string_view) -> std::optional<bool> { return true; }, .emit = {}},
        norvane_desktop::testing::standin_start(std::move(adjust)));
    // Waits for the start to end, so that the journal holds what the start asked before any command runs.
    frame->lock_slot();
  }

  bridge::Answer launch(std::string_view context, const std::string& label = "main") {
    return norvane_desktop::testing::call_command(
        *dispatcher, "launch_codex_desktop", boost::json::object{{"contextId", boost::json::string(context)}},
        label);
  }
  std::string journal_text() const {
    // A journal not yet written reads as empty, so a before-and-after comparison holds even when
    // no request was made.
    return fs::exists(request_log()) ? norvane_desktop::testing::read_file(request_log()) : std::string();
  }
  std::size_t journal_count(std::string_view operation) const {
    const std::string text = journal_text();
    const std::string needle = "\"operation_id\":\"" + std::string(operation) + "\"";
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
  }

  norvane_desktop::testing::ScopedEnvironment codex_environment{{"XDG_DATA_DIRS"}};

 private:
  CodexLaunchSteps steps_;
};

TEST_F(CodexLaunchCommandTest, PreparesTheInstanceReadsTwiceAndStartsTheApp) {
  start(standin_state(scan_entry("ctx-codex")));
  const bridge::Answer answer = launch("ctx-codex");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), R"({"preserved_skills":0})");
  // The command may answer before the detached script has run, hence the wait. Comparing the whole
  // record also shows that the app received exactly one argument.
  EXPECT_EQ(wait_for_record(), "arg:--user-data-dir=" + user_data().native() +
                                   "\nhome:" + codex_home().native() + "\nsqlite:" + codex_home().native() +
                                   "\ndata:" + user_data().native() + "\n");
  EXPECT_TRUE(fs::is_directory(user_data()));
  EXPECT_TRUE(fs::is_symlink(codex_home() / "skills/review"));
  // exists() follows the link, so this fails for a dangling one, which the symlink check alone
  // would accept.
  EXPECT_TRUE(fs::exists(codex_home() / "skills/review/SKILL.md"));
  // Two reads, each: the service, the scan of the context, its model status, the service again.
  const std::string journal = journal_text();
  std::vector<std::string> sequence;
  for (std::size_t at = journal.find("\"operation_id\":\""); at != std::string::npos;
       at = journal.find("\"operation_id\":\"", at + 1)) {
    // 16 is the length of the needle `"operation_id":"`, so `from` is the first character of the
    // name and the next quote ends it.
    const std::size_t from = at + 16;
    sequence.push_back(journal.substr(from, journal.find('"', from) - from));
  }
  const std::vector<std::string> one_read{"GetClientServiceStatus", "ScanAgents", "GetAgentConnectionStatus",
                                          "GetClientServiceStatus"};
  std::vector<std::string> two_reads = one_read;
  two_reads.insert(two_reads.end(), one_read.begin(), one_read.end());
  // The whole journal is compared, so an extra request, even one made by the start itself, fails
  // the test as surely as a missing one.
  EXPECT_EQ(sequence, two_reads);
  EXPECT_NE(journal.find(R"("payload":{"context_id":"ctx-codex"})"), std::string::npos);
  EXPECT_NE(journal.find(R"("operation_id":"GetAgentConnectionStatus","payload":{"projection":"model",)"
                         R"("schema_version":{"major":2,"minor":0},"context_id":"ctx-codex"}})"),
            std::string::npos)
      << journal;
}

TEST_F(CodexLaunchCommandTest, RefusedBeforeAnyDaemonRequest) {
  start(standin_state(scan_entry("ctx-codex")));
  // Taken after start(), so that only requests caused by the launches can make a difference.
  const std::string before = journal_text();
  // The first two contexts are empty and too long at 257 characters. The third is valid, which
  // leaves the window label as the only cause of its refusal.
  const struct {
    std::string context;
    std::string label;
    std::string answer;
  } cases[] = {
      {"", "main", codex_launch_native("AGENT_INPUT_INVALID")},
      {std::string(257, 'c'), "main", codex_launch_native("AGENT_INPUT_INVALID")},
      {"ctx-codex", "settings", codex_launch_native("WINDOW_DENIED")},
  };
  for (const auto& each : cases) {
    const bridge::Answer answer = launch(each.context, each.label);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(text(answer), each.answer) << each.label << " " << each.context.size();
  }
  EXPECT_EQ(journal_text(), before);
  EXPECT_FALSE(fs::exists(codex_home()));
}

TEST_F(CodexLaunchCommandTest, AScanThatDoesNotProveTheOneEntryIsUnverified) {
  // The first scan names the context twice, so neither entry is the one. In the second the entry
  // matches, but the scan as a whole says it is for "ctx-other".
  const std::pair<const char*, std::string> cases[] = {
      {"two entries", standin_state(scan_entry("ctx-codex") + "," + scan_entry("ctx-codex"))},
      {"another context", R"({"agent_scan":{"context_id":"ctx-other","agents":[)" + scan_entry("ctx-codex") +
                              R"(]},"agent_status":{"ctx-codex":)" + model_status("op-11") + "}}"},
  };
  for (const auto& [name, state_text] : cases) {
    SCOPED_TRACE(name);
    start(state_text);
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("AGENT_STATUS_UNVERIFIED"));
    EXPECT_FALSE(fs::exists(codex_home()));
    TearDown();
  }
}

TEST_F(CodexLaunchCommandTest, ANativeConnectionNotReadyIsUnverified) {
  // The spawned daemon runs, but its authority is gone: the connection needs recovery or a restart.
  start(standin_state(scan_entry("ctx-codex")), {}, [](norvane_desktop::bootstrap::Resident& resident) {
    if (resident.owned) resident.owned->authority_available = false;
  });
  EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("AGENT_STATUS_UNVERIFIED"));
  EXPECT_FALSE(fs::exists(codex_home()));
}

TEST_F(CodexLaunchCommandTest, AChangeBetweenTheReadsIsNeverLaunched) {
  auto service = [](int revision) {
    return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
           R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":)" +
           std::to_string(revision) + "}}}";
  };
  std::string moved_entry = scan_entry("ctx-codex");
  // Eight characters are replaced: "/shared" and its closing quote. The quote ties the match to
  // the end of a path, not to a folder of that name along the way.
  moved_entry.replace(moved_entry.find("/shared\""), 8, "/shared-moved\"");
  // Replies are used up in order, one per request. For the service, the four are 3 and 3 around
  // the first read, then 3 and 4 around the second, so only the last request shows the move.
  const std::pair<const char*, std::string> cases[] = {
      {"another operation id", R"(,"replies":{"GetAgentConnectionStatus":[{"data":)" + model_status("op-11") +
                                   R"(},{"data":)" + model_status("op-12") + "}]}"},
      {"another shared-skills folder", R"(,"replies":{"ScanAgents":[{"data":{"agents":[)" +
                                           scan_entry("ctx-codex") + R"(]}},{"data":{"agents":[)" +
                                           moved_entry + "]}}]}"},
      {"the service moved during the second read", R"(,"replies":{"GetClientServiceStatus":[)" + service(3) +
                                                       "," + service(3) + "," + service(3) + "," +
                                                       service(4) + "]}"},
  };
  for (const auto& [name, replies] : cases) {
    SCOPED_TRACE(name);
    start(standin_state(scan_entry("ctx-codex"), replies));
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("AGENT_STATUS_UNVERIFIED"));
    // Two scans prove that the first read passed and that the refusal came from the second.
    EXPECT_EQ(journal_count("ScanAgents"), 2u);
    // Prepared, and left so.
    EXPECT_TRUE(fs::is_symlink(codex_home() / "skills/review"));
    TearDown();
    // The count above covers the whole file; with the journal left in place the second case would
    // find four scans instead of two.
    fs::remove(request_log());
  }
  EXPECT_FALSE(fs::exists(record()));
  expect_only_a_later_launch();
}

TEST_F(CodexLaunchCommandTest, PreparationFailuresAnswerOneCode) {
  {
    SCOPED_TRACE("home not named codex");
    start(standin_state(scan_entry("ctx-codex", "codex2")));
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("CODEX_DESKTOP_PREPARE_FAILED"));
    // A single scan shows that the failed preparation ended the launch before the second read.
    EXPECT_EQ(journal_count("ScanAgents"), 1u);
    TearDown();
  }
  {
    SCOPED_TRACE("task dropped by the pool");
    // The pool discards the task without running it. The launch must still answer instead of
    // waiting for a result that never comes.
    start(standin_state(scan_entry("ctx-codex")), CodexLaunchSteps{.blocking = [](std::function<void()>) {}});
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("CODEX_DESKTOP_PREPARE_FAILED"));
  }
  EXPECT_FALSE(fs::exists(record()));
  expect_only_a_later_launch();
}

TEST_F(CodexLaunchCommandTest, LaunchFailuresAfterThePreparation) {
  {
    SCOPED_TRACE("app removed after the preparation");
    CodexLaunchSteps steps;
    // Runs the real preparation and returns its result unchanged, but removes the desktop entry in
    // between. The launch therefore goes on with a good instance and finds the app gone.
    steps.prepare = [this](const norvane_desktop_host_effects::codex_instance::InstancePaths& paths) {
      auto prepared = norvane_desktop_host_effects::codex_instance::prepare_codex_instance(paths);
      fs::remove(entry_file());
      return prepared;
    };
    start(standin_state(scan_entry("ctx-codex")), std::move(steps));
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("CODEX_DESKTOP_NOT_INSTALLED"));
    EXPECT_TRUE(fs::is_symlink(codex_home() / "skills/review"));
    TearDown();
  }
  {
    SCOPED_TRACE("app that cannot be started");
    // Also restores the entry removed by the block above. The file is present and executable, so
    // the app is found, and the failure comes only when the system cannot load the script's
    // interpreter.
    install_app("#!/nonexistent/interpreter\n");
    start(standin_state(scan_entry("ctx-codex")));
    EXPECT_EQ(text(launch("ctx-codex")), codex_launch_native("CODEX_DESKTOP_LAUNCH_FAILED"));
  }
}

}  // namespace
