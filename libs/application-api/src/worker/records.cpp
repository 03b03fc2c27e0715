/*
 * Defines the JSON codecs for worker dependencies, executor availability and settings, and checks
 * the rules that span several of their fields. Each public valid() compares the schema first, then
 * counts and single entries through the local helpers. The checks return a bare yes or no, so a
 * caller doesn't learn which rule failed.
 */
#include <algorithm>
#include <array>
#include <bitset>

#include "norvane/application_api/worker/records.hpp"
#include "norvane/application_api/worker/rules.hpp"
#include "norvane/domain/delegation/installation.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::worker {

NORVANE_JSON_DEFINE(WorkerDependenciesDiscoverRequestV1);
NORVANE_JSON_DEFINE(WorkerDependencyComponentV1);
NORVANE_JSON_DEFINE(WorkerDependencyCandidateSourceV1);
NORVANE_JSON_DEFINE(WorkerDependencyCandidateStateV1);
NORVANE_JSON_DEFINE(WorkerDependencySelectionRevisionV1);
NORVANE_JSON_DEFINE(WorkerDependencySelectionV1);
NORVANE_JSON_DEFINE(WorkerDependencyCandidateV1);
NORVANE_JSON_DEFINE(WorkerDependencyInstallHintV1);
NORVANE_JSON_DEFINE(WorkerDependenciesViewV1);
NORVANE_JSON_DEFINE(WorkerExecutorAvailabilityStateV1);
NORVANE_JSON_DEFINE(WorkerExecutorAvailabilityReasonV1);
NORVANE_JSON_DEFINE(WorkerExecutorCapabilityAvailabilityV1);
NORVANE_JSON_DEFINE(WorkerExecutorAvailabilityV1);
NORVANE_JSON_DEFINE(WorkerExecutorAvailabilityListV1);
NORVANE_JSON_DEFINE(WorkerSettingsV1);

namespace {

// Sizes the order table and the duplicate check's bitset, and caps the selection revisions. A new
// harness has to be counted here and placed in the order below.
constexpr std::size_t worker_harness_count = 6;
constexpr std::array<WorkerHarnessV1, worker_harness_count> executor_harness_order = {
    WorkerHarnessV1::codex_cli, WorkerHarnessV1::claude_code,      WorkerHarnessV1::qoder_cli,
    WorkerHarnessV1::pi,        WorkerHarnessV1::deepseek_harness, WorkerHarnessV1::opencode,
};

// True when no harness is named twice in `entries`.
template <class Entry>
bool one_per_harness(const std::vector<Entry>& entries) {
  std::bitset<worker_harness_count> seen;
  for (const Entry& entry : entries) {
    const auto index = static_cast<std::size_t>(entry.harness);
    // test() throws std::out_of_range for an index of 6 or more, so each harness value must be
    // below worker_harness_count. With two entries for `pi`, the second finds its bit set and the
    // list is refused.
    if (seen.test(index)) return false;
    seen.set(index);
  }
  return true;
}

// The launch form's own validation decides which paths a harness needs; only its success is used
// here.
bool selection_launchable(const WorkerDependencySelectionV1& selection) {
  return norvane_domain::delegation::WorkerLaunchFormV1::validate(selection.harness, selection.adapter_path,
                                                                  selection.cli_path, selection.node_path)
      .has_value();
}

// A candidate without a reason code passes, but one that is given must satisfy reference(), which
// refuses empty text and a leading slash.
bool candidate_well_formed(const WorkerDependencyCandidateV1& candidate) {
  // An absolute path is held to the same bounds as a working directory.
  return valid_working_directory(candidate.path) &&
         (!candidate.reason_code || reference(*candidate.reason_code));
}

// A missing command is accepted. An empty one is not, nor is one spanning several lines, since a
// newline is a control character.
bool hint_well_formed(const WorkerDependencyInstallHintV1& hint) {
  // A command line need not be a path; it only has the bounds of an opaque text without controls.
  return reference(hint.platform) && reference(hint.reason_code) &&
         (!hint.command || valid_cursor(*hint.command));
}

// A reason is given exactly when the state is not ready.
bool reason_matches(WorkerExecutorAvailabilityStateV1 state,
                    const std::optional<WorkerExecutorAvailabilityReasonV1>& reason) {
  // Both directions are refused: a ready state with a reason, and any other state without one.
  return reason.has_value() == (state != WorkerExecutorAvailabilityStateV1::ready);
}

bool executor_consistent(const WorkerExecutorAvailabilityV1& executor) {
  if (!reason_matches(executor.state, executor.reason)) return false;
  // All four capabilities need a matching reason, whatever the executor's own state. Only the
  // first two must also be ready for a ready executor: one that can't continue a session passes if
  // it gives the reason, while one that can't cancel fails below.
  for (const WorkerExecutorCapabilityAvailabilityV1* capability :
       {&executor.start_approve_all, &executor.cancel, &executor.continue_session,
        &executor.restricted_policy}) {
    if (!reason_matches(capability->state, capability->reason)) return false;
  }
  // A ready executor that could not start or cancel a task would be offered for work it cannot do.
  return executor.state != WorkerExecutorAvailabilityStateV1::ready ||
         (executor.start_approve_all.state == WorkerExecutorAvailabilityStateV1::ready &&
          executor.cancel.state == WorkerExecutorAvailabilityStateV1::ready);
}

}  // namespace

// At least one selection revision is required, but selections, candidates and hints may all be
// empty. Selections aren't compared with the revisions or the candidates here.
bool WorkerDependenciesViewV1::valid() const {
  return schema == worker_dependencies_view_schema && !selection_revisions.empty() &&
         selection_revisions.size() <= worker_harness_count && one_per_harness(selection_revisions) &&
         one_per_harness(selected) && std::ranges::all_of(selected, selection_launchable) &&
         candidates.size() <= worker_dependency_candidates_max &&
         std::ranges::all_of(candidates, candidate_well_formed) &&
         install_hints.size() <= worker_dependency_install_hints_max &&
         std::ranges::all_of(install_hints, hint_well_formed);
}

// The list must name every harness in executor_harness_order, in that order, including those that
// aren't ready. Equal sizes are established first, which keeps executors[i] in range, and the
// match by position also rules out duplicates.
bool WorkerExecutorAvailabilityListV1::valid() const {
  if (schema != worker_executor_availability_schema || executors.size() != executor_harness_order.size()) {
    return false;
  }
  for (std::size_t i = 0; i < executor_harness_order.size(); ++i) {
    if (executors[i].harness != executor_harness_order[i]) return false;
  }
  return std::ranges::all_of(executors, executor_consistent);
}

// Both bounds are inclusive: 1 and 1000 pass, 0 and 1001 don't.
bool WorkerSettingsV1::valid() const {
  return schema == worker_settings_schema && max_concurrent >= 1 && max_concurrent <= 1000;
}

}  // namespace norvane_application_api::worker
