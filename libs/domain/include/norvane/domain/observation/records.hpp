#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the observation records that travel as a reply's data, carried as the JSON they came
// in until the observation queries and analysis arrive.
namespace norvane_domain::observation {

// The observation store's capacity.
NORVANE_HELD_RECORD(ObservationCapacityStatusV1, object_or_array);

// The outcome of a session deletion.
NORVANE_HELD_RECORD(SessionDeletionOutcomeV2, object_or_array);

}  // namespace norvane_domain::observation
