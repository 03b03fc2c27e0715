/*
 * Checks the text that result_body writes for a command's outcome and the way an operation
 * reference is read out of a command's payload. Result texts are compared as a whole, so member
 * order and the choice between null and leaving a member out both count. The argument test runs
 * one payload through the required and the optional reader and compares the full failure texts,
 * command and key names included.
 */
#include <gtest/gtest.h>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::command_io {
namespace {

using test_support::parsed;

// The envelope is read in a generic form first and then given its data type. The unknown member is
// dropped, the missing lists are written as empty ones, and the data is written in the order of
// its record: max_concurrent came first in the input, yet schema leads in the output.
TEST(CommandResultBody, EnvelopeIsItsOwnCompactText) {
  auto generic = protocol::read_envelope(
      R"({"schema_version":{"major":2,"minor":0},"status":"succeeded",)"
      R"("data":{"max_concurrent":4,"schema":"norvane.worker-settings/v1"},"unknown":true})");
  ASSERT_TRUE(generic);
  // The generic envelope is moved from here and must not be read afterwards.
  auto typed = protocol::to_typed<worker::WorkerSettingsV1>(std::move(*generic));
  ASSERT_TRUE(typed);
  EXPECT_EQ(result_body(*typed),
            R"({"schema_version":{"major":2,"minor":0},"status":"succeeded",)"
            R"("data":{"schema":"norvane.worker-settings/v1","max_concurrent":4},"warnings":[],"next_actions":[]})");

  // Data of null counts as no data: the conversion to a typed envelope still succeeds, and the
  // member is left out of the text instead of being written as null. The request_id, absent above,
  // is written because this one holds it.
  auto without_data = protocol::read_envelope(
      R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"succeeded","data":null})");
  ASSERT_TRUE(without_data);
  EXPECT_EQ(result_body(*protocol::to_typed<work_plans::WorkPlanListV1>(std::move(*without_data))),
            R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"succeeded","warnings":[],"next_actions":[]})");
}

// An absent operation becomes the four characters null, not an empty text. A view with little
// filled in still writes safe_error_code as null.
TEST(CommandResultBody, OperationViewAndApplyResult) {
  EXPECT_EQ(result_body(std::optional<client_access::ClientOperationViewV1>()), "null");
  client_access::ClientOperationViewV1 view;
  view.operation_id = "op";
  view.state = "running";
  EXPECT_EQ(result_body(std::optional(view)),
            R"({"operation_id":"op","state":"running","sequence":0,"cancellable":false,"accepted_digest":"","safe_error_code":null})");
  protocol::ApplyResultV1 apply{"op", norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:a"),
                                "accepted"};
  EXPECT_EQ(result_body(apply), R"({"operation_id":"op","accepted_digest":"sha256:a","state":"accepted"})");
}

// The two readers part only over absence. A missing key or a null makes the required reader fail
// and gives "none" from the optional one; a wrong type, an incomplete reference or a bytes payload
// fails in both with the same text. The array payload [1] is treated as an object that lacks the
// key.
TEST(CommandArguments, OperationReferenceFailureTexts) {
  constexpr std::string_view command = "get_subscription_check_result";
  const protocol::OperationReferenceV1 expected{"op", "accepted", 3, true};
  struct Case {
    CommandPayload payload;
    std::string required;  // the reference written back, or the failure text
    // The reference written back, the failure text, or "none" when the read succeeded without a
    // reference.
    std::string optional;
  };
  const std::string prefix = "invalid args `operation` for command `get_subscription_check_result`: ";
  const std::string written = R"({"operation_id":"op","state":"accepted","sequence":3,"cancellable":true})";
  const Case cases[] = {
      {parsed(R"({"operation":{"operation_id":"op","state":"accepted","sequence":3,"cancellable":true}})"), written,
       written},
      {parsed(R"({"operation":["op","accepted",3,true]})"), written, written},
      {parsed("{}"), prefix + "command get_subscription_check_result missing required key operation", "none"},
      {parsed("[1]"), prefix + "command get_subscription_check_result missing required key operation", "none"},
      {parsed(R"({"operation":null})"), prefix + "invalid type: null, expected struct OperationReferenceV1", "none"},
      {parsed(R"({"operation":7})"), prefix + "invalid type: integer `7`, expected struct OperationReferenceV1",
       prefix + "invalid type: integer `7`, expected struct OperationReferenceV1"},
      {parsed(R"({"operation":{"state":"accepted"}})"), prefix + "missing field `operation_id`",
       prefix + "missing field `operation_id`"},
      {RawBytesPayload{{1, 2}},
       prefix + "command get_subscription_check_result expected a value for key operation but the IPC call used a "
                "bytes payload",
       prefix + "command get_subscription_check_result expected a value for key operation but the IPC call used a "
                "bytes payload"},
  };
  for (const auto& c : cases) {
    auto required = read_operation_argument(command, "operation", c.payload);
    EXPECT_EQ(required ? codec::to_compact(*required) : required.error(), c.required);
    auto optional = read_optional_operation_argument(command, "operation", c.payload);
    // The outer test separates failure from success, the inner one a reference from none, so the
    // three outcomes give three different texts.
    std::string got = !optional ? optional.error() : (*optional ? codec::to_compact(**optional) : "none");
    EXPECT_EQ(got, c.optional);
  }
  // Compares the record itself, since the table above sees only its written text.
  EXPECT_EQ(*read_operation_argument(command, "operation", CommandPayload(parsed(R"({"operation":["op","accepted",3,true]})"))),
            expected);
}

}  // namespace
}  // namespace norvane_application_api::command_io
