#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The worker dependency, executor and settings records of the daemon's replies. Readers check types and
// presence only; each `valid` holds the rules between members, so a reply that reads but breaks them can
// still be passed on where the desktop does not act on it.
namespace norvane_application_api::worker {

namespace codec = norvane_domain::json::codec;
using norvane_domain::delegation::WorkerHarnessV1;

// Discovers the dependencies of one harness, or of all of them.
struct WorkerDependenciesDiscoverRequestV1 {
  std::optional<WorkerHarnessV1> harness;
  friend bool operator==(const WorkerDependenciesDiscoverRequestV1&,
                         const WorkerDependenciesDiscoverRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerDependenciesDiscoverRequestV1, "WorkerDependenciesDiscoverRequestV1", codec::strict,
    codec::field("harness", &WorkerDependenciesDiscoverRequestV1::harness).omit_none().omissible_at_end());

// Dependency view.

inline constexpr std::string_view worker_dependencies_view_schema = "norvane.worker-dependencies-view/v1";
inline constexpr std::size_t worker_dependency_candidates_max = 384;
inline constexpr std::size_t worker_dependency_install_hints_max = 32;

// The programs a harness needs: its command line, its adapter and the node runtime.
enum class WorkerDependencyComponentV1 { cli, adapter, node };
NORVANE_JSON_ENUM(WorkerDependencyComponentV1, "WorkerDependencyComponentV1", codec::EnumOptions{},
                  {WorkerDependencyComponentV1::cli, "cli"},
                  {WorkerDependencyComponentV1::adapter, "adapter"},
                  {WorkerDependencyComponentV1::node, "node"});

// Where the daemon found, or looked for, a candidate.
enum class WorkerDependencyCandidateSourceV1 { selected, path, common, npm_global, npx_cache, manual };
NORVANE_JSON_ENUM(WorkerDependencyCandidateSourceV1, "WorkerDependencyCandidateSourceV1",
                  codec::EnumOptions{}, {WorkerDependencyCandidateSourceV1::selected, "selected"},
                  {WorkerDependencyCandidateSourceV1::path, "path"},
                  {WorkerDependencyCandidateSourceV1::common, "common"},
                  {WorkerDependencyCandidateSourceV1::npm_global, "npm_global"},
                  {WorkerDependencyCandidateSourceV1::npx_cache, "npx_cache"},
                  {WorkerDependencyCandidateSourceV1::manual, "manual"});

enum class WorkerDependencyCandidateStateV1 { found, missing, invalid, unavailable };
NORVANE_JSON_ENUM(WorkerDependencyCandidateStateV1, "WorkerDependencyCandidateStateV1", codec::EnumOptions{},
                  {WorkerDependencyCandidateStateV1::found, "found"},
                  {WorkerDependencyCandidateStateV1::missing, "missing"},
                  {WorkerDependencyCandidateStateV1::invalid, "invalid"},
                  {WorkerDependencyCandidateStateV1::unavailable, "unavailable"});

// The revision of one harness's stored selection; a selection request names the one it replaces.
struct WorkerDependencySelectionRevisionV1 {
  WorkerHarnessV1 harness = WorkerHarnessV1::codex_cli;
  std::uint64_t revision = 0;
  friend bool operator==(const WorkerDependencySelectionRevisionV1&,
                         const WorkerDependencySelectionRevisionV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencySelectionRevisionV1, "WorkerDependencySelectionRevisionV1", codec::strict,
                    codec::field("harness", &WorkerDependencySelectionRevisionV1::harness),
                    codec::field("revision", &WorkerDependencySelectionRevisionV1::revision));

// The launch paths currently selected for one harness.
struct WorkerDependencySelectionV1 {
  WorkerHarnessV1 harness = WorkerHarnessV1::codex_cli;
  std::optional<std::string> adapter_path;
  std::string cli_path;
  std::optional<std::string> node_path;
  friend bool operator==(const WorkerDependencySelectionV1&, const WorkerDependencySelectionV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencySelectionV1, "WorkerDependencySelectionV1", codec::strict,
                    codec::field("harness", &WorkerDependencySelectionV1::harness),
                    codec::field("adapter_path", &WorkerDependencySelectionV1::adapter_path).omit_none(),
                    codec::field("cli_path", &WorkerDependencySelectionV1::cli_path),
                    codec::field("node_path", &WorkerDependencySelectionV1::node_path).omit_none());

// One program the daemon found or looked for.
struct WorkerDependencyCandidateV1 {
  WorkerHarnessV1 harness = WorkerHarnessV1::codex_cli;
  WorkerDependencyComponentV1 component = WorkerDependencyComponentV1::cli;
  std::string path;
  WorkerDependencyCandidateSourceV1 source = WorkerDependencyCandidateSourceV1::selected;
  WorkerDependencyCandidateStateV1 state = WorkerDependencyCandidateStateV1::found;
  std::optional<std::string> reason_code;
  friend bool operator==(const WorkerDependencyCandidateV1&, const WorkerDependencyCandidateV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencyCandidateV1, "WorkerDependencyCandidateV1", codec::strict,
                    codec::field("harness", &WorkerDependencyCandidateV1::harness),
                    codec::field("component", &WorkerDependencyCandidateV1::component),
                    codec::field("path", &WorkerDependencyCandidateV1::path),
                    codec::field("source", &WorkerDependencyCandidateV1::source),
                    codec::field("state", &WorkerDependencyCandidateV1::state),
                    codec::field("reason_code", &WorkerDependencyCandidateV1::reason_code).omit_none());

// How one component of one harness may be installed on this platform.
struct WorkerDependencyInstallHintV1 {
  WorkerHarnessV1 harness = WorkerHarnessV1::codex_cli;
  WorkerDependencyComponentV1 component = WorkerDependencyComponentV1::cli;
  std::string platform;
  std::optional<std::string> command;
  std::string reason_code;
  friend bool operator==(const WorkerDependencyInstallHintV1&,
                         const WorkerDependencyInstallHintV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencyInstallHintV1, "WorkerDependencyInstallHintV1", codec::strict,
                    codec::field("harness", &WorkerDependencyInstallHintV1::harness),
                    codec::field("component", &WorkerDependencyInstallHintV1::component),
                    codec::field("platform", &WorkerDependencyInstallHintV1::platform),
                    codec::field("command", &WorkerDependencyInstallHintV1::command).omit_none(),
                    codec::field("reason_code", &WorkerDependencyInstallHintV1::reason_code));

// The daemon's account of the programs each harness runs with. No list has a default: a missing one is a
// reply that does not read, never an empty list.
struct WorkerDependenciesViewV1 {
  std::string schema;
  std::vector<WorkerDependencySelectionRevisionV1> selection_revisions;
  std::vector<WorkerDependencyCandidateV1> candidates;
  std::vector<WorkerDependencySelectionV1> selected;
  std::vector<WorkerDependencyInstallHintV1> install_hints;

