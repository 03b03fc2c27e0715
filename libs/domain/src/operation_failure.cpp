/*
 * Expands the JSON codec definition macro for operation step kinds, failure causes and failures.
 */
#include "norvane/domain/operation/failure.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(OperationStepKind);
NORVANE_JSON_DEFINE(OperationFailureCauseV1);
NORVANE_JSON_DEFINE(OperationFailureV1);
}  // namespace norvane_domain::operation
