/*
 * Defines the JSON codecs for removing a model feed: the query, the preview with its impacts, and
 * the request.
 */
#include "norvane/application_api/model_feed/removal.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_feed {
NORVANE_JSON_DEFINE(ModelFeedRemovalQueryV2);
NORVANE_JSON_DEFINE(ModelFeedDefaultImpactV2);
NORVANE_JSON_DEFINE(ModelFeedAffectedSourceV2);
NORVANE_JSON_DEFINE(ModelFeedRemovalPreviewV2);
NORVANE_JSON_DEFINE(ModelFeedRemoveRequestV1);
}  // namespace norvane_application_api::model_feed
