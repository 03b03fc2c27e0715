// The update commands through the dispatcher, with checks against a local HTTPS release host.

#include "norvane/desktop/commands/update_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include <boost/json/serialize.hpp>

#include "desktop_test_support.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/testing/release_host.hpp"
#include "update_test_support.hpp"

namespace norvane_desktop::commands {
namespace {

namespace fs = std::filesystem;
namespace releases = norvane_host_runtime::releases;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace json_codec = norvane_domain::json::codec;
using bridge::Answer;
using norvane_desktop::testing::bare_code;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop_host_effects::testing::HostedAnswer;
using norvane_desktop_host_effects::testing::ReleaseHost;
using updates::UpdateInner;
using updates::UpdatePhase;
using updates::UpdateRecovery;
using updates::UpdateView;

const std::string digest_a(64, 'a');
const std::string digest_b(64, 'b');

// A feed with one stable release carrying this platform's x86_64 desktop package.
releases::WebsiteReleasesV2 feed_of(const std::string& version, const std::string& sha256 = digest_a) {
  // Platform, format, minimum system and the fixed name parts come from the feed description of
  // the platform under build, so the artifact fits wherever the test runs. The architecture is
  // fixed at x86_64, the one that chosen asks for.
  const auto& platform = releases::build_desktop_feed;
  releases::DesktopArtifact artifact{std::string(platform.platform),
                                     "x86_64",
                                     std::string(platform.format),
                                     std::string(platform.minimum_os),
                                     "self-signed",
                                     "Norvane-" + version + "-a1b2c3d4e5f6" + std::string(platform.name_platform) +
                                         "x86_64-trial" + std::string(platform.name_extension),
                                     sha256,
                                     4242};
  return {std::string(releases::feed_schema),
          {releases::WebsiteReleaseV2{version, "stable", "2026-12-01T10:00:00Z",
                                      releases::ReleaseNotes{"修复", "Fixes"}, {artifact}}}};
}

std::string text_of(const releases::WebsiteReleasesV2& feed) {
  return norvane_domain::json::to_compact(json_codec::to_value(feed));
}

// The expected offer comes from the same selection the check relies on, asked as version 0.5.3 on
// x86_64: a feed of 0.6.0 gives that release, one of 0.5.0 gives an empty optional.
std::optional<releases::DesktopRelease> chosen(const releases::WebsiteReleasesV2& feed) {
  return feed.desktop_update("0.5.3", "x86_64").value();
}

// The state and the host live for one whole test, so several checks in a test build on each other:
// a later one finds the phase, the release and the prepared update that the earlier ones left.
class UpdateCommandsTest : public norvane_desktop::testing::InlineUpdateCommandTest {
 protected:
  void SetUp() override {
    endpoint = {host.origin(), host.ca_file()};
    // The endpoint is bound as a callback that reads the member, not as a value. A test can
    // therefore assign `endpoint` after SetUp and its next command uses the new one.
    bind_update_commands(dispatcher, {state, [this] { return endpoint; }});
  }

  UpdateView check_with(const HostedAnswer& answer) {
    host.serve("/releases.json", answer);
    return view_of("update_check");
  }

  // A failed ASSERT in a helper returns from the helper only. The calling test goes on, with the
  // failure recorded.
  void set(const std::function<void(UpdateInner&)>& change) { ASSERT_TRUE(state->edit(change)); }

