#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/content_change.hpp"
#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agent_plan/version.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/publication/plan_head.hpp"
#include "norvane/domain/routing/materialized.hpp"

// The daemon's answers to the previews of plan changes (content, draft, lifecycle, publication checkpoint)
// and the lifecycle change itself. The desktop takes from a preview only its schema, its change digest and
// its expected revisions; every other member must still read, and digests are taken as any text. Each
// preview has one acceptance function that answers the failure code the page is shown.
namespace norvane_application_api::plan_authoring {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;

inline constexpr std::string_view plan_content_preview_schema = "norvane.plan-content-preview/v2";
inline constexpr std::string_view plan_draft_preview_schema = "norvane.plan-draft-preview/v1";
inline constexpr std::string_view plan_lifecycle_change_schema = "norvane.plan-lifecycle-change/v1";
inline constexpr std::string_view plan_lifecycle_preview_schema = "norvane.plan-lifecycle-preview/v1";
inline constexpr std::string_view publication_checkpoint_preview_schema = "norvane.publication-checkpoint-preview/v1";

inline constexpr std::string_view preview_invalid = "PREVIEW_INVALID";
inline constexpr std::string_view preview_data_invalid = "RESPONSE_DATA_INVALID";
inline constexpr std::string_view rename_would_change_route = "RENAME_WOULD_CHANGE_ROUTE";

// A preview that may be confirmed, or the failure code it is refused with.
template <class Preview>
using PreviewAcceptance = std::expected<Preview, std::string_view>;

// What a rename or a name restore would leave: the plan's heads and the version it would produce.
struct PlanContentPreviewV2 {
  std::string schema;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
  CanonicalDigest alias_registry_digest;
  std::optional<norvane_domain::publication::PlanHeadV1> before_head;  // none when the plan has no head yet
  std::optional<norvane_domain::agent_plan::PlanVersionV1> legacy_source;
  norvane_domain::publication::PlanHeadV1 plan_head;
  norvane_domain::agent_plan::PlanVersionV1 plan_version;
  std::optional<PlanDraftRefV1> consumed_draft;
};
// Only `legacy_source` may be missing from the end of the array form; as `plan_head` follows it, such an
// array still fails, at its place.
NORVANE_JSON_RECORD(PlanContentPreviewV2, "PlanContentPreviewV2", codec::strict,
                    codec::field("schema", &PlanContentPreviewV2::schema),
                    codec::field("change_digest", &PlanContentPreviewV2::change_digest),
                    codec::field("expected_revisions", &PlanContentPreviewV2::expected_revisions),
                    codec::field("alias_registry_digest", &PlanContentPreviewV2::alias_registry_digest),
                    codec::field("before_head", &PlanContentPreviewV2::before_head).write_null(),
                    codec::field("legacy_source", &PlanContentPreviewV2::legacy_source).write_null().omissible_at_end(),
                    codec::field("plan_head", &PlanContentPreviewV2::plan_head),
                    codec::field("plan_version", &PlanContentPreviewV2::plan_version),
                    codec::field("consumed_draft", &PlanContentPreviewV2::consumed_draft).write_null());

// The stored draft before and after a save or a discard.
struct PlanDraftPreviewV1 {
  std::optional<norvane_domain::agent_plan::PlanVersionV1> legacy_source;
  std::string schema;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
  std::optional<norvane_domain::agent_plan::PlanDraftV1> before;
  std::optional<norvane_domain::agent_plan::PlanDraftV1> after;  // none when the change leaves no draft
};
NORVANE_JSON_RECORD(PlanDraftPreviewV1, "PlanDraftPreviewV1", codec::strict,
                    codec::field("legacy_source", &PlanDraftPreviewV1::legacy_source).write_null().omissible_at_end(),
                    codec::field("schema", &PlanDraftPreviewV1::schema),
                    codec::field("change_digest", &PlanDraftPreviewV1::change_digest),
                    codec::field("expected_revisions", &PlanDraftPreviewV1::expected_revisions),
                    codec::field("before", &PlanDraftPreviewV1::before).write_null(),
                    codec::field("after", &PlanDraftPreviewV1::after).write_null());

// Moves an existing plan into another lifecycle state; only ever written.
struct PlanLifecycleChangeV1 {
  std::string schema{plan_lifecycle_change_schema};
  norvane_domain::agent_plan::AgentPlanId plan_id;
  std::uint64_t expected_head_revision = 0;
  norvane_domain::publication::PlanLifecycleV1 status = norvane_domain::publication::PlanLifecycleV1::enabled;
};
NORVANE_JSON_RECORD(PlanLifecycleChangeV1, "PlanLifecycleChangeV1", codec::strict,
                    codec::field("schema", &PlanLifecycleChangeV1::schema),
                    codec::field("plan_id", &PlanLifecycleChangeV1::plan_id),
                    codec::field("expected_head_revision", &PlanLifecycleChangeV1::expected_head_revision),
                    codec::field("status", &PlanLifecycleChangeV1::status));

struct PlanLifecyclePreviewV1 {
  std::string schema;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
  norvane_domain::publication::PlanHeadV1 before_head;
  norvane_domain::publication::PlanHeadV1 plan_head;
  CanonicalDigest references_digest;
  bool has_agent_references = false;
  bool has_version_holds = false;
  bool no_new_calls = false;  // new calls can no longer use the plan once applied
};
NORVANE_JSON_RECORD(PlanLifecyclePreviewV1, "PlanLifecyclePreviewV1", codec::strict,
                    codec::field("schema", &PlanLifecyclePreviewV1::schema),
                    codec::field("change_digest", &PlanLifecyclePreviewV1::change_digest),
                    codec::field("expected_revisions", &PlanLifecyclePreviewV1::expected_revisions),
                    codec::field("before_head", &PlanLifecyclePreviewV1::before_head),
                    codec::field("plan_head", &PlanLifecyclePreviewV1::plan_head),
                    codec::field("references_digest", &PlanLifecyclePreviewV1::references_digest),
                    codec::field("has_agent_references", &PlanLifecyclePreviewV1::has_agent_references),
                    codec::field("has_version_holds", &PlanLifecyclePreviewV1::has_version_holds),
                    codec::field("no_new_calls", &PlanLifecyclePreviewV1::no_new_calls));

// The refresh of the route references.
struct PublicationCheckpointPreviewV1 {
  std::string schema;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
  CanonicalDigest before_digest;
  std::uint64_t publication_revision = 0;
};
NORVANE_JSON_RECORD(PublicationCheckpointPreviewV1, "PublicationCheckpointPreviewV1", codec::strict,
                    codec::field("schema", &PublicationCheckpointPreviewV1::schema),
                    codec::field("change_digest", &PublicationCheckpointPreviewV1::change_digest),
                    codec::field("expected_revisions", &PublicationCheckpointPreviewV1::expected_revisions),
                    codec::field("before_digest", &PublicationCheckpointPreviewV1::before_digest),
                    codec::field("publication_revision", &PublicationCheckpointPreviewV1::publication_revision));

// The materialized route digest of a compiled plan, as the rename check compares it.
using MaterializedRouteDigestOf = CanonicalDigest (*)(const norvane_domain::routing::CompiledAgentPlanV1&);

// A rename or name restore must leave the route as it is: RESPONSE_DATA_INVALID when the data does not
// read; RENAME_WOULD_CHANGE_ROUTE for another schema, or when the route digest of the previewed version's
// compiled plan differs from the plan's editable route digest (both compared byte for byte).
PreviewAcceptance<PlanContentPreviewV2> accept_content_preview(const norvane_domain::json::Value& data,
                                                               const CanonicalDigest& editable_route_digest,
                                                               MaterializedRouteDigestOf route_digest_of);
// PREVIEW_INVALID when the data does not read or holds another schema.
PreviewAcceptance<PlanDraftPreviewV1> accept_draft_preview(const norvane_domain::json::Value& data);
PreviewAcceptance<PlanLifecyclePreviewV1> accept_lifecycle_preview(const norvane_domain::json::Value& data);
// RESPONSE_DATA_INVALID when the data does not read; PREVIEW_INVALID for another schema.
PreviewAcceptance<PublicationCheckpointPreviewV1> accept_checkpoint_preview(const norvane_domain::json::Value& data);

}  // namespace norvane_application_api::plan_authoring
