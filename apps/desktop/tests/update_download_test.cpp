// The update download through the dispatcher: a signed package of the test's own from a local HTTPS release
// host, staged with the Linux tools beside an installed tree in a temporary HOME; and the staging steps
// against the strict fakes of the macOS tools.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "desktop_test_support.hpp"
#include "norvane/desktop/commands/update_commands.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "norvane/host_effects/testing/forwarding_tools.hpp"
#include "norvane/host_effects/testing/release_host.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "norvane/platform/sha256.hpp"
#include "update_test_support.hpp"

namespace norvane_desktop::commands {
namespace {

namespace fs = std::filesystem;
namespace releases = norvane_host_runtime::releases;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace host_testing = norvane_desktop_host_effects::testing;
namespace download = updates::download;
namespace json_codec = norvane_domain::json::codec;
using bridge::Answer;
using norvane_desktop::testing::bare_code;
using host_testing::HostedAnswer;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop::testing::TemporaryDirectory;
using updates::UpdateInner;
using updates::UpdatePhase;
using updates::UpdateView;
using namespace std::chrono_literals;

// The first twelve characters, 0123456789ab, reappear in the package's file name, where a case
// further down changes them to 0123456789ac.
constexpr std::string_view download_revision = "0123456789abcdef0123456789abcdef01234567";

// The Linux tools, with a hook that holds the package check until the test lets it go.
class GatedTools final : public norvane_desktop_host_effects::testing::ForwardingTools {
 public:
  using ForwardingTools::ForwardingTools;

  // To be called before the download starts. A check that has already passed the gate is not held
  // any more.
  void close_gate() {
    std::lock_guard lock(mutex_);
    gated_ = true;
  }
  // Returns once verify_image has raised held_ under the same mutex. From then on the download
  // stands still in its verifying phase until open_gate, so a test can act there without sleeping
  // or guessing at times.
  void wait_until_held() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void open_gate() {
    std::lock_guard lock(mutex_);
    gated_ = false;
    // Wakes the held check, which shares this condition variable with wait_until_held. Both waits
    // test their own flag, so a wake-up meant for the other does no harm.
    changed_.notify_all();
  }

  std::expected<void, host_tools::ImageRefusal> verify_image(const fs::path& image,
                                                             const host_tools::OfferedPackage& offered,
                                                             const host_tools::StopCheck& stop) override {
    // With the gate open the second wait finds its condition true at once and the call goes
    // straight on, so tests that never close the gate are not slowed.
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !gated_; });
    held_ = false;
    // Released before the real check runs, so that the gate's methods need not wait for as long as
    // the check takes.
    lock.unlock();
    return inner().verify_image(image, offered, stop);
  }

  // How many unpacks were begun.
  host_tools::ToolResult<void> attach_image(const fs::path& image, const host_tools::OfferedPackage& offered,
                                            const fs::path& mount_point, const host_tools::StopCheck& stop) override {
    // Counted before the call is passed on, so an unpack that fails counts too, and zero means
    // that none was tried.
    ++attached;
    return inner().attach_image(image, offered, mount_point, stop);
  }
  // Atomic because a staging on another thread may raise it while the test's thread reads it.
  std::atomic<int> attached{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool gated_ = false;
  bool held_ = false;
};

// Every test gets a HOME of its own with version 1.3.0 installed under .local/opt/norvane, a
// signed 1.4.0 package, a release host and a state made for the installed copy. release, package
// and the signature on the host describe the same package; a test that changes one of them has to
// bring the others along, which repackage does.
class UpdateDownloadTest : public norvane_desktop::testing::InlineUpdateCommandTest {
 protected:
  void SetUp() override {
    ::setenv("HOME", home().c_str(), 1);
    // The key comes first: it signs both trees and the package, and its public half is what the
    // tools below accept as the release key.
    key = host_testing::make_test_key(directory.path() / "keys");
    host_testing::make_test_bundle({.version = "1.3.0", .private_key = key.private_pem}, installed());
    host_testing::make_test_bundle(
        {.version = "1.4.0", .revision = std::string(download_revision), .private_key = key.private_pem},
        directory.path() / "build/norvane");
    artifact = host_testing::make_test_package(directory.path() / "build/norvane", directory.path() / "packages",
                                               key.private_pem);
    package = read_file(directory.path() / "packages" / artifact.filename);
    // The same release the feed of this package would give, so a test can put it into the view
    // without running a check.
    release = {"1.4.0",           {"说明", "notes"}, "x86_64",     "self-signed",
               artifact.filename, artifact.sha256,   artifact.size};
    serve_signature();
    tools = std::make_shared<GatedTools>(host_tools::linux_backend({.release_key = key.raw, .limits = {}}));
    // The state is made after the installed tree exists, since it looks for the tree around this
    // executable; the assertion below makes sure it found it. The running version 0.5.3 is given
    // separately and differs from the 1.3.0 in the tree's own metadata, which is what
    // current_identity reports.
    state = updates::UpdateState::create_for_testing(
        "0.5.3", data(), {installed() / "bin/norvane-desktop", host_tools::linux_layout, *tools});
    ASSERT_TRUE(state->app_bundle());
    // The endpoint, the staging host and the runner are read from the fixture when a command needs
    // them. A test can therefore change `blocking` after SetUp without binding the commands again.
    bind_update_commands(dispatcher,
                         {.state = state,
                          .endpoint =
                              [this] {
                                return download::ReleaseEndpoint{host.origin(), host.ca_file()};
                              },
                          .staging = [this] { return staging_host(); },
                          .blocking = [this](std::function<void()> task) { blocking(std::move(task)); },
                          .limits = {}});
  }

  fs::path home() const { return directory.path() / "home"; }
  fs::path applications() const { return home() / ".local/opt"; }
  fs::path installed() const { return applications() / "norvane"; }
  fs::path data() const { return directory.path() / "data"; }
  // Follows `release`, not the artifact: after repackage with another version the package is still
  // served where the release says it is.
  std::string package_path() const { return "/releases/1.4.0/" + release.filename; }
  // The package's detached signature is served at the package's address with ".sig".
  void serve_signature() {
    // Reads the signature from disk at the time of the call, so it must be served again whenever
    // the package is made anew.
    host.serve(package_path() + ".sig", {.body = read_file(directory.path() / "packages" / (artifact.filename + ".sig"))});
  }

  // The package made anew of a tree with these options and these members beside it, served under the
  // release's own name whatever version it holds.
  void repackage(const host_testing::TestBundleOptions& options,
                 const std::map<std::string, std::string>& beside = {}) {
    // The old tree and package go first, so that nothing of the last build gets into the new
    // package or is taken for it.
    fs::remove_all(directory.path() / "build");
    fs::remove_all(directory.path() / "packages");
    host_testing::make_test_bundle(options, directory.path() / "build/norvane");
    // The package is signed with the release key whatever key signed the tree. A tree signed by
    // another key thus gets past the detached signature and has to be refused for its own.
    artifact = host_testing::make_test_package(directory.path() / "build/norvane",
                                               directory.path() / "packages", beside, key.private_pem);
    package = read_file(directory.path() / "packages" / artifact.filename);
    // Size and digest follow the new bytes, so the transfer succeeds and a refusal comes from a
    // later step. Version and file name are left alone on purpose.
    release.sha256 = artifact.sha256;
    release.size = artifact.size;
    serve_signature();
  }

  download::StagingHost staging_host() { return {*tools, host_tools::linux_layout, std::nullopt}; }

  // A new state for the installed copy the executable names, bound to the commands with the local release
  // host, the gated tools, no pool of its own and `quitting`.
  void restart(std::optional<fs::path> executable, std::optional<fs::path> data_root,
               std::function<bool()> quitting = {}) {
    // No executable becomes an empty path, which belongs to no installed tree. The state is
    // replaced whole, so phase, prepared update and cancel flag of the old one are gone.
    state = updates::UpdateState::create_for_testing(
        "0.5.3", std::move(data_root), {executable.value_or(fs::path()), host_tools::linux_layout, *tools});
    bind_update_commands(dispatcher, {.state = state,
                                      .endpoint =
                                          [this] {
                                            return download::ReleaseEndpoint{host.origin(), host.ca_file()};
                                          },
                                      .staging = [this] { return staging_host(); },
                                      .blocking = {},
                                      .limits = {},
                                      .quitting = std::move(quitting)});
  }

