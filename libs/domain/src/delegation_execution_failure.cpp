/*
 * Applies NORVANE_JSON_DEFINE to the execution stage and failure types, placing their JSON codec
 * code here.
 */
#include "norvane/domain/delegation/execution_failure.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(WorkerExecutionStageV1);
NORVANE_JSON_DEFINE(WorkerExecutionFailureV1);
}  // namespace norvane_domain::delegation
