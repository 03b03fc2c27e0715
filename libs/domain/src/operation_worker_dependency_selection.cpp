/*
 * Expands the JSON codec definition macro for the worker dependency selection record.
 */
#include "norvane/domain/operation/worker_dependency_selection.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(WorkerDependencySelectionRecordV1);
}  // namespace norvane_domain::operation
