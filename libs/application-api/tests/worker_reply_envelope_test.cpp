/*
 * Checks that a reply envelope read from JSON, given a typed data record and written by
 * result_body comes out in one fixed text. The path is the same throughout: read_envelope yields a
 * generic envelope, to_typed turns its data into the reply record, and the result is compared as a
 * string. Sample replies are fed in with their data members reversed, so the expected order can
 * only come from the writer. Further tests cover absent values, envelopes with no data, and data
 * the record refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/application_api/delegation_tasks/replies.hpp"
#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/application_api/worker/read_data.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

// The worker commands hand the page the daemon's whole reply envelope, its data written by the typed reply
// record: the members in writer order, absent values as that record writes them.
namespace norvane_application_api::command_io {
namespace {

using namespace test_support;

// Opens the envelope and stops after a comma, so the text that follows must start with a member
// and close the object itself. Its members already stand in the writer's order, which lets the
// same constant serve as input and as expected output.
constexpr std::string_view worker_envelope_head =
    R"({"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":"succeeded",)";
// Closes the envelope. Both lists are spelled out because the writer adds them even when the input
// has none, and input and output are compared whole.
constexpr std::string_view worker_envelope_tail =
    R"("warnings":[{"code":"w","details_schema":"s"}],"next_actions":[]})";

// The reply data file's object with its members in reverse order, so that the writer's order shows.
std::string worker_data_reversed(const json::Value& data) {
  json::Object reversed;
  const auto& object = data.as_object();
  // Relies on json::Object keeping the order of insertion. Only the outermost members are turned
  // round; nested objects and arrays keep their order.
  for (auto member = object.rbegin(); member != object.rend(); ++member)
    reversed.emplace(member->key(), member->value());
  return json::to_compact(json::Value(std::move(reversed)));
}

template <class Reply>
void expect_worker_envelope(std::string_view fixture) {
  // The file text is compared byte for byte with the written data further down, so it must be
  // compact JSON with its members in writer order.
  const std::string data = standin_fixture(fixture);
  const std::string reversed = worker_data_reversed(parsed(data));
  // A data object with fewer than two members reads the same backwards and would prove nothing
  // about order, so such a fixture fails here.
  ASSERT_NE(reversed, data) << fixture;
  auto generic = protocol::read_envelope(std::string(worker_envelope_head) + R"("data":)" + reversed + "," +
                                         std::string(worker_envelope_tail));
  // A failing ASSERT leaves this helper but not the calling test, so the remaining fixtures still
  // run. That is why each message names the fixture.
  ASSERT_TRUE(generic) << fixture << ": " << generic.error().message;
  // The generic envelope is moved from and is not used again after this point.
  auto typed = protocol::to_typed<Reply>(std::move(*generic));
  ASSERT_TRUE(typed) << fixture << ": " << typed.error().message;
  // Compares the entire envelope, so head, data and tail must each survive the trip, and not just
  // the data.
  EXPECT_EQ(result_body(*typed),
            std::string(worker_envelope_head) + R"("data":)" + data + "," + std::string(worker_envelope_tail))
      << fixture;
}

// The template argument picks the record that reads the file's data; a pairing with the wrong
// record would fail in to_typed or in the final comparison. A new worker command needs a fixture
// and a line here.
TEST(WorkerCommandResult, EachReplyIsWrittenInItsRecordsOrder) {
  expect_worker_envelope<delegation_tasks::DelegationListV1>("WorkerList.json");
  expect_worker_envelope<delegation_tasks::DelegationGetV1>("WorkerStatus.json");
  expect_worker_envelope<delegation_tasks::DelegationWaitV1>("WorkerWait.json");
  expect_worker_envelope<worker::WorkerReadDataV1>("WorkerRead.json");
  expect_worker_envelope<delegation_tasks::DelegationResultV1>("WorkerResult.json");
  expect_worker_envelope<delegation_tasks::DelegationCancelV1>("WorkerCancel.json");
  expect_worker_envelope<delegation_tasks::DelegationAcceptedV1>("WorkerContinue.json");
  expect_worker_envelope<delegation_tasks::DelegationRunViewV1>("WorkerConfirmResidual.json");
  expect_worker_envelope<work_plans::WorkPlanListV1>("WorkerPlans.json");
}

TEST(WorkerCommandResult, AbsentValuesTakeTheRecordsForm) {
  // A run view's missing failure stays out, its missing times become null; a null title of an acceptance
  // is left out.
  auto wait = protocol::read_envelope(
      std::string(worker_envelope_head) +
      R"("data":{"schema":"s","changed":true,"timed_out":false,"run":{"failure":null,"task_id":"t","run_id":"r",)"
      R"("ordinal":0,"admission_sequence":1,"accepted_time_state":"recorded","executor":{"basis":"unavailable"},)"
      R"("state":"running","state_revision":2,"cleanup":"pending","result_available":false,)"
      R"("scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3}}}})");
  ASSERT_TRUE(wait);
  // Two kinds of absence meet in one record: continued_from, accepted_at_ms and the executor's
  // harness and display_name are written as null, while failure vanishes although the input names
  // it as null. The input also puts `changed` before `run` and has no warnings or next_actions;
  // the output reorders the former and adds the latter as empty lists.
  EXPECT_EQ(result_body(*protocol::to_typed<delegation_tasks::DelegationWaitV1>(std::move(*wait))),
            std::string(worker_envelope_head) +
                R"("data":{"schema":"s","run":{"task_id":"t","run_id":"r","ordinal":0,"continued_from":null,)"
                R"("admission_sequence":1,"accepted_at_ms":null,"accepted_time_state":"recorded",)"
                R"("executor":{"harness":null,"display_name":null,"basis":"unavailable"},"state":"running",)"
                R"("state_revision":2,"cleanup":"pending","result_available":false,)"
                R"("scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3}},)"
                R"("changed":true,"timed_out":false},"warnings":[],"next_actions":[]})");

  auto accepted = protocol::read_envelope(
      std::string(worker_envelope_head) +
      R"("data":{"replayed":true,"title":null,"schema":"s","task_id":"t","run_id":"r","state":"accepted",)"
      R"("state_revision":1}})");
  ASSERT_TRUE(accepted);
  // Here the null title disappears, unlike the null times above, so how an absent value is written
  // is decided per member and not by one general rule.
  EXPECT_EQ(result_body(*protocol::to_typed<delegation_tasks::DelegationAcceptedV1>(std::move(*accepted))),
            std::string(worker_envelope_head) +
                R"("data":{"schema":"s","task_id":"t","run_id":"r","state":"accepted","state_revision":1,)"
                R"("replayed":true},"warnings":[],"next_actions":[]})");
}

TEST(WorkerCommandResult, EnvelopeWithoutDataOrWithAnErrorIsWrittenWhole) {
  struct EnvelopeCase {
    std::string_view received;
    std::string_view written;
  };
  // In the first case `data` is null and is left out of the output altogether. The second has no
  // request_id, which is likewise left out and not written as null. The third shows that `error`
  // goes last and that a next action's input keeps its own order, `b` before `a`, since it is
  // passed on as plain JSON.
  const EnvelopeCase cases[] = {
      {R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"succeeded","data":null})",
       R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"succeeded","warnings":[],)"
       R"("next_actions":[]})"},
      {R"({"status":"accepted","schema_version":{"major":2,"minor":0},"operation":{"operation_id":"op",)"
       R"("state":"accepted","sequence":1,"cancellable":true}})",
       R"({"schema_version":{"major":2,"minor":0},"status":"accepted","operation":{"operation_id":"op",)"
       R"("state":"accepted","sequence":1,"cancellable":true},"warnings":[],"next_actions":[]})"},
      {R"({"error":{"retryable":false,"code":"RESOURCE_NOT_FOUND","category":"not_found",)"
       R"("message_key":"worker.task_not_found","details_schema":"","operation_id":"op-3"},"status":"not_found",)"
       R"("next_actions":[{"command_id":"worker_task_list","input":{"b":1,"a":2},"reason_code":"list"}],)"
       R"("request_id":"r","schema_version":{"major":2,"minor":0}})",
       R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"not_found","warnings":[],)"
       R"("next_actions":[{"command_id":"worker_task_list","input":{"b":1,"a":2},"reason_code":"list"}],)"
       R"("error":{"code":"RESOURCE_NOT_FOUND","category":"not_found","message_key":"worker.task_not_found",)"
       R"("retryable":false,"operation_id":"op-3","details_schema":""}})"},
  };
  for (const auto& c : cases) {
    auto generic = protocol::read_envelope(c.received);
    ASSERT_TRUE(generic) << c.received;
    // With no data to read, the reply type must make no difference, so three unrelated records
    // have to give the same text. The generic envelope is passed without a move because it is
    // needed three times.
    EXPECT_EQ(result_body(*protocol::to_typed<delegation_tasks::DelegationListV1>(*generic)), c.written);
    EXPECT_EQ(result_body(*protocol::to_typed<work_plans::WorkPlanListV1>(*generic)), c.written);
    EXPECT_EQ(result_body(*protocol::to_typed<worker::WorkerReadDataV1>(*generic)), c.written);
  }
}

TEST(WorkerCommandResult, DataThatDoesNotReadFailsTheReply) {
  auto generic = protocol::read_envelope(std::string(worker_envelope_head) +
                                         R"("data":{"schema":"s","tasks":[{"task_id":"t"}]}})");
  // The envelope itself reads, even though its data fits no record here: data is checked only when
  // a reply type is chosen in to_typed.
  ASSERT_TRUE(generic);
  auto typed = protocol::to_typed<delegation_tasks::DelegationListV1>(*generic);
  ASSERT_FALSE(typed);
  // The one task has a task_id and nothing else, so the message names the first member found
  // missing inside the list entry.
  EXPECT_EQ(typed.error().message, "missing field `created_at_ms`");
  // The same data must also fail for another record. Only the failure is checked, not its text.
  EXPECT_FALSE(protocol::to_typed<delegation_tasks::DelegationGetV1>(*generic));
}

}  // namespace
}  // namespace norvane_application_api::command_io