  // The schema, at most one revision and one selection per harness, launchable selections, and the
  // bounded, well-formed candidates and hints. The lists are not compared with each other.
  bool valid() const;

  friend bool operator==(const WorkerDependenciesViewV1&, const WorkerDependenciesViewV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependenciesViewV1, "WorkerDependenciesViewV1", codec::strict,
                    codec::field("schema", &WorkerDependenciesViewV1::schema),
                    codec::field("selection_revisions", &WorkerDependenciesViewV1::selection_revisions),
                    codec::field("candidates", &WorkerDependenciesViewV1::candidates),
                    codec::field("selected", &WorkerDependenciesViewV1::selected),
                    codec::field("install_hints", &WorkerDependenciesViewV1::install_hints));

// Executor availability.

inline constexpr std::string_view worker_executor_availability_schema =
    "norvane.worker-executor-availability-list/v1";

enum class WorkerExecutorAvailabilityStateV1 { ready, unavailable, unknown };
NORVANE_JSON_ENUM(WorkerExecutorAvailabilityStateV1, "WorkerExecutorAvailabilityStateV1",
                  codec::EnumOptions{}, {WorkerExecutorAvailabilityStateV1::ready, "ready"},
                  {WorkerExecutorAvailabilityStateV1::unavailable, "unavailable"},
                  {WorkerExecutorAvailabilityStateV1::unknown, "unknown"});

// Shared by executors and capabilities; no reason is tied to a particular state or capability.
enum class WorkerExecutorAvailabilityReasonV1 {
  runtime_unavailable,
  installation_not_configured,
  capability_unverified,
  artifact_unavailable,
  resume_unavailable,
  restricted_policy_unverified,
};
NORVANE_JSON_ENUM(
    WorkerExecutorAvailabilityReasonV1, "WorkerExecutorAvailabilityReasonV1", codec::EnumOptions{},
    {WorkerExecutorAvailabilityReasonV1::runtime_unavailable, "runtime_unavailable"},
    {WorkerExecutorAvailabilityReasonV1::installation_not_configured, "installation_not_configured"},
    {WorkerExecutorAvailabilityReasonV1::capability_unverified, "capability_unverified"},
    {WorkerExecutorAvailabilityReasonV1::artifact_unavailable, "artifact_unavailable"},
    {WorkerExecutorAvailabilityReasonV1::resume_unavailable, "resume_unavailable"},
    {WorkerExecutorAvailabilityReasonV1::restricted_policy_unverified, "restricted_policy_unverified"});

struct WorkerExecutorCapabilityAvailabilityV1 {
  WorkerExecutorAvailabilityStateV1 state = WorkerExecutorAvailabilityStateV1::ready;
  std::optional<WorkerExecutorAvailabilityReasonV1> reason;
  friend bool operator==(const WorkerExecutorCapabilityAvailabilityV1&,
                         const WorkerExecutorCapabilityAvailabilityV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerExecutorCapabilityAvailabilityV1, "WorkerExecutorCapabilityAvailabilityV1", codec::strict,
    codec::field("state", &WorkerExecutorCapabilityAvailabilityV1::state),
    codec::field("reason", &WorkerExecutorCapabilityAvailabilityV1::reason).omit_none().omissible_at_end());

struct WorkerExecutorAvailabilityV1 {
  WorkerHarnessV1 harness = WorkerHarnessV1::codex_cli;
  WorkerExecutorAvailabilityStateV1 state = WorkerExecutorAvailabilityStateV1::ready;
  std::optional<WorkerExecutorAvailabilityReasonV1> reason;
  WorkerExecutorCapabilityAvailabilityV1 start_approve_all;
  WorkerExecutorCapabilityAvailabilityV1 cancel;
  WorkerExecutorCapabilityAvailabilityV1 continue_session;
  WorkerExecutorCapabilityAvailabilityV1 restricted_policy;
  friend bool operator==(const WorkerExecutorAvailabilityV1&, const WorkerExecutorAvailabilityV1&) = default;
};
NORVANE_JSON_RECORD(WorkerExecutorAvailabilityV1, "WorkerExecutorAvailabilityV1", codec::strict,
                    codec::field("harness", &WorkerExecutorAvailabilityV1::harness),
                    codec::field("state", &WorkerExecutorAvailabilityV1::state),
                    codec::field("reason", &WorkerExecutorAvailabilityV1::reason).omit_none(),
                    codec::field("start_approve_all", &WorkerExecutorAvailabilityV1::start_approve_all),
                    codec::field("cancel", &WorkerExecutorAvailabilityV1::cancel),
                    codec::field("continue_session", &WorkerExecutorAvailabilityV1::continue_session),
                    codec::field("restricted_policy", &WorkerExecutorAvailabilityV1::restricted_policy));

// The daemon's report on the six worker executors.
struct WorkerExecutorAvailabilityListV1 {
  std::string schema;
  std::vector<WorkerExecutorAvailabilityV1> executors;

