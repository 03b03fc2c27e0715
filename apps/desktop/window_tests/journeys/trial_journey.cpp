// Try a model: choose the Codex desktop agent, route it through a plan, save, run the live check the
// program asks about in the page, and start the Codex desktop app, found as a recording stand-in
// executable through a desktop entry of a temporary data folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
namespace fs = std::filesystem;

// A file that is missing or can't be opened reads as an empty string, so a search in it finds
// nothing instead of failing.
std::string trial_journey_read(const fs::path& file) {
  std::ifstream input(file);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of its statement, so the text is on disk before the
// caller changes permissions or starts the file.
void trial_journey_write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class TrialJourney : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    const fs::path home = scratch("home");
    fs::create_directories(home / ".codex");
    if (const char* dirs = getenv("XDG_DATA_DIRS")) data_dirs_ = dirs;
    // The Codex desktop app: a script that writes down how it was started.
    const fs::path app = base_ / "Codex/codex-desktop";
    // The script writes one `arg:` line per argument and then `home:` with its CODEX_HOME. It
    // fills launch.tmp first and renames it within the same folder, so whoever sees the launch
    // record sees it complete.
    trial_journey_write(app,
                        "#!/bin/sh\n{ for argument in \"$@\"; do echo \"arg:$argument\"; done; echo "
                        "\"home:$CODEX_HOME\"; } > \"" +
                            (base_ / "launch.tmp").native() + "\"\nmv \"" + (base_ / "launch.tmp").native() +
                            "\" \"" + launch_record().native() + "\"\n");
    // A newly written file has no execute bit; without this the script could not be started.
    fs::permissions(app, fs::perms::owner_all);
    trial_journey_write(base_ / "Codex/resources/codex-cli/bin/codex", "");
    fs::permissions(base_ / "Codex/resources/codex-cli/bin/codex", fs::perms::owner_all);
    // The path in Exec is quoted, and `%U` stands for URLs to open, which expands to nothing when
    // there are none.
    trial_journey_write(base_ / "data/applications/com.openai.codex.desktop",
                        "[Desktop Entry]\nType=Application\nName=Codex\nExec=\"" + app.native() + "\" %U\n");
    // This folder is never created, so a Codex entry installed on the machine running the test
    // can't be found through the system data folders.
    setenv("XDG_DATA_DIRS", (base_ / "no-system-data").c_str(), 1);
    fs::create_directories(base_ / "instance");
    fs::create_directories(base_ / "shared");
    // `context_id` comes back in the page as the button `#launch-ctx-codex`, and `codex_home` is
    // the folder the launch record must name. The paths go into the JSON unescaped, so `base_`
    // must hold no quotes or backslashes.
    const std::string entry =
        R"({"agent_id":"agent_codex_desktop","version":"26.1.0","configuration_state":"configured",)"
        R"("available_surfaces":["codex_desktop"],"context_id":"ctx-codex","codex_desktop":{"codex_home":")" +
        (base_ / "instance/codex").native() + R"(","user_data":")" + (base_ / "instance/desktop").native() +
        R"(","source_codex_home":")" + (home / ".codex").native() + R"(","shared_skills":")" +
        (base_ / "shared").native() + R"("}})";
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
    setenv("NORVANE_STANDIN_STATE", (R"({"agent_scan":{"agents":[)" + entry + "]}}").c_str(), 1);
    setenv("NORVANE_STANDIN_REQUEST_LOG", request_log().c_str(), 1);
  }
  void TearDown() override {
    // The base class quits the application first, so the variables stay in place until the desktop
    // has ended.
    PageFixture::TearDown();
    for (const char* variable : {"NORVANE_STANDIN_STATE_FILE", "NORVANE_STANDIN_STATE",
                                 "NORVANE_STANDIN_REQUEST_LOG", "XDG_DATA_DIRS"}) {
      unsetenv(variable);
    }
  }
  fs::path launch_record() const { return base_ / "launched"; }
  std::optional<std::string> data_dirs_;
  fs::path request_log() const { return base_ / "requests.log"; }
};

TEST_F(TrialJourney, AgentModelSaveLiveCheckAndCodexLaunch) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "trial");
  ASSERT_TRUE(click(shell(), "#trial-agents input[value=\"agent_codex_desktop\"]"));
  ASSERT_TRUE(wait_for(shell(), "#trial-plan option[value=\"plan-saver\"]"));
  EXPECT_TRUE(wait_for(shell(), "#trial-new-models li[data-announcement=\"ann-1\"]"));
  window_test::keep_screenshot(shell(), main_window_label, "trial-en.png");

  // The results of these two choices are not asserted here; a choice that failed shows up in the
  // logged request checked below.
  choose(shell(), "#trial-plan", "plan-saver");
  choose(shell(), "#trial-native-mode", "preserve_available");
  ASSERT_TRUE(click(shell(), "#trial-save"));
  EXPECT_TRUE(wait_for(shell(), "#trial-model [data-outcome=\"submitted\"]"));
  // Read only after the page shows the change as submitted, so the request is expected in the log
  // without waiting.
  const std::string saved = trial_journey_read(request_log());
  EXPECT_NE(saved.find(R"("operation_id":"ApplyAgentConnectionChange")"), std::string::npos);
  EXPECT_NE(saved.find(R"("native_model_mode":"preserve_available")"), std::string::npos);
  EXPECT_NE(saved.find(R"("allowed_plan_ids":["plan-saver"])"), std::string::npos);

  // The live check runs only once the user agreed in the program's own question.
  ASSERT_TRUE(click(shell(), "#trial-model .live-check"));
  ASSERT_TRUE(shows_confirmation("Norvane · Verify model access"));
  // Checked while the question is still open. The log is known to exist from the save above, so
  // finding nothing means that no live check was sent.
  EXPECT_EQ(trial_journey_read(request_log()).find(R"("scope":"live")"), std::string::npos);
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_TRUE(wait_for(shell(), "#trial-model [data-live=\"passed\"]"));
  EXPECT_NE(trial_journey_read(request_log()).find(R"("scope":"live")"), std::string::npos);

  switch_language(shell(), "zh");
  // Switching the language goes through Settings and back, so the agent is chosen again before its
  // launch button is clicked.
  ASSERT_TRUE(click(shell(), "#trial-agents input[value=\"agent_codex_desktop\"]"));
  ASSERT_TRUE(click(shell(), "#launch-ctx-codex"));
  EXPECT_TRUE(wait_for(shell(), "#trial-model [data-launched=\"true\"]"));
  // Waits up to 1200 × 25 ms = 30 s for the script, which runs as its own process. If the record
  // never appears, the read below gives an empty string and the expectation fails.
  for (int i = 0; i < 1200 && !fs::exists(launch_record()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The app must start with the instance's own folder, such as
  // `home:/tmp/np-Ab12Cd/instance/codex`, and not with the `.codex` folder of the user's home.
  EXPECT_NE(trial_journey_read(launch_record()).find("home:" + (base_ / "instance/codex").native()),
            std::string::npos);
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "trial-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
