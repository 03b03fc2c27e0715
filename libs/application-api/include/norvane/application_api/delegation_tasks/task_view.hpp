#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// One delegated worker task as the daemon reports it, with one of its runs in full. The plan identifier is
// read as any text: the daemon's view is passed on, not checked.
namespace norvane_application_api::delegation_tasks {

namespace codec = norvane_domain::json::codec;

enum class DelegationContentAvailabilityV1 { available, unavailable, indeterminate };
NORVANE_JSON_ENUM(DelegationContentAvailabilityV1, "DelegationContentAvailabilityV1", codec::EnumOptions{},
                  {DelegationContentAvailabilityV1::available, "available"},
                  {DelegationContentAvailabilityV1::unavailable, "unavailable"},
                  {DelegationContentAvailabilityV1::indeterminate, "indeterminate"});

// The two session members came later: a daemon that leaves them out reports no linked session and an
// incomplete list, and they may be missing from the end of the positional form.
struct DelegationTaskViewV1 {
  std::string task_id;
  std::uint64_t created_at_ms = 0;
  std::uint64_t latest_admission_sequence = 0;
  std::optional<std::string> title;
  std::optional<std::string> brief;
  DelegationContentAvailabilityV1 content_availability = DelegationContentAvailabilityV1::indeterminate;
  norvane_domain::agent_plan::AgentPlanId plan_id;
  std::uint64_t plan_revision = 0;
  std::string latest_run_id;
  DelegationRunViewV1 run;
  std::optional<std::uint64_t> resumable_until_ms;
  std::vector<std::string> session_ids;
  bool session_links_complete = false;
  friend bool operator==(const DelegationTaskViewV1&, const DelegationTaskViewV1&) = default;
};
NORVANE_JSON_RECORD(
    DelegationTaskViewV1, "DelegationTaskViewV1", codec::strict,
    codec::field("task_id", &DelegationTaskViewV1::task_id),
    codec::field("created_at_ms", &DelegationTaskViewV1::created_at_ms),
    codec::field("latest_admission_sequence", &DelegationTaskViewV1::latest_admission_sequence),
    codec::field("title", &DelegationTaskViewV1::title).write_null(),
    codec::field("brief", &DelegationTaskViewV1::brief).write_null(),
    codec::field("content_availability", &DelegationTaskViewV1::content_availability),
    codec::field("plan_id", &DelegationTaskViewV1::plan_id),
    codec::field("plan_revision", &DelegationTaskViewV1::plan_revision),
    codec::field("latest_run_id", &DelegationTaskViewV1::latest_run_id),
    codec::field("run", &DelegationTaskViewV1::run),
    codec::field("resumable_until_ms", &DelegationTaskViewV1::resumable_until_ms).write_null(),
    codec::field("session_ids", &DelegationTaskViewV1::session_ids).or_default(),
    codec::field("session_links_complete", &DelegationTaskViewV1::session_links_complete).or_default());

}  // namespace norvane_application_api::delegation_tasks
