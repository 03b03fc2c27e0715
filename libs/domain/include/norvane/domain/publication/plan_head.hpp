#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

namespace norvane_domain::publication {

// One executable content of one plan.
struct PlanExecutionRef {
  workspace::WorkspaceId workspace_id;
  agent_plan::AgentPlanId plan_id;
  std::uint64_t content_revision = 0;
  change::CanonicalDigest content_digest;
  friend bool operator==(const PlanExecutionRef&, const PlanExecutionRef&) = default;
};

NORVANE_JSON_RECORD(PlanExecutionRef, "PlanExecutionRef", json::codec::strict,
                    json::codec::field("workspace_id", &PlanExecutionRef::workspace_id),
                    json::codec::field("plan_id", &PlanExecutionRef::plan_id),
                    json::codec::field("content_revision", &PlanExecutionRef::content_revision),
                    json::codec::field("content_digest", &PlanExecutionRef::content_digest));

// Whether new calls may use a plan. Calls in flight keep the version they started with.
enum class PlanLifecycleV1 { enabled, disabled, deleted };
NORVANE_JSON_ENUM(PlanLifecycleV1, "PlanLifecycleV1", json::codec::EnumOptions{},
                  {PlanLifecycleV1::enabled, "enabled"}, {PlanLifecycleV1::disabled, "disabled"},
                  {PlanLifecycleV1::deleted, "deleted"});

// Which content of a plan is current, under which alias agents reach it, and whether they may.
struct PlanHeadV1 {
  PlanExecutionRef reference;
  std::uint64_t head_revision = 0;
  agent_plan::ModelAlias model_alias;
  PlanLifecycleV1 status = PlanLifecycleV1::enabled;
  friend bool operator==(const PlanHeadV1&, const PlanHeadV1&) = default;
};
NORVANE_JSON_RECORD(PlanHeadV1, "PlanHeadV1", json::codec::strict,
                    json::codec::field("reference", &PlanHeadV1::reference),
                    json::codec::field("head_revision", &PlanHeadV1::head_revision),
                    json::codec::field("model_alias", &PlanHeadV1::model_alias),
                    json::codec::field("status", &PlanHeadV1::status));

}  // namespace norvane_domain::publication
