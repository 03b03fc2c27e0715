/*
 * Defines the JSON codecs for model availability in the feed: announcements, fact origins,
 * available models with their facts, and the result.
 */
#include "norvane/application_api/model_feed/availability.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_feed {
NORVANE_JSON_DEFINE(ModelAnnouncementV1);
NORVANE_JSON_DEFINE(ModelFactOriginV2);
NORVANE_JSON_DEFINE(ModelAvailabilityV2);
NORVANE_JSON_DEFINE(AvailableModelReasoningV1);
NORVANE_JSON_DEFINE(AvailableModelFactsV1);
NORVANE_JSON_DEFINE(AvailableModelV2);
NORVANE_JSON_DEFINE(ModelAvailabilityResultV2);
}  // namespace norvane_application_api::model_feed
