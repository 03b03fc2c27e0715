/*
 * Checks operation inputs: idempotency keys, user agent tokens, decision service changes and
 * worker dependency selections. A change that carries a service must move its revision exactly one
 * step past the expected one. The operation input check adds a schema comparison to the change
 * check. Failures come back as ValidationFailure values or as plain false.
 */
#include <limits>

#include "norvane/domain/operation/agent_access_grant.hpp"
#include "norvane/domain/operation/decision_service.hpp"
#include "norvane/domain/operation/decision_service_inputs.hpp"
#include "norvane/domain/operation/operation.hpp"
#include "norvane/domain/operation/worker_dependency_selection.hpp"
#include "norvane/domain/publication/projection.hpp"
#include "text_rules.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {

namespace {

// The largest revision has no successor, since adding one would wrap to 0, so the checks that need
// a next revision refuse it.
constexpr std::uint64_t last_revision = std::numeric_limits<std::uint64_t>::max();

}  // namespace

Validated<> validate_idempotency_key(std::string_view key) {
  if (key.empty() || key.size() > 200 || !text_rules::only_bytes(key, "-.:_")) {
    return std::unexpected(ValidationFailure::purpose_or_idempotency_key);
  }
  return {};
}

bool valid_user_agent_token(std::string_view token) {
  return token.size() >= 16 && token.size() <= 128 && text_rules::only_bytes(token, "-._~");
}

Validated<> DecisionServiceChangeV1::validate() const {
  if (!publication::valid_reference(id)) return std::unexpected(ValidationFailure::model_alias_or_reference);
  if (input_slot && !publication::valid_reference(*input_slot)) {
    return std::unexpected(ValidationFailure::model_alias_or_reference);
  }
  const auto unfit = std::unexpected(ValidationFailure::unfit_change);
  // A change without a service must name a nonzero expected revision and cannot bring an input
  // slot.
  if (!service) {
    if (input_slot || expected_revision == 0) return unfit;
    return {};
  }
  if (!service->validate() || service->id != id) return unfit;
  // An expected revision of 4 accepts only a service at revision 5, and 0 accepts only revision 1.
  // The comparison with last_revision comes first because the sum would otherwise wrap and match a
  // service at revision 0.
  if (expected_revision == last_revision || service->revision != expected_revision + 1) return unfit;
  if (input_slot && !service->connection.carries_auth_header()) return unfit;
  return {};
}

bool DecisionServiceOperationInputV3::validate() const {
  return schema == decision_service_operation_input_v3_schema && change.validate();
}

Validated<delegation::WorkerLaunchFormV1> WorkerDependencySelectionRecordV1::validated_launch() const {
  return delegation::WorkerLaunchFormV1::validate(harness, adapter_path, cli_path, node_path);
}

Validated<WorkerDependencySelectionChangeV1> WorkerDependencySelectionChangeV1::make(
    WorkerDependencySelectionRecordV1 record, std::uint64_t expected_revision) {
  // Only the revision is checked here; the launch fields of the record are checked by
  // validated_launch.
  if (expected_revision == last_revision) return std::unexpected(ValidationFailure::unfit_change);
  return WorkerDependencySelectionChangeV1(std::move(record), expected_revision);
}

}  // namespace norvane_domain::operation

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(OperationId);
}  // namespace norvane_domain::operation
