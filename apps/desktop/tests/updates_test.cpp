// The update state: the running version and installed copy it starts from, its lock with the poison mark,
// and the re-verification of a prepared update.

#include "norvane/desktop/updates/updates.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "norvane/host_effects/testing/test_package.hpp"

namespace norvane_desktop::updates {
namespace {

namespace fs = std::filesystem;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace host_testing = norvane_desktop_host_effects::testing;
namespace desktop_package = norvane_host_runtime::desktop_package;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;

// Comparing the compact JSON text rather than single fields pins the names, the order and the
// explicit nulls the view is written with, so adding a field to UpdateView changes the expected
// text below.
std::string json_of(const UpdateView& view) {
  return norvane_domain::json::to_compact(norvane_domain::json::codec::to_value(view));
}

TEST(UpdateStateTest, FromABuildFolderTheBuiltInVersionAndNoInstallation) {
  // The expected text spells out 0.5.3, so it has to move together with bridge::version_text. The
  // std::nullopt gives the state no data folder.
  const auto state = UpdateState::create(bridge::version_text, std::nullopt);
  const auto view = state->view();
  ASSERT_TRUE(view);
  EXPECT_EQ(json_of(*view),
            R"({"current_version":"0.5.3","phase":"idle","available":null,"downloaded_bytes":0,"active_calls":0,)"
            R"("active_tasks":0,"error":null,"can_install":false,"package_ready":false,"recovery":null})");
  EXPECT_EQ(state->app_bundle(), std::nullopt);
}

class InstalledTreeTest : public ::testing::Test {
 protected:
  // HOME points into the temporary directory, so tree() lies under a home folder the test owns. It
  // has to be set before state_of runs, since the place of the installed copy is judged relative
  // to the home folder.
  void SetUp() override { ::setenv("HOME", home().c_str(), 1); }

  fs::path home() const { return directory.path() / "home"; }
  fs::path tree() const { return home() / ".local/opt/norvane"; }
  fs::path metadata() const { return tree() / host_tools::linux_layout.metadata(); }

  // Passes 0.5.3 as the built-in version while the test trees say 0.6.0-test, so the version in a
  // view tells which of the two sources was used.
  UpdateState state_of(const fs::path& executable) {
    return UpdateState::create_for_testing("0.5.3", directory.path() / "data",
                                           {executable, host_tools::linux_layout, *tools});
  }

