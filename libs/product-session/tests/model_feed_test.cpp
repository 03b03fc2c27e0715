// The model feed status query over a scripted daemon: what is sent, how the reply is read, and the check that
// the session the call began on is still the one in the slot when the answer comes back.
#include "norvane/product_session/commands/model_feed.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "change_test_support.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_product_session::commands::model_feed {
namespace {

namespace codec = norvane_domain::json::codec;
using testing::ChangeDesktop;
using testing::ScriptedDaemon;

// Compact and in the codec's member order, because run() compares the re-encoded status with this
// text byte for byte.
const std::string status_json =
    R"({"selected":{"generation":3,"data_revision":41,"data_digest":"sha256:)" + std::string(64, 'd') +
    R"("},"selected_origin":"feed","highest_accepted_data_revision":41,"last_success_at":1765886400000,)"
    R"("recovery_available":false,"retrieval_enabled":true,"held":null,"highest_accepted_sequence":12,)"
    R"("last_attempt":{"at":1765886400000,"result":"ok","reason":null},"verification":{"kind":"validated"},)"
    R"("counts":{"descriptive_records":120,"qualified_models":84,"restricted_models":36},)"
    R"("next_automatic_attempt_at":null,"disclosure":"Model information is retrieved from the feed.",)"
    R"("disclosure_acknowledged":true})";

// The scripted daemon, with a step a test runs while a request is on its way, the slot free.
class HookedDaemon final : public norvane_client_core::ControlDispatch {
 public:
  // Runs the hook first and lets the scripted daemon answer second, so whatever the hook changes
  // has happened before query sees the reply.
  std::expected<testing::MachineEnvelope, norvane_client_core::DispatchFailed> dispatch(
      testing::LocalControlWireRequestV2 request) override {
    // An empty std::function throws when called, so the tests that set no hook need this check.
    if (during) during();
    return scripted->dispatch(std::move(request));
  }
  // Public, so a test can queue answers and read the recorded requests on the same object the
  // client reaches through dispatch.
  std::shared_ptr<ScriptedDaemon> scripted = std::make_shared<ScriptedDaemon>();
  std::function<void()> during;
};

struct FeedDesktop {
  // Declared before desktop, whose initialiser passes this pointer to the client; members are
  // built in this order.
  std::shared_ptr<HookedDaemon> daemon = std::make_shared<HookedDaemon>();
  ChangeDesktop desktop{norvane_client_core::Client("norvane-desktop-test", daemon)};

  // "status", the native code, or "backend" / "transport".
  std::string run(std::string_view operation) {
    auto status = query(desktop.window(), desktop.scope(), operation);
    // A status that was read but lost or changed a member gives "other status", so it cannot pass
    // for a correct one.
    if (status) return codec::to_compact(*status) == status_json ? "status" : "other status";
    if (const auto* native = status.error().native_code()) return *native;
    return std::holds_alternative<failure::BackendFailure>(status.error()) ? "backend" : "transport";
  }
};

TEST(ModelFeedQuery, SendsTheOperationWithTheEmptyRequestAndReadsTheStatus) {
  for (std::string_view operation : {status_operation, refresh_operation}) {
    // A fresh desktop for each operation keeps the recorded requests at exactly one.
    FeedDesktop feed;
    feed.daemon->scripted->answer(std::string(operation), testing::data_reply(status_json));
    EXPECT_EQ(feed.run(operation), "status") << operation;
    const auto requests = feed.daemon->scripted->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].operation_id, operation);
    EXPECT_EQ(codec::to_compact(requests[0].payload), "{}");
    // query must have given the slot back by the time it returns.
    EXPECT_TRUE(feed.desktop.lock_is_free());
  }
}

TEST(ModelFeedQuery, ReadsTheReplyByTheSessionRules) {
  // Cuts the member out with its trailing comma, so the text stays valid JSON and the row tests a
  // missing member, not broken syntax. The closing quote in the search text keeps it from matching
  // disclosure_acknowledged.
  std::string without_disclosure = status_json;
  without_disclosure.replace(
      without_disclosure.find(R"("disclosure":)"),
      std::string(R"("disclosure":"Model information is retrieved from the feed.",)").size(), "");
  // An error wins even beside a complete status. Absent data and data of the wrong shape give
  // different codes, and the shape is exact: one member too few or one too many is refused. The
  // last row drops the closing brace, then appends the extra member and a new brace.
  const struct {
    std::string name;
    testing::MachineEnvelope reply;
    std::string expected;
  } cases[] = {
      {"error envelope", testing::error_reply("INTERNAL", "internal"), "backend"},
      {"error beside a status",
       testing::error_reply("INTERNAL", "internal", R"("data":)" + status_json + ","), "backend"},
      {"no data", testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       "RESPONSE_DATA_MISSING"},
      {"a member missing", testing::data_reply(without_disclosure), "RESPONSE_DATA_INVALID"},
      {"a member more", testing::data_reply(status_json.substr(0, status_json.size() - 1) + R"(,"extra":1})"),
       "RESPONSE_DATA_INVALID"},
  };
  for (const auto& each : cases) {
    FeedDesktop feed;
    feed.daemon->scripted->answer("GetModelFeedStatus", each.reply);
    EXPECT_EQ(feed.run(status_operation), each.expected) << each.name;
  }
}

// The daemon answers with a valid status in both rows, so the failure comes from the check made
// after the reply. A new session counts no more than an empty slot.
TEST(ModelFeedQuery, DropsAnAnswerThatOutlivedItsSession) {
  const struct {
    std::string name;
    bool replace;  // false: the slot is emptied instead
  } cases[] = {{"session replaced", true}, {"slot emptied", false}};
  for (const auto& each : cases) {
    FeedDesktop feed;
    feed.daemon->scripted->answer("RefreshModelFeed", testing::data_reply(status_json));
    auto& desktop = feed.desktop;
    // A failed ASSERT leaves only this lambda, not the test, and the request then goes on to the
    // scripted daemon.
    feed.daemon->during = [&] {
      // The slot is free while the daemon answers: a restart may put a new session in it meanwhile.
      ASSERT_TRUE(desktop.gate.try_acquire());
      if (each.replace) {
        // The new session has the same client name and the same daemon, so equal settings are not
        // enough to pass as the session the call began on.
        desktop.session.emplace(norvane_client_core::Client("norvane-desktop-test", feed.daemon),
                                std::make_shared<testing::LoginItemHost>(), desktop.clock);
      } else {
        desktop.session.reset();
      }
      // Released before the reply goes back, since query needs the slot again to check the
      // session.
      desktop.gate.release();
    };
    EXPECT_EQ(feed.run(refresh_operation), "RESIDENT_UNAVAILABLE") << each.name;
    EXPECT_TRUE(desktop.lock_is_free()) << each.name;
  }
}

// An inactive window and an empty slot have different codes, and in neither case may a request
// reach the daemon.
TEST(ModelFeedQuery, RefusesBeforeAnyCall) {
  FeedDesktop gone;
  gone.desktop.active = false;
  EXPECT_EQ(gone.run(status_operation), "CLIENT_CONTEXT_INVALID");
  FeedDesktop empty;
  empty.desktop.session.reset();
  EXPECT_EQ(empty.run(status_operation), "RESIDENT_UNAVAILABLE");
  EXPECT_TRUE(gone.daemon->scripted->requests().empty());
  EXPECT_TRUE(empty.daemon->scripted->requests().empty());
}

}  // namespace
}  // namespace norvane_product_session::commands::model_feed
