/*
 * Wraps one observation query, chosen out of nineteen views, in a request with a schema tag and a
 * flag for failure details. The query sits in a variant whose index is the view: the enumerators,
 * the alternatives and the JSON payload list run in the same order, and the view is computed from
 * the index rather than stored beside it. Moving an entry in just one of the three lists pairs a
 * view with another view's record or tag.
 */
#pragma once

#include <cstddef>
#include <variant>

#include "norvane/application_api/observation_read/queries.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/analysis.hpp"
#include "norvane/domain/observation/content_catalog.hpp"
#include "norvane/domain/observation/plan_quality.hpp"
#include "norvane/domain/observation/query_v2.hpp"
#include "norvane/domain/observation/routing_timeline.hpp"
#include "norvane/domain/observation/trust.hpp"
#include "norvane/domain/observation/value_summary.hpp"

// The one envelope through which the page reads the daemon's observations: a view with its query record.
// The host authority registers the read under the canonical digest of this writer's tree, so what is
// written, and what is left out, is part of the format.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;
using norvane_domain::observation::analysis::AnalysisViewV1;
using norvane_domain::observation::analysis::ObservationAnalysisQueryV1;
using norvane_domain::observation::content_catalog::ObservationAncestryQueryV2;
using norvane_domain::observation::content_catalog::ObservationCatalogQueryV2;
using norvane_domain::observation::plan_quality::PlanQualitySamplesQuery;
using norvane_domain::observation::query_v2::ObservationContentQueryV2;
using norvane_domain::observation::query_v2::ObservationFactsQueryV2;
using norvane_domain::observation::query_v2::ObservationRequestQuery;
using norvane_domain::observation::query_v2::ObservationSearchQueryV2;
using norvane_domain::observation::routing_timeline::RoutingTimelineQueryV1;
using norvane_domain::observation::trust::PlanTrustQueryV1;
using norvane_domain::observation::trust::PlanTrustReplayQueryV1;
using norvane_domain::observation::value_summary::ObservationValueQueryV2;

// With a single enumerator of value zero, a value-initialized schema is already v2.
enum class ObservationReadSchemaV2 : unsigned char { v2 };
NORVANE_JSON_ENUM(ObservationReadSchemaV2, "ObservationReadSchemaV2", codec::EnumOptions{},
                  {ObservationReadSchemaV2::v2, "norvane.observation.query/v2"});

// The views, in the order of the intent's alternatives: `view_of(intent)` is the alternative's index.
enum class ObservationReadViewV2 : unsigned char {
  // Index 0, so a default-constructed intent is an analysis read.
  analysis,
  status,
  sessions,
  // Shares its record with the view before it: std::in_place_index<3> with an
  // ObservationRequestQuery gives timeline, while index 2 with the same query gives sessions.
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
  // The last view, index 18; a view added after it raises the count below to 20.
  plan_trust_suggestions,
};
// Kept by hand, because C++ does not derive a count from an enum.
inline constexpr std::size_t observation_view_count = 19;

// Tagged by "view", with the view's record under "query". Three pairs of views share a record ("sessions"
// and "timeline", "search" and "session_search", "status" and "plan_trust_suggestions"): only the
// alternative's index tells them apart, so build one with std::in_place_index.
struct ObservationReadIntentV2
    : std::variant<ObservationAnalysisQueryV1, ObservationStatusQueryV2, ObservationRequestQuery,
                   ObservationRequestQuery, RoutingTimelineQueryV1, ObservationCatalogQueryV2,
                   ObservationAncestryQueryV2, ObservationContentQueryV2, ObservationFactsQueryV2,
                   ObservationSearchQueryV2, ObservationSearchQueryV2, ObservationValueQueryV2,
                   ObservationHomeValueQueryV2, ObservationValueReportOptionsV2, ApiEquivalentValueOptionsV1,
                   PlanQualitySamplesQuery, PlanTrustQueryV1, PlanTrustReplayQueryV1,
                   ObservationStatusQueryV2> {
  using variant::variant;
};
// Stops the build when an alternative is added or removed without the count. It compares sizes
// only, so it does not notice two alternatives that changed places.
static_assert(std::variant_size_v<ObservationReadIntentV2::variant> == observation_view_count);
// Payloads stand in the order of the alternatives, since a repeated record type cannot identify
// its own tag. A timeline read has the form {"view": "timeline", "query": {...}}.
NORVANE_JSON_UNION(
    ObservationReadIntentV2, "ObservationReadIntentV2", codec::adjacently_tagged("view", "query"),
    codec::payload<ObservationAnalysisQueryV1>("analysis"),
    codec::payload<ObservationStatusQueryV2>("status"), codec::payload<ObservationRequestQuery>("sessions"),
    codec::payload<ObservationRequestQuery>("timeline"),
    codec::payload<RoutingTimelineQueryV1>("routing_timeline"),
    codec::payload<ObservationCatalogQueryV2>("catalog"),
    codec::payload<ObservationAncestryQueryV2>("ancestry"),
    codec::payload<ObservationContentQueryV2>("content"), codec::payload<ObservationFactsQueryV2>("facts"),
    codec::payload<ObservationSearchQueryV2>("search"),
    codec::payload<ObservationSearchQueryV2>("session_search"),
    codec::payload<ObservationValueQueryV2>("value"),
    codec::payload<ObservationHomeValueQueryV2>("home_value"),
    codec::payload<ObservationValueReportOptionsV2>("value_report"),
    codec::payload<ApiEquivalentValueOptionsV1>("api_equivalent_value"),
    codec::payload<PlanQualitySamplesQuery>("plan_quality"), codec::payload<PlanTrustQueryV1>("plan_trust"),
    codec::payload<PlanTrustReplayQueryV1>("plan_trust_replay"),
    codec::payload<ObservationStatusQueryV2>("plan_trust_suggestions"));

// The cast needs no table because the enumerators count up from 0 without gaps: an intent at index
// 9 gives search, at index 10 session_search. An intent left valueless by an exception has no
// index that names a view.
inline ObservationReadViewV2 view_of(const ObservationReadIntentV2& intent) {
  return static_cast<ObservationReadViewV2>(intent.index());
}

struct ObservationReadRequestV2 {
  ObservationReadSchemaV2 schema{};
  ObservationReadIntentV2 intent;
  // Asks for the details of a failed read; off unless the page sets it.
  bool read_failure_details = false;
  // Intents compare by index before content, so a sessions and a timeline request with equal
  // queries are different.
  friend bool operator==(const ObservationReadRequestV2&, const ObservationReadRequestV2&) = default;
};
// A missing "read_failure_details" reads as false, and false is not written, so both spellings
// give one tree and one digest; true is written and changes the digest. "schema" and "intent" have
// no such default and must be present.
NORVANE_JSON_RECORD(ObservationReadRequestV2, "ObservationReadRequestV2", codec::strict,
                    codec::field("schema", &ObservationReadRequestV2::schema),
                    codec::field("intent", &ObservationReadRequestV2::intent),
                    codec::field("read_failure_details", &ObservationReadRequestV2::read_failure_details)
                        .or_default()
                        .omit_false());

}  // namespace norvane_application_api::observation_read
