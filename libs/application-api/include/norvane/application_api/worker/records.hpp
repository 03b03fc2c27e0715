#pragma once

#include <optional>

#include "norvane/application_api/held_record.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec.hpp"

// Deliberately minimal: the worker dependency, executor and settings records that replies carry, held whole
// until their own models arrive. A held record read from the positional form is written back in that form;
// the full records will write their object form.
namespace norvane_application_api::worker {

namespace codec = norvane_domain::json::codec;

// Discovers the dependencies of one harness, or of all of them.
struct WorkerDependenciesDiscoverRequestV1 {
  std::optional<norvane_domain::delegation::WorkerHarnessV1> harness;
  friend bool operator==(const WorkerDependenciesDiscoverRequestV1&,
                         const WorkerDependenciesDiscoverRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerDependenciesDiscoverRequestV1, "WorkerDependenciesDiscoverRequestV1", codec::strict,
    codec::field("harness", &WorkerDependenciesDiscoverRequestV1::harness).omit_none().omissible_at_end());

NORVANE_HELD_RECORD(WorkerDependenciesViewV1, object_or_array);
NORVANE_HELD_RECORD(WorkerSettingsV1, object_or_array);
NORVANE_HELD_RECORD(WorkerExecutorAvailabilityListV1, object_or_array);

}  // namespace norvane_application_api::worker
