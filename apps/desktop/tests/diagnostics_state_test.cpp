// The desktop's diagnostics state over a real runtime in a temporary data root.

#include "norvane/desktop/lifecycle/diagnostics.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "desktop_test_support.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_desktop::lifecycle::diagnostics {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;
using norvane_diagnostics::runtime::RuntimeOptions;

// Checks the diagnostics state from several sides: how its folder is shown, how level changes are
// stored or refused, when the log folder opens, what a daemon start receives, and which inputs
// decode. Tests that need a state over a folder build it through the fixture, whose opener only
// records the folder, then usually wait for the background runtime before judging the status. Some
// statuses are compared as whole compact JSON text, so member order and left-out optional members
// count as much as the values.
std::string text_of(const DiagnosticStatusV1& status) { return codec::to_compact(status); }

class DiagnosticsStateTest : public ::testing::Test {
 protected:
  // A state over `root`, opening folders by recording them.
  DiagnosticsState over(const fs::path& root, bool opener_starts = true) {
    // The root must exist in both places: the runtime gets it through the options, the state as
    // its first argument. The path is built anew for the state, so moving the options away cannot
    // empty it.
    RuntimeOptions options;
    options.root = root / "diagnostics";
    // The opener keeps `this`, so a state must not outlive the fixture; states local to a test
    // body end before it does. `opener_starts` is copied because the parameter is gone once this
    // method returns.
    return DiagnosticsState(root / "diagnostics", DiagnosticRuntime::start_background(std::move(options)),
                            std::nullopt, [this, opener_starts](const fs::path& folder) {
                              // Recorded before the result is returned, so even an opener that
                              // reports failure leaves its folder in `opened`.
                              opened.push_back(folder);
                              return opener_starts;
                            });
  }

  TemporaryDirectory data;
  std::vector<fs::path> opened;
};

// The home folder is written "~" only where a folder lies beneath it, component by component.
TEST(ShownFolder, NamesTheHomeFolderWithATilde) {
  struct Case {
    const char* folder;
    std::optional<fs::path> home;
    const char* shown;
  };
  // The trailing slash in "/home/ada/" adds an empty last component to the path and must not
  // prevent a match. "/home/adalovelace" shares only leading characters with "/home/ada", not a
  // whole component, so it stays as written. A missing, relative or bare "/" home also shortens
  // nothing.
  for (const Case& c : std::vector<Case>{
           {"/home/ada/.local/share/ai.norvane.desktop/diagnostics", fs::path("/home/ada"),
            "~/.local/share/ai.norvane.desktop/diagnostics"},
           {"/home/ada/data/ai.norvane.desktop/diagnostics", fs::path("/home/ada/"),
            "~/data/ai.norvane.desktop/diagnostics"},
           {"/home/ada", fs::path("/home/ada"), "~"},
           {"/srv/data/ai.norvane.desktop/diagnostics", fs::path("/home/ada"),
            "/srv/data/ai.norvane.desktop/diagnostics"},
           {"/home/adalovelace/diagnostics", fs::path("/home/ada"), "/home/adalovelace/diagnostics"},
           {"/home/ada/diagnostics", std::nullopt, "/home/ada/diagnostics"},
           {"/home/ada/diagnostics", fs::path("home/ada"), "/home/ada/diagnostics"},
           {"/home/ada/diagnostics", fs::path("/"), "/home/ada/diagnostics"},
       }) {
    EXPECT_EQ(shown_folder(c.folder, c.home), c.shown) << c.folder;
  }
}

TEST_F(DiagnosticsStateTest, WithoutARootNothingIsAvailable) {
  const DiagnosticsState state = DiagnosticsState::start(std::nullopt);
  // With no root the status still carries revision 0 and level info, beside the error, and the
  // "logs_directory" member is left out rather than written as null.
  EXPECT_EQ(text_of(state.status()),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":0,"level":"info","error":"path_unsafe"},)"
            R"("logs_directory_available":false})");
  // Revision 0 is the one the status reports, so this refusal comes from the missing root and not
  // from a revision conflict.
  EXPECT_THAT(state.set_level(0, DiagnosticLevel::debug), FailedWith(StableErrorCode::path_unsafe));
  EXPECT_THAT(state.open_log_directory(), FailedWith(StableErrorCode::diagnostics_unavailable));
  EXPECT_TRUE(state.startup().diagnostics_root.empty());
}

