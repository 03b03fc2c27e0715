#pragma once

#include <optional>

#include "norvane/application_api/held_record.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/analysis.hpp"

// Deliberately minimal: the envelope of an observation read, with each view's query carried whole until the
// observation query records arrive. The trusted authority digests the whole request and reads only the view.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;
using norvane_domain::observation::analysis::AnalysisViewV1;

enum class ObservationReadSchemaV2 : unsigned char { v2 };
NORVANE_JSON_ENUM(ObservationReadSchemaV2, "ObservationReadSchemaV2", codec::EnumOptions{},
                  {ObservationReadSchemaV2::v2, "norvane.observation.query/v2"});

enum class ObservationReadViewV2 : unsigned char {
  analysis,
  status,
  sessions,
  timeline,
  routing_timeline,
  catalog,
  ancestry,
  content,
  facts,
  search,
  session_search,
  value,
  home_value,
  value_report,
  api_equivalent_value,
  plan_quality,
  plan_trust,
  plan_trust_replay,
  plan_trust_suggestions,
};
NORVANE_JSON_ENUM(ObservationReadViewV2, "ObservationReadIntentV2", codec::EnumOptions{},
                  {ObservationReadViewV2::analysis, "analysis"}, {ObservationReadViewV2::status, "status"},
                  {ObservationReadViewV2::sessions, "sessions"}, {ObservationReadViewV2::timeline, "timeline"},
                  {ObservationReadViewV2::routing_timeline, "routing_timeline"},
                  {ObservationReadViewV2::catalog, "catalog"}, {ObservationReadViewV2::ancestry, "ancestry"},
                  {ObservationReadViewV2::content, "content"}, {ObservationReadViewV2::facts, "facts"},
                  {ObservationReadViewV2::search, "search"},
                  {ObservationReadViewV2::session_search, "session_search"},
                  {ObservationReadViewV2::value, "value"}, {ObservationReadViewV2::home_value, "home_value"},
                  {ObservationReadViewV2::value_report, "value_report"},
                  {ObservationReadViewV2::api_equivalent_value, "api_equivalent_value"},
                  {ObservationReadViewV2::plan_quality, "plan_quality"},
                  {ObservationReadViewV2::plan_trust, "plan_trust"},
                  {ObservationReadViewV2::plan_trust_replay, "plan_trust_replay"},
                  {ObservationReadViewV2::plan_trust_suggestions, "plan_trust_suggestions"});

// The query record of the intent's view, whichever it is.
NORVANE_HELD_RECORD(ObservationViewQueryV2, object_or_array);

// The view tagged by "view" with its record under "query".
struct ObservationReadIntentV2 {
  ObservationReadViewV2 view{};
  ObservationViewQueryV2 query;
  friend bool operator==(const ObservationReadIntentV2&, const ObservationReadIntentV2&) = default;
};
NORVANE_JSON_RECORD(ObservationReadIntentV2, "ObservationReadIntentV2", codec::strict,
                    codec::field("view", &ObservationReadIntentV2::view),
                    codec::field("query", &ObservationReadIntentV2::query));

struct ObservationReadRequestV2 {
  ObservationReadSchemaV2 schema{};
  ObservationReadIntentV2 intent;
  bool read_failure_details = false;
  friend bool operator==(const ObservationReadRequestV2&, const ObservationReadRequestV2&) = default;
};
NORVANE_JSON_RECORD(ObservationReadRequestV2, "ObservationReadRequestV2", codec::strict,
                    codec::field("schema", &ObservationReadRequestV2::schema),
                    codec::field("intent", &ObservationReadRequestV2::intent),
                    codec::field("read_failure_details", &ObservationReadRequestV2::read_failure_details)
                        .or_default()
                        .omit_false());

// The analysis an "analysis" intent asks for: the analysis query's first member, "view" (or its first
// element in the array form). None for another intent or a query without a readable view.
std::optional<AnalysisViewV1> analysis_view(const ObservationReadIntentV2& intent);

}  // namespace norvane_application_api::observation_read
