#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/domain/testing/records.hpp"

#include "norvane/domain/delegation/errors.hpp"
#include "norvane/domain/delegation/harness.hpp"

namespace norvane_domain {
namespace {

using delegation::DelegationErrorV1;
using delegation::NativeDependencyFailureV1;
using testing::check_value_rows;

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
  constexpr const char* named_unit = "error: invalid type: newtype variant, expected unit variant";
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
    if (code == "dependency_check_failed") continue;
    const std::string name = "\"" + std::string(code) + "\"";
    EXPECT_EQ(testing::from_value_written<DelegationErrorV1>(name), name);
    EXPECT_EQ(testing::from_value_written<DelegationErrorV1>("{" + name + ":null}"), named_unit) << code;
  }
  EXPECT_EQ(json::codec::Codec<DelegationErrorV1>::names().size(), 18u);
}

TEST(NativeDependencyFailure, SkipsUnknownMembersAndIsAnObjectOnly) {
  check_value_rows<NativeDependencyFailureV1>({
      {R"({"reason":"configuration_conflict","detail":[1],"check":"open_code_configuration"})",
       R"({"check":"open_code_configuration","reason":"configuration_conflict"})"},
      {R"({"check":"pi_sdk"})", "error: missing field `reason`"},
      {R"(["pi_sdk","timeout"])", "error: invalid type: sequence, expected struct NativeDependencyFailureV1"},
      {R"({"check":{"pi_sdk":null},"reason":"timeout"})", "error: invalid type: map, expected a string"},
  });
}

TEST(WorkerPermissionPolicy, NamesOnly) {
  check_value_rows<delegation::WorkerPermissionPolicyV1>({
      {R"("approve_reads")", R"("approve_reads")"},
      {R"({"deny_all":null})", "error: invalid type: map, expected a string"},
      {R"("deny")", "error: unknown variant `deny`, expected one of `approve_all`, `approve_reads`, `deny_all`"},
  });
}

}  // namespace
}  // namespace norvane_domain
