/*
 * Turns a request to select worker dependencies into a complete plan, or into nothing when a check
 * fails. The request is validated first, then copied into a record that feeds both the desired
 * state and the selection change. One expected revision runs through the selection change, the
 * change digest and the idempotency key, so all three belong to the same submission. Plans are
 * compared by digest, key and the JSON their parts write.
 */
#include <utility>

#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/domain/delegation/installation.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_application_api::worker {

NORVANE_JSON_DEFINE(WorkerDependenciesSelectRequestV1);

namespace {

namespace change = norvane_domain::change;
namespace json = norvane_domain::json;
using norvane_domain::operation::WorkerDependencySelectionRecordV1;

// The digest text without its "sha256:" prefix.
constexpr std::size_t selection_digest_prefix_size = 7;

}  // namespace

// Tries to build a launch form from the four fields and keeps only whether that worked, so the
// rule stays with the domain type.
bool WorkerDependenciesSelectRequestV1::valid() const {
  return norvane_domain::delegation::WorkerLaunchFormV1::validate(harness, adapter_path, cli_path, node_path)
      .has_value();
}

std::optional<WorkerDependencySelectionPlanV1> plan_worker_dependency_selection(
    const WorkerDependenciesSelectRequestV1& request) {
  if (!request.valid()) return std::nullopt;
  WorkerDependencySelectionRecordV1 record{request.harness, request.adapter_path, request.cli_path,
                                           request.node_path};
  if (!record.validated_launch()) return std::nullopt;
  // Must come before the record is moved into the selection change below; afterwards there would
  // be nothing dependable left to write.
  json::Value desired_state = codec::to_value(record);
  auto selection_change = norvane_domain::operation::WorkerDependencySelectionChangeV1::make(
      std::move(record), request.expected_selection_revision);
  if (!selection_change) return std::nullopt;

  change::ChangeSpecV1 spec{
      .schema_version = {1, 0},
      .command_id = std::string(worker_dependency_selection_command),
      .resource_id =
          std::string(worker_dependency_selection_resource_prefix) +
          std::string(codec::Codec<norvane_domain::delegation::WorkerHarnessV1>::text(request.harness)),
      .desired_state = std::move(desired_state),
  };
  // The digest takes the revisions beside the spec, and both are still whole here; they are moved
  // only into the returned plan.
  change::RevisionSetV1 revisions{request.expected_selection_revision, {}};
  auto change_digest = spec.canonical_digest(revisions);
  if (!change_digest) return std::nullopt;

  // The key seals the request as sent, revision included, not the change: two requests for the same
  // paths on different revisions are different submissions.
  const json::Value key_input = json::Object{
      {"schema", std::string(worker_dependency_selection_key_schema)},
      {"request", codec::to_value(request)},
  };
  const change::CanonicalDigest request_digest = change::CanonicalDigest::of(key_input);
  // The key is the fixed prefix followed by the digest's text from its eighth character on:
  // "sha256:ab12" would add "ab12".
  std::string key(worker_dependency_selection_key_prefix);
  key += std::string_view(request_digest.text()).substr(selection_digest_prefix_size);

  return WorkerDependencySelectionPlanV1{
      .change = std::move(spec),
      .change_digest = std::move(*change_digest),
      .idempotency_key = std::move(key),
      .selection_change = std::move(*selection_change),
      .expected_revisions = std::move(revisions),
  };
}

bool operator==(const WorkerDependencySelectionPlanV1& left, const WorkerDependencySelectionPlanV1& right) {
  // The domain's change records compare by what they write.
  return left.change_digest == right.change_digest && left.idempotency_key == right.idempotency_key &&
         codec::to_value(left.change) == codec::to_value(right.change) &&
         codec::to_value(left.expected_revisions) == codec::to_value(right.expected_revisions) &&
         left.selection_change.expected_revision() == right.selection_change.expected_revision() &&
         codec::to_value(left.selection_change.record()) == codec::to_value(right.selection_change.record());
}

}  // namespace norvane_application_api::worker