  ScopedEnvironment environment{"HOME"};
  TemporaryDirectory directory;
  std::unique_ptr<host_tools::HostTools> tools = host_tools::linux_backend({});
};

TEST_F(InstalledTreeTest, TheInstalledCopyGivesTheVersionWhenItsMetadataReads) {
  struct Case {
    const char* name;
    std::optional<std::string> metadata;  // none: the tree's own, which says 0.6.0-test
    std::string version;
  };
  for (const Case& c : std::vector<Case>{
           {"its own metadata", std::nullopt, "0.6.0-test"},
           {"metadata that does not read", "not a document", "0.5.3"},
           {"white space only", R"({"CFBundleShortVersionString":" \t\n"})", ""},
           {"white space around", R"({"CFBundleShortVersionString":"\n 0.7.1 \u3000"})", "0.7.1"},
       }) {
    // Rebuilt for each case, because the case before may have overwritten the metadata file, and
    // the first case relies on what make_test_bundle wrote.
    fs::remove_all(tree());
    host_testing::make_test_bundle({.version = "0.6.0-test"}, tree());
    if (c.metadata) write_file(metadata(), *c.metadata);
    const auto state = state_of(tree() / "bin/norvane-desktop");
    const auto view = state->view();
    ASSERT_TRUE(view) << c.name;
    EXPECT_EQ(view->current_version, c.version) << c.name;
    // Holds for the unreadable metadata too: the copy counts as installed by its place and
    // markers, not by its version.
    EXPECT_TRUE(view->can_install) << c.name;
    EXPECT_EQ(state->app_bundle(), fs::canonical(tree())) << c.name;
    EXPECT_EQ(state->data_root(), directory.path() / "data") << c.name;
  }
}

TEST_F(InstalledTreeTest, ACopyOutsideTheApplicationFoldersOrUnmarkedIsNoInstallation) {
  // This tree is complete, desktop entry included, so its place alone rules it out. The one under
  // HOME is in the right place but loses its desktop entry below.
  const fs::path elsewhere = directory.path() / "build/norvane";
  host_testing::make_test_bundle({.version = "0.6.0-test"}, elsewhere);
  host_testing::make_test_bundle({.version = "0.6.0-test"}, tree());
  fs::remove(tree() / "share/applications/ai.norvane.desktop.desktop");
  // The norvaned path lies in the unmarked tree as well, and the empty path stands for an
  // executable that is not known.
  for (const fs::path& executable : {elsewhere / "bin/norvane-desktop", tree() / "bin/norvane-desktop",
                                     tree() / "bin/norvaned", fs::path()}) {
    const auto view = state_of(executable)->view();
    ASSERT_TRUE(view);
    // Both trees still hold metadata saying 0.6.0-test, so getting 0.5.3 shows that the version of
    // a copy that is no installation is not taken over.
    EXPECT_EQ(view->current_version, "0.5.3") << executable;
    EXPECT_FALSE(view->can_install) << executable;
  }
}

TEST(MacosUpdateStateTest, TheBundleVersionComesFromPlutilWithItsExactArguments) {
  TemporaryDirectory directory;
  host_testing::FakeTools fakes(directory.path() / "fakes");
  // With tool_root set, the backend runs the fakes, which log each call under the tool's real path
  // with its arguments joined by tabs.
  const auto tools = host_tools::macos_backend({.tool_root = fakes.root()});
  const fs::path bundle = directory.path() / "Applications/Norvane.app";
  fs::create_directories(bundle / "Contents/MacOS");
  write_file(bundle / "Contents/MacOS/norvane-desktop", "");
  // The first executable is named through this link, while the logged plutil argument is the
  // canonical path. The bundle is therefore resolved before its Info.plist is read.
  fs::create_directory_symlink(directory.path() / "Applications", directory.path() / "link");
  const auto state_of = [&](const fs::path& executable) {
    return UpdateState::create_for_testing("0.5.3", std::nullopt, {executable, host_tools::macos_layout, *tools});
  };

  // The output is decoded with replacement characters and trimmed.
  fakes.answer("plutil", {.standard_output = " 1.8.0-\xFF\n"});
  const auto installed = state_of(directory.path() / "link/Norvane.app/Contents/MacOS/norvane-desktop")->view();
  ASSERT_TRUE(installed);
  // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD, written EF BF BD. The leading space
  // and the closing newline are gone.
  EXPECT_EQ(installed->current_version, "1.8.0-\xEF\xBF\xBD");
  EXPECT_TRUE(installed->can_install);
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{"/usr/bin/plutil\t-extract\tCFBundleShortVersionString\traw\t-o\t-"
                                                    "\t" + (fs::canonical(bundle) / "Contents/Info.plist").native()});

  // A failing plutil costs only the version, which falls back to the built-in one; the bundle can
  // still be updated.
  fakes.answer("plutil", {.status = 1});
  const auto unread = state_of(bundle / "Contents/MacOS/norvane-desktop")->view();
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->current_version, "0.5.3");
  EXPECT_TRUE(unread->can_install);

  // Anywhere else plutil is not run.
  const std::size_t calls = fakes.calls().size();
  // Contents/Resources in place of Contents/MacOS is enough to be no installation, although the
  // rest of the path is the same bundle. The unchanged call count shows the layout is judged
  // before any tool is started.
  const auto elsewhere = state_of(bundle / "Contents/Resources/norvane-desktop")->view();
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->current_version, "0.5.3");
  EXPECT_FALSE(elsewhere->can_install);
  EXPECT_EQ(fakes.calls().size(), calls);
}

// ----- the lock -----

UpdateState plain_state() {
  // With an empty executable path there is no installed copy, so the lock tests depend on no
  // files.
  return UpdateState::create_for_testing("1.0.0", std::nullopt,
                                         {fs::path(), host_tools::linux_layout, host_tools::system_host_tools()});
}

