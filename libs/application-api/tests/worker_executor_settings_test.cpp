#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/application_api/worker/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::worker {
namespace {

using namespace test_support;
using norvane_domain::delegation::WorkerHarnessV1;
using State = WorkerExecutorAvailabilityStateV1;
using Reason = WorkerExecutorAvailabilityReasonV1;

// Executor availability.

constexpr std::string_view executor_ready_written =
    R"({"harness":"pi","state":"ready","start_approve_all":{"state":"ready"},"cancel":{"state":"ready"},)"
    R"("continue_session":{"state":"ready"},"restricted_policy":{"state":"ready"}})";

TEST(WorkerExecutorAvailability, ReadersCheckTypesAndPresenceOnly) {
  const std::string ready(executor_ready_written);
  check_value_rows<WorkerExecutorCapabilityAvailabilityV1>({
      {R"({"reason":"resume_unavailable","state":"unavailable"})",
       R"({"state":"unavailable","reason":"resume_unavailable"})"},
      {R"({"state":"ready","reason":null})", R"({"state":"ready"})"},
      // Read as given; the missing reason is `valid`'s business.
      {R"(["unavailable"])", R"({"state":"unavailable"})"},
      {R"([{"unknown":null},{"capability_unverified":null}])",
       R"({"state":"unknown","reason":"capability_unverified"})"},
      {"[]",
       "error: invalid length 0, expected struct WorkerExecutorCapabilityAvailabilityV1 with 2 elements"},
      {R"(["ready",null,null])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"state":"ready","reason":null,"since":1})",
       "error: unknown field `since`, expected `state` or `reason`"},
      {R"({"state":"Ready"})",
       "error: unknown variant `Ready`, expected one of `ready`, `unavailable`, `unknown`"},
      {R"({"state":"unknown","reason":"busy"})",
       "error: unknown variant `busy`, expected one of `runtime_unavailable`, `installation_not_configured`, "
       "`capability_unverified`, `artifact_unavailable`, `resume_unavailable`, "
       "`restricted_policy_unverified`"},
      {"true", "error: invalid type: boolean `true`, expected struct WorkerExecutorCapabilityAvailabilityV1"},
  });
  check_value_rows<WorkerExecutorAvailabilityV1>({
      {ready, ready},
      {replaced(ready, R"("state":"ready",)", R"("state":"ready","reason":null,)"), ready},
      {R"(["pi","ready",null,["ready"],["ready"],["ready"],["ready",null]])", ready},
      {R"(["pi","unknown","artifact_unavailable",["ready"],["ready"],["ready"],["ready"]])",
       replaced(ready, R"("state":"ready",)", R"("state":"unknown","reason":"artifact_unavailable",)")},
      {R"(["pi","ready",null,["ready"],["ready"],["ready"]])",
       "error: invalid length 6, expected struct WorkerExecutorAvailabilityV1 with 7 elements"},
      {replaced(ready, "{", R"({"display_name":"Pi",)"),
       "error: unknown field `display_name`, expected one of `harness`, `state`, `reason`, "
       "`start_approve_all`, "
       "`cancel`, `continue_session`, `restricted_policy`"},
      {replaced(ready, R"("cancel":{"state":"ready"},)", ""), "error: missing field `cancel`"},
      {"7", "error: invalid type: integer `7`, expected struct WorkerExecutorAvailabilityV1"},
  });
  check_value_rows<WorkerExecutorAvailabilityListV1>({
      {R"({"executors":[],"schema":"s"})", R"({"schema":"s","executors":[]})"},
      {R"(["s",[)" + ready + "]]", R"({"schema":"s","executors":[)" + ready + "]}"},
      // One executor that does not read fails the whole list.
      {R"(["s",[)" + ready + R"(,{"harness":"pi"}]])", "error: missing field `state`"},
      {R"(["s"])",
       "error: invalid length 1, expected struct WorkerExecutorAvailabilityListV1 with 2 elements"},
      {R"({"schema":"s"})", "error: missing field `executors`"},
      {R"("s")", R"(error: invalid type: string "s", expected struct WorkerExecutorAvailabilityListV1)"},
  });
}

WorkerExecutorAvailabilityListV1 executor_list_ready() {
  WorkerExecutorAvailabilityListV1 list{std::string(worker_executor_availability_schema), {}};
  for (auto harness : {WorkerHarnessV1::codex_cli, WorkerHarnessV1::claude_code, WorkerHarnessV1::qoder_cli,
                       WorkerHarnessV1::pi, WorkerHarnessV1::deepseek_harness, WorkerHarnessV1::opencode}) {
    list.executors.push_back({harness, State::ready, {}, {}, {}, {}, {}});
  }
  return list;
}

struct ExecutorListCase {
  const char* name;
  std::function<void(WorkerExecutorAvailabilityListV1&)> change;
  bool valid;
};

TEST(WorkerExecutorAvailability, ValidHoldsOrderReasonsAndReadiness) {
  using List = WorkerExecutorAvailabilityListV1;
  using Capability = WorkerExecutorCapabilityAvailabilityV1;
  // Changes the executor of "qoder_cli", the third.
  const auto third = [](std::function<void(WorkerExecutorAvailabilityV1&)> change) {
    return [change](List& list) { change(list.executors[2]); };
  };
  const std::vector<ExecutorListCase> cases = {
      {"six ready executors in harness order", [](List&) {}, true},
      {"qoder_cli and pi swapped", [](List& list) { std::swap(list.executors[2], list.executors[3]); },
       false},
      {"five executors", [](List& list) { list.executors.pop_back(); }, false},
      {"seven executors", [](List& list) { list.executors.push_back(list.executors.back()); }, false},
      {"one harness twice", [](List& list) { list.executors[5].harness = WorkerHarnessV1::pi; }, false},
      {"schema with another version", [](List& list) { list.schema.back() = '2'; }, false},
      {"schema with a trailing blank", [](List& list) { list.schema += " "; }, false},
      {"schema in upper case", [](List& list) { list.schema[0] = 'N'; }, false},
      {"unavailable without reason", third([](auto& executor) { executor.state = State::unavailable; }),
       false},
      {"ready with a reason", third([](auto& executor) { executor.reason = Reason::runtime_unavailable; }),
       false},
      {"unknown with a reason", third([](auto& executor) {
         executor.state = State::unknown;
         executor.reason = Reason::capability_unverified;
       }),
       true},
      {"unavailable with a reason and every capability ready", third([](auto& executor) {
         executor.state = State::unavailable;
         executor.reason = Reason::installation_not_configured;
       }),
       true},
      {"ready whose cancel is unknown", third([](auto& executor) {
         executor.cancel = Capability{State::unknown, Reason::capability_unverified};
       }),
       false},
      {"ready that cannot start", third([](auto& executor) {
         executor.start_approve_all = Capability{State::unavailable, Reason::artifact_unavailable};
       }),
       false},
      {"ready whose continue_session is unavailable", third([](auto& executor) {
         executor.continue_session = Capability{State::unavailable, Reason::resume_unavailable};
       }),
       true},
      {"ready whose restricted_policy is unknown", third([](auto& executor) {
         executor.restricted_policy = Capability{State::unknown, Reason::restricted_policy_unverified};
       }),
       true},
      {"capability unknown without reason", third([](auto& executor) {
         executor.restricted_policy = Capability{State::unknown, {}};
       }),
       false},
      {"ready capability with a reason", third([](auto& executor) {
         executor.continue_session = Capability{State::ready, Reason::resume_unavailable};
       }),
       false},
  };
  for (const auto& test_case : cases) {
    List list = executor_list_ready();
    test_case.change(list);
    EXPECT_EQ(list.valid(), test_case.valid) << test_case.name;
  }
}

TEST(WorkerExecutorAvailability, StandinReplyIsWellFormedAndValid) {
  expect_fixture_round_trip<WorkerExecutorAvailabilityListV1>("WorkerExecutorAvailability.json");
  auto list = codec::from_value<WorkerExecutorAvailabilityListV1>(
      parsed(standin_fixture("WorkerExecutorAvailability.json")));
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->valid());
}

