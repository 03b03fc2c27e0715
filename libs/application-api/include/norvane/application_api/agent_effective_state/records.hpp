#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/projection.hpp"
#include "norvane/domain/observation/query_v2.hpp"

// Whether an agent's configuration takes effect with a given agent plan, as the daemon found it: five facts,
// the evidence of one observed request and what somebody has to do next. The desktop never builds one; it
// reads it from a status reply and hands it on unchanged, and checks no agreement between its parts.
namespace norvane_application_api::agent_effective_state {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::observation::projection::RequestOutcome;
using norvane_domain::observation::query_v2::ObservationRoutingContextV1;

// Asks a status reply for the effective state with one plan, optionally at a recorded session or request.
// Only written: the identifiers are left out when none.
struct AgentEffectiveStateRequestV1 {
  norvane_domain::agent_plan::AgentPlanId plan_id;
  std::optional<std::string> session_id;
  std::optional<std::string> request_id;
};
NORVANE_JSON_RECORD(AgentEffectiveStateRequestV1, "AgentEffectiveStateRequestV1", codec::strict,
                    field("plan_id", &AgentEffectiveStateRequestV1::plan_id),
                    field("session_id", &AgentEffectiveStateRequestV1::session_id).omit_none(),
                    field("request_id", &AgentEffectiveStateRequestV1::request_id).omit_none());

enum class AgentEffectiveFactStateV1 : std::uint8_t { known, pending, blocked, unknown };
NORVANE_JSON_ENUM(AgentEffectiveFactStateV1, "AgentEffectiveFactStateV1", codec::EnumOptions{},
                  {AgentEffectiveFactStateV1::known, "known"},
                  {AgentEffectiveFactStateV1::pending, "pending"},
                  {AgentEffectiveFactStateV1::blocked, "blocked"},
                  {AgentEffectiveFactStateV1::unknown, "unknown"});

struct AgentEffectiveFactV1 {
  AgentEffectiveFactStateV1 state = AgentEffectiveFactStateV1::unknown;
  std::string reason;  // the daemon's, possibly empty
};
NORVANE_JSON_RECORD(AgentEffectiveFactV1, "AgentEffectiveFactV1", codec::strict,
                    field("state", &AgentEffectiveFactV1::state),
                    field("reason", &AgentEffectiveFactV1::reason));

// Free texts, none compared with a list of values.
struct AgentNativeNextActionV1 {
  std::string action;
  std::string actor;
  std::string surface;
  std::vector<std::string> effects;
  std::string prerequisite;
  std::string guidance;
};
NORVANE_JSON_RECORD(AgentNativeNextActionV1, "AgentNativeNextActionV1", codec::strict,
                    field("action", &AgentNativeNextActionV1::action),
                    field("actor", &AgentNativeNextActionV1::actor),
                    field("surface", &AgentNativeNextActionV1::surface),
                    field("effects", &AgentNativeNextActionV1::effects),
                    field("prerequisite", &AgentNativeNextActionV1::prerequisite),
                    field("guidance", &AgentNativeNextActionV1::guidance));

// The tokens of one attempt. A count that was not reported is none, written as null, which is not 0.
struct AgentEffectiveUsageV1 {
  std::uint32_t attempt_ordinal = 0;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> cache_read_tokens;
  std::optional<std::uint64_t> cache_write_tokens;
  std::optional<std::uint64_t> reasoning_tokens;
};
NORVANE_JSON_RECORD(AgentEffectiveUsageV1, "AgentEffectiveUsageV1", codec::strict,
                    field("attempt_ordinal", &AgentEffectiveUsageV1::attempt_ordinal),
                    field("input_tokens", &AgentEffectiveUsageV1::input_tokens).write_null(),
                    field("output_tokens", &AgentEffectiveUsageV1::output_tokens).write_null(),
                    field("cache_read_tokens", &AgentEffectiveUsageV1::cache_read_tokens).write_null(),
                    field("cache_write_tokens", &AgentEffectiveUsageV1::cache_write_tokens).write_null(),
                    field("reasoning_tokens", &AgentEffectiveUsageV1::reasoning_tokens).write_null());

// One request observed through the gateway. The publication revision and digest are carried as the
// daemon's texts, unchecked.
struct AgentEffectiveRequestEvidenceV1 {
  std::string session_id;
  std::string request_id;
  std::string receipt_id;
  std::int64_t started_at_ms = 0;  // may precede 1970
  ObservationRoutingContextV1 routing_context;
  std::string served_model_id;
  std::optional<std::string> actual_model;
  RequestOutcome outcome = RequestOutcome::accepted;
  bool facts_complete = false;
  std::string publication_revision;
  std::string publication_digest;
  std::string grant_id;
  std::uint64_t grant_generation = 0;
  std::vector<AgentEffectiveUsageV1> usage;  // one per attempt, in the daemon's order
  std::string scope;
};
NORVANE_JSON_RECORD(AgentEffectiveRequestEvidenceV1, "AgentEffectiveRequestEvidenceV1", codec::strict,
                    field("session_id", &AgentEffectiveRequestEvidenceV1::session_id),
                    field("request_id", &AgentEffectiveRequestEvidenceV1::request_id),
                    field("receipt_id", &AgentEffectiveRequestEvidenceV1::receipt_id),
                    field("started_at_ms", &AgentEffectiveRequestEvidenceV1::started_at_ms),
                    field("routing_context", &AgentEffectiveRequestEvidenceV1::routing_context),
                    field("served_model_id", &AgentEffectiveRequestEvidenceV1::served_model_id),
                    field("actual_model", &AgentEffectiveRequestEvidenceV1::actual_model).write_null(),
                    field("outcome", &AgentEffectiveRequestEvidenceV1::outcome),
                    field("facts_complete", &AgentEffectiveRequestEvidenceV1::facts_complete),
                    field("publication_revision", &AgentEffectiveRequestEvidenceV1::publication_revision),
                    field("publication_digest", &AgentEffectiveRequestEvidenceV1::publication_digest),
                    field("grant_id", &AgentEffectiveRequestEvidenceV1::grant_id),
                    field("grant_generation", &AgentEffectiveRequestEvidenceV1::grant_generation),
                    field("usage", &AgentEffectiveRequestEvidenceV1::usage),
                    field("scope", &AgentEffectiveRequestEvidenceV1::scope));

// All eleven members are always written: `observed_request` as null when none, `next_actions` as `[]`.
// `plan_id` is read as any text: the daemon names the plan, the identifier rule is not ours to apply here.
struct AgentEffectiveStateV1 {
  std::string schema;
  std::string context_id;
  std::string plan_id;
  AgentEffectiveFactV1 preparation;
  AgentEffectiveFactV1 native_prerequisites;
  AgentEffectiveFactV1 native_loading;
  AgentEffectiveFactV1 current_selection;
  AgentEffectiveFactV1 request_evidence;
  std::optional<AgentEffectiveRequestEvidenceV1> observed_request;
  bool search_incomplete = false;
  std::vector<AgentNativeNextActionV1> next_actions;
};
NORVANE_JSON_RECORD(AgentEffectiveStateV1, "AgentEffectiveStateV1", codec::strict,
                    field("schema", &AgentEffectiveStateV1::schema),
                    field("context_id", &AgentEffectiveStateV1::context_id),
                    field("plan_id", &AgentEffectiveStateV1::plan_id),
                    field("preparation", &AgentEffectiveStateV1::preparation),
                    field("native_prerequisites", &AgentEffectiveStateV1::native_prerequisites),
                    field("native_loading", &AgentEffectiveStateV1::native_loading),
                    field("current_selection", &AgentEffectiveStateV1::current_selection),
                    field("request_evidence", &AgentEffectiveStateV1::request_evidence),
                    field("observed_request", &AgentEffectiveStateV1::observed_request).write_null(),
                    field("search_incomplete", &AgentEffectiveStateV1::search_incomplete),
                    field("next_actions", &AgentEffectiveStateV1::next_actions));

}  // namespace norvane_application_api::agent_effective_state