TEST(UpdatesTest, BeginRefusesTheBusyPhasesAndResetsTheRest) {
  // The phases are listed by hand, so a new one is covered only once it is added here.
  for (const UpdatePhase phase : {UpdatePhase::idle, UpdatePhase::checking, UpdatePhase::current,
                                  UpdatePhase::available, UpdatePhase::downloading, UpdatePhase::verifying,
                                  UpdatePhase::ready, UpdatePhase::waiting, UpdatePhase::installing,
                                  UpdatePhase::failed}) {
    const auto state = plain_state();
    // Error, recovery and the cancel flag are all set beforehand, so that both outcomes can be
    // seen: begin must leave them alone when it refuses and clear them when it accepts.
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
      inner.view.phase = phase;
      inner.view.error = "UPGRADE_DOWNLOAD_FAILED";
      inner.view.recovery = UpdateRecovery::service_available;
    }));
    state->cancel_requested() = true;
    const auto before = state->view();
    const auto begun = state->begin(UpdatePhase::checking);
    // The expectation comes from is_busy itself. The test ties begin to that function and does not
    // fix which phases count as busy.
    if (is_busy(phase)) {
      EXPECT_EQ(begun, std::unexpected(busy)) << static_cast<int>(phase);
      // A refused begin must not disturb the work in progress: its view stays equal, and a cancel
      // already asked of it stays pending.
      EXPECT_EQ(state->view(), before);
      EXPECT_TRUE(state->cancel_requested());
      continue;
    }
    ASSERT_TRUE(begun) << static_cast<int>(phase);
    EXPECT_EQ(begun->phase, UpdatePhase::checking);
    EXPECT_EQ(begun->error, std::nullopt);
    EXPECT_EQ(begun->recovery, std::nullopt);
    // A cancel left over from an earlier run would otherwise be taken for one aimed at the run
    // that starts now.
    EXPECT_FALSE(state->cancel_requested());
  }
}

TEST(UpdatesTest, ASectionThatThrowsPoisonsTheLockForGood) {
  const auto state = plain_state();
  // Records an error before the lock is poisoned, so there is a known state to compare with at the
  // end.
  state->fail("UPGRADE_CATALOG_INVALID");
  // The exception does not leave edit; the caller gets state_unavailable instead. From here on
  // view, begin and edit answer the same, even for a section that would not throw.
  EXPECT_EQ(state->edit([](UpdateInner&) { throw std::runtime_error("abandoned"); }),
            std::unexpected(state_unavailable));
  EXPECT_EQ(state->view(), std::unexpected(state_unavailable));
  EXPECT_EQ(state->begin(UpdatePhase::checking), std::unexpected(state_unavailable));
  EXPECT_EQ(state->edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::ready; }),
            std::unexpected(state_unavailable));
  // fail returns nothing, so its being ignored can only be seen in the stored view. That still
  // holds the first code and the phase failed, neither the second code nor the phase ready of the
  // edit before.
  state->fail("UPGRADE_NETWORK_UNAVAILABLE");
  const UpdateView kept = state->view_ignoring_poison_for_testing();
  EXPECT_EQ(kept.phase, UpdatePhase::failed);
  EXPECT_EQ(kept.error, "UPGRADE_CATALOG_INVALID");
}

// ----- the prepared update -----

class PreparedUpdateTest : public ::testing::Test {
 protected:
  // The order matters: the key comes first because the tools are given its public half and both
  // trees are signed with its private half, and both trees and the release must exist before their
  // identities are recorded.
  void SetUp() override {
    key = host_testing::make_test_key(directory.path() / "keys");
    tools = host_tools::linux_backend({.release_key = key.raw});
    host_testing::make_test_bundle({.version = "1.3.0", .private_key = key.private_pem}, current());
    host_testing::make_test_bundle({.version = "1.4.0", .private_key = key.private_pem}, staged());
    prepared.release.version = "1.4.0";
    prepared.release.notes = {"说明", "notes"};
    prepared.release.architecture = "x86_64";
    prepared.release.distribution = "self-signed";
    prepared.release.filename = "Norvane-1.4.0-0123456789ab-linux-x86_64-trial.tar.gz";
    prepared.release.sha256 = std::string(64, 'a');
    prepared.release.size = 1000;
    prepared.current_app = current();
    prepared.staged_app = staged();
    prepared.staging_dir = directory.path() / "updates";
    // The identities come from a real verification of the trees, as revalidate will compare them.
    // The installed copy is verified without a release, the staged one against the release it was
    // unpacked from.
    prepared.current_identity = verified(current(), std::nullopt);
    prepared.staged_identity = verified(staged(), prepared.release);
  }

  fs::path current() const { return directory.path() / "installed/norvane"; }
  fs::path staged() const { return directory.path() / "staged/norvane"; }
  desktop_package::VerificationHost host() { return {*tools, host_tools::linux_layout}; }

