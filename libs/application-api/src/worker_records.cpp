/*
 * Holds the JSON definition of the worker dependencies discover request.
 */
#include "norvane/application_api/worker/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::worker {
NORVANE_JSON_DEFINE(WorkerDependenciesDiscoverRequestV1);
}  // namespace norvane_application_api::worker