  // The release is the one the last check found.
  void offer(const releases::DesktopRelease& offered) {
    // Sets the view directly, without fetching a feed, so the host's requests afterwards are the
    // download's alone. A prepared update is left in place and would still refuse the next
    // download.
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
      inner.view.phase = UpdatePhase::available;
      inner.view.available = offered;
      inner.view.error.reset();
    }));
  }

  std::optional<updates::PreparedUpdate> prepared() {
    std::optional<updates::PreparedUpdate> held;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // copy is taken inside the edit and can be looked at freely afterwards.
    EXPECT_TRUE(state->edit([&](UpdateInner& inner) { held = inner.prepared; }));
    return held;
  }

  // What the downloads left: the staging directories in the data root and the staging folders beside the
  // installed tree.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    std::error_code ignored;
    // A download refused early never makes this folder. With the error code a missing folder gives
    // an empty range instead of an exception, which is the "nothing left" the callers expect.
    for (const auto& entry : fs::directory_iterator(data() / "updates", ignored))
      found.push_back(entry.path().filename().native());
    for (const auto& entry : fs::directory_iterator(applications())) {
      // Everything but the installed tree counts, hidden names included, so previous copies show
      // up here as well as staging folders.
      if (entry.path().filename() != "norvane") found.push_back(entry.path().filename().native());
    }
    return found;
  }

  // Looks at the view the page gets, the update the state holds and the folders on disk, since a
  // failure could leave any one of them behind without the others.
  void expect_failed_and_clean(const UpdateView& view, std::string_view code, const std::string& name) {
    EXPECT_EQ(view.phase, UpdatePhase::failed) << name;
    EXPECT_EQ(view.error, std::string(code)) << name;
    EXPECT_FALSE(view.package_ready) << name;
    EXPECT_EQ(prepared(), std::nullopt) << name;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << name;
  }

  ScopedEnvironment environment{"HOME"};
  host_testing::TestKey key;
  host_tools::packaging::Artifact artifact;
  std::string package;
  releases::DesktopRelease release;
  std::shared_ptr<GatedTools> tools;
  // By default the staging runs at once on the command's thread. A test replaces this to see what
  // happens when the task is not run.
  std::function<void(std::function<void()>)> blocking = [](std::function<void()> task) { task(); };
};

TEST_F(UpdateDownloadTest, ACheckThenADownloadLeavesTheStagedTreeReady) {
  // Name, digest and size are those of the package just built, because the download is checked
  // against them.
  releases::DesktopArtifact feed_artifact{"Linux",       "x86_64",          "tar.gz",        "debian-12",
                                          "self-signed", artifact.filename, artifact.sha256, artifact.size};
  const releases::WebsiteReleasesV2 feed{
      std::string(releases::feed_schema),
      {releases::WebsiteReleaseV2{
          "1.4.0", "stable", "2026-12-01T10:00:00Z", {"说明", "notes"}, {feed_artifact}}}};
  host.serve("/releases.json", {.body = norvane_domain::json::to_compact(json_codec::to_value(feed))});
  host.serve(package_path(), {.body = package});
  ASSERT_EQ(view_of("update_check").phase, UpdatePhase::available);

  const UpdateView view = view_of("update_download");
  EXPECT_EQ(view.phase, UpdatePhase::ready);
  EXPECT_TRUE(view.package_ready);
  EXPECT_EQ(view.error, std::nullopt);
  EXPECT_EQ(view.downloaded_bytes, artifact.size);
  // The order matters: the signature is asked for after the package itself, and neither is fetched
  // before update_download.
  EXPECT_EQ(host.requests(), (std::vector<std::string>{"GET /releases.json", "GET " + package_path(),
                                                       "GET " + package_path() + ".sig"}));

  const auto held = prepared();
  ASSERT_TRUE(held);
  const auto updates_folder = fs::directory_iterator(data() / "updates");
  ASSERT_NE(updates_folder, fs::directory_iterator());
  // The first entry is taken for this download's directory, which holds because the data root was
  // new when the test began.
  const fs::path staging_dir = updates_folder->path();
  const std::string id = staging_dir.filename().native();
  EXPECT_EQ(id.size(), 64u);
  // One id of 64 characters names both places: the directory under the data root and the hidden
  // folder beside the installed tree. The canonical path is used because the prepared update
  // records resolved paths, which differ if the temporary directory is reached through a link.
  const fs::path staged = fs::canonical(applications()) / (".norvane-update-" + id) / "norvane";
  EXPECT_EQ(held->release, *view.available);
  EXPECT_EQ(held->current_app, fs::canonical(installed()));
  EXPECT_EQ(held->staged_app, staged);
  EXPECT_EQ(held->staging_dir, staging_dir);
  EXPECT_EQ(held->current_identity.app_path, fs::canonical(installed()).native());
  EXPECT_EQ(held->current_identity.version, "1.3.0");
  EXPECT_EQ(held->staged_identity.app_path, staged.native());
  EXPECT_EQ(held->staged_identity.version, "1.4.0");
  EXPECT_EQ(held->staged_identity.revision, download_revision);
  // The package stays, 0600, with its signature beside its emptied unpack folder.
  EXPECT_EQ(read_file(staging_dir / "package.tar.gz"), package);
  EXPECT_EQ(read_file(staging_dir / "package.tar.gz.sig"),
            read_file(directory.path() / "packages" / (artifact.filename + ".sig")));
  EXPECT_EQ(fs::status(staging_dir / "package.tar.gz").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_directory(staging_dir / "unpacked"));
  EXPECT_TRUE(fs::is_empty(staging_dir / "unpacked"));
  // The update must still pass the check that comes before the handoff, after the unpack folder
  // has been emptied.
  EXPECT_TRUE(held->revalidate({*tools, host_tools::linux_layout}));

  // A prepared update refuses another download, also once the view has failed.
  for (const UpdatePhase phase : {UpdatePhase::ready, UpdatePhase::failed, UpdatePhase::available}) {
    // failed and available are phases from which a download may otherwise start. Setting them by
    // hand shows that the prepared update is what refuses, whatever the phase says.
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) { inner.view.phase = phase; }));
    const Answer again = call("update_download");
    EXPECT_FALSE(again.succeeded);
    EXPECT_EQ(boost::json::serialize(again.body), bare_code("UPGRADE_DOWNLOAD_NOT_READY"));
    EXPECT_EQ(state->view()->phase, phase);
  }
  // Still the three requests of the check and the first download: the refusals fetched nothing.
  EXPECT_EQ(host.requests().size(), 3u);
}

