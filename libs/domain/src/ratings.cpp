/*
 * Expands the JSON codec definition macro for rating values, unknown reasons, native
 * configuration, snapshot references and resolved model ratings.
 */
#include "norvane/domain/compute/ratings.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::ratings {

NORVANE_JSON_DEFINE(RatingUnknownReasonV1);
NORVANE_JSON_DEFINE(RatingValueV1);
NORVANE_JSON_DEFINE(NativeRatingConfigurationV1);
NORVANE_JSON_DEFINE(RatingSnapshotRefV1);
NORVANE_JSON_DEFINE(ResolvedModelRatingV1);

}  // namespace norvane_domain::compute::ratings
