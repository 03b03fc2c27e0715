/*
 * Defines the JSON codecs for how a worker executor is presented and on what basis.
 */
#include "norvane/application_api/delegation_tasks/executor_presentation.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::delegation_tasks {
NORVANE_JSON_DEFINE(WorkerExecutorPresentationBasisV1);
NORVANE_JSON_DEFINE(WorkerExecutorPresentationV1);
}  // namespace norvane_application_api::delegation_tasks