TEST_F(UpdateDownloadTest, TheStartRefusesAndLeavesTheStateAsItWas) {
  struct Case {
    const char* name;
    std::function<void(UpdateInner&)> setup;
    std::string_view label;
    std::string_view code;
  };
  // Puts a release in as well, so that the phase alone is the reason for the refusal. The case
  // without a release does the opposite: the right phase with nothing to fetch.
  const auto with_phase = [this](UpdatePhase phase) {
    return [this, phase](UpdateInner& inner) {
      inner.view.phase = phase;
      inner.view.available = release;
    };
  };
  for (const Case& c : std::vector<Case>{
           {"another window", with_phase(UpdatePhase::available), "settings", "WINDOW_DENIED"},
           {"no release found", [](UpdateInner& inner) { inner.view.phase = UpdatePhase::available; }, "main",
            "UPGRADE_NOT_AVAILABLE"},
           {"idle", with_phase(UpdatePhase::idle), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
           {"current", with_phase(UpdatePhase::current), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
           {"checking", with_phase(UpdatePhase::checking), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
           {"downloading", with_phase(UpdatePhase::downloading), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
           {"verifying", with_phase(UpdatePhase::verifying), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
           {"installing", with_phase(UpdatePhase::installing), "main", "UPGRADE_DOWNLOAD_NOT_READY"},
       }) {
    // The view is replaced whole and given traces of an earlier failure, an error and 9 bytes. An
    // accepted start would clear the error, so finding it again shows that the refusal came first.
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
      inner.view = UpdateView{};
      inner.view.error = "UPGRADE_DOWNLOAD_FAILED";
      inner.view.downloaded_bytes = 9;
      c.setup(inner);
    }));
    // An accepted start could not leave an old cancel standing, or it would end at once. A refused
    // one has no business lowering it, as the flag may belong to a download that is running.
    state->cancel_requested() = true;
    const auto before = state->view();
    const Answer answer = call("update_download", c.label);
    EXPECT_FALSE(answer.succeeded) << c.name;
    EXPECT_EQ(boost::json::serialize(answer.body), bare_code(c.code)) << c.name;
    EXPECT_EQ(state->view(), before) << c.name;
    EXPECT_TRUE(state->cancel_requested()) << c.name;
  }
  // Poisoned last, because from here on the answer is this code whatever the phase.
  state->poison_for_testing();
  EXPECT_EQ(boost::json::serialize(call("update_download").body), bare_code("UPGRADE_STATE_UNAVAILABLE"));
  EXPECT_TRUE(host.requests().empty());
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Every answer but the package's own fails after the start: the command succeeds with the failed view and
// both folders are gone.
TEST_F(UpdateDownloadTest, AnswersThatAreNotThePackageFailTheDownloadAndLeaveNothing) {
  host.serve("/moved", {.body = package});
  struct Case {
    const char* name;
    HostedAnswer answer;
    std::string_view code;
  };
  std::string longer = package + "x";
  // Differs from the package in the lowest bit of its last byte. The size is right, so only the
  // digest can tell.
  std::string wrong = package;
  wrong.back() = static_cast<char>(wrong.back() ^ 1);
  // The code shows where each answer is caught. A wrong status or declared length is a size
  // mismatch, even when a 500 carries the true package. Without a length, one byte too many is
  // still a matter of size, but one too few looks like an ordinary end and is found by the digest.
  // Only a connection broken halfway counts as a failed download.
  for (const Case& c : std::vector<Case>{
           {"a redirection",
            {.status = 302, .headers = {{"Location", "/moved"}}, .body = ""},
            "UPGRADE_DOWNLOAD_SIZE_MISMATCH"},
           {"not found", {.status = 404, .body = "missing"}, "UPGRADE_DOWNLOAD_SIZE_MISMATCH"},
           {"a server failure", {.status = 500, .body = package}, "UPGRADE_DOWNLOAD_SIZE_MISMATCH"},
           {"a false length",
            {.length = HostedAnswer::Length::given, .given_length = artifact.size + 1, .body = package},
            "UPGRADE_DOWNLOAD_SIZE_MISMATCH"},
           {"one byte more",
            {.length = HostedAnswer::Length::absent, .body = longer},
            "UPGRADE_DOWNLOAD_SIZE_MISMATCH"},
           {"one byte less",
            {.length = HostedAnswer::Length::absent, .body = package.substr(1)},
            "UPGRADE_DOWNLOAD_DIGEST_MISMATCH"},
           {"another byte",
            {.length = HostedAnswer::Length::absent, .body = wrong},
            "UPGRADE_DOWNLOAD_DIGEST_MISMATCH"},
           {"a connection that breaks",
            {.length = HostedAnswer::Length::declared, .body = package, .close_after = artifact.size / 2},
            "UPGRADE_DOWNLOAD_FAILED"},
       }) {
    host.serve(package_path(), c.answer);
    // The last case left the view failed, so the release is offered again to start each one alike.
    offer(release);
    const std::size_t requests = host.requests().size();
    const UpdateView view = view_of("update_download");
    expect_failed_and_clean(view, c.code, c.name);
    // The count may not pass the package's size, not even for the host that sends one byte more.
    EXPECT_LE(view.downloaded_bytes, artifact.size) << c.name;
    // Nothing but the package was asked for: no redirection was followed.
    EXPECT_EQ(host.requests().size(), requests + 1) << c.name;
    // The last request is the package's own, so the signature of a package that did not arrive
    // whole is not asked for.
    EXPECT_EQ(host.requests().back(), "GET " + package_path()) << c.name;
  }
}

TEST_F(UpdateDownloadTest, APackageWithoutALengthIsAcceptedFromAFailedView) {
  host.serve(package_path(), {.length = HostedAnswer::Length::absent, .body = package});
  offer(release);
  // Set after offer, which clears the error. A failed view that still knows its release is a valid
  // start, and so a download can be tried again without another check.
  ASSERT_TRUE(state->edit([](UpdateInner& inner) {
    inner.view.phase = UpdatePhase::failed;
    inner.view.error = "UPGRADE_DOWNLOAD_FAILED";
  }));
  const UpdateView view = view_of("update_download");
  EXPECT_EQ(view.phase, UpdatePhase::ready);
  EXPECT_EQ(view.error, std::nullopt);
  EXPECT_TRUE(prepared());
}

// Failures before anything is fetched.
TEST_F(UpdateDownloadTest, TheReleaseAndTheFoldersAreCheckedBeforeTheFetch) {
  host.serve(package_path(), {.body = package});
  releases::DesktopRelease misnamed = release;
  // A macOS name on a release that is otherwise right, with the true digest and size. The name has
  // to be refused by itself, before any address is made from it.
  misnamed.filename = "Norvane-1.4.0-0123456789ab-macos-x86_64-trial.dmg";
  struct Case {
    const char* name;
    releases::DesktopRelease offered;
    std::optional<fs::path> executable;
    std::optional<fs::path> data_root;
    std::string_view code;
  };
  for (const Case& c : std::vector<Case>{
           {"a file name of another platform", misnamed, installed() / "bin/norvane-desktop", data(),
            "UPGRADE_ARTIFACT_INVALID"},
           {"not run from an installed tree", release, std::nullopt, data(),
            "UPGRADE_INSTALLED_APP_REQUIRED"},
           {"no data root", release, installed() / "bin/norvane-desktop", std::nullopt,
            "PRIVATE_PATH_UNAVAILABLE"},
       }) {
    // The executable and the data root are given when a state is made, so each case needs a new
    // one.
    restart(c.executable, c.data_root);
    offer(c.offered);
    expect_failed_and_clean(view_of("update_download"), c.code, c.name);
  }
  EXPECT_TRUE(host.requests().empty());
}

// A package the release key signed as another release (an older one, another architecture's, or one under
// another name) is refused before anything of it is unpacked, whatever release it is offered as.
TEST_F(UpdateDownloadTest, APackageSignedAsAnotherReleaseIsRefusedBeforeItIsUnpacked) {
  const host_testing::TestBundleOptions released{
      .version = "1.4.0", .revision = std::string(download_revision), .private_key = key.private_pem};
  struct Case {
    const char* name;
    std::function<void(releases::DesktopRelease&)> offered_as;
  };
  // In each case the offer disagrees with the signed package in one respect. The transfer and the
  // detached signature are in order, because the true bytes and their own signature are served.
  for (const Case& c : std::vector<Case>{
           {"another version",
            [](releases::DesktopRelease& offered) {
              offered.version = "1.4.1";
              // The name is changed along with the version, so that the offer agrees with itself
              // and its disagreement with the package is all that is left to find. The 5 is the
              // length of "1.4.0".
              offered.filename.replace(offered.filename.find("1.4.0"), 5, "1.4.1");
            }},
           {"another architecture",
            [](releases::DesktopRelease& offered) {
              offered.architecture = "arm64";
              offered.filename.replace(offered.filename.find("x86_64"), 6, "arm64");
            }},
           {"another file name",
            [](releases::DesktopRelease& offered) {
              // Only the revision part of the name changes, by one character; version and
              // architecture still agree.
              offered.filename.replace(offered.filename.find("0123456789ab"), 12, "0123456789ac");
            }},
       }) {
    repackage(released);
    releases::DesktopRelease offered = release;
    c.offered_as(offered);
    // The signed package, with its own signature, served where the feed says the offered one is.
    host.serve("/releases/" + offered.version + "/" + offered.filename, {.body = package});
    // The signature has to stand at the offered address too. Were it missing, the download would
    // fail on the signature and never come to the identity.
    host.serve("/releases/" + offered.version + "/" + offered.filename + ".sig",
               {.body = read_file(directory.path() / "packages" / (artifact.filename + ".sig"))});
    // Reset so that the zero expected below belongs to this case: the refusal has to come before
    // attach_image.
    tools->attached = 0;
    offer(offered);
    expect_failed_and_clean(view_of("update_download"), "UPGRADE_PACKAGE_IDENTITY_MISMATCH", c.name);
    EXPECT_EQ(tools->attached, 0) << c.name;
  }
  // Offered as what it was signed as, the same package is staged.
  tools->attached = 0;
  host.serve(package_path(), {.body = package});
  offer(release);
  const UpdateView view = view_of("update_download");
  EXPECT_EQ(view.phase, UpdatePhase::ready);
  EXPECT_EQ(view.error, std::nullopt);
  // One unpack for a good package, which also shows that the counter does see unpacks.
  EXPECT_EQ(tools->attached, 1);
}

TEST_F(UpdateDownloadTest, StagingRefusesWhatIsNotTheReleasedTreeAndCleansUp) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string_view code;
  };
  const host_testing::TestBundleOptions released{
      .version = "1.4.0", .revision = std::string(download_revision), .private_key = key.private_pem};
  const auto other_key = host_testing::make_test_key(directory.path() / "keys", "other");
  for (const Case& c : std::vector<Case>{
           {"signed with another key",
            [&] {
              repackage({.version = "1.4.0",
                         .revision = std::string(download_revision),
                         .private_key = other_key.private_pem});
            },
            "PACKAGE_SIGNATURE_IDENTITY_MISMATCH"},
           {"another version than the release",
            [&] {
              // The tree says 1.4.1 while the release still says 1.4.0. Both signatures are good,
              // so only comparing the versions refuses it.
              repackage({.version = "1.4.1",
                         .revision = std::string(download_revision),
                         .private_key = key.private_pem});
            },
            "UPGRADE_PACKAGE_IDENTITY_MISMATCH"},
           {"a README beside the tree",
            [&] {
              repackage(released, {{"README", "read me"}});
            },
            "UPGRADE_DMG_INVALID"},
           {"a second top-level directory",
            [&] {
              // A member name ending in a slash is packed as a directory. The macOS image has
              // something called Applications beside its bundle; a Linux package may not.
              repackage(released, {{"Applications/", ""}});
            },
            "UPGRADE_DMG_INVALID"},
           {"not a package at all",
            [&] {
              package = std::string(4096, 'z');
              // Digest and size are made to fit the junk, so the transfer passes. The signature
              // still on the host is that of the package from the case before, which does not
              // cover these bytes.
              release.sha256 = norvane_platform::sha256_hex(package);
              release.size = package.size();
            },
            "UPGRADE_VERIFY_FAILED"},
       }) {
    // Has to run before the serving and the offer: it replaces `package` and the release's size
    // and digest, which both of them use.
    c.setup();
    host.serve(package_path(), {.body = package});
    offer(release);
    expect_failed_and_clean(view_of("update_download"), c.code, c.name);
  }
}

// Hidden entries at the package's top level are passed over, as on a disk image.
TEST_F(UpdateDownloadTest, HiddenEntriesBesideTheTreeArePassedOver) {
  repackage({.version = "1.4.0", .revision = std::string(download_revision), .private_key = key.private_pem},
            {{".hidden", "x"}, {".folder/", ""}});
  host.serve(package_path(), {.body = package});
  offer(release);
  const UpdateView view = view_of("update_download");
  EXPECT_EQ(view.phase, UpdatePhase::ready);
  EXPECT_EQ(view.error, std::nullopt);
  const auto held = prepared();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->staged_identity.version, "1.4.0");
  // The hidden file and folder are cleared away with the rest, not left behind because they were
  // passed over.
  EXPECT_TRUE(fs::is_empty(held->staging_dir / "unpacked"));
}

