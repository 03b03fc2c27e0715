#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

namespace norvane_domain::agent_plan {

inline constexpr std::string_view plan_draft_schema = "norvane.plan-draft/v1";
inline constexpr std::string_view plan_draft_change_schema = "norvane.plan-draft-change/v1";

// A saved, not yet applied plan editor state. The schema is not checked on reading; the draft identifier
// is checked by the editor that takes it (valid_identifier), not here.
struct PlanDraftV1 {
  std::string schema{plan_draft_schema};
  workspace::WorkspaceId workspace_id;
  std::string draft_id;
  std::uint64_t revision = 0;              // 1 for a new draft, one more on each later save
  std::optional<AgentPlanId> plan_id;      // the existing plan the draft edits
  std::optional<std::uint64_t> base_head_revision;  // that plan's head revision when the draft began
  routing::PlanEditorStateV2 editor;
};
NORVANE_JSON_RECORD(PlanDraftV1, "PlanDraftV1", json::codec::strict,
                    json::codec::field("schema", &PlanDraftV1::schema),
                    json::codec::field("workspace_id", &PlanDraftV1::workspace_id),
                    json::codec::field("draft_id", &PlanDraftV1::draft_id),
                    json::codec::field("revision", &PlanDraftV1::revision),
                    json::codec::field("plan_id", &PlanDraftV1::plan_id).omit_none().omissible_at_end(),
                    json::codec::field("base_head_revision", &PlanDraftV1::base_head_revision)
                        .omit_none()
                        .omissible_at_end(),
                    json::codec::field("editor", &PlanDraftV1::editor));

struct SavePlanDraft {
  PlanDraftV1 draft;
};
struct DiscardPlanDraft {};

struct PlanDraftActionV1 : std::variant<SavePlanDraft, DiscardPlanDraft> {
  using variant::variant;
};
NORVANE_JSON_UNION(PlanDraftActionV1, "PlanDraftActionV1", json::codec::internally_tagged("kind"),
                   json::codec::fields<SavePlanDraft>("save", json::codec::field("draft", &SavePlanDraft::draft)),
                   json::codec::unit<DiscardPlanDraft>("discard"));

// The change of one stored draft; only ever written.
struct PlanDraftChangeV1 {
  std::string schema{plan_draft_change_schema};
  workspace::WorkspaceId workspace_id;
  std::string draft_id;
  std::optional<std::uint64_t> expected_revision;  // none while no draft is stored
  PlanDraftActionV1 action;
};
NORVANE_JSON_RECORD(PlanDraftChangeV1, "PlanDraftChangeV1", json::codec::strict,
                    json::codec::field("schema", &PlanDraftChangeV1::schema),
                    json::codec::field("workspace_id", &PlanDraftChangeV1::workspace_id),
                    json::codec::field("draft_id", &PlanDraftChangeV1::draft_id),
                    json::codec::field("expected_revision", &PlanDraftChangeV1::expected_revision).write_null(),
                    json::codec::field("action", &PlanDraftChangeV1::action));

}  // namespace norvane_domain::agent_plan
