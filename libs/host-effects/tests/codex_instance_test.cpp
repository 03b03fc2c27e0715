/*
 * Tests the preparation of a separate instance directory for the desktop app, and the launch of
 * the app in it. The Instance fixture lays out an instance root, a source home with one skill and
 * a shared skills folder, then checks the links, manifest, permissions and refusals that follow.
 * The Launch fixture installs a desktop entry, an engine file and a script in the app's place,
 * which writes its arguments and environment to a file the test waits for. Both work in a
 * temporary directory. The opening test reads a view from the daemon's scan and converts it to the
 * paths that the preparation takes.
 */
#include "norvane/host_effects/codex_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "norvane/application_api/agent_discovery/codex_desktop.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::codex_instance {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestDirectory;
using testing::write_file;

// Every test starts with one linkable skill, "review". Only the instance root exists at first; its
// codex and desktop folders are left for the preparation to make.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base_ / "instance");
    fs::create_directories(base_ / "shared");
    skill("review");
  }
  // A folder counts as a skill because it holds a SKILL.md, so the file's path creates both.
  void skill(const std::string& name) { write_file(base_ / "home/skills" / name / "SKILL.md", "# skill"); }
  InstancePaths paths() const {
    return InstancePaths{base_ / "instance/codex", base_ / "instance/desktop", base_ / "home", base_ / "shared"};
  }
  // Sits beside the codex folder and not in it, so removing that folder leaves the manifest in
  // place.
  fs::path manifest() const { return base_ / "instance/shared-skills.json"; }

  TestDirectory base_;
};

// The view of the desktop agent in the stand-in daemon's agent scan, as its entry carries it.
TEST(CodexDesktopView, ScanViewConvertsToThePathsThePreparationTakes) {
  namespace json = norvane_domain::json;
  using norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1;
  const auto scan = json::parse(read_file(fs::path(NORVANE_STANDIN_FIXTURES) / "ScanAgents.json"));
  ASSERT_TRUE(scan);
  // Stays empty if the scan has no such agent, so the later check fails instead of the test
  // passing on nothing.
  std::optional<CodexDesktopInstanceViewV1> view;
  for (const auto& entry : scan->as_object().at("agents").as_array()) {
    if (entry.as_object().at("agent_id") != "agent_codex_desktop") continue;
    auto read = json::codec::from_value<CodexDesktopInstanceViewV1>(entry.as_object().at("codex_desktop"));
    ASSERT_TRUE(read) << read.error().message;
    view = *read;
  }
  ASSERT_TRUE(view);
  const InstancePaths paths = instance_paths(*view);
  EXPECT_EQ(paths.codex_home, fs::path("/home/u/Library/Application Support/Norvane/codex-desktop/codex"));
  EXPECT_EQ(paths.user_data, fs::path("/home/u/Library/Application Support/Norvane/codex-desktop/desktop"));
  EXPECT_EQ(paths.source_codex_home, fs::path("/home/u/.codex"));
  EXPECT_EQ(paths.shared_skills, fs::path("/home/u/.agents/skills"));
  // The two folders are siblings and the second is named "desktop", which is the layout the
  // preparation insists on.
  EXPECT_EQ(paths.user_data, paths.codex_home.parent_path() / "desktop");
}

// Reading a view checks no layout; the converted paths meet the preparation's checks.
TEST_F(Instance, ConvertedViewIsPreparedOrRefusedByThePreparation) {
  using norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1;
  const CodexDesktopInstanceViewV1 usable{(base_ / "instance/codex").string(),
                                          (base_ / "instance/desktop").string(), (base_ / "home").string(),
                                          (base_ / "shared").string()};
  // The first number counts skills newly linked, the second those whose name was already taken in
  // the instance.
  EXPECT_EQ(prepare_codex_instance(instance_paths(usable)), (SharedCodexSkills{1, 0}));
  CodexDesktopInstanceViewV1 sibling = usable;
  // Only the last component changes, from "desktop" to "data", and that alone is enough for a
  // refusal.
  sibling.user_data = (base_ / "instance/data").string();
  EXPECT_FALSE(prepare_codex_instance(instance_paths(sibling)));
  // A default view has empty paths; converting it works, and the refusal comes from the
  // preparation.
  EXPECT_FALSE(prepare_codex_instance(instance_paths(CodexDesktopInstanceViewV1{})));
}

