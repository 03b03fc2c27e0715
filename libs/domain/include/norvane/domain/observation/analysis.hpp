#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The analyses of recorded observations the desktop can ask for ("analysis" view). The query travels whole
// inside the observation read request, whose digest covers its written form: which keys are left out and
// which are written as null is part of that digest.
namespace norvane_domain::observation::analysis {

namespace codec = json::codec;
using codec::field;

enum class AnalysisViewV1 : unsigned char {
  conversations,
  conversation,
  routing,
  switches,
  cost_ranking,
  savings_summary,
};
NORVANE_JSON_ENUM(AnalysisViewV1, "AnalysisViewV1", codec::EnumOptions{},
                  {AnalysisViewV1::conversations, "conversations"}, {AnalysisViewV1::conversation, "conversation"},
                  {AnalysisViewV1::routing, "routing"}, {AnalysisViewV1::switches, "switches"},
                  {AnalysisViewV1::cost_ranking, "cost_ranking"},
                  {AnalysisViewV1::savings_summary, "savings_summary"});

enum class AnalysisPeriodV1 : unsigned char { today, yesterday, last_7_days, last_30_days };
NORVANE_JSON_ENUM(AnalysisPeriodV1, "AnalysisPeriodV1", codec::EnumOptions{}, {AnalysisPeriodV1::today, "today"},
                  {AnalysisPeriodV1::yesterday, "yesterday"}, {AnalysisPeriodV1::last_7_days, "7d"},
                  {AnalysisPeriodV1::last_30_days, "30d"});

// Spelled with a hyphen, unlike the price valuation kind "api_equivalent": the two are distinct types and
// neither spelling is taken in the other's place.
enum class AnalysisCostBasisV1 : unsigned char { recorded, api_equivalent };
NORVANE_JSON_ENUM(AnalysisCostBasisV1, "AnalysisCostBasisV1", codec::EnumOptions{},
                  {AnalysisCostBasisV1::recorded, "recorded"},
                  {AnalysisCostBasisV1::api_equivalent, "api-equivalent"});

enum class AnalysisCostGroupV1 : unsigned char { session, request };
NORVANE_JSON_ENUM(AnalysisCostGroupV1, "AnalysisCostGroupV1", codec::EnumOptions{},
                  {AnalysisCostGroupV1::session, "session"}, {AnalysisCostGroupV1::request, "request"});

// The time an analysis covers. The four members are independent and kept as given; which one prevails is
// the daemon's business. Only the members that are set are written, so the empty input is {}.
struct AnalysisTimeInputV1 {
  std::optional<AnalysisPeriodV1> period;
  std::optional<std::string> day;  // no fixed format
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
  friend bool operator==(const AnalysisTimeInputV1&, const AnalysisTimeInputV1&) = default;
};
NORVANE_JSON_RECORD(AnalysisTimeInputV1, "AnalysisTimeInputV1", codec::strict,
                    field("period", &AnalysisTimeInputV1::period).or_default().omit_none(),
                    field("day", &AnalysisTimeInputV1::day).or_default().omit_none(),
                    field("from_ms", &AnalysisTimeInputV1::from_ms).or_default().omit_none(),
                    field("to_ms", &AnalysisTimeInputV1::to_ms).or_default().omit_none());

inline constexpr std::uint16_t default_analysis_limit = 50;

// Every string is taken as given: no identifier rule applies to the four identifiers and `currency` is not
// held to a three-letter code.
struct ObservationAnalysisQueryV1 {
  AnalysisViewV1 view{};
  bool include_decision_failure = false;
  AnalysisTimeInputV1 time;
  std::optional<std::string> analysis_scope;
  std::optional<std::string> session_id;
  std::optional<std::string> request_id;
  std::optional<std::string> plan_id;
  std::optional<std::string> agent_id;
  std::optional<std::string> query;
  std::optional<AnalysisCostBasisV1> basis;
  std::optional<AnalysisCostGroupV1> group_by;
  std::optional<std::string> currency;
  std::optional<compute::source_price::PriceValuationKindV1> valuation_kind;
  std::optional<std::string> reference_binding_id;
  std::uint16_t limit = default_analysis_limit;
  std::optional<std::string> cursor;
  friend bool operator==(const ObservationAnalysisQueryV1&, const ObservationAnalysisQueryV1&) = default;
};
NORVANE_JSON_RECORD(
    ObservationAnalysisQueryV1, "ObservationAnalysisQueryV1", codec::strict,
    field("view", &ObservationAnalysisQueryV1::view),
    field("include_decision_failure", &ObservationAnalysisQueryV1::include_decision_failure)
        .or_default()
        .omit_false(),
    field("time", &ObservationAnalysisQueryV1::time).or_default(),
    field("analysis_scope", &ObservationAnalysisQueryV1::analysis_scope).or_default().write_null(),
    field("session_id", &ObservationAnalysisQueryV1::session_id).or_default().write_null(),
    field("request_id", &ObservationAnalysisQueryV1::request_id).or_default().write_null(),
    field("plan_id", &ObservationAnalysisQueryV1::plan_id).or_default().write_null(),
    field("agent_id", &ObservationAnalysisQueryV1::agent_id).or_default().write_null(),
    field("query", &ObservationAnalysisQueryV1::query).or_default().write_null(),
    field("basis", &ObservationAnalysisQueryV1::basis).or_default().write_null(),
    field("group_by", &ObservationAnalysisQueryV1::group_by).or_default().write_null(),
    field("currency", &ObservationAnalysisQueryV1::currency).or_default().write_null(),
    field("valuation_kind", &ObservationAnalysisQueryV1::valuation_kind).or_default().write_null(),
    field("reference_binding_id", &ObservationAnalysisQueryV1::reference_binding_id).or_default().write_null(),
    field("limit", &ObservationAnalysisQueryV1::limit).or_default(+[] { return default_analysis_limit; }),
    field("cursor", &ObservationAnalysisQueryV1::cursor).or_default().write_null());

}  // namespace norvane_domain::observation::analysis
