#pragma once

#include "norvane/application_api/held_record.hpp"

// The worker-dependency selection request, held as its JSON until the worker records have their model.
namespace norvane_application_api::worker {

NORVANE_HELD_RECORD(WorkerDependenciesSelectRequestV1, object);

}  // namespace norvane_application_api::worker
