/*
 * Defines the JSON codecs for observation read requests and picks the analysis view out of an
 * intent's still undecoded query.
 */
#include "norvane/application_api/observation_read/request.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::observation_read {

// Decodes the view alone and leaves the rest of the query unchecked. Another read view, a missing
// view and an unreadable one all give nullopt.
std::optional<AnalysisViewV1> analysis_view(const ObservationReadIntentV2& intent) {
  if (intent.view != ObservationReadViewV2::analysis) return std::nullopt;
  const auto& query = intent.query.value;
  const norvane_domain::json::Value* view = nullptr;
  if (query.is_object()) view = query.get_object().if_contains("view");
  // In array form the view is the first element; the emptiness test must precede front().
  if (query.is_array() && !query.get_array().empty()) view = &query.get_array().front();
  if (view == nullptr) return std::nullopt;
  auto read = codec::from_value<AnalysisViewV1>(*view);
  if (!read) return std::nullopt;
  return *read;
}

}  // namespace norvane_application_api::observation_read

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationReadSchemaV2);
NORVANE_JSON_DEFINE(ObservationReadViewV2);
NORVANE_JSON_DEFINE(ObservationReadIntentV2);
NORVANE_JSON_DEFINE(ObservationReadRequestV2);
}  // namespace norvane_application_api::observation_read