TEST_F(DiagnosticsStateTest, ALevelChangeIsSavedAppliedAndReported) {
  // The data root lies in the home folder: the page is told the log folder beneath "~".
  const norvane_desktop::testing::ScopedEnvironment environment{"HOME"};
  ::setenv("HOME", data.path().c_str(), 1);
  // Declared after `environment`, so the state is destroyed first and HOME is put back only when
  // it is gone.
  const DiagnosticsState state = over(data.path());
  ASSERT_TRUE(state.runtime().wait_armed(std::chrono::seconds(5)));
  EXPECT_EQ(text_of(state.status()),
            R"({"schema":"norvane.diagnostic-status/v1","settings":{"revision":0,"level":"info"},)"
            R"("logs_directory_available":true,"logs_directory":"~/diagnostics"})");

  // The first argument is the revision the caller last saw. Here 0 matches, so the change is
  // stored as revision 1.
  auto changed = state.set_level(0, DiagnosticLevel::debug);
  ASSERT_TRUE(changed) << diagnostics_failure(changed.error());
  EXPECT_EQ(changed->settings, (SettingsView{1, DiagnosticLevel::debug, std::nullopt}));
  EXPECT_EQ(state.status(), *changed);
  const fs::path settings = data.path() / "diagnostics" / "settings.json";
  const auto saved = json::parse(read_file(settings));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("revision").as_uint64(), 1u);
  EXPECT_EQ(saved->at("level").as_string(), "debug");

  // A revision other than the stored one changes nothing.
  const std::string before = read_file(settings);
  // The stored revision is now 1, so 0 is stale and 5 is ahead; both are refused.
  EXPECT_THAT(state.set_level(0, DiagnosticLevel::error), FailedWith(StableErrorCode::settings_conflict));
  EXPECT_THAT(state.set_level(5, DiagnosticLevel::error), FailedWith(StableErrorCode::settings_conflict));
  EXPECT_EQ(read_file(settings), before);
  EXPECT_EQ(state.status(), *changed);

  // Revision 1 still matches and becomes 2, which shows that the two refusals used up no revision.
  auto again = state.set_level(1, DiagnosticLevel::warn);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->settings, (SettingsView{2, DiagnosticLevel::warn, std::nullopt}));
}

TEST_F(DiagnosticsStateTest, AnInvalidSettingsFileIsReportedUntilReplaced) {
  // The folder and file must be in place before the state is built, so that the runtime meets the
  // damaged file when it starts.
  ASSERT_EQ(::mkdir((data.path() / "diagnostics").c_str(), 0700), 0);
  write_file(data.path() / "diagnostics" / "settings.json", "{\"schema\":\"something-else\"}");
  ::chmod((data.path() / "diagnostics" / "settings.json").c_str(), 0600);
  const DiagnosticsState state = over(data.path());
  ASSERT_TRUE(state.runtime().wait_armed(std::chrono::seconds(5)));
  // The file is well-formed JSON with a foreign schema; the view falls back to revision 0 and info
  // and carries the reason.
  EXPECT_EQ(state.status().settings, (SettingsView{0, DiagnosticLevel::info, StableErrorCode::settings_invalid}));
  // While the file is invalid, a nonzero revision gets settings_invalid rather than
  // settings_conflict.
  EXPECT_THAT(state.set_level(3, DiagnosticLevel::debug), FailedWith(StableErrorCode::settings_invalid));
  // Whoever saw no valid settings (revision 0) may replace the damaged file.
  auto replaced = state.set_level(0, DiagnosticLevel::debug);
  ASSERT_TRUE(replaced);
  // Numbering starts again at 1, and the error is gone from the view.
  EXPECT_EQ(replaced->settings, (SettingsView{1, DiagnosticLevel::debug, std::nullopt}));
}

// What is wrong with the settings file is said of the file: a folder in its place, or a file that cannot be
// read, leaves the private log folder available and openable, each with a code of its own.
TEST_F(DiagnosticsStateTest, AWrongSettingsEntryIsNamedAndTheFolderStillOpens) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    StableErrorCode code;
    // Root can read a file whatever its mode, so removing the permissions would not provoke the
    // failure there.
    bool needs_non_root;
  };
  for (const Case& c : std::vector<Case>{
           {"a folder in place of the file", [](const fs::path& entry) { fs::create_directory(entry); },
            StableErrorCode::settings_file_unsafe, false},
           {"a file that cannot be read",
            [](const fs::path& entry) {
              // The text holds revision 1 and debug, so the expected revision 0 and info prove
              // that none of it was used.
              write_file(entry, R"({"schema":"norvane.diagnostic-settings/v1","revision":1,"level":"debug"})");
              ::chmod(entry.c_str(), 0);
            },
            StableErrorCode::settings_unreadable, true},
       }) {
    if (c.needs_non_root && ::geteuid() == 0) continue;
    TemporaryDirectory root;
    ASSERT_EQ(::mkdir((root.path() / "diagnostics").c_str(), 0700), 0);
    c.arrange(root.path() / "diagnostics" / "settings.json");
    // `opened` belongs to the fixture and outlives each round; without clearing it, the second
    // case would also find the first case's folder.
    opened.clear();
    const DiagnosticsState state = over(root.path());
    ASSERT_TRUE(state.runtime().wait_armed(std::chrono::seconds(60))) << c.name;
    const auto status = state.status();
    EXPECT_EQ(status.settings, (SettingsView{0, DiagnosticLevel::info, c.code})) << c.name;
    EXPECT_TRUE(status.logs_directory_available) << c.name;
    EXPECT_TRUE(state.open_log_directory()) << c.name;
    EXPECT_EQ(opened, std::vector<fs::path>{root.path() / "diagnostics"}) << c.name;
  }
}

