// Deleting a recorded session, sizing the observation store and reading the model feed against the stand-in
// resident as a real process: what it answers to each, and the requests it was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/model_feed.hpp"
#include "norvane/product_session/commands/observation.hpp"
#include "standin_desktop.hpp"

namespace norvane_product_session::commands {
namespace {

namespace codec = norvane_domain::json::codec;
namespace json = norvane_domain::json;
using observation::DeletionDataClass;
using observation::ObservationDeleteInput;
using testing::StandinChangeDesktop;

// Folds either outcome into one string so that a table row can hold it in a single column: a value
// becomes its compact JSON, an error with a native code becomes that bare code, and other errors
// become their whole JSON. The code is tried first because rows such as
// DELETION_PREVIEW_UNAVAILABLE expect it without its wrapping.
std::string answer_of(const std::expected<json::Value, failure::DesktopFailure>& result) {
  if (result) return codec::to_compact(*result);
  if (const auto* native = result.error().native_code()) return *native;
  return result.error().to_compact();
}

// Matches on raw text, with the closing quote included, so an operation whose name merely starts
// with the wanted one is not counted. It relies on the log holding compact JSON, without a space
// after the colon.
std::size_t count(const std::vector<std::string>& lines, std::string_view operation) {
  const std::string wanted = R"("operation_id":")" + std::string(operation) + R"(")";
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.contains(wanted); }));
}

// Deletion is a preview, a dialog and an apply. The rows stop it at different points: a decline
// ends it after the preview, and a preview that names another session ends it before the apply
// even though the user would have accepted.
TEST(StandinObservation, DeletesASessionTheUserConfirmed) {
  const struct {
    std::string name;
    std::string state;
    bool accepts;
    std::string expected;
    std::size_t applies;
  } cases[] = {
      {"accepted",
       R"({"deletion":{"managed_scopes":[{"workspace_id":"personal/default","task_id":"t","run_id":"r",)"
       R"("visibility_generation":1,"reference_count":4}]}})",
       true,
       R"({"session":{"new_store_revision":8,"tombstone_reason":"user_deleted","garbage_collected_blobs":0},)"
       R"("managed_native_cleanup_pending":false,"managed_object_cleanup_pending":true,"object_cleanup_pending":false})",
       1},
      {"declined", "{}", false, R"({"cancelled":true})", 0},
      {"preview of another session", R"({"deletion":{"other_session":true}})", true,
       "DELETION_PREVIEW_UNAVAILABLE", 0},
  };
  // A new resident for each row starts with an empty request log and no dialogs shown, so the
  // counts below belong to that row alone.
  for (const auto& each : cases) {
    StandinChangeDesktop standin(each.state);
    auto& desktop = *standin.desktop;
    // The answer has to be in place before the call, which raises the dialog and returns the final
    // outcome in one step.
    desktop.answers(each.accepts);
    auto result = observation::observation_delete(
        desktop.window(), desktop.scope(),
        ObservationDeleteInput{"sess-1", DeletionDataClass::content_only, "en"});
    EXPECT_EQ(answer_of(result), each.expected) << each.name;
    const auto lines = standin.request_lines();
    EXPECT_EQ(count(lines, "PreviewSessionDeletion"), 1U) << each.name;
    EXPECT_EQ(count(lines, "ApplySessionDeletion"), each.applies) << each.name;
    // The 4 matches the reference_count of the managed scope in this row's state; the row itself
    // sets neither the 3 nor the 5.
    if (each.name == "accepted") {
      ASSERT_EQ(desktop.shown.size(), 1U);
      EXPECT_TRUE(desktop.shown[0].message.contains("Affected: 3 requests, 5 content items and 4 linked"));
    }
  }
}

// One call both reads and writes: no update reads, an update holding 4096 sets the limit, and an
// update holding an empty limit removes it. The three calls share one resident, so their order
// matters: the limit goes from null to 4096 and back to null.
TEST(StandinObservation, ReadsAndSetsTheCapacityWithoutAGrant) {
  StandinChangeDesktop standin("{}");
  auto& desktop = *standin.desktop;
  using norvane_application_api::observation_read::ObservationCapacityLimit;
  using norvane_application_api::observation_read::ObservationCapacityUpdateV1;
  auto text = [](const auto& status) {
    return status ? codec::to_compact(*status) : status.error().to_compact();
  };

  EXPECT_EQ(
      text(observation::observation_capacity_call(desktop.window(), desktop.scope(), std::nullopt)),
      R"({"max_active_bytes":null,"active_bytes":0,"measured_at_ms":null,"state":"ok","reason":"none"})");
  EXPECT_EQ(
      text(observation::observation_capacity_call(
          desktop.window(), desktop.scope(), ObservationCapacityUpdateV1{ObservationCapacityLimit{4096}})),
      R"({"max_active_bytes":4096,"active_bytes":0,"measured_at_ms":null,"state":"ok","reason":"none"})");
  EXPECT_EQ(
      text(observation::observation_capacity_call(desktop.window(), desktop.scope(),
                                                  ObservationCapacityUpdateV1{ObservationCapacityLimit{}})),
      R"({"max_active_bytes":null,"active_bytes":0,"measured_at_ms":null,"state":"ok","reason":"none"})");
  // An empty payload is a read, while an explicit null clears the limit. Leaving the null member
  // out of the third request would turn the clearing into a read.
  const auto lines = standin.request_lines();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_TRUE(lines[0].contains(R"("operation_id":"GetObservationCapacity","payload":{})")) << lines[0];
  EXPECT_TRUE(lines[2].contains(R"("payload":{"max_active_bytes":null})")) << lines[2];
  for (const auto& line : lines) EXPECT_FALSE(line.contains("protected_grant")) << line;
}

// Both operations are answered with the same status type. An answer lacking a required member has
// to fail as a whole with RESPONSE_DATA_INVALID, not yield a partly filled status.
TEST(StandinObservation, AnswersTheModelFeedFromItsStateOrItsReplyFiles) {
  for (std::string_view operation : {model_feed::status_operation, model_feed::refresh_operation}) {
    StandinChangeDesktop standin("{}");
    auto& desktop = *standin.desktop;
    auto status = model_feed::query(desktop.window(), desktop.scope(), operation);
    ASSERT_TRUE(status) << operation << " " << status.error().to_compact();
    EXPECT_EQ(status->disclosure_acknowledged, true) << operation;
  }
  // The state's data in place of the file: here one that lacks a member.
  StandinChangeDesktop standin(R"({"data":{"GetModelFeedStatus":{"selected_origin":"feed"}}})");
  auto& desktop = *standin.desktop;
  auto status = model_feed::query(desktop.window(), desktop.scope(), model_feed::status_operation);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().to_compact(), R"({"source":"native","code":"RESPONSE_DATA_INVALID"})");
}

}  // namespace
}  // namespace norvane_product_session::commands
