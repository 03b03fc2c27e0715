#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/execution.hpp"
#include "norvane/domain/routing/decision_groups.hpp"

// The plan-quality samples ("plan_quality" view): the scored stages of agent-plan executions, narrowed by
// competence, trust row, execution and score. The query is pure data; the daemon decides what each filter
// means. Its written form is digested into the registered read, so which members are left out, which are
// written as null and the floating-point score bounds are all part of that form.
namespace norvane_domain::observation::plan_quality {

namespace codec = json::codec;
using codec::field;
using execution::AgentTurnAttributionV1;
using routing::ExecutionGroupV1;
using routing::ModelGroupReasonV1;

// Selects samples by the execution competence floor; none means no competence filter.
enum class PlanCompetenceFilter : std::uint8_t { below_floor, meets_floor };
NORVANE_JSON_ENUM(PlanCompetenceFilter, "PlanCompetenceFilter", codec::EnumOptions{},
                  {PlanCompetenceFilter::below_floor, "below_floor"},
                  {PlanCompetenceFilter::meets_floor, "meets_floor"});

// One row of a plan trust answer, used as a filter. Written with every member (null for none); its array
// form has every position, none at the end may be missing.
struct PlanTrustRowFilterV1 {
  std::string branch_id;
  std::optional<ExecutionGroupV1> group;
  std::optional<std::string> model_configuration_id;
  std::optional<std::string> reasoning_profile_id;
  AgentTurnAttributionV1 attribution = AgentTurnAttributionV1::single;
  bool group_by_executor = false;
  std::optional<std::string> executor;
  friend bool operator==(const PlanTrustRowFilterV1&, const PlanTrustRowFilterV1&) = default;
};
NORVANE_JSON_RECORD(PlanTrustRowFilterV1, "PlanTrustRowFilterV1", codec::strict,
                    field("branch_id", &PlanTrustRowFilterV1::branch_id),
                    field("group", &PlanTrustRowFilterV1::group).write_null(),
                    field("model_configuration_id", &PlanTrustRowFilterV1::model_configuration_id).write_null(),
                    field("reasoning_profile_id", &PlanTrustRowFilterV1::reasoning_profile_id).write_null(),
                    field("attribution", &PlanTrustRowFilterV1::attribution),
                    field("group_by_executor", &PlanTrustRowFilterV1::group_by_executor),
                    field("executor", &PlanTrustRowFilterV1::executor).write_null());

// One execution, used as a filter; written and read like the trust row (every member, every position).
struct PlanQualityExecutionIdentity {
  std::optional<ExecutionGroupV1> group;
  std::optional<std::uint16_t> candidate_index;
  std::uint64_t plan_revision = 0;
  std::optional<std::string> selected_branch_id;
  std::optional<std::string> executed_branch_id;
  std::optional<std::string> model_configuration_id;
  std::optional<std::string> profile_digest;  // as text; no digest rule applies here
  AgentTurnAttributionV1 attribution = AgentTurnAttributionV1::single;
  friend bool operator==(const PlanQualityExecutionIdentity&, const PlanQualityExecutionIdentity&) = default;
};
NORVANE_JSON_RECORD(PlanQualityExecutionIdentity, "PlanQualityExecutionIdentity", codec::strict,
                    field("group", &PlanQualityExecutionIdentity::group).write_null(),
                    field("candidate_index", &PlanQualityExecutionIdentity::candidate_index).write_null(),
                    field("plan_revision", &PlanQualityExecutionIdentity::plan_revision),
                    field("selected_branch_id", &PlanQualityExecutionIdentity::selected_branch_id).write_null(),
                    field("executed_branch_id", &PlanQualityExecutionIdentity::executed_branch_id).write_null(),
                    field("model_configuration_id", &PlanQualityExecutionIdentity::model_configuration_id)
                        .write_null(),
                    field("profile_digest", &PlanQualityExecutionIdentity::profile_digest).write_null(),
                    field("attribution", &PlanQualityExecutionIdentity::attribution));

// Only `limit` is required. Every member before it takes its absent value when missing from the end of the
// array form, so a short array fails at `limit`'s position whatever its length.
struct PlanQualitySamplesQuery {
  std::optional<ExecutionGroupV1> execution_group;
  std::optional<ModelGroupReasonV1> selection_reason;
  std::vector<std::string> segment_ids;
  std::optional<std::string> executor;
  std::optional<PlanTrustRowFilterV1> trust_row;
  bool include_routing_observations = false;
  std::optional<PlanCompetenceFilter> competence;
  std::optional<std::string> plan_id;
  std::optional<std::string> session_id;
  std::optional<std::string> segment_id;
  std::optional<std::uint64_t> plan_revision;
  std::optional<std::string> model_configuration_id;
  std::optional<PlanQualityExecutionIdentity> execution;
  bool unrated_only = false;
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
  std::optional<double> score_gt;  // written as a float: a bound read as 1 is written 1.0
  std::optional<double> score_lt;
  std::uint16_t limit = 0;
  std::optional<std::string> cursor;
  friend bool operator==(const PlanQualitySamplesQuery&, const PlanQualitySamplesQuery&) = default;
};
NORVANE_JSON_RECORD(
    PlanQualitySamplesQuery, "PlanQualitySamplesQuery", codec::strict,
    field("execution_group", &PlanQualitySamplesQuery::execution_group).omissible_at_end().omit_none(),
    field("selection_reason", &PlanQualitySamplesQuery::selection_reason).omissible_at_end().omit_none(),
    field("segment_ids", &PlanQualitySamplesQuery::segment_ids).or_default().omit_empty(),
    field("executor", &PlanQualitySamplesQuery::executor).omissible_at_end().omit_none(),
    field("trust_row", &PlanQualitySamplesQuery::trust_row).omissible_at_end().omit_none(),
    field("include_routing_observations", &PlanQualitySamplesQuery::include_routing_observations)
        .or_default()
        .omit_false(),
    field("competence", &PlanQualitySamplesQuery::competence).omissible_at_end().write_null(),
    field("plan_id", &PlanQualitySamplesQuery::plan_id).omissible_at_end().omit_none(),
    field("session_id", &PlanQualitySamplesQuery::session_id).omissible_at_end().omit_none(),
    field("segment_id", &PlanQualitySamplesQuery::segment_id).omissible_at_end().omit_none(),
    field("plan_revision", &PlanQualitySamplesQuery::plan_revision).omissible_at_end().omit_none(),
    field("model_configuration_id", &PlanQualitySamplesQuery::model_configuration_id)
        .omissible_at_end()
        .omit_none(),
    field("execution", &PlanQualitySamplesQuery::execution).omissible_at_end().omit_none(),
    field("unrated_only", &PlanQualitySamplesQuery::unrated_only).or_default(),
    field("from_ms", &PlanQualitySamplesQuery::from_ms).omissible_at_end().omit_none(),
    field("to_ms", &PlanQualitySamplesQuery::to_ms).omissible_at_end().omit_none(),
    field("score_gt", &PlanQualitySamplesQuery::score_gt).omissible_at_end().omit_none(),
    field("score_lt", &PlanQualitySamplesQuery::score_lt).omissible_at_end().omit_none(),
    field("limit", &PlanQualitySamplesQuery::limit),
    field("cursor", &PlanQualitySamplesQuery::cursor).omissible_at_end().omit_none());

}  // namespace norvane_domain::observation::plan_quality