// A control character in any path the daemon supplies would reach the Codex app's environment: refused.
TEST_F(Instance, PathsWithControlCharactersAreRefused) {
  using norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1;
  // 0x7f is a control character although it lies above the printable range, so a check for values
  // below 0x20 alone would miss it.
  for (const char* inserted : {"\n", "\r", "\t", "\x1b", "\x7f"}) {
    // The character is joined in at run time. Written as one literal, "\x1bd" would be read as a
    // single longer escape.
    const std::string odd = "od" + std::string(inserted) + "d";
    // The folder really exists, so the refusal cannot be blamed on a missing directory.
    fs::create_directories(base_ / odd);
    // The character is placed in the instance root, then the source home, then the shared folder,
    // with the other paths usable each time.
    const CodexDesktopInstanceViewV1 views[] = {
        {(base_ / odd / "codex").string(), (base_ / odd / "desktop").string(), (base_ / "home").string(),
         (base_ / "shared").string()},
        {(base_ / "instance/codex").string(), (base_ / "instance/desktop").string(), (base_ / odd).string(),
         (base_ / "shared").string()},
        {(base_ / "instance/codex").string(), (base_ / "instance/desktop").string(), (base_ / "home").string(),
         (base_ / odd).string()},
    };
    for (const auto& view : views) EXPECT_FALSE(prepare_codex_instance(instance_paths(view))) << view.codex_home;
  }
}

TEST_F(Instance, LinksOnlySkillDirectoriesAndRecordsThem) {
  // Three entries that must not be linked: a hidden folder although it has a SKILL.md, a plain
  // file, and a folder without a SKILL.md. Only "review" is left to count.
  write_file(base_ / "home/skills/.hidden/SKILL.md", "");
  write_file(base_ / "home/skills/notes", "");
  fs::create_directories(base_ / "home/skills/empty");
  EXPECT_EQ(prepare_codex_instance(paths()), (SharedCodexSkills{1, 0}));
  EXPECT_TRUE(fs::is_symlink(base_ / "instance/codex/skills/review"));
  EXPECT_EQ(fs::read_symlink(base_ / "instance/codex/skills/review"), base_ / "home/skills/review");
  EXPECT_FALSE(fs::exists(base_ / "instance/codex/skills/notes"));
  // The manifest maps each linked name to the full path of its source, as compact JSON without
  // spaces.
  EXPECT_EQ(read_file(manifest()), R"({"review":")" + (base_ / "home/skills/review").native() + R"("})");
  for (const char* directory : {"instance/codex", "instance/desktop", "instance/codex/skills"}) {
    struct stat status {};
    ASSERT_EQ(::stat((base_ / directory).c_str(), &status), 0);
    // The mask drops the file type bits. 0700 gives access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << directory;
  }
}

TEST_F(Instance, SecondRunLinksNothingAndKeepsTheManifest) {
  ASSERT_TRUE(prepare_codex_instance(paths()));
  struct stat before {};
  ::stat(manifest().c_str(), &before);
  // A link that is already right counts neither as new nor as a conflict.
  EXPECT_EQ(prepare_codex_instance(paths()), (SharedCodexSkills{0, 0}));
  struct stat after {};
  ::stat(manifest().c_str(), &after);
  // Replacing the file would give it a new inode, so an equal number shows that the manifest was
  // left alone.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // A new skill adds to the entries already there, in byte order.
  skill("alpha");
  EXPECT_EQ(prepare_codex_instance(paths()), (SharedCodexSkills{1, 0}));
  EXPECT_EQ(read_file(manifest()), R"({"alpha":")" + (base_ / "home/skills/alpha").native() + R"(","review":")" +
                                       (base_ / "home/skills/review").native() + R"("})");
}

TEST_F(Instance, ConflictsAndSharedSkills) {
  // A real folder stands where the link would go. It is counted as a conflict and kept as it is.
  fs::create_directories(base_ / "instance/codex/skills/review");
  skill("shared-one");
  // The link's target does not exist, so a plain existence check would miss it. The name still
  // counts as shared, and the skill is skipped without counting as a conflict.
  fs::create_symlink(base_ / "nowhere", base_ / "shared/shared-one");
  EXPECT_EQ(prepare_codex_instance(paths()), (SharedCodexSkills{0, 1}));
  EXPECT_FALSE(fs::is_symlink(base_ / "instance/codex/skills/review"));
  EXPECT_FALSE(fs::exists(base_ / "instance/codex/skills/shared-one"));
  // Nothing was linked, so no manifest is written.
  EXPECT_FALSE(fs::exists(manifest()));
}

