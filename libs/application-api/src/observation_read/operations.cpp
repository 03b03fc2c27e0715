/*
 * Maps each observation view to an operation name and a query kind, and decides whether a grant
 * for an operation admits a given kind. Two tables hold the pairs, one indexed by the read view
 * and one by the analysis view. Both the lookup and the grant check read them, so a changed row
 * alters both.
 */
#include <algorithm>
#include "norvane/application_api/observation_read/operations.hpp"

#include <array>
#include <cstddef>
#include <variant>

namespace norvane_application_api::observation_read {

namespace {

// These three pairs are shared by several rows of the tables below.
constexpr ObservationOperation observation_list_sessions{"ListSessions", "ListSessionsV2"};
constexpr ObservationOperation observation_session_timeline{"GetSession", "GetSessionTimelineV2"};
constexpr ObservationOperation observation_get_value{"GetValue", "GetValueV2"};

// Indexed by the view; the "analysis" row stands only to keep the index, its query decides.
constexpr std::array<ObservationOperation, observation_view_count> observation_view_operations{{
    {},                                                         // analysis
    observation_list_sessions,                                  // status
    observation_list_sessions,                                  // sessions
    observation_session_timeline,                               // timeline
    {"GetRoutingTimeline", "ReadRoutingTimelineV1"},            // routing_timeline
    {"GetSession", "ReadSessionCatalogV2"},                     // catalog
    {"GetSession", "ReadSessionAncestryV2"},                    // ancestry
    {"GetSession", "ReadSessionContentV2"},                     // content
    {"GetRoutingReceipt", "ReadSessionFactsV2"},                // facts
    {"ListSessions", "SearchSessionContentV2"},                 // search
    {"ListSessions", "SearchSessionContentV2"},                 // session_search
    observation_get_value,                                      // value
    observation_get_value,                                      // home_value
    observation_get_value,                                      // value_report
    observation_get_value,                                      // api_equivalent_value
    {"GetPlanQualitySamples", "ReadPlanQualitySamplesV1"},      // plan_quality
    {"GetPlanTrust", "ReadPlanTrustV1"},                        // plan_trust
    {"GetPlanTrustReplay", "ReadPlanTrustReplayV1"},            // plan_trust_replay
    {"GetPlanTrustSuggestions", "ReadPlanTrustSuggestionsV1"},  // plan_trust_suggestions
}};

// Indexed by the analysis view.
constexpr std::array<ObservationOperation, 6> observation_analysis_operations{{
    observation_list_sessions,     // conversations
    observation_session_timeline,  // conversation
    observation_session_timeline,  // routing
    observation_list_sessions,     // switches
    observation_get_value,         // cost_ranking
    observation_get_value,         // savings_summary
}};
// With savings_summary at 5 this checks 5 + 1 == 6. It must name the last enumerator, and it
// checks the count, not the order of the rows.
static_assert(static_cast<std::size_t>(AnalysisViewV1::savings_summary) + 1 ==
              observation_analysis_operations.size());

}  // namespace

// GetSession admits ReadSessionContentV2 because a row pairs them, though other rows give
// GetSession different kinds.
bool grant_admits(std::string_view operation, std::string_view kind) {
  bool named = false;
  // Captured by reference, so the copies that any_of takes still set the same named flag.
  auto pairs = [&](const ObservationOperation& row) {
    if (row.operation != operation) return false;
    named = true;
    return row.kind == kind;
  };
  // A match stops the search early, which may leave rows unvisited; named is read only after every
  // row has failed to match.
  if (pairs(preview_session_deletion) || pairs(apply_session_deletion) ||
      std::ranges::any_of(observation_view_operations, pairs) ||
      std::ranges::any_of(observation_analysis_operations, pairs)) {
    return true;
  }
  // An operation found in no row admits just the kind of its own name. A listed one gets no such
  // fallback: GetValue with kind GetValue is refused.
  return !named && operation == kind;
}

// The array access isn't bounds-checked, so view must be a declared enumerator.
ObservationOperation analysis_operation(AnalysisViewV1 view) {
  return observation_analysis_operations[static_cast<std::size_t>(view)];
}

ObservationOperation observation_operation(const ObservationReadIntentV2& intent) {
  // Must come before the table lookup, since the analysis row there is an empty placeholder.
  if (const auto* analysis =
          std::get_if<static_cast<std::size_t>(ObservationReadViewV2::analysis)>(&intent)) {
    return analysis_operation(analysis->view);
  }
  // Relies on the intent's alternatives standing in the same order as the table rows.
  return observation_view_operations[intent.index()];
}

}  // namespace norvane_application_api::observation_read
