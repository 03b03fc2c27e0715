/*
 * Pins how delegation failures, policies and run progress are read from JSON and written back,
 * down to the exact error text. The row tables pair an input with the value written again or with
 * "error: " and the message. The types nest: a WorkerExecutionFailureV1 holds a stage and a
 * DelegationErrorV1, and that error is either a bare name or an object around a
 * NativeDependencyFailureV1. The levels differ in how strict they are about unknown members and
 * object forms, and the tests hold those differences in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/domain/testing/records.hpp"

#include "norvane/domain/delegation/errors.hpp"
#include "norvane/domain/delegation/execution_failure.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/delegation/progress.hpp"

namespace norvane_domain {
namespace {

using delegation::DelegationErrorV1;
using delegation::NativeDependencyFailureV1;
using testing::check_text_rows;
using testing::check_value_rows;
namespace codec = json::codec;

// The form follows the payload: a code without one is a string, and the failed check is a
// one-member object. The bare name dependency_check_failed is therefore an error, and so is a
// second member beside it.
TEST(DelegationError, UnitCodesAreNamesAndAFailedCheckCarriesItsFailure) {
  check_value_rows<DelegationErrorV1>({
      {R"("invalid_arguments")", R"("invalid_arguments")"},
      {R"("prompt_failed")", R"("prompt_failed")"},
      {R"({"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}})",
       R"({"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}})"},
      {R"("dependency_check_failed")",
       "error: invalid type: unit variant, expected struct variant DelegationErrorV1::DependencyCheckFailed"},
      {R"({"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"},"busy":null})",
       "error: invalid value: map, expected map with a single key"},
      {R"("Busy")",
       "error: unknown variant `Busy`, expected one of `invalid_arguments`, `permission_denied`, "
       "`deadline_exceeded`, `cancelled`, `busy`, `capacity_exceeded`, `conflict`, `not_found`, "
       "`capability_unavailable`, `dependencies_missing`, `dependencies_invalid`, `dependencies_unavailable`, "
       "`dependency_check_failed`, `resume_unavailable`, `content_unavailable`, `storage_unavailable`, "
       "`protocol_failed`, `prompt_failed`"},
      {"null", "error: invalid type: null, expected string or map"},
  });
}

TEST(DelegationError, OnlyTheFailedCheckIsAnObject) {
  // One message serves for null, {}, 1 and a string alike: a known unit code in object form is
  // refused for its form, whatever it holds.
  constexpr const char* named_unit = "error: invalid type: newtype variant, expected unit variant";
  // The refusals have separate causes. No member or two members fail on the count, a wrong capital
  // fails on the name, and the failed check fails on its own payload, where {} lacks `check` and
  // an array is not taken as the two members in order.
  check_value_rows<DelegationErrorV1>({
      {R"({"busy":null})", named_unit},
      {R"({"invalid_arguments":null})", named_unit},
      {R"({"prompt_failed":{}})", named_unit},
      {R"({"busy":1})", named_unit},
      {R"({"busy":"busy"})", named_unit},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"busy":null,"conflict":null})", "error: invalid value: map, expected map with a single key"},
      {R"({"dependency_check_failed":null})", "error: invalid type: null, expected struct NativeDependencyFailureV1"},
      {R"({"dependency_check_failed":{}})", "error: missing field `check`"},
      {R"({"dependency_check_failed":["pi_sdk","timeout"]})",
       "error: invalid type: sequence, expected struct NativeDependencyFailureV1"},
      {R"({"Dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}})",
       "error: unknown variant `Dependency_check_failed`, expected one of `invalid_arguments`, `permission_denied`, "
       "`deadline_exceeded`, `cancelled`, `busy`, `capacity_exceeded`, `conflict`, `not_found`, "
       "`capability_unavailable`, `dependencies_missing`, `dependencies_invalid`, `dependencies_unavailable`, "
       "`dependency_check_failed`, `resume_unavailable`, `content_unavailable`, `storage_unavailable`, "
       "`protocol_failed`, `prompt_failed`"},
      {"true", "error: invalid type: boolean `true`, expected string or map"},
      {"4", "error: invalid type: integer `4`, expected string or map"},
      {R"(["busy"])", "error: invalid type: sequence, expected string or map"},
  });
  // Every unit code reads from its name and writes it back; none reads from an object.
  for (std::string_view code : json::codec::Codec<DelegationErrorV1>::names()) {
    // The one code with a payload; its bare name is an error, so the round trip below would fail
    // for it.
    if (code == "dependency_check_failed") continue;
    const std::string name = "\"" + std::string(code) + "\"";
    EXPECT_EQ(testing::from_value_written<DelegationErrorV1>(name), name);
    // The code goes into the failure output, since the expected message is the same for the whole
    // loop.
    EXPECT_EQ(testing::from_value_written<DelegationErrorV1>("{" + name + ":null}"), named_unit) << code;
  }
  // That is 17 unit codes and the failed check. The loop takes its names from the codec itself and
  // would still pass with a code gone, so the count is what notices an addition or a removal.
  EXPECT_EQ(json::codec::Codec<DelegationErrorV1>::names().size(), 18u);
}

// An unknown member such as detail is dropped without an error, even when it holds an array, and
// is gone after writing. The output puts check first although reason came first in the input. An
// enumeration inside this record reads from a string only, so {"pi_sdk":null} is refused.
TEST(NativeDependencyFailure, SkipsUnknownMembersAndIsAnObjectOnly) {
  check_value_rows<NativeDependencyFailureV1>({
      {R"({"reason":"configuration_conflict","detail":[1],"check":"open_code_configuration"})",
       R"({"check":"open_code_configuration","reason":"configuration_conflict"})"},
      {R"({"check":"pi_sdk"})", "error: missing field `reason`"},
      {R"(["pi_sdk","timeout"])", "error: invalid type: sequence, expected struct NativeDependencyFailureV1"},
      {R"({"check":{"pi_sdk":null},"reason":"timeout"})", "error: invalid type: map, expected a string"},
  });
}

// The policy has no object form: {"deny_all":null} fails on its JSON kind although deny_all is a
// known name.
TEST(WorkerPermissionPolicy, NamesOnly) {
  check_value_rows<delegation::WorkerPermissionPolicyV1>({
      {R"("approve_reads")", R"("approve_reads")"},
      {R"({"deny_all":null})", "error: invalid type: map, expected a string"},
      {R"("deny")", "error: unknown variant `deny`, expected one of `approve_all`, `approve_reads`, `deny_all`"},
  });
}

// The outer object refuses detail, while the same member inside dependency_check_failed is skipped
// and lost on writing. A new member in the inner record therefore does not stop this reader, but a
// new one in the outer object does.
TEST(WorkerExecutionFailure, StageAndErrorOnlyWhileTheCheckInsideSkipsWhatItDoesNotKnow) {
  // Errors from the nested types come through unchanged: a bare dependency_check_failed gives the
  // same text here as when DelegationErrorV1 is read alone.
  check_value_rows<delegation::WorkerExecutionFailureV1>({
      {R"({"stage":"prompt","error":"busy"})", R"({"stage":"prompt","error":"busy"})"},
      {R"({"error":"cancelled","stage":"spawn"})", R"({"stage":"spawn","error":"cancelled"})"},
      {R"({"stage":"initialize","error":{"dependency_check_failed":{"check":"claude_version","reason":"invalid_output"}}})",
       R"({"stage":"initialize","error":{"dependency_check_failed":{"check":"claude_version","reason":"invalid_output"}}})"},
      {R"({"stage":"session_resume","error":{"dependency_check_failed":{"check":"pi_sdk","reason":"timeout","detail":1}}})",
       R"({"stage":"session_resume","error":{"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}}})"},
      {R"({"stage":"prompt","error":"busy","detail":1})", "error: unknown field `detail`, expected `stage` or `error`"},
      {R"({"stage":"prompt","error":"dependency_check_failed"})", "error: invalid type: unit variant, expected struct variant DelegationErrorV1::DependencyCheckFailed"},
      {R"({"stage":"prompt"})", "error: missing field `error`"},
      {R"({"stage":"Prompt","error":"busy"})", "error: unknown variant `Prompt`, expected one of `preparation`, `spawn`, `initialize`, `authentication`, `session_new`, `session_load`, `session_resume`, `mode_selection`, `model_selection`, `prompt`"},
      {R"({"stage":null,"error":"busy"})", "error: invalid type: null, expected a string"},
      {R"(["prompt","busy"])", "error: invalid type: sequence, expected struct WorkerExecutionFailureV1"},
  });
  // Read from text, a repeated stage is refused even though both values are valid stages. The
  // second row shows that the nested failure is put into the fixed member order on this route too.
  check_text_rows<delegation::WorkerExecutionFailureV1>({
      {R"({"stage":"prompt","stage":"spawn","error":"busy"})", "error: duplicate field `stage`"},
      {R"({"stage":"model_selection","error":{"dependency_check_failed":{"reason":"timeout","check":"pi_sdk"}}})",
       R"({"stage":"model_selection","error":{"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}}})"},
  });
}

// Two enumerations share the name "unknown"; each reads it as its own value.
TEST(RunProgress, StatesAndCleanupsAreSeparateNames) {
  // Spelling and capitals are exact: cancelling has two l's, so `canceling` and `Cancelling` are
  // both unknown. A cleanup name such as residual_acknowledged is no state.
  check_value_rows<delegation::RunStateV1>({
      {R"("cancelling")", R"("cancelling")"},
      {R"("unknown")", R"("unknown")"},
      {R"("canceling")", "error: unknown variant `canceling`, expected one of `accepted`, `preparing`, `running`, `cancelling`, `succeeded`, `failed`, `cancelled`, `unknown`"},
      {R"("Cancelling")", "error: unknown variant `Cancelling`, expected one of `accepted`, `preparing`, `running`, `cancelling`, `succeeded`, `failed`, `cancelled`, `unknown`"},
      {R"("residual_acknowledged")", "error: unknown variant `residual_acknowledged`, expected one of `accepted`, `preparing`, `running`, `cancelling`, `succeeded`, `failed`, `cancelled`, `unknown`"},
      {R"({"running":null})", "error: invalid type: map, expected a string"},
      {"null", "error: invalid type: null, expected a string"},
  });
  // The reverse case: accepted is a state and is unknown here, so merging the two name lists would
  // break a row on either side.
  check_value_rows<delegation::RunCleanupV1>({
      {R"("residual_acknowledged")", R"("residual_acknowledged")"},
      {R"("unknown")", R"("unknown")"},
      {R"("accepted")", "error: unknown variant `accepted`, expected one of `pending`, `complete`, `unknown`, `residual_acknowledged`"},
      {"true", "error: invalid type: boolean `true`, expected a string"},
  });
  // Compares the enumerator itself, because text in and text out would still agree if reading and
  // writing mixed up two values in the same way.
  EXPECT_EQ(*codec::from_value<delegation::RunStateV1>(testing::parsed(R"("unknown")")),
            delegation::RunStateV1::unknown);
  EXPECT_EQ(*codec::from_value<delegation::RunCleanupV1>(testing::parsed(R"("unknown")")),
            delegation::RunCleanupV1::unknown);
  // A name table that swapped cancelling and cancelled in both directions would pass the rows
  // above but not this comparison.
  EXPECT_EQ(*codec::from_value<delegation::RunStateV1>(testing::parsed(R"("cancelling")")),
            delegation::RunStateV1::cancelling);
}

}  // namespace
}  // namespace norvane_domain
