/*
 * Defines the JSON codecs for resolving model ratings, from snapshot selection and query items to
 * result items.
 */
#include "norvane/application_api/model_catalog/ratings.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_catalog {
NORVANE_JSON_DEFINE(RatingSnapshotSelectionV1);
NORVANE_JSON_DEFINE(ModelRatingQueryItemV1);
NORVANE_JSON_DEFINE(ResolveModelRatingsV1);
NORVANE_JSON_DEFINE(ModelRatingResultItemV1);
NORVANE_JSON_DEFINE(ResolveModelRatingsResultV1);
}  // namespace norvane_application_api::model_catalog