// The running tree is verified first: without a release key built in nothing of the package is opened.
TEST_F(UpdateDownloadTest, ARunningTreeWithoutAReleaseKeyFailsBeforeThePackageIsOpened) {
  // Tools without a release key, while the state was made with tools that have one. The missing
  // key therefore shows during the staging and not when the installed copy is recognised.
  auto keyless = host_tools::linux_backend({});
  host.serve(package_path(), {.body = package});
  offer(release);
  bind_update_commands(dispatcher,
                       {.state = state,
                        .endpoint =
                            [this] {
                              return download::ReleaseEndpoint{host.origin(), host.ca_file()};
                            },
                        .staging =
                            [&] {
                              // The staging host refers to the local `keyless`, so this binding
                              // may not be used once the test body has ended.
                              return download::StagingHost{*keyless, host_tools::linux_layout, std::nullopt};
                            },
                        .blocking = {},
                        .limits = {}});
  expect_failed_and_clean(view_of("update_download"), "UPGRADE_SIGNATURE_IDENTITY_UNCONFIGURED", "no key");
}

TEST_F(UpdateDownloadTest, AStagingTaskThePoolDropsIsAVerifyFailure) {
  host.serve(package_path(), {.body = package});
  offer(release);
  // Destroys the task without running it, as a pool that is shutting down may. The command must
  // notice that no result will come and answer with a failure instead of waiting for one.
  blocking = [](std::function<void()> dropped) { static_cast<void>(dropped); };
  expect_failed_and_clean(view_of("update_download"), "UPGRADE_VERIFY_FAILED", "dropped");
}

// A cancel during the transfer is seen within about a second, whether or not a chunk comes; one during
// staging once staging has ended. Either
// way the view is back at "available" with no error, and nothing is left.
TEST_F(UpdateDownloadTest, ACancelReturnsToAvailableAndLeavesNothing) {
  // The host holds the body back until the cancel has come, however long a loaded machine takes.
  host.serve(package_path(), {.body = package, .stall = 20s});
  offer(release);
  std::optional<UpdateView> ended;
  std::thread transfer([&] { ended = view_of("update_download"); });
  while (state->view()->phase != UpdatePhase::downloading) std::this_thread::yield();
  // While the transfer is under way the release is still in the view, yet a second download is
  // refused by the phase alone.
  const Answer second = call("update_download");
  EXPECT_EQ(boost::json::serialize(second.body), bare_code("UPGRADE_DOWNLOAD_NOT_READY"));
  // The cancel answers at once with the phase unchanged. Going back to available is the work of
  // the transfer's own thread, which is why it is joined before the view is looked at.
  EXPECT_EQ(view_of("update_cancel").phase, UpdatePhase::downloading);
  host.end_stalls();
  transfer.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, UpdatePhase::available);
  EXPECT_EQ(ended->error, std::nullopt);
  // Nothing was counted, because the host held the body back until the cancel was in.
  EXPECT_EQ(ended->downloaded_bytes, 0u);
  EXPECT_EQ(prepared(), std::nullopt);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  host.serve(package_path(), {.body = package});
  // Closed before the thread starts, or the package check could be over before the test gets to
  // cancel.
  tools->close_gate();
  std::thread staging([&] { ended = view_of("update_download"); });
  tools->wait_until_held();
  // Seen while the check is held, so the cancel surely falls into the staging and not into the
  // transfer.
  EXPECT_EQ(view_of("update_cancel").phase, UpdatePhase::verifying);
  EXPECT_EQ(boost::json::serialize(call("update_download").body),
            bare_code("UPGRADE_DOWNLOAD_NOT_READY"));
  tools->open_gate();
  staging.join();
  EXPECT_EQ(ended->phase, UpdatePhase::available);
  EXPECT_EQ(ended->error, std::nullopt);
  // The package had arrived whole, and a cancel does not set the count back. The view is available
  // again with the full size still in it.
  EXPECT_EQ(ended->downloaded_bytes, artifact.size);
  EXPECT_EQ(prepared(), std::nullopt);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// The package is read only once its detached signature, fetched from the package's address with ".sig", is
// the release key's over its bytes; a tree the release key signed inside a package it did not sign is
// refused all the same.
TEST_F(UpdateDownloadTest, APackageWithoutTheReleaseKeysDetachedSignatureIsRefused) {
  const auto other = host_testing::make_test_key(directory.path() / "keys", "other");
  const fs::path copy = directory.path() / "copy.tar.gz";
  norvane_desktop::testing::write_file(copy, package);
  // Signs a copy, so the package's own signature file stays as it is. The result is a well-formed
  // signature over the right bytes by the wrong key.
  host_testing::sign_test_package(copy, other.private_pem);
  struct Case {
    const char* name;
    HostedAnswer signature;
    std::string_view code;
  };
  // A missing signature, a wrong one, an unreadable one and an overlong one all end in the same
  // code, so the page cannot tell them apart.
  for (const Case& c : std::vector<Case>{
           {"no signature", {.status = 404, .body = "missing"}, "UPGRADE_VERIFY_FAILED"},
           {"another key's", {.body = read_file(directory.path() / "copy.tar.gz.sig")}, "UPGRADE_VERIFY_FAILED"},
           {"not a signature", {.body = "{}"}, "UPGRADE_VERIFY_FAILED"},
           {"too large", {.body = std::string(8192, ' ')}, "UPGRADE_VERIFY_FAILED"},
       }) {
    host.serve(package_path(), {.body = package});
    host.serve(package_path() + ".sig", c.signature);
    offer(release);
    expect_failed_and_clean(view_of("update_download"), c.code, c.name);
    // The last request is for the signature, so the package had been fetched and the failure lies
    // with the signature.
    EXPECT_EQ(host.requests().back(), "GET " + package_path() + ".sig") << c.name;
  }
}

// The whole-request limit of a package grows with its size; the guard against a stalled link stays.
TEST(PackageLimits, TheWholeRequestLimitGrowsWithThePackage) {
  const download::ClientLimits feed;
  struct Case {
    std::uint64_t size;
    std::chrono::seconds whole;
  };
  // The time allowed is 600 seconds plus the size divided by the slowest rate, in whole seconds:
  // one byte less than the rate adds nothing. The added part is capped at seven days, 604,800
  // seconds, so the largest possible size gives 605,400 seconds and does not overflow.
  for (const Case& c : std::vector<Case>{
           {0, 600s},
           {download::slowest_package_rate - 1, 600s},
           {1'000'000'000, 600s + std::chrono::seconds(1'000'000'000 / download::slowest_package_rate)},
           {std::numeric_limits<std::uint64_t>::max(), 600s + std::chrono::seconds(7 * 24 * 3600)},
       }) {
    const download::ClientLimits limits = download::package_limits(feed, c.size);
    EXPECT_EQ(limits.whole, c.whole) << c.size;
    // Only the limit for the whole request depends on the size. A link that goes silent is given
    // up as soon for a large package as for a small one.
    EXPECT_EQ(limits.read, feed.read) << c.size;
    EXPECT_EQ(limits.connect, feed.connect) << c.size;
  }
}

