#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/authoring.hpp"

// A change of a plan's content: which plan it creates or updates, the whole editor state that becomes its
// content, and the stored draft it consumes. The desktop builds it, has the user confirm it and hands it to
// the daemon; the confirmation binds to its digest, which for a publish the desktop computes itself and the
// daemon recomputes, so the written form is digest input and must not drift.
namespace norvane_application_api::plan_authoring {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view plan_content_change_schema = "norvane.plan-content-change/v2";

// One revision of a stored plan draft.
struct PlanDraftRefV1 {
  std::string draft_id;
  std::uint64_t revision = 0;
  friend bool operator==(const PlanDraftRefV1&, const PlanDraftRefV1&) = default;
};
NORVANE_JSON_RECORD(PlanDraftRefV1, "PlanDraftRefV1", codec::strict,
                    codec::field("draft_id", &PlanDraftRefV1::draft_id),
                    codec::field("revision", &PlanDraftRefV1::revision));

// A plan that does not exist yet, named for its creation by this key (the editor uses its draft's id).
struct CreatePlanTarget {
  std::string creation_key;
  friend bool operator==(const CreatePlanTarget&, const CreatePlanTarget&) = default;
};
// An existing plan at the head revision the change was based on. The id is taken as any text.
struct UpdatePlanTarget {
  norvane_domain::agent_plan::AgentPlanId plan_id;
  std::uint64_t expected_head_revision = 0;
  friend bool operator==(const UpdatePlanTarget&, const UpdatePlanTarget&) = default;
};

struct PlanContentTargetV2 : std::variant<CreatePlanTarget, UpdatePlanTarget> {
  using variant::variant;
};
NORVANE_JSON_UNION(PlanContentTargetV2, "PlanContentTargetV2", codec::internally_tagged("intent"),
                   codec::fields<CreatePlanTarget>("create",
                                                   codec::field("creation_key", &CreatePlanTarget::creation_key)),
                   codec::fields<UpdatePlanTarget>(
                       "update", codec::field("plan_id", &UpdatePlanTarget::plan_id),
                       codec::field("expected_head_revision", &UpdatePlanTarget::expected_head_revision)));

// Every member is always written, a missing consumed draft as null: the digest tells an absent draft from
// a present one. The schema is taken as any text; only the digest pins the change's kind.
//
// A copy shares nothing with its original: every member is held by value (the editor state's own copy
// duplicates it whole), so the session may keep the change it previewed while the page edits on.
struct PlanContentChangeV2 {
  std::string schema{plan_content_change_schema};
  PlanContentTargetV2 target;
  norvane_domain::routing::PlanEditorStateV2 editor;
  std::optional<PlanDraftRefV1> consumed_draft;
};
NORVANE_JSON_RECORD(PlanContentChangeV2, "PlanContentChangeV2", codec::strict,
                    codec::field("schema", &PlanContentChangeV2::schema),
                    codec::field("target", &PlanContentChangeV2::target),
                    codec::field("editor", &PlanContentChangeV2::editor),
                    codec::field("consumed_draft", &PlanContentChangeV2::consumed_draft).write_null());

// The payload of a content preview: the change alone, the same shape as every other previewed change.
struct PlanContentPreviewRequestV2 {
  PlanContentChangeV2 change;
};
NORVANE_JSON_RECORD(PlanContentPreviewRequestV2, "PlanContentPreviewRequestV2", codec::strict,
                    codec::field("change", &PlanContentPreviewRequestV2::change));

// The digest a confirmation of `change` on `revisions` binds to: the canonical digest of
// ["norvane.plan-content-change/v2", change, revisions], the first element fixed whatever the change's own
// schema says. The daemon computes the same for the apply, so it covers exactly the written forms (a
// revision set without dependencies leaves them out). Writing a record to a tree cannot fail here.
norvane_domain::change::CanonicalDigest plan_content_confirmation_digest(
    const PlanContentChangeV2& change, const norvane_domain::change::RevisionSetV1& revisions);

}  // namespace norvane_application_api::plan_authoring