TEST_F(DiagnosticsStateTest, TheLogFolderOpensOnlyWhenPrivate) {
  const DiagnosticsState state = over(data.path());
  ASSERT_TRUE(state.runtime().wait_armed(std::chrono::seconds(5)));
  ASSERT_TRUE(state.open_log_directory());
  EXPECT_EQ(opened, std::vector<fs::path>{data.path() / "diagnostics"});

  const DiagnosticsState failing = over(data.path(), false);
  // The folder is the one that just opened, so the failure comes from the opener returning false.
  EXPECT_THAT(failing.open_log_directory(), FailedWith(StableErrorCode::diagnostics_unavailable));

  // A folder reached through a link is not the private one.
  TemporaryDirectory elsewhere;
  // The link's target is itself a 0700 folder, which leaves the link as the reason for the
  // refusal.
  ASSERT_EQ(::mkdir((elsewhere.path() / "real").c_str(), 0700), 0);
  fs::create_symlink(elsewhere.path() / "real", elsewhere.path() / "diagnostics");
  opened.clear();
  const DiagnosticsState linked(elsewhere.path() / "diagnostics", DiagnosticRuntime::unavailable(RuntimeOptions{}),
                                std::nullopt, [this](const fs::path& folder) {
                                  opened.push_back(folder);
                                  return true;
                                });
  EXPECT_THAT(linked.open_log_directory(), FailedWith(StableErrorCode::path_unsafe));
  // The refusal must come before the opener is called, not after.
  EXPECT_TRUE(opened.empty());
}

TEST_F(DiagnosticsStateTest, TheDaemonStartGetsTheFolderAndTheSession) {
  const DiagnosticsState state = DiagnosticsState::start(data.path());
  const auto startup = state.startup();
  EXPECT_EQ(startup.diagnostics_root, data.path() / "diagnostics");
  // Both optionals are asserted first because the comparison of the session bytes dereferences
  // them.
  ASSERT_TRUE(state.session());
  ASSERT_TRUE(startup.parent_session);
  EXPECT_EQ(startup.parent_session->bytes(), state.session()->bytes());
  EXPECT_FALSE(startup.upgrade_phase);
}

TEST(SetDiagnosticLevelInput, ReadsOnlyTheExactShape) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // An object may name its members in either order, while an array gives revision then level by
  // position. Extra or missing members, unknown or upper-case levels, and negative or fractional
  // revisions are refused.
  const Case cases[] = {
      {R"({"expected_revision":3,"level":"warn"})", true},
      {R"({"level":"debug","expected_revision":0})", true},
      {R"([7,"error"])", true},
      {R"({"expected_revision":3,"level":"warn","extra":1})", false},
      {R"({"expected_revision":3,"level":"trace"})", false},
      {R"({"expected_revision":3,"level":"WARN"})", false},
      {R"({"expected_revision":-1,"level":"warn"})", false},
      {R"({"expected_revision":1.5,"level":"warn"})", false},
      {R"({"level":"warn"})", false},
      {R"({"expected_revision":3})", false},
      {R"([7])", false},
      {R"([7,"error",1])", false},
  };
  for (const Case& c : cases) {
    auto value = json::parse(c.text);
    // Each text must parse as JSON, so a refusal below comes from decoding the shape.
    ASSERT_TRUE(value) << c.text;
    auto input = codec::from_value<SetDiagnosticLevelInput>(*value);
    EXPECT_EQ(input.has_value(), c.accepted) << c.text;
  }
  auto input = codec::from_value<SetDiagnosticLevelInput>(*json::parse(R"([7,"error"])"));
  // Acceptance alone would not show where the values went: position 0 must land in the revision
  // and position 1 in the level.
  EXPECT_EQ(input->expected_revision, 7u);
  EXPECT_EQ(input->level, DiagnosticLevel::error);
}

}  // namespace
}  // namespace norvane_desktop::lifecycle::diagnostics