  updates::download::ReleaseEndpoint endpoint;
};

// The phase is downloading because the main window could cancel in it. The flag staying down
// therefore shows that the window label was looked at before the command did anything.
TEST_F(UpdateCommandsTest, OnlyTheMainWindowIsAnsweredAndTheStateStaysAsItWas) {
  set([](UpdateInner& inner) { inner.view.phase = UpdatePhase::downloading; });
  for (const char* command : {"update_status", "update_cancel", "update_check"}) {
    const Answer answer = call(command, "settings");
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(boost::json::serialize(answer.body), bare_code("WINDOW_DENIED")) << command;
  }
  EXPECT_EQ(state->view()->phase, UpdatePhase::downloading);
  EXPECT_FALSE(state->cancel_requested());
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(UpdateCommandsTest, CancelOnlyWhileADownloadOrAnInstallationWaits) {
  for (const UpdatePhase phase : {UpdatePhase::idle, UpdatePhase::checking, UpdatePhase::current,
                                  UpdatePhase::available, UpdatePhase::downloading, UpdatePhase::verifying,
                                  UpdatePhase::ready, UpdatePhase::waiting, UpdatePhase::installing,
                                  UpdatePhase::failed}) {
    // An accepted cancel leaves the flag up and nothing in this test lowers it, so it is reset for
    // each phase. Otherwise the round for downloading would make the refusals after it look
    // accepted.
    state->cancel_requested() = false;
    set([&](UpdateInner& inner) { inner.view.phase = phase; });
    const Answer answer = call("update_cancel");
    const bool cancellable =
        phase == UpdatePhase::downloading || phase == UpdatePhase::verifying || phase == UpdatePhase::waiting;
    EXPECT_EQ(answer.succeeded, cancellable) << static_cast<int>(phase);
    EXPECT_EQ(state->cancel_requested(), cancellable) << static_cast<int>(phase);
    if (!cancellable) {
      EXPECT_EQ(boost::json::serialize(answer.body), bare_code("UPGRADE_CANCEL_UNAVAILABLE"));
    } else {
      EXPECT_EQ(json_codec::from_value<UpdateView>(answer.body)->phase, phase);
    }
    // An accepted cancel only raises the flag. Changing the phase is left to the work that is
    // running, so the phase is the same after an accepted cancel as after a refused one.
    EXPECT_EQ(state->view()->phase, phase);
  }
}

TEST_F(UpdateCommandsTest, ACheckDuringADownloadIsBusyAndChangesNothing) {
  set([](UpdateInner& inner) {
    inner.view.phase = UpdatePhase::downloading;
    inner.view.downloaded_bytes = 77;
  });
  // Raised beforehand so that a reset would show: were the flag lowered before the busy refusal,
  // the cancel of the running download would be lost.
  state->cancel_requested() = true;
  const auto before = state->view();
  const Answer answer = call("update_check");
  EXPECT_FALSE(answer.succeeded);
  EXPECT_EQ(boost::json::serialize(answer.body), bare_code("UPGRADE_BUSY"));
  // The whole view is compared, so the 77 downloaded bytes must survive as well as the phase.
  EXPECT_EQ(state->view(), before);
  EXPECT_TRUE(state->cancel_requested());
  EXPECT_TRUE(host.requests().empty());
}

// The check waits for the release host without the lock: the other commands answer meanwhile, a second
// check is busy, and a check cannot be cancelled.
TEST_F(UpdateCommandsTest, WhileACheckWaitsForTheFeedTheOtherCommandsAnswer) {
  // The feed is held back until the other commands have answered, however long a loaded machine takes.
  host.serve("/releases.json", {.body = text_of(feed_of("0.6.0")), .stall = std::chrono::seconds(20)});
  // view_of comes back with the finished view, so the check needs a thread of its own to stay
  // under way while this one sends the other commands.
  std::thread first([this] { EXPECT_EQ(view_of("update_check").phase, UpdatePhase::available); });
  while (state->view()->phase == UpdatePhase::idle) std::this_thread::yield();
  // The phase has left idle, so the check has begun, and the held feed keeps it at checking. None
  // of the three answers below may depend on the feed's arrival.
  EXPECT_EQ(view_of("update_status").phase, UpdatePhase::checking);
  EXPECT_EQ(boost::json::serialize(call("update_check").body), bare_code("UPGRADE_BUSY"));
  EXPECT_EQ(boost::json::serialize(call("update_cancel").body), bare_code("UPGRADE_CANCEL_UNAVAILABLE"));
  host.end_stalls();
  first.join();
  // One request in all: the busy check was refused before it fetched anything.
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(UpdateCommandsTest, APoisonedStateAnswersEveryCommandUnavailable) {
  set([](UpdateInner& inner) { inner.view.phase = UpdatePhase::downloading; });
  // Before the poisoning, a cancel in this phase would be accepted and a check would be busy.
  // Afterwards the broken state has to come first, even for the plain status.
  state->poison_for_testing();
  for (const char* command : {"update_status", "update_cancel", "update_check"}) {
    const Answer answer = call(command);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(boost::json::serialize(answer.body), bare_code("UPGRADE_STATE_UNAVAILABLE")) << command;
  }
  // Recording a failure must write nothing into a poisoned state either. The view read past the
  // poison still has the old phase and no error.
  state->fail("UPGRADE_CATALOG_INVALID");
  EXPECT_EQ(state->view_ignoring_poison_for_testing().phase, UpdatePhase::downloading);
  EXPECT_EQ(state->view_ignoring_poison_for_testing().error, std::nullopt);
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(UpdateCommandsTest, TheFeedDecidesThePhase) {
  const auto newer = feed_of("0.6.0");
  // 0.6.0 is above the running 0.5.3, so the check offers it. The check reads the feed alone:
  // package_ready stays false and the host sees a single request.
  const auto view = check_with({.body = text_of(newer)});
  EXPECT_EQ(view.phase, UpdatePhase::available);
  EXPECT_EQ(view.available, chosen(newer));
  ASSERT_TRUE(view.available);
  EXPECT_EQ(view.available->notes, (releases::ReleaseNotes{"修复", "Fixes"}));
  EXPECT_EQ(view.error, std::nullopt);
  EXPECT_FALSE(view.package_ready);
  EXPECT_EQ(host.requests(), std::vector<std::string>{"GET /releases.json"});

  // 0.5.0 is below 0.5.3. This second check must also drop the 0.6.0 that the first one left in
  // the view, or an outdated offer would remain beside the phase current.
  const auto older = check_with({.body = text_of(feed_of("0.5.0"))});
  EXPECT_EQ(older.phase, UpdatePhase::current);
  EXPECT_EQ(older.available, std::nullopt);
}

TEST_F(UpdateCommandsTest, FeedsTheCheckCannotTakeFailItAndTheCommandStillAnswers) {
  // Exactly the limit: the feed padded with white space to 1,048,576 bytes is read and parsed.
  std::string full = text_of(feed_of("0.6.0"));
  full.resize(updates::download::feed_limit, ' ');
  // Besides testing the limit, this successful check leaves 0.6.0 as the available release, which
  // every failing case below has to preserve.
  const auto accepted = check_with({.body = full});
  EXPECT_EQ(accepted.phase, UpdatePhase::available);
  EXPECT_EQ(accepted.error, std::nullopt);

  struct Case {
    const char* name;
    HostedAnswer answer;
    std::string_view code;
  };
  // The same excess ends in two codes. A declared length of 1,048,577 is refused as unavailable,
  // while a body that reaches that size without a length is reported as an invalid catalogue. A
  // redirection, an error status and a body of 1,000 bytes where 5,000 were declared count as
  // unavailable too.
  for (const Case& c : std::vector<Case>{
           {"declares one byte too many",
            {.length = HostedAnswer::Length::given, .given_length = 1048577, .body = "{}"},
            "UPGRADE_CATALOG_UNAVAILABLE"},
           {"grows past the limit without a length",
            {.length = HostedAnswer::Length::absent, .generated_size = 1048577},
            "UPGRADE_CATALOG_INVALID"},
           {"a redirection", {.status = 301, .headers = {{"Location", "/moved.json"}}, .body = ""},
            "UPGRADE_CATALOG_UNAVAILABLE"},
           {"a server failure", {.status = 500, .body = "{}"}, "UPGRADE_CATALOG_UNAVAILABLE"},
           {"ends before its length",
            {.length = HostedAnswer::Length::given, .given_length = 5000, .body = std::string(1000, ' '),
             .close_after = 1000},
            "UPGRADE_CATALOG_UNAVAILABLE"},
           {"not a feed", {.body = R"({"schema":"norvane.website.releases/v1","releases":[]})"},
            "UPGRADE_CATALOG_INVALID"},
       }) {
    // A good feed waits at the redirection's target. Were the redirection followed, the check
    // would succeed and the request count would rise by two instead of one.
    host.serve("/moved.json", {.body = text_of(feed_of("0.6.0"))});
    const std::size_t requests = host.requests().size();
    const auto view = check_with(c.answer);
    EXPECT_EQ(view.phase, UpdatePhase::failed) << c.name;
    EXPECT_EQ(view.error, std::string(c.code)) << c.name;
    // A failed check keeps what the last successful one found.
    EXPECT_EQ(view.available, chosen(feed_of("0.6.0"))) << c.name;
    EXPECT_EQ(host.requests().size(), requests + 1) << c.name;
  }
}

TEST_F(UpdateCommandsTest, OnlyTheReleaseHostOfThisBuildIsTrusted) {
  host.serve("/releases.json", {.body = text_of(feed_of("0.6.0"))});
  // A second host in a folder of its own, used only for its authority file. That authority did not
  // issue the first host's certificate, so the connection fails although address and feed are
  // right.
  ReleaseHost other(directory.path() / "other");
  struct Case {
    const char* name;
    updates::download::ReleaseEndpoint endpoint;
    std::string_view code;
  };
  for (const Case& c : std::vector<Case>{
           {"a certificate from another authority", {host.origin(), other.ca_file()}, "UPGRADE_CATALOG_UNAVAILABLE"},
           {"no release host", {"", host.ca_file()}, "UPGRADE_NETWORK_UNAVAILABLE"},
       }) {
    // Replaces the endpoint for the next command through the callback bound in SetUp. An empty
    // origin gets a code of its own, apart from a host that was tried and failed.
    endpoint = c.endpoint;
    const auto view = view_of("update_check");
    EXPECT_EQ(view.phase, UpdatePhase::failed) << c.name;
    EXPECT_EQ(view.error, std::string(c.code)) << c.name;
  }
}

TEST_F(UpdateCommandsTest, ATestBuildTakesTheReleaseHostFromTheEnvironment) {
  ScopedEnvironment environment{"NORVANE_TEST_RELEASE_ORIGIN", "NORVANE_TEST_RELEASE_CA_FILE"};
  ::setenv("NORVANE_TEST_RELEASE_ORIGIN", host.origin().c_str(), 1);
  ::setenv("NORVANE_TEST_RELEASE_CA_FILE", host.ca_file().c_str(), 1);
  host.serve("/releases.json", {.body = text_of(feed_of("0.6.0"))});
  // Taken after both variables are set. The check can succeed only if the address and the
  // authority file both came through, since the local host's certificate is not publicly issued.
  endpoint = updates::download::built_in_endpoint();
  EXPECT_EQ(view_of("update_check").phase, UpdatePhase::available);
}

TEST_F(UpdateCommandsTest, APreparedUpdateIsKeptOnlyForTheSameVersionAndDigest) {
  // The dereference needs a feed that offers something to 0.5.3; one of 0.5.0 would leave an empty
  // optional here.
  const auto prepared_for = [](const releases::WebsiteReleasesV2& feed) {
    updates::PreparedUpdate prepared;
    prepared.release = *chosen(feed);
    prepared.staged_app = "/staged/norvane";
    return prepared;
  };
  struct Case {
    const char* name;
    HostedAnswer answer;
    UpdatePhase phase;
    bool kept;
  };
  // Version and digest must both match for the prepared update to stay: 0.6.0 with digest_b is
  // another package under the same version. A 404 says nothing about the releases, so a failed
  // check keeps the update, while a feed with nothing newer drops it.
  for (const Case& c : std::vector<Case>{
           {"the same release", {.body = text_of(feed_of("0.6.0"))}, UpdatePhase::ready, true},
           {"another digest", {.body = text_of(feed_of("0.6.0", digest_b))}, UpdatePhase::available, false},
           {"a newer release", {.body = text_of(feed_of("0.7.0"))}, UpdatePhase::available, false},
           {"no release", {.body = text_of(feed_of("0.5.0"))}, UpdatePhase::current, false},
           {"a failed check", {.status = 404, .body = ""}, UpdatePhase::failed, true},
       }) {
    set([&](UpdateInner& inner) {
      // Each case starts from a ready update again, because an earlier one may have dropped it.
      // View and prepared update are set together, as a finished download leaves them.
      inner.view.phase = UpdatePhase::ready;
      inner.view.available = chosen(feed_of("0.6.0"));
      inner.view.package_ready = true;
      inner.prepared = prepared_for(feed_of("0.6.0"));
    });
    const auto view = check_with(c.answer);
    EXPECT_EQ(view.phase, c.phase) << c.name;
    EXPECT_EQ(view.package_ready, c.kept) << c.name;
    // The view tells only whether a package is ready. The held update is read through an edit that
    // changes nothing, to show that flag and update are kept or dropped together.
    bool held = false;
    set([&](UpdateInner& inner) { held = inner.prepared == prepared_for(feed_of("0.6.0")); });
    EXPECT_EQ(held, c.kept) << c.name;
  }
}

TEST_F(UpdateCommandsTest, ACheckClearsOnlyARecoveryThatNeedsNothingMore) {
  host.serve("/releases.json", {.body = text_of(feed_of("0.6.0"))});
  struct Case {
    UpdateRecovery before;
    std::optional<UpdateRecovery> after;
  };
  // service_available goes with the next check. The other two describe something still to be done,
  // which a successful look at the feed does not settle.
  for (const Case& c : std::vector<Case>{{UpdateRecovery::service_available, std::nullopt},
                                         {UpdateRecovery::stop_pending, UpdateRecovery::stop_pending},
                                         {UpdateRecovery::restart_required, UpdateRecovery::restart_required}}) {
    set([&](UpdateInner& inner) {
      inner.view.phase = UpdatePhase::failed;
      inner.view.error = "UPGRADE_RESIDENT_STOP_FAILED";
      inner.view.recovery = c.before;
    });
    const auto view = view_of("update_check");
    EXPECT_EQ(view.recovery, c.after) << static_cast<int>(c.before);
    // The old error is cleared in all three cases, also where the recovery stays: the two are
    // handled apart.
    EXPECT_EQ(view.error, std::nullopt);
  }
}

// An installed copy whose metadata holds only white space runs as version "".
TEST_F(UpdateCommandsTest, AnEmptyRunningVersionFailsTheChoiceOfAFetchedFeed) {
  set([](UpdateInner& inner) { inner.view.current_version = ""; });
  // The feed is good and newer. What fails is comparing it with an empty version, so the code
  // names the version and not the catalogue.
  const auto view = check_with({.body = text_of(feed_of("0.6.0"))});
  EXPECT_EQ(view.phase, UpdatePhase::failed);
  EXPECT_EQ(view.error, "UPGRADE_VERSION_INVALID");
}

}  // namespace
}  // namespace norvane_desktop::commands