  // The schema; one executor per harness in the harnesses' declaration order; a reason exactly where a
  // state is not ready; a ready executor can start and cancel.
  bool valid() const;

  friend bool operator==(const WorkerExecutorAvailabilityListV1&,
                         const WorkerExecutorAvailabilityListV1&) = default;
};
NORVANE_JSON_RECORD(WorkerExecutorAvailabilityListV1, "WorkerExecutorAvailabilityListV1", codec::strict,
                    codec::field("schema", &WorkerExecutorAvailabilityListV1::schema),
                    codec::field("executors", &WorkerExecutorAvailabilityListV1::executors));

// Settings.

inline constexpr std::string_view worker_settings_schema = "norvane.worker-settings/v1";

// The user's settings for delegated worker tasks, held by the daemon.
struct WorkerSettingsV1 {
  std::string schema;
  // How many worker tasks may run at once. Read as any u16; the narrower range is `valid`'s.
  std::uint16_t max_concurrent = 0;

  // The schema, and a limit of 1 to 1000.
  bool valid() const;

  friend bool operator==(const WorkerSettingsV1&, const WorkerSettingsV1&) = default;
};
NORVANE_JSON_RECORD(WorkerSettingsV1, "WorkerSettingsV1", codec::strict,
                    codec::field("schema", &WorkerSettingsV1::schema),
                    codec::field("max_concurrent", &WorkerSettingsV1::max_concurrent));

}  // namespace norvane_application_api::worker
