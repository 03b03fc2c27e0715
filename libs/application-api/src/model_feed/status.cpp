/*
 * Defines the JSON codecs for model feed status, including held, attempt, verification and count
 * records, and for the settings request.
 */
#include "norvane/application_api/model_feed/status.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_feed {
NORVANE_JSON_DEFINE(ModelFeedTextV1);
NORVANE_JSON_DEFINE(ModelFeedHeldV1);
NORVANE_JSON_DEFINE(ModelFeedAttemptV1);
NORVANE_JSON_DEFINE(ModelFeedVerificationV1);
NORVANE_JSON_DEFINE(ModelFeedCountsV2);
NORVANE_JSON_DEFINE(ModelFeedStatusV2);
NORVANE_JSON_DEFINE(ModelFeedSettingsRequestV1);
}  // namespace norvane_application_api::model_feed