  // A tree that does not verify is reported but does not end the test: an empty identity is
  // returned, and later comparisons fail as well.
  desktop_package::DesktopPackageIdentity verified(const fs::path& tree,
                                                   const std::optional<DesktopRelease>& release) {
    auto identity = desktop_package::verify_desktop_app(tree, desktop_package::desktop_bundle_identifier, release,
                                                        std::nullopt, host());
    EXPECT_TRUE(identity) << tree;
    return identity.value_or(desktop_package::DesktopPackageIdentity{});
  }

  TemporaryDirectory directory;
  host_testing::TestKey key;
  std::unique_ptr<host_tools::HostTools> tools;
  PreparedUpdate prepared;
};

TEST_F(PreparedUpdateTest, BothCopiesMustVerifyAgainAndBeWhatTheyWere) {
  // The untouched update passes, so each failure below comes from the one change its case makes.
  EXPECT_EQ(prepared.revalidate(host()), Result<void>{});

  struct Case {
    const char* name;
    std::function<void(PreparedUpdate&)> change;
    std::string_view code;
  };
  // The first two cases alter only the record, so the trees verify but differ from it:
  // package_changed. The third asks for 1.5.0 while the staged tree says 1.4.0, which verification
  // itself refuses. The fourth damages the tree on disk and has to stay last, since the trees are
  // not rebuilt between cases.
  for (const Case& c : std::vector<Case>{
           {"the installed copy is another one",
            [](PreparedUpdate& update) { update.current_identity.revision = std::string(40, 'f'); }, package_changed},
           {"the staged copy is another one",
            [](PreparedUpdate& update) { update.staged_identity.inventory_sha256 = std::string(64, '0'); },
            package_changed},
           {"the staged copy is not the release",
            [](PreparedUpdate& update) { update.release.version = "1.5.0"; },
            desktop_package::package_identity_mismatch},
           {"the installed copy is damaged",
            [&](PreparedUpdate&) { write_file(current() / "share/norvane/info.json", "{}"); },
            desktop_package::inventory_mismatch},
       }) {
    // Each case changes a copy, so no altered record reaches the next one.
    PreparedUpdate update = prepared;
    c.change(update);
    EXPECT_EQ(update.revalidate(host()), std::unexpected(c.code)) << c.name;
  }
}

// The staged copy is replaced between staging and the handoff by a release built for another architecture,
// and its record with it: both copies still verify and are what was recorded, yet the installed copy would
// be swapped for one this computer cannot run.
TEST_F(PreparedUpdateTest, TheStagedCopyMustKeepTheInstalledArchitecture) {
  // A program that names the 64-bit ARM machine in its header (the system's /bin/true, its machine changed).
  std::ifstream program("/bin/true", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
  // Bytes 18 and 19 are overwritten next, so the file must reach that far.
  ASSERT_GT(bytes.size(), 20U);
  // The machine field of an ELF header takes two bytes at offset 18, low byte first; 183 there
  // means AArch64.
  bytes[18] = static_cast<char>(183);
  bytes[19] = 0;
  const fs::path arm_program = directory.path() / "arm64-program";
  write_file(arm_program, bytes);
  fs::remove_all(staged());
  std::map<std::string, fs::path> executables;
  // All four programs are replaced, so that the package is consistently arm64 and verifies as
  // such.
  for (const auto* name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) executables[name] = arm_program;
  host_testing::make_test_bundle(
      {.version = "1.4.0", .architecture = "arm64", .private_key = key.private_pem, .executables = executables},
      staged());
  // Release and identity are changed along with the tree. Had one kept x86_64, the staged copy
  // would fail on its own and the comparison with the installed copy would not be reached.
  PreparedUpdate update = prepared;
  update.release.architecture = "arm64";
  update.release.filename = "Norvane-1.4.0-0123456789ab-linux-arm64-trial.tar.gz";
  update.staged_identity = verified(staged(), update.release);
  ASSERT_EQ(update.staged_identity.architecture, "arm64");
  // The answer is a mismatch and not package_changed, because the staged copy is exactly what was
  // recorded.
  EXPECT_EQ(update.revalidate(host()), std::unexpected(desktop_package::package_identity_mismatch));
}

}  // namespace
}  // namespace norvane_desktop::updates