// A copy in a folder the user does not own (installed for all users) cannot install; a folder others may
// write is refused; either way nothing is fetched and no folder is made.
TEST_F(UpdateDownloadTest, AnApplicationFolderNotTheUsersAloneIsRefusedBeforeAnythingIsMade) {
  host.serve(package_path(), {.body = package});
  struct Case {
    const char* name;
    std::function<void()> setup;
    bool can_install;
    std::string_view code;
  };
  // Giving a folder to another user needs root, and root is not held back by mode bits. The
  // refusals can therefore not come from a failed write; owner and mode have to be looked at.
  for (const Case& c : std::vector<Case>{
           {"another user's folder", [&] { ASSERT_EQ(::chown(applications().c_str(), 65534, 65534), 0); }, false,
            "UPGRADE_APP_FOLDER_READ_ONLY"},
           {"a folder without its owner's write bit", [&] { fs::permissions(applications(), fs::perms(0555)); },
            false, "UPGRADE_APP_FOLDER_READ_ONLY"},
           {"a folder the group may write", [&] { fs::permissions(applications(), fs::perms(0775)); }, true,
            "UPGRADE_APP_FOLDER_UNSAFE"},
           {"a folder anyone may write", [&] { fs::permissions(applications(), fs::perms(0777)); }, true,
            "UPGRADE_APP_FOLDER_UNSAFE"},
       }) {
    // The case before may have left the folder with another owner or mode, so both are put right
    // first and each case shows one fault.
    ASSERT_EQ(::chown(applications().c_str(), ::geteuid(), ::getegid()), 0);
    fs::permissions(applications(), fs::perms(0755));
    c.setup();
    // Made after the folder was changed, so that the new state judges the folder as this case
    // leaves it.
    restart(installed() / "bin/norvane-desktop", data());
    // can_install and the download ask different things. A folder the group may write counts as
    // installable in the view, and the download refuses it all the same.
    EXPECT_EQ(state->view()->can_install, c.can_install) << c.name;
    offer(release);
    expect_failed_and_clean(view_of("update_download"), c.code, c.name);
    EXPECT_FALSE(fs::exists(data() / "updates")) << c.name;
  }
  EXPECT_TRUE(host.requests().empty());
  fs::permissions(applications(), fs::perms(0755));
}

// Once staged, the copy must stay the user's: a staged tree or application folder another user could have
// swapped is refused before the handoff.
TEST_F(UpdateDownloadTest, AStagedCopyOrFolderOthersCouldChangeIsRefusedBeforeTheHandoff) {
  host.serve(package_path(), {.body = package});
  offer(release);
  ASSERT_EQ(view_of("update_download").phase, UpdatePhase::ready);
  const auto held = prepared();
  ASSERT_TRUE(held);
  const updates::DesktopPackageIdentity verified = held->staged_identity;
  // The untouched copy has to pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(held->revalidate({*tools, host_tools::linux_layout}));
  struct Case {
    const char* name;
    fs::path path;
    std::function<void(const fs::path&)> spoil;
    std::function<void(const fs::path&)> restore;
    std::string_view code;
  };
  const auto owner = [](uid_t uid) {
    // lchown changes the entry itself and would not follow a link to its target.
    return [uid](const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0); };
  };
  const auto mode = [](unsigned bits) { return [bits](const fs::path& path) { fs::permissions(path, fs::perms(bits)); }; };
  const fs::path staging_folder = held->staged_app.parent_path();
  // The faults lie at different depths: the folder around the staged tree, a directory and a
  // single file inside it, and the application folder above. The last has a code of its own, since
  // there the staged copy is not at fault.
  for (const Case& c : std::vector<Case>{
           {"a staging folder of another user", staging_folder, owner(65534), owner(::geteuid()),
            "UPGRADE_STAGED_APP_UNSAFE"},
           {"a staging folder anyone may write", staging_folder, mode(0777), mode(0700), "UPGRADE_STAGED_APP_UNSAFE"},
           {"a staged file of another user", held->staged_app / "share/norvane/info.json", owner(65534),
            owner(::geteuid()), "UPGRADE_STAGED_APP_UNSAFE"},
           {"a staged directory the group may write", held->staged_app / "bin", mode(0775), mode(0755),
            "UPGRADE_STAGED_APP_UNSAFE"},
           {"an application folder anyone may write", applications(), mode(0777), mode(0755),
            "UPGRADE_APP_FOLDER_UNSAFE"},
       }) {
    c.spoil(c.path);
    const auto checked = held->revalidate({*tools, host_tools::linux_layout});
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error(), c.code) << c.name;
    c.restore(c.path);
    // Passing again after the restore shows that the one change was the reason for the refusal,
    // and gives the next case a clean start.
    EXPECT_TRUE(held->revalidate({*tools, host_tools::linux_layout})) << c.name;
  }
  EXPECT_EQ(held->staged_identity, verified);
}

// An ELF header of the arm64 machine, which is all the verification reads of an executable.
std::string arm64_program() {
  // 64 bytes is the size of a 64-bit ELF header; whatever is not set below stays zero.
  std::string header(64, '\0');
  // The literal is in two pieces because E is a hexadecimal digit: written as one, the escape
  // would run on into the letter.
  header.replace(0, 4, "\x7f" "ELF");
  header[4] = 2;  // 64-bit
  header[5] = 1;  // little-endian
  header[6] = 1;
  header[16] = 2;  // an executable
  // The machine number of AArch64 in ELF. The field has two bytes with the low one first, and 183
  // fits into the low one, so the next stays zero. The cast is needed where char is signed, as 183
  // is above 127.
  header[18] = static_cast<char>(183);
  return header;
}

// An arm64 copy is offered no x86_64 release, and a staged x86_64 tree is refused.
TEST_F(UpdateDownloadTest, AnArm64CopyIsOfferedNoX86ReleaseAndRefusesAnX86Tree) {
  const fs::path program = directory.path() / "arm64-program";
  norvane_desktop::testing::write_file(program, arm64_program());
  fs::remove_all(installed());
  std::map<std::string, fs::path> executables;
  // All four programs are replaced, so that the installed tree is arm64 throughout and agrees with
  // the architecture in its metadata.
  for (const auto name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) executables[name] = program;
  host_testing::make_test_bundle(
      {.version = "1.3.0", .architecture = "arm64", .private_key = key.private_pem, .executables = executables},
      installed());
  // The state from SetUp was made for the x86_64 tree, so a new one is needed to see the arm64
  // copy.
  restart(installed() / "bin/norvane-desktop", data());
  EXPECT_EQ(state->architecture(), "arm64");

  releases::DesktopArtifact feed_artifact{"Linux",       "x86_64",          "tar.gz",        "debian-12",
                                          "self-signed", artifact.filename, artifact.sha256, artifact.size};
  const releases::WebsiteReleasesV2 feed{
      std::string(releases::feed_schema),
      {releases::WebsiteReleaseV2{"1.4.0", "stable", "2026-12-01T10:00:00Z", {"说明", "notes"}, {feed_artifact}}}};
  host.serve("/releases.json", {.body = norvane_domain::json::to_compact(json_codec::to_value(feed))});
  const UpdateView checked = view_of("update_check");
  // 1.4.0 is newer, but its only package is for x86_64. For this copy that means nothing to offer,
  // not a failed check.
  EXPECT_EQ(checked.phase, UpdatePhase::current);
  EXPECT_EQ(checked.available, std::nullopt);

  // Were the x86_64 release offered all the same, its tree would not be staged.
  host.serve(package_path(), {.body = package});
  // Passes over the check's choice. Digest, size and signature are all right, so the architecture
  // is what remains to be refused.
  offer(release);
  expect_failed_and_clean(view_of("update_download"), "UPGRADE_PACKAGE_IDENTITY_MISMATCH", "x86_64 tree");
}

