#include <gtest/gtest.h>

#include <optional>

#include "norvane/application_api/protocol/system_status.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

constexpr std::string_view ready =
    R"({"schema":"anything at all","daemon":"role_all","local_control":"ok","control_store":"ok",)"
    R"("observation_store":"ok","discovery":"ok","gateway":"ready","setup_revision":18446744073709551615,)"
    R"("recoverable_operations":0})";

TEST(ProtocolSystemStatus, IsReadStrictlyFromEitherForm) {
  check_value_rows<SystemStatusV1>({
      {ready, ready},
      {R"(["s","d","l","c","o","di","g",1,2])",
       R"({"schema":"s","daemon":"d","local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":1,"recoverable_operations":2})"},
      {R"(["s","d","l","c","o","di","g",1])",
       "error: invalid length 8, expected struct SystemStatusV1 with 9 elements"},
      {R"(["s","d","l","c","o","di","g",1,2,3])",
       "error: invalid length 10, expected fewer elements in array"},
      {R"({"schema":"s","daemon":"d","local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":1})",
       "error: missing field `recoverable_operations`"},
      {R"({"schema":"s","daemon":"d","local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":1,"recoverable_operations":2,"tenth":0})",
       "error: unknown field `tenth`, expected one of `schema`, `daemon`, `local_control`, `control_store`, "
       "`observation_store`, `discovery`, `gateway`, `setup_revision`, `recoverable_operations`"},
      {R"({"schema":"s","daemon":null,"local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":1,"recoverable_operations":2})",
       "error: invalid type: null, expected a string"},
      {R"({"schema":"s","daemon":"d","local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":-1,"recoverable_operations":2})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"schema":"s","daemon":"d","local_control":"l","control_store":"c","observation_store":"o",)"
       R"("discovery":"di","gateway":"g","setup_revision":"1","recoverable_operations":2})",
       R"(error: invalid type: string "1", expected u64)"},
      {R"("status")", R"(error: invalid type: string "status", expected struct SystemStatusV1)"},
  });
}

TEST(ProtocolSystemStatus, RecoveryNeedsEveryRoleAndAReadyGateway) {
  auto status = codec::from_value<SystemStatusV1>(parsed(ready));
  ASSERT_TRUE(status);
  EXPECT_TRUE(ready_for_recovery(*status));
  auto capitals = *status;
  capitals.daemon = "ROLE_ALL";
  EXPECT_FALSE(ready_for_recovery(capitals));
  auto trailing_space = *status;
  trailing_space.gateway = "ready ";
  EXPECT_FALSE(ready_for_recovery(trailing_space));
}

TEST(ProtocolSystemStatus, ValuePeriodReadsNameOrOneMemberObject) {
  check_value_rows<ValuePeriodV1>({
      {R"("seven_days")", R"("seven_days")"},
      {R"({"seven_days":null})", R"("seven_days")"},
      {R"({"seven_days":1})", "error: invalid type: integer `1`, expected unit"},
      {R"({"seven_days":{}})", "error: invalid type: map, expected unit"},
      {R"({"today":null,"seven_days":null})", "error: invalid value: map, expected map with a single key"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"("Today")", "error: unknown variant `Today`, expected one of `today`, `seven_days`, `thirty_days`"},
      {"30", "error: invalid type: integer `30`, expected string or map"},
      {"true", "error: invalid type: boolean `true`, expected string or map"},
      {"[]", "error: invalid type: sequence, expected string or map"},
  });
  // Where the period is optional, null is no period and no period is written as null.
  check_value_rows<std::optional<ValuePeriodV1>>({
      {"null", "null"},
      {R"("thirty_days")", R"("thirty_days")"},
  });
}

}  // namespace
}  // namespace norvane_application_api::protocol