TEST_F(Instance, NoSourceSkillsIsNoFailure) {
  fs::remove_all(base_ / "home/skills");
  EXPECT_EQ(prepare_codex_instance(paths()), (SharedCodexSkills{0, 0}));
}

TEST_F(Instance, ManifestLimits) {
  fs::create_directories(base_ / "instance");
  std::string entry = R"({"x":")";
  // Builds a manifest of exactly 1 MiB: 6 characters of opening, 1048568 letters and 2 of closing
  // make 1048576, the largest size accepted.
  std::string exact = entry + std::string(1048576 - entry.size() - 2, 'a') + "\"}";
  ASSERT_EQ(exact.size(), 1048576u);
  write_file(manifest(), exact);
  EXPECT_TRUE(prepare_codex_instance(paths()));
  // Clears the folder made by the accepted run, so the next one starts fresh apart from the
  // manifest.
  fs::remove_all(base_ / "instance/codex");
  // The extra space keeps the JSON valid, so only the size, one byte over, can cause the refusal.
  write_file(manifest(), exact + " ");
  EXPECT_FALSE(prepare_codex_instance(paths()));
  // Well-formed JSON, but the value is a number where a path string is expected.
  write_file(manifest(), R"({"x":1})");
  EXPECT_FALSE(prepare_codex_instance(paths()));
  fs::remove(manifest());
  write_file(base_ / "elsewhere.json", "{}");
  // The target holds a valid empty manifest, so the refusal is due to the link itself.
  fs::create_symlink(base_ / "elsewhere.json", manifest());
  EXPECT_FALSE(prepare_codex_instance(paths()));
}