// What earlier updates left goes at the start: staging directories and folders (whatever their modes) but
// the prepared update's, and every previous copy but the newest. A running download's folders are never
// touched: the pruning gives way to it.
TEST_F(UpdateDownloadTest, LeftoversOfEarlierUpdatesArePrunedButTheNewestPreviousCopy) {
  host.serve(package_path(), {.body = package});
  offer(release);
  // A real download provides the prepared update, whose two folders the pruning must tell from
  // leftovers of the same naming.
  ASSERT_EQ(view_of("update_download").phase, UpdatePhase::ready);
  const auto held = prepared();
  ASSERT_TRUE(held);
  const auto make = [](const fs::path& path) {
    fs::create_directories(path / "inner/deeper");
    norvane_desktop::testing::write_file(path / "inner/file", "x");
    // The file is written before the modes are narrowed, since 0500 lets an ordinary user add
    // nothing to the folder. For the same reason the pruning has to widen the modes before it can
    // empty such a tree.
    fs::permissions(path / "inner/deeper", fs::perms(0));
    fs::permissions(path / "inner", fs::perms(0500));
  };
  // As long as a real id, so that the leftovers are named just like the prepared update's folders
  // and only the id sets them apart.
  const std::string old_id(64, 'a');
  make(data() / "updates" / old_id);
  make(applications() / (".norvane-update-" + old_id));
  const fs::path older = applications() / ".norvane-previous-0123456789ab-older";
  const fs::path newer = applications() / ".norvane-previous-0123456789ab-newer";
  make(older);
  make(newer);
  // Set after make, because creating entries in a folder renews its time. Age is decided by this
  // time and not by the name.
  fs::last_write_time(older, fs::file_time_type::clock::now() - 1h);

  {
    // Holds the mutex a download holds while it works. The pruning is tried from another thread
    // because a thread may not try a standard mutex it already holds; that join returns shows that
    // the pruning gave up and did not wait.
    std::lock_guard download(state->staging_mutex());
    std::thread([&] { updates::prune_leftovers(*state, host_tools::linux_layout); }).join();
    EXPECT_TRUE(fs::exists(data() / "updates" / old_id));
  }
  updates::prune_leftovers(*state, host_tools::linux_layout);
  std::vector<std::string> found = leftovers();
  std::sort(found.begin(), found.end());
  // What may stay: the prepared update's directory in the data root, its folder beside the
  // installed tree, and the newer previous copy. Both lists are sorted because a directory is read
  // in no particular order.
  std::vector<std::string> expected{held->staging_dir.filename().native(),
                                    held->staged_app.parent_path().filename().native(), newer.filename().native()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(held->revalidate({*tools, host_tools::linux_layout}));
}

// The pruning works in the user's own "updates" folder only, never through a link in its place, and counts
// only the user's own real directories as previous copies: a link named as one, however new, is neither kept
// in the real copy's stead nor followed, and another user's folder of that name is left alone.
TEST_F(UpdateDownloadTest, PruningFollowsNoLinkAndCountsOnlyTheUsersOwnCopies) {
  const auto now = fs::file_time_type::clock::now();
  const fs::path elsewhere = directory.path() / "elsewhere";
  fs::create_directories(elsewhere / "folder");
  // Together with the folder, something to lose: if the pruning went through either link, these
  // would be gone.
  norvane_desktop::testing::write_file(elsewhere / "file", "x");
  fs::create_directories(data());
  // The link stands exactly where the pruning expects its own folder.
  fs::create_directory_symlink(elsewhere, data() / "updates");
  const fs::path newest = applications() / ".norvane-previous-0123456789ab-newest";
  const fs::path older = applications() / ".norvane-previous-0123456789ab-older";
  const fs::path planted = applications() / ".norvane-previous-0123456789ab-planted";
  fs::create_directories(newest / "bin");
  fs::create_directories(older / "bin");
  fs::create_directory_symlink(elsewhere, planted);
  // Times are set once the folders are filled, as filling them would renew the times.
  fs::last_write_time(older, now - 2h);
  fs::last_write_time(newest, now - 1h);
  // The link's target is newer than either copy.
  fs::last_write_time(elsewhere, now);

  updates::prune_leftovers(*state, host_tools::linux_layout);
  EXPECT_TRUE(fs::is_symlink(data() / "updates"));
  EXPECT_TRUE(fs::is_directory(elsewhere / "folder"));
  EXPECT_EQ(read_file(elsewhere / "file"), "x");
  EXPECT_TRUE(fs::is_directory(newest / "bin"));
  // The real copies are still ranked among themselves. Had the link been counted as the newest,
  // `newest` would have been removed in its favour.
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::is_symlink(planted));

  // All that comes before this line is checked for every user; only the rest needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user's";
  constexpr uid_t other = 65534;
  // Removes the link itself and leaves its target alone, so that a real folder can take its place.
  fs::remove(data() / "updates");
  fs::create_directories(data() / "updates" / std::string(64, 'b'));
  // A group of -1 leaves the group as it is; only the owner changes.
  ASSERT_EQ(::chown((data() / "updates").c_str(), other, static_cast<gid_t>(-1)), 0);
  const fs::path theirs = applications() / ".norvane-previous-0123456789ab-theirs";
  // Made last and so the newest of all. If it counted as a previous copy, the user's own `newest`
  // would be pruned.
  fs::create_directories(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), other, static_cast<gid_t>(-1)), 0);
  updates::prune_leftovers(*state, host_tools::linux_layout);
  EXPECT_TRUE(fs::is_directory(data() / "updates" / std::string(64, 'b')));
  EXPECT_TRUE(fs::is_directory(newest / "bin"));
  EXPECT_TRUE(fs::is_directory(theirs));
}

