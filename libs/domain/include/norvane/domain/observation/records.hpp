#pragma once

#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/observation/retention_v2.hpp"

// The observation records that travel as a reply's data, under the names the reply readers use.
namespace norvane_domain::observation {

using query::ObservationCapacityStatusV1;
using retention_v2::SessionDeletionOutcomeV2;

}  // namespace norvane_domain::observation