TEST_F(Instance, RefusedLayouts) {
  // Applies one change to a fresh set of paths, so the cases do not add up.
  auto with = [&](auto change) {
    InstancePaths changed = paths();
    change(changed);
    return prepare_codex_instance(changed);
  };
  fs::path root = base_ / "instance";
  const std::pair<const char*, std::function<void(InstancePaths&)>> cases[] = {
      {"user data differs in case", [&](InstancePaths& p) { p.user_data = root / "Desktop"; }},
      {"home not named codex", [&](InstancePaths& p) { p.codex_home = root / "codex2"; }},
      {"home is the source", [&](InstancePaths& p) { p.source_codex_home = p.codex_home; }},
      {"root missing", [&](InstancePaths& p) {
         // Both folders move together, so they are still proper siblings and only the missing root
         // is wrong. The relative case below does the same.
         p.codex_home = base_ / "none/codex";
         p.user_data = base_ / "none/desktop";
       }},
      {"relative root", [&](InstancePaths& p) {
         p.codex_home = "instance/codex";
         p.user_data = "instance/desktop";
       }},
      {"dot-dot component", [&](InstancePaths& p) { p.source_codex_home = base_ / "home/../home"; }},
      {"dot component", [&](InstancePaths& p) { p.shared_skills = base_ / "./shared"; }},
      {"empty component", [&](InstancePaths& p) {
         // Joined as text, because the path operator would not produce the doubled slash.
         p.codex_home = fs::path(root.native() + "//codex");
       }},
      {"trailing slash", [&](InstancePaths& p) { p.source_codex_home = fs::path(base_.path().native() + "/home/"); }},
      // The instance inside the user's own home, spelled through a link.
      {"inside the source home", [&](InstancePaths& p) {
         fs::create_directories(base_ / "home/inner");
         // By its spelling the alias lies outside the home, but it leads to home/inner. The
         // overlap is found only when links are resolved before comparing.
         fs::create_directory_symlink(base_ / "home/inner", base_ / "alias");
         p.codex_home = base_ / "alias/codex";
         p.user_data = base_ / "alias/desktop";
       }},
      {"source home inside the instance home", [&](InstancePaths& p) { p.source_codex_home = root / "codex/own"; }},
  };
  for (const auto& [name, change] : cases) {
    auto result = with(change);
    ASSERT_FALSE(result) << name;
    // Each layout is refused as bad input, which tells it apart from a failure of the file system.
    EXPECT_EQ(result.error().kind(), norvane_platform::IoErrorKind::InvalidInput) << name;
  }
  // The refusals come before anything is made, so even after all the cases the root has no codex
  // folder.
  EXPECT_FALSE(fs::exists(root / "codex"));
}

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first folder is never created and the entry is in the second, so the search has to go on
    // past a place that yields nothing.
    lookup_.application_directories = {base_ / "empty-applications", base_ / "applications"};
    write_file(base_ / "applications/com.openai.codex.desktop",
               "[Desktop Entry]\nType=Application\nName=Codex\nExec=\"" + app().native() + "\" %U\n");
    // The script writes its record under a temporary name and then renames it, so a test that sees
    // the record can read it whole.
    write_file(app(),
               "#!/bin/sh\n"
               "{ for argument in \"$@\"; do echo \"arg:$argument\"; done\n"
               "  echo \"home:$CODEX_HOME\"; echo \"sqlite:$CODEX_SQLITE_HOME\"; echo \"data:$CODEX_ELECTRON_USER_DATA_PATH\"\n"
               "} > \"" + (base_ / "record.tmp").native() + "\"\n"
               "mv \"" + (base_ / "record.tmp").native() + "\" \"" + record().native() + "\"\n",
               true);
    write_file(base_ / "Codex/resources/codex-cli/bin/codex", "", true);
  }
  fs::path app() const { return base_ / "Codex/codex-desktop"; }
  fs::path record() const { return base_ / "record"; }
  std::string wait_for_record() const {
    // Looks up to 1200 times at 25 ms, about 30 s in all. The launch does not wait for the app, so
    // the record may appear well after it returns.
    for (int i = 0; i < 1200 && !fs::exists(record()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return read_file(record());
  }

  TestDirectory base_;
  workspace::Lookup lookup_;
};

TEST_F(Launch, StartsTheAppWithItsEnvironmentAndUserData) {
  // The space in the folder name shows that paths arrive whole and are not split into several
  // arguments.
  fs::path home = base_ / "inst ance/codex";
  fs::path data = base_ / "inst ance/desktop";
  EXPECT_TRUE(launch(home, data, lookup_));
  // The user data folder is passed both as an argument and in the environment, and the home in two
  // variables. It is the only argument, so the entry's %U has been dropped.
  EXPECT_EQ(wait_for_record(), "arg:--user-data-dir=" + data.native() + "\nhome:" + home.native() +
                                   "\nsqlite:" + home.native() + "\ndata:" + data.native() + "\n");
  EXPECT_EQ(codex_desktop_engine(lookup_), base_ / "Codex/resources/codex-cli/bin/codex");
}

TEST_F(Launch, NotInstalledWithoutEntryOrEngine) {
  fs::remove(base_ / "Codex/resources/codex-cli/bin/codex");
  // The desktop entry is still there, but without the engine file the app counts as not installed
  // and the script does not run.
  EXPECT_EQ(launch(base_ / "i/codex", base_ / "i/desktop", lookup_), std::unexpected(not_installed));
  EXPECT_FALSE(fs::exists(record()));
  // The engine's path is worked out from the entry and given even though the file has just been
  // removed.
  EXPECT_EQ(codex_desktop_engine(lookup_), base_ / "Codex/resources/codex-cli/bin/codex");

  workspace::Lookup nothing{{base_ / "empty-applications"}, std::nullopt};
  EXPECT_EQ(launch(base_ / "i/codex", base_ / "i/desktop", nothing), std::unexpected(not_installed));
  EXPECT_EQ(codex_desktop_engine(nothing), std::nullopt);
  // An engine named in the lookup is used as it is, even where no desktop entry can be found.
  nothing.codex_engine = "/opt/engine/codex";
  EXPECT_EQ(codex_desktop_engine(nothing), fs::path("/opt/engine/codex"));
}

TEST_F(Launch, AppThatCannotStartFails) {
  // Entry and engine are both in place, so the app counts as installed. The script's interpreter
  // does not exist, so the start itself fails, which is reported as a different error.
  write_file(app(), "#!/nonexistent/interpreter\n", true);
  EXPECT_EQ(launch(base_ / "i/codex", base_ / "i/desktop", lookup_), std::unexpected(launch_failed));
}

}  // namespace
}  // namespace norvane_desktop_host_effects::codex_instance