// Settings.

TEST(WorkerSettings, ReadsAnyU16AndValidTakesOneToAThousand) {
  struct SettingsCase {
    std::string_view input;
    std::string_view expected;  // written back, or the reader's error
    bool valid;
  };
  const SettingsCase cases[] = {
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":1})",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":1})", true},
      {R"({"max_concurrent":1000,"schema":"norvane.worker-settings/v1"})",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":1000})", true},
      {R"(["norvane.worker-settings/v1",4])", R"({"schema":"norvane.worker-settings/v1","max_concurrent":4})",
       true},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":0})",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":0})", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":1001})",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":1001})", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":65535})",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":65535})", false},
      {R"({"schema":"norvane.worker-settings/v2","max_concurrent":4})",
       R"({"schema":"norvane.worker-settings/v2","max_concurrent":4})", false},
      {R"({"schema":"NORVANE.WORKER-SETTINGS/V1","max_concurrent":4})",
       R"({"schema":"NORVANE.WORKER-SETTINGS/V1","max_concurrent":4})", false},
      {R"({"schema":"norvane.worker-settings/v1 ","max_concurrent":4})",
       R"({"schema":"norvane.worker-settings/v1 ","max_concurrent":4})", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":65536})",
       "error: invalid value: integer `65536`, expected u16", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":-1})",
       "error: invalid value: integer `-1`, expected u16", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":2.5})",
       "error: invalid type: floating point `2.5`, expected u16", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":"4"})",
       R"(error: invalid type: string "4", expected u16)", false},
      {R"({"schema":"norvane.worker-settings/v1"})", "error: missing field `max_concurrent`", false},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":4,"paused":false})",
       "error: unknown field `paused`, expected `schema` or `max_concurrent`", false},
      {R"(["norvane.worker-settings/v1"])",
       "error: invalid length 1, expected struct WorkerSettingsV1 with 2 elements", false},
      {R"(["norvane.worker-settings/v1",4,5])", "error: invalid length 3, expected fewer elements in array",
       false},
      {"4", "error: invalid type: integer `4`, expected struct WorkerSettingsV1", false},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(from_value_written<WorkerSettingsV1>(test_case.input), test_case.expected) << test_case.input;
    auto settings = codec::from_value<WorkerSettingsV1>(parsed(test_case.input));
    EXPECT_EQ(settings && settings->valid(), test_case.valid) << test_case.input;
  }
}

TEST(WorkerSettings, StandinRepliesAreWellFormedAndValid) {
  for (std::string_view name : {"WorkerSettingsGet.json", "WorkerSettingsSet.json"}) {
    expect_fixture_round_trip<WorkerSettingsV1>(name);
    auto settings = codec::from_value<WorkerSettingsV1>(parsed(standin_fixture(name)));
    ASSERT_TRUE(settings) << name;
    EXPECT_TRUE(settings->valid()) << name;
  }
}

}  // namespace
}  // namespace norvane_application_api::worker
