#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/operation/worker_dependency_selection.hpp"

// The launch paths the user chooses for one worker harness, and the change that choice asks the daemon to
// make. The plan is derived from the request alone, so preparing and confirming the same request give the
// same idempotency key and change digest.
namespace norvane_application_api::worker {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view worker_dependency_selection_command = "worker.dependencies.select";
inline constexpr std::string_view worker_dependency_selection_resource_prefix =
    "worker-dependency-selection/";
inline constexpr std::string_view worker_dependency_selection_key_schema =
    "worker-dependency-selection-request/v1";
inline constexpr std::string_view worker_dependency_selection_key_prefix = "worker-dependency-selection:";

struct WorkerDependenciesSelectRequestV1 {
  norvane_domain::delegation::WorkerHarnessV1 harness =
      norvane_domain::delegation::WorkerHarnessV1::codex_cli;
  std::optional<std::string> adapter_path;
  std::string cli_path;
  std::optional<std::string> node_path;
  // The revision of the harness's stored selection that this request replaces.
  std::uint64_t expected_selection_revision = 0;

  // The paths make a launch form for the harness; the revision is not looked at.
  bool valid() const;

  friend bool operator==(const WorkerDependenciesSelectRequestV1&,
                         const WorkerDependenciesSelectRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerDependenciesSelectRequestV1, "WorkerDependenciesSelectRequestV1", codec::strict,
    codec::field("harness", &WorkerDependenciesSelectRequestV1::harness),
    codec::field("adapter_path", &WorkerDependenciesSelectRequestV1::adapter_path).omit_none(),
    codec::field("cli_path", &WorkerDependenciesSelectRequestV1::cli_path),
    codec::field("node_path", &WorkerDependenciesSelectRequestV1::node_path).omit_none(),
    codec::field("expected_selection_revision",
                 &WorkerDependenciesSelectRequestV1::expected_selection_revision));

// In memory only: what a selection request asks for, and the digest and key that identify its submission.
struct WorkerDependencySelectionPlanV1 {
  norvane_domain::change::ChangeSpecV1 change;
  norvane_domain::change::CanonicalDigest change_digest;
  // "worker-dependency-selection:" and the 64 hex digits of the request's canonical digest.
  std::string idempotency_key;
  norvane_domain::operation::WorkerDependencySelectionChangeV1 selection_change;
  norvane_domain::change::RevisionSetV1 expected_revisions;

  friend bool operator==(const WorkerDependencySelectionPlanV1& left,
                         const WorkerDependencySelectionPlanV1& right);
};

// None for a request that is not `valid`, or whose expected revision has no successor.
std::optional<WorkerDependencySelectionPlanV1> plan_worker_dependency_selection(
    const WorkerDependenciesSelectRequestV1& request);

}  // namespace norvane_application_api::worker