// Beside the installed copy nothing is removed when the folder that holds it is not the user's alone: another
// user's, or one others may write into, where a copy of that name may be someone else's.
TEST_F(UpdateDownloadTest, PruningRemovesNothingBesideTheCopyInAFolderNotTheUsersAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user's";
  constexpr uid_t other = 65534;
  const fs::path newest = applications() / ".norvane-previous-0123456789ab-newest";
  const fs::path older = applications() / ".norvane-previous-0123456789ab-older";
  const fs::path staging = applications() / (".norvane-update-" + std::string(64, 'c'));
  struct Case {
    const char* name;
    uid_t owner;
    fs::perms mode;
  };
  // The sticky bit keeps others from removing what is not theirs, but they can still put a folder
  // of a matching name there, so it makes no difference to the pruning.
  for (const Case& c : std::vector<Case>{{"another user's folder", other, fs::perms(0755)},
                                         {"a folder open to everyone", ::geteuid(), fs::perms(0777)},
                                         {"a sticky folder open to everyone", ::geteuid(), fs::perms(01777)}}) {
    // Makes again whatever is missing, so each case has something to lose in all three places.
    for (const fs::path& path : {newest, older, staging}) fs::create_directories(path / "bin");
    fs::last_write_time(older, fs::file_time_type::clock::now() - 1h);
    ASSERT_EQ(::chown(applications().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    fs::permissions(applications(), c.mode);
    updates::prune_leftovers(*state, host_tools::linux_layout);
    // Owner and mode are put right before the results are read, so that what is checked is the
    // effect of the pruning alone.
    ASSERT_EQ(::chown(applications().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    fs::permissions(applications(), fs::perms(0755));
    for (const fs::path& path : {newest, older, staging}) EXPECT_TRUE(fs::is_directory(path / "bin")) << c.name;
  }
  // The same three folders in a folder that is the user's alone: now two of them go. That shows it
  // was the owner and mode above, not the names, that kept them.
  updates::prune_leftovers(*state, host_tools::linux_layout);
  EXPECT_TRUE(fs::is_directory(newest));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(staging));
}

// The installed copy's folder is reached a name at a time: one reached through a link another user may have
// planted is unsafe, while the user's own link in a folder of theirs leads to it as before.
TEST(CheckAppFolder, ALinkAnotherUserMayHavePlantedOnTheWayIsUnsafe) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  TemporaryDirectory directory;
  const fs::path real = directory.path() / "real";
  const fs::path shared = directory.path() / "shared";
  fs::create_directories(real / "opt");
  fs::create_directories(shared);
  fs::permissions(real, fs::perms(0755));
  fs::permissions(real / "opt", fs::perms(0755));
  // Open to everyone with the sticky bit, like a shared temporary folder, where anyone can put a
  // link.
  fs::permissions(shared, fs::perms(01777));
  fs::create_directory_symlink(real, shared / "planted");
  // lchown gives away the link and not the folder it leads to. Both links have the same target, so
  // the way there is all that differs between the two expectations.
  ASSERT_EQ(::lchown((shared / "planted").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  fs::create_directory_symlink(real, directory.path() / "mine");
  EXPECT_EQ(updates::check_app_folder(shared / "planted" / "opt"), std::unexpected(updates::AppFolderRefusal::unsafe));
  EXPECT_TRUE(updates::check_app_folder(directory.path() / "mine" / "opt"));
}

// Quitting the application during the staging ends the download as a cancel does.
TEST_F(UpdateDownloadTest, QuittingDuringTheStagingEndsTheDownloadLikeACancel) {
  std::atomic<bool> quitting = false;
  // A new binding is needed because the one from SetUp has no `quitting`. The flag is atomic, as
  // the staging's thread reads it while this one sets it.
  restart(installed() / "bin/norvane-desktop", data(), [&] { return quitting.load(); });
  host.serve(package_path(), {.body = package});
  offer(release);
  tools->close_gate();
  std::optional<UpdateView> ended;
  std::thread staging([&] { ended = view_of("update_download"); });
  tools->wait_until_held();
  // Set while the check is held and before the gate opens, so whatever looks at it afterwards
  // finds it true. Set after open_gate, it could come too late.
  quitting = true;
  tools->open_gate();
  staging.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, UpdatePhase::available);
  EXPECT_EQ(ended->error, std::nullopt);
  EXPECT_EQ(prepared(), std::nullopt);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A release host that drips a byte a second holds neither a cancel nor the exit: the detached signature and
// the feed end soon after either, whatever is left of their bodies, and a download leaves nothing behind.
// Nor does it hold a download past the signature's own whole-request limit, however large the package.
TEST_F(UpdateDownloadTest, ACancelOrTheExitEndsADrippedSignatureOrFeed) {
  releases::DesktopArtifact feed_artifact{"Linux",       "x86_64",          "tar.gz",        "debian-12",
                                          "self-signed", artifact.filename, artifact.sha256, artifact.size};
  const releases::WebsiteReleasesV2 feed{
      std::string(releases::feed_schema),
      {releases::WebsiteReleaseV2{
          "1.4.0", "stable", "2026-12-01T10:00:00Z", {"说明", "notes"}, {feed_artifact}}}};
  const std::string feed_body = norvane_domain::json::to_compact(json_codec::to_value(feed));
  const std::string signature = read_file(directory.path() / "packages" / (artifact.filename + ".sig"));
  // Dripped at a byte a second, either body takes far longer than the wait for its end below.
  ASSERT_GT(signature.size(), 90u);
  // More than 90 bytes at one a second last over 90 seconds, longer than the 60 the loop below
  // waits. A body that simply ran to its end could therefore not pass for one that was stopped.
  ASSERT_GT(feed_body.size(), 90u);
  enum class Stop { cancel, quit, none };
  struct Case {
    const char* name;
    const char* command;
    std::string dripped_path;
    Stop stop;
    UpdatePhase phase;
    std::optional<std::string> error;
    download::ClientLimits limits{};
  };
  // A download ended by a cancel or the exit returns to available without an error, as its release
  // is still known. A check has no such state to return to and fails with the cancelled code. The
  // last case is stopped by nobody and ends by its limit of 2 seconds.
  for (const Case& c : std::vector<Case>{
           {"cancel during the signature", "update_download", package_path() + ".sig", Stop::cancel,
            UpdatePhase::available, std::nullopt},
           {"exit during the signature", "update_download", package_path() + ".sig", Stop::quit,
            UpdatePhase::available, std::nullopt},
           {"exit during the feed", "update_check", "/releases.json", Stop::quit, UpdatePhase::failed,
            std::string(download::cancelled)},
           {"the signature's whole-request limit", "update_download", package_path() + ".sig", Stop::none,
            UpdatePhase::failed, std::string(download::download_failed), {.signature = 2s}},
       }) {
    // A host of its own for each case: the drip of one that has been let go does not start again.
    host_testing::ReleaseHost dripper(directory.path() / "dripper" / c.name);
    std::atomic<bool> quitting = false;
    // A new state for each case, so that no phase, error or cancel flag of the one before is
    // carried over.
    state = updates::UpdateState::create_for_testing(
        "0.5.3", data(), {installed() / "bin/norvane-desktop", host_tools::linux_layout, *tools});
    bind_update_commands(dispatcher, {.state = state,
                                      .endpoint =
                                          [&] {
                                            return download::ReleaseEndpoint{dripper.origin(), dripper.ca_file()};
                                          },
                                      .staging = [this] { return staging_host(); },
                                      .blocking = {},
                                      .limits = c.limits,
                                      .quitting = [&] { return quitting.load(); }});
    dripper.serve("/releases.json", {.body = feed_body});
    dripper.serve(package_path(), {.body = package});
    dripper.serve(package_path() + ".sig", {.body = signature});
    // Served after the ordinary answers and in place of one of them: everything up to this path
    // comes at full speed, and this body a byte a second.
    dripper.serve(c.dripped_path, {.body = c.dripped_path == "/releases.json" ? feed_body : signature, .drip = 1s});
    offer(release);

    std::optional<UpdateView> ended;
    std::atomic<bool> done = false;
    std::thread command([&] {
      ended = view_of(c.command);
      // Set after `ended` is written. The loop below watches this flag and not the optional, which
      // may only be read once the thread is joined.
      done = true;
    });
    // The dripped path has to be the latest request. For a signature this means that the package
    // is already through and the stop falls into the right transfer.
    const auto dripping = [&] {
      const auto requests = dripper.requests();
      return !requests.empty() && requests.back() == "GET " + c.dripped_path;
    };
    for (auto waited = 0ms; !dripping() && waited < 60s; waited += 10ms) std::this_thread::sleep_for(10ms);
    if (!dripping()) {
      // The command's thread writes into this frame: it ends before the test does.
      dripper.end_stalls();
      // Either of the two may be what the command is waiting for, so both are given before the
      // join.
      quitting = true;
      command.join();
      FAIL() << c.name << ": the host never began to drip " << c.dripped_path;
    }
    // Some of the body has come before the stop.
    std::this_thread::sleep_for(1500ms);
    // For the case without a stop the limit is already running by now, so the time measured is
    // shorter than the limit itself.
    const auto stopped_at = std::chrono::steady_clock::now();
    if (c.stop == Stop::cancel) {
      // The signature belongs to the downloading phase as the package does; verifying has not
      // begun.
      EXPECT_EQ(view_of("update_cancel").phase, UpdatePhase::downloading) << c.name;
    }
    if (c.stop == Stop::quit) quitting = true;
    for (auto waited = 0ms; !done && waited < 60s; waited += 10ms) std::this_thread::sleep_for(10ms);
    const auto took = std::chrono::steady_clock::now() - stopped_at;
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is not joined,
    // which ends the whole program.
    EXPECT_TRUE(done) << c.name << ": still running a minute after the stop";
    // A transfer that held on is let go, so that the command's thread ends before the test goes on.
    dripper.end_stalls();
    command.join();
    std::cout << c.name << ": ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << (c.stop == Stop::none ? " ms after the wait for it began\n" : " ms after the stop\n");
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(ended->phase, c.phase) << c.name;
    EXPECT_EQ(ended->error, c.error) << c.name;
    EXPECT_EQ(prepared(), std::nullopt) << c.name;
    // The package had already been written to disk when the stop came, so the clean-up has real
    // files to remove.
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.name;
  }
}

// ----- The staging steps against the fakes of the macOS tools -----

// One staging against fresh fakes whose attached image holds a verifiable bundle and the Applications link.
struct MacosStagingBench {
  MacosStagingBench() {
    host_testing::answer_for_macos_test_bundle(fakes);
    host_testing::make_macos_test_bundle(fakes.attach_tree(), host_tools::controlled_trial);
    // The link need not lead anywhere on the machine that runs the test; what it says is what
    // counts.
    fs::create_directory_symlink("/Applications", fakes.attach_tree() / "Applications");
    fs::create_directories(staging_dir());
    fs::create_directories(staging_folder());
    // Five bytes that are no disk image. The fake tools answer for it, and the attached content
    // comes from attach_tree.
    norvane_desktop::testing::write_file(image(), "image");
  }

  fs::path staging_dir() const { return directory.path() / "updates/id"; }
  fs::path staging_folder() const { return directory.path() / "Applications/.Norvane-update-id"; }
  fs::path image() const { return staging_dir() / "package.dmg"; }
  fs::path mount_point() const { return staging_dir() / "volume"; }
  fs::path destination() const { return staging_folder() / "Norvane.app"; }

  std::unique_ptr<host_tools::HostTools> tools() const {
    host_tools::ToolLimits limits;
    // Looks at a running tool every 10 ms, so that the many short calls do not add up to a slow
    // test.
    limits.poll = 10ms;
    return host_tools::macos_backend(
        {.tool_root = fakes.root(), .search_path = std::nullopt, .limits = limits});
  }

  updates::Result<updates::DesktopPackageIdentity> stage() const {
    // The staging host only refers to the tools, so they are kept in a local for the length of the
    // call.
    const auto backend = tools();
    return download::stage_dmg(image(), mount_point(), destination(), release,
                               {*backend, host_tools::macos_layout, std::nullopt});
  }

  // The verification's tool lines for a copy, in order.
  static std::vector<std::string> verification_lines(const fs::path& copy) {
    // The weak form accepts a path that does not exist. It is needed because the lines for the
    // mounted bundle are put together after the image has been detached and the mount point is
    // empty.
    const std::string app = fs::weakly_canonical(copy).native();
    std::vector<std::string> lines;
    for (const auto key : {"CFBundleIdentifier", "CFBundleShortVersionString", "LSMinimumSystemVersion"})
      lines.push_back("/usr/bin/plutil\t-extract\t" + std::string(key) + "\traw\t-o\t-\t" + app +
                      "/Contents/Info.plist");
    // Each program is checked by itself, seal before architecture, and the bundle's own seal comes
    // after all four. With three metadata reads and two lines for the bundle that makes 13 lines
    // for a copy.
    for (const auto name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) {
      lines.push_back("/usr/bin/codesign\t--verify\t--strict\t" + app + "/Contents/MacOS/" + name);
      lines.push_back("/usr/bin/lipo\t-archs\t" + app + "/Contents/MacOS/" + name);
    }
    lines.push_back("/usr/bin/codesign\t--verify\t--strict\t" + app);
    lines.push_back("/usr/bin/codesign\t--display\t--verbose=4\t" + app);
    return lines;
  }

  std::string attach_line() const {
    return "/usr/bin/hdiutil\tattach\t-readonly\t-nobrowse\t-mountpoint\t" + mount_point().native() + "\t" +
           image().native();
  }
  std::string detach_line() const { return "/usr/bin/hdiutil\tdetach\t" + mount_point().native(); }

  TemporaryDirectory directory;
  // Declared after `directory`, whose path it uses: members are built in this order and destroyed
  // in the reverse one.
  host_testing::FakeTools fakes{directory.path() / "fakes"};
  // The digest is not that of the image's bytes and the staging succeeds nevertheless: digests are
  // compared in the download, before stage_dmg is reached.
  releases::DesktopRelease release{"1.4.0",
                                   {"说明", "notes"},
                                   "arm64",
                                   "self-signed",
                                   "Norvane-1.4.0-0123456789ab-macos-arm64-trial.dmg",
                                   std::string(64, 'a'),
                                   5};
};

TEST(MacosStagingTest, RunsTheToolsInOrderAndDetachesTheImage) {
  const MacosStagingBench bench;
  // A hidden entry at the top level is passed over.
  norvane_desktop::testing::write_file(bench.fakes.attach_tree() / ".VolumeIcon.icns", "icon");
  const auto identity = bench.stage();
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(identity->app_path, fs::canonical(bench.destination()).native());
  // The bundle is verified twice, on the mounted image before it is copied and at its destination
  // afterwards, and the image is detached only then. That makes 30 calls: verify, attach, 13,
  // copy, 13, detach.
  std::vector<std::string> expected{"/usr/bin/hdiutil\tverify\t" + bench.image().native(),
                                    bench.attach_line()};
  for (auto& line : MacosStagingBench::verification_lines(bench.mount_point() / "Norvane.app"))
    expected.push_back(std::move(line));
  expected.push_back("/usr/bin/ditto\t" + (bench.mount_point() / "Norvane.app").native() + "\t" +
                     bench.destination().native());
  for (auto& line : MacosStagingBench::verification_lines(bench.destination()))
    expected.push_back(std::move(line));
  expected.push_back(bench.detach_line());
  EXPECT_EQ(bench.fakes.calls(), expected);
  // The mount point stays as an empty folder; removing it is not the staging's task.
  EXPECT_TRUE(fs::is_empty(bench.mount_point()));
}

TEST(MacosStagingTest, TheFirstFailureWinsAndAnOpenedImageIsAlwaysClosed) {
  struct Case {
    const char* name;
    std::function<void(const MacosStagingBench&)> setup;
    std::string_view code;
    bool attached;
  };
  const auto tree_of = [](const MacosStagingBench& bench) { return bench.fakes.attach_tree(); };
  // Once the image is attached it has to be detached, however the staging went; before that there
  // is nothing to detach. A failing detach replaces the result before it, be it a good identity or
  // the refusal of the README, because the image may still be mounted.
  for (const Case& c : std::vector<Case>{
           {"the image does not verify",
            [](const auto& bench) { bench.fakes.answer("hdiutil-verify", {.status = 1}); },
            "UPGRADE_VERIFY_FAILED", false},
           {"the attach fails",
            [](const auto& bench) { bench.fakes.answer("hdiutil-attach", {.status = 1}); },
            "UPGRADE_VERIFY_FAILED", false},
           {"a visible file beside the bundle",
            [&](const auto& bench) {
              norvane_desktop::testing::write_file(tree_of(bench) / "README", "read me");
            },
            "UPGRADE_DMG_INVALID", true},
           {"Applications is a folder",
            [&](const auto& bench) {
              fs::remove(tree_of(bench) / "Applications");
              fs::create_directory(tree_of(bench) / "Applications");
            },
            "UPGRADE_DMG_INVALID", true},
           {"Applications links elsewhere",
            [&](const auto& bench) {
              // A link of the right name is not enough: its target has to be /Applications itself
              // and not a folder below it.
              fs::remove(tree_of(bench) / "Applications");
              fs::create_directory_symlink("/Applications/Other", tree_of(bench) / "Applications");
            },
            "UPGRADE_DMG_INVALID", true},
           {"the bundle's seal is broken",
            [](const auto& bench) { bench.fakes.answer("codesign-verify", {.status = 1}); },
            "PACKAGE_VERIFY_FAILED", true},
           {"the copy fails", [](const auto& bench) { bench.fakes.answer("ditto", {.status = 1}); },
            "UPGRADE_VERIFY_FAILED", true},
           {"the detach fails after a good staging",
            [](const auto& bench) { bench.fakes.answer("hdiutil-detach", {.status = 1}); },
            "UPGRADE_DMG_DETACH_FAILED", true},
           {"the detach fails after a bad image",
            [&](const auto& bench) {
              norvane_desktop::testing::write_file(tree_of(bench) / "README", "read me");
              bench.fakes.answer("hdiutil-detach", {.status = 1});
            },
            "UPGRADE_DMG_DETACH_FAILED", true},
       }) {
    // New fakes for each case, as they keep both the answers set for them and the list of calls.
    const MacosStagingBench bench;
    c.setup(bench);
    const auto staged = bench.stage();
    ASSERT_FALSE(staged) << c.name;
    EXPECT_EQ(staged.error(), c.code) << c.name;
    const auto calls = bench.fakes.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), bench.detach_line()), c.attached ? 1 : 0) << c.name;
    // The detach comes last as well as once, so nothing touches the mounted tree after it.
    EXPECT_EQ(!calls.empty() && calls.back() == bench.detach_line(), c.attached) << c.name;
  }
}

// The running bundle is verified before the image is touched: a "developer-id" one needs a configured team.
TEST(MacosStagingTest, ADeveloperIdRunningBundleWithoutATeamFailsBeforeTheImageIsOpened) {
  const MacosStagingBench bench;
  const fs::path folder = bench.directory.path() / "installed";
  // Signed as developer-id, while bench.tools() configures no team. The installed copy is still
  // recognised, so the refusal comes from verifying it and not from finding it.
  const fs::path bundle = host_testing::make_macos_test_bundle(folder, host_tools::developer_id);
  const auto tools = bench.tools();
  const updates::UpdateState state = updates::UpdateState::create_for_testing(
      "0.5.3", bench.directory.path() / "data",
      {bundle / "Contents/MacOS/norvane-desktop", host_tools::macos_layout, *tools});
  ASSERT_TRUE(state->app_bundle());
  host_testing::ReleaseHost host(bench.directory.path() / "host");
  const std::string image = "image bytes";
  releases::DesktopRelease release = bench.release;
  // Digest and size fit the served bytes, so the transfer succeeds and the download gets as far as
  // the verification.
  release.sha256 = norvane_platform::sha256_hex(image);
  release.size = image.size();
  host.serve("/releases/1.4.0/" + release.filename, {.body = image});
  ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
    inner.view.phase = UpdatePhase::available;
    inner.view.available = release;
  }));
  // Runs its task at once on this thread, so `answered` is filled by the time dispatch returns and
  // may be read without waiting.
  bridge::Dispatcher dispatcher{[](std::function<void()> task) { task(); }};
  bind_update_commands(dispatcher,
                       {.state = state,
                        .endpoint =
                            [&] {
                              return download::ReleaseEndpoint{host.origin(), host.ca_file()};
                            },
                        .staging =
                            [&] {
                              return download::StagingHost{*tools, host_tools::macos_layout, std::nullopt};
                            },
                        .blocking = {},
                        .limits = {}});
  std::optional<Answer> answered;
  bridge::Invocation invocation{
      "update_download", {}, "main", [&](Answer answer) { answered = std::move(answer); }};
  ASSERT_TRUE(dispatcher.dispatch(invocation));
  ASSERT_TRUE(answered && answered->succeeded);
  const auto view = json_codec::from_value<UpdateView>(answered->body);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->phase, UpdatePhase::failed);
  EXPECT_EQ(view->error, "UPGRADE_SIGNATURE_IDENTITY_UNCONFIGURED");
  EXPECT_EQ(host.requests().size(), 1u);
  // Other tools may well appear here, as the running bundle is examined with them. Opening or
  // copying the image is what must not have happened.
  for (const std::string& line : bench.fakes.calls()) {
    EXPECT_FALSE(line.starts_with("/usr/bin/hdiutil")) << line;
    EXPECT_FALSE(line.starts_with("/usr/bin/ditto")) << line;
  }
  EXPECT_TRUE(fs::is_empty(bench.directory.path() / "data/updates"));
  // The installed bundle is the one entry left, so no staging folder remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace norvane_desktop::commands
