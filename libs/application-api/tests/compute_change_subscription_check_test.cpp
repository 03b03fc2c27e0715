/*
 * Pins which statuses end a subscription check and the JSON texts of the check's result and
 * preview. The status table comes first and fixes the names, their order and the ended flag; the
 * result rows then place such names in objects and arrays built by check_result and
 * check_elements. A positional input is expected back in object form, without the optional members
 * that were absent or null. A stored fixture closes the file by putting the preview through a
 * round trip.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;
using Status = ComputeSubscriptionCheckStatusV2;

constexpr std::string_view check_candidate = R"({"candidate_ref":"c","candidate_revision":1})";
constexpr std::string_view check_approval =
    R"({"operation_id":"op-1","state":"succeeded","sequence":2,"cancellable":false})";
constexpr std::string_view check_save =
    R"({"operation_id":"op-s","state":"succeeded","sequence":3,"cancellable":false})";
constexpr std::string_view check_validation =
    R"({"approval_operation":{"operation_id":"op-1","state":"succeeded","sequence":2,"cancellable":false},"validation_ref":"v","validation_revision":1})";
// `models` is empty here and is still written, unlike the optional members of the result that
// encloses this view.
constexpr std::string_view checked_view =
    R"({"candidate":{"candidate_ref":"c","candidate_revision":1},"correlation":{"candidate_ref":"c","edit_revision":1,"check_id":"k","input_digest":"d"},"producer":"cpa","provenance":"connector_owned","display_name":"Sub","models":[],"input_state":"provided","fact_state":"complete"})";

// A result object with `status` and the members in `rest` (each with its leading comma).
std::string check_result(std::string_view status, std::string_view rest = "") {
  // `status` is inserted as raw JSON, so a name has to bring its own quotes. That is what lets
  // rows pass a number or an object such as `{"verified":null}` in its place.
  return R"({"candidate":)" + std::string(check_candidate) + R"(,"approval_operation":)" +
         std::string(check_approval) + R"(,"status":)" + std::string(status) + std::string(rest) + "}";
}

// The positional form: the three required elements, then `rest`.
std::string check_elements(std::string_view rest = "") {
  // Four optional positions follow the fixed status. `,null,null,null,"r"` fills them up to
  // `reason`, the seventh and last; one value more makes eight elements and is refused.
  return "[" + std::string(check_candidate) + "," + std::string(check_approval) + R"(,"verified")" +
         std::string(rest) + "]";
}

// Ended does not mean failed: `released` and `retained` count as ended, just as `failed` does,
// while `verified` still leaves the check open.
TEST(ComputeSubscriptionCheckStatus, OnlyCheckingAndVerifiedKeepTheCheckOpen) {
  struct Case {
    std::string_view text;
    Status status;
    bool ended;
  };
  const Case cases[] = {
      {"checking", Status::checking, false},
      {"verified", Status::verified, false},
      {"source_changed", Status::source_changed, true},
      {"needs_auth", Status::needs_auth, true},
      {"unavailable", Status::unavailable, true},
      {"failed", Status::failed, true},
      {"released", Status::released, true},
      {"retained", Status::retained, true},
  };
  // A status added to the codec without a row here fails at this point. Being an assertion, it
  // also stops the test before `names()[i]` could be read past its end.
  ASSERT_EQ(codec::Codec<Status>::names().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& each = cases[i];
    // The declared order is the table's.
    EXPECT_EQ(codec::Codec<Status>::names()[i], each.text);
    EXPECT_EQ(codec::Codec<Status>::from_text(each.text), each.status) << each.text;
    EXPECT_EQ(check_ended(each.status), each.ended) << each.text;
  }
}

// Absence and emptiness differ for `reason`: null is dropped on writing, but the empty string in
// `full` is a value and is written.
TEST(ComputeSubscriptionCheckResult, OptionalMembersAreNeverWrittenAsNull) {
  // Several inputs below reduce to this text: explicit nulls, the status given as an object, and
  // the array with or without its trailing nulls.
  const std::string least = check_result(R"("verified")");
  const std::string full =
      check_result(R"("retained")", R"(,"save_operation":)" + std::string(check_save) + R"(,"validation":)" +
                                        std::string(check_validation) + R"(,"checked_candidate":)" +
                                        std::string(checked_view) + R"(,"reason":"")");
  // Status names match exactly, so neither a change of case nor the prefix `verif` is accepted. A
  // number in that place gets a different error, asking for a string or map. An error inside a
  // nested record comes out as that record's own message, as the null `candidate` within
  // `checked_candidate` shows.
  check_value_rows<ComputeSubscriptionCheckResultV2>({
      {least, least},
      {full, full},
      {check_result(R"("verified")",
                    R"(,"save_operation":null,"validation":null,"checked_candidate":null,"reason":null)"),
       least},
      {check_result(R"({"verified":null})"), least},
      {check_elements(), least},
      {check_elements(",null,null,null,null"), least},
      {check_elements(R"(,null,null,null,"r")"), check_result(R"("verified")", R"(,"reason":"r")")},
      {check_elements("," + std::string(check_save)),
       check_result(R"("verified")", R"(,"save_operation":)" + std::string(check_save))},
      {check_elements(",null,null,null,null,1"), "error: invalid length 8, expected fewer elements in array"},
      {"[" + std::string(check_candidate) + "," + std::string(check_approval) + "]",
       "error: invalid length 2, expected struct ComputeSubscriptionCheckResultV2 with 7 elements"},
      {R"({"candidate":)" + std::string(check_candidate) + R"(,"approval_operation":)" +
           std::string(check_approval) + "}",
       "error: missing field `status`"},
      {check_result(R"("Verified")"),
       "error: unknown variant `Verified`, expected one of `checking`, `verified`, `source_changed`, "
       "`needs_auth`, "
       "`unavailable`, `failed`, `released`, `retained`"},
      {check_result(R"("verif")"),
       "error: unknown variant `verif`, expected one of `checking`, `verified`, `source_changed`, "
       "`needs_auth`, "
       "`unavailable`, `failed`, `released`, `retained`"},
      {check_result(R"({"verified":true})"), "error: invalid type: boolean `true`, expected unit"},
      {check_result(R"({"verified":null,"failed":null})"),
       "error: invalid value: map, expected map with a single key"},
      {check_result("3"), "error: invalid type: integer `3`, expected string or map"},
      {check_result(R"("failed")", R"(,"checked_candidate":{"candidate":null})"),
       "error: invalid type: null, expected struct ComputeCandidateRefV2"},
      {check_result(R"("failed")", R"(,"extra":1)"),
       "error: unknown field `extra`, expected one of `candidate`, `approval_operation`, `status`, "
       "`save_operation`, "
       "`validation`, `checked_candidate`, `reason`"},
      {"null", "error: invalid type: null, expected struct ComputeSubscriptionCheckResultV2"},
  });
}

// With no optional member, an array must have exactly five elements: four are too few and six too
// many. Any string is accepted as `accept_digest` on reading.
TEST(ComputeSubscriptionCheckPreview, FiveRequiredMembersWithTheDigestUnchecked) {
  // The null `desired_state` belongs to the spec and has to be written back as null, unlike the
  // null optional members of the result, which vanish.
  const std::string preview =
      R"({"candidate":)" + std::string(check_candidate) +
      R"(,"display_scope":"Sub","spec":{"schema_version":{"major":1,"minor":0},"command_id":"x","desired_state":null},"accept_digest":"anything","expected_revisions":{"target":2}})";
  // Left without its closing bracket so that a row can end it with `]` or add a sixth element
  // first. The `[2]` is the positional form of `{"target":2}`.
  const std::string elements =
      "[" + std::string(check_candidate) +
      R"(,"Sub",{"schema_version":{"major":1,"minor":0},"command_id":"x","desired_state":null},"anything",[2])";
  // The row for the unknown member cuts the closing brace off `preview` and appends `,"extra":1}`,
  // which keeps the rest of the object valid.
  check_value_rows<ComputeSubscriptionCheckPreviewV2>({
      {preview, preview},
      {elements + "]", preview},
      {"[" + std::string(check_candidate) +
           R"(,"Sub",{"schema_version":{"major":1,"minor":0},"command_id":"x","desired_state":null},"anything"])",
       "error: invalid length 4, expected struct ComputeSubscriptionCheckPreviewV2 with 5 elements"},
      {elements + ",1]", "error: invalid length 6, expected fewer elements in array"},
      {R"({"candidate":)" + std::string(check_candidate) + R"(,"display_scope":"Sub"})",
       "error: missing field `spec`"},
      {preview.substr(0, preview.size() - 1) + R"(,"extra":1})",
       "error: unknown field `extra`, expected one of `candidate`, `display_scope`, `spec`, `accept_digest`, "
       "`expected_revisions`"},
      {"1", "error: invalid type: integer `1`, expected struct ComputeSubscriptionCheckPreviewV2"},
  });
}

// Ties the hand-written rows to a stored reply: as unknown members are refused, a fixture that
// gained a top-level member the record lacks would no longer read.
TEST(ComputeSubscriptionCheck, StandInPreviewReadsAsTheRecord) {
  expect_fixture_round_trip<ComputeSubscriptionCheckPreviewV2>("PreviewSubscriptionCheck.json");
}

}  // namespace
}  // namespace norvane_application_api::compute_change
