/*
 * Turns one editor input into a Confirmation holding all that a later apply needs. preview_editor
 * checks the input, finds the plan and the draft in a fresh snapshot and requires the revisions
 * the editor started from to be current; change_document then builds the change as JSON. That one
 * JSON value feeds the intent evidence, the preview and the apply, so they describe the same
 * change. The gate is taken only once the accept digest and revisions are known, and the
 * Confirmation carries the permit.
 */
#include "norvane/product_session/plan_editor.hpp"

#include <algorithm>
#include <limits>

#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

// The editor's actions each become one change document: a publish a content change, which the desktop
// digests itself against the daemon's current revisions; a draft save or discard a draft change and an
// enable, disable or delete a lifecycle change, both of which the daemon previews. Only discarding,
// disabling and deleting ask the user in the page.
namespace norvane_product_session::session {

NORVANE_JSON_DEFINE(EditorAction);
NORVANE_JSON_DEFINE(EditorInput);

namespace {

namespace json = norvane_domain::json;
namespace plan_authoring = norvane_application_api::plan_authoring;
namespace agent_plan = norvane_domain::agent_plan;
using norvane_application_api::client_access::AgentPlanStatusV2;
using norvane_domain::publication::PlanLifecycleV1;

// What the dialog of an action shows; actions without a dialog have empty texts, never shown.
struct EditorTexts {
  std::string action_label;
  std::string message;
};

// Builds the dialog texts in English or Chinese. An action that gets texts here must also be
// listed in asks_in_page, or its dialog would not be asked for.
EditorTexts editor_texts(EditorAction action, bool english, std::string_view name) {
  std::string_view label;
  std::string_view note;
  switch (action) {
    case EditorAction::discard_draft:
      label = english ? "Discard draft" : "丢弃草稿";
      note = english ? "This changes only the saved draft." : "只更新保存的草稿。";
      break;
    case EditorAction::disable:
      label = english ? "Disable route" : "停用路由";
      note = english ? "New calls will no longer use this route. In-flight calls keep their current version."
                     : "后续调用将无法再使用此路由。在途请求继续使用原版本。";
      break;
    case EditorAction::delete_plan:
      label = english ? "Delete route" : "删除路由";
      note = english ? "This route will be deleted. New calls will no longer be able to use it."
                     : "将删除此路由，后续调用将无法再使用它。";
      break;
    case EditorAction::publish:
    case EditorAction::save_draft:
    case EditorAction::enable:
      return {};
  }
  std::string first;
  // For a plan named Work the first line reads "Discard draft: Work" on a discard, but just "Work"
  // on a disable or delete. The note follows on the next line and the question after a blank line.
  if (action == EditorAction::discard_draft) first.append(label).append(": ");
  first.append(name).append("\n").append(note);
  return {std::string(label), first + "\n\n" + (english ? "Apply this change?" : "确认应用此变更？")};
}

bool asks_in_page(EditorAction action) {
  return action == EditorAction::discard_draft || action == EditorAction::disable ||
         action == EditorAction::delete_plan;
}

// The stored draft a publish consumes: one saved for this plan at its current head, or, for a plan not
// yet published, one saved for no plan.
std::optional<plan_authoring::PlanDraftRefV1> consumed_draft(const AgentPlanStatusV2* plan,
                                                             const agent_plan::PlanDraftV1* draft) {
  if (draft == nullptr) return std::nullopt;
  // The base must match as well as the plan: a draft saved at head 4 is not consumed once the plan
  // stands at head 5.
  const bool for_this_plan = draft->plan_id && plan != nullptr && *draft->plan_id == plan->agent_plan_id &&
                             draft->base_head_revision == plan->head.head_revision;
  const bool for_no_plan = !draft->plan_id && plan == nullptr && !draft->base_head_revision;
  // A draft that fits neither case is no error; the publish simply names no consumed draft.
  if (!for_this_plan && !for_no_plan) return std::nullopt;
  return plan_authoring::PlanDraftRefV1{draft->draft_id, draft->revision};
}

// Builds the change for both saving and discarding a draft. The stored draft's revision becomes
// the expected one, which ties the change to the draft the snapshot showed.
agent_plan::PlanDraftChangeV1 draft_change(const EditorInput& input, const AgentPlanStatusV2* plan,
                                           const agent_plan::PlanDraftV1* draft, bool save) {
  agent_plan::PlanDraftChangeV1 change;
  change.draft_id = input.draft_id;
  if (draft != nullptr) change.expected_revision = draft->revision;
  if (!save) {
    change.action = agent_plan::DiscardPlanDraft{};
    return change;
  }
  agent_plan::PlanDraftV1 saved;
  saved.draft_id = input.draft_id;
  // The saved draft carries its new revision: 1 when none is stored, 8 when 7 is. The caller must
  // have ruled out the largest value, for which the addition would wrap to 0.
  saved.revision = draft != nullptr ? draft->revision + 1 : 1;
  // Records the head the draft was based on, which consumed_draft compares when the plan is
  // published.
  if (plan != nullptr) {
    saved.plan_id = plan->agent_plan_id;
    saved.base_head_revision = plan->head.head_revision;
  }
  saved.editor = input.editor;
  change.action = agent_plan::SavePlanDraft{std::move(saved)};
  return change;
}

// Every action other than disable and delete gives enabled, so this is meant for lifecycle actions
// alone.
PlanLifecycleV1 lifecycle_status(EditorAction action) {
  if (action == EditorAction::disable) return PlanLifecycleV1::disabled;
  if (action == EditorAction::delete_plan) return PlanLifecycleV1::deleted;
  return PlanLifecycleV1::enabled;
}

// The action's change document in its JSON form, or the code it is refused with.
std::expected<json::Value, std::string_view> change_document(const EditorInput& input,
                                                             const AgentPlanStatusV2* plan,
                                                             const agent_plan::PlanDraftV1* draft) {
  switch (input.action) {
    case EditorAction::publish: {
      // An update whose effective content equals what the plan already has is refused. If no
      // effective content can be derived from the editor, the comparison is skipped.
      if (plan != nullptr) {
        auto effective = input.editor.effective();
        if (effective && *effective == plan->desired) return std::unexpected(plan_unchanged);
      }
      plan_authoring::PlanContentChangeV2 change;
      // An update names the head revision it was built on. A plan not yet published has neither id
      // nor head, so the draft id identifies what is to be created.
      if (plan != nullptr) {
        change.target = plan_authoring::UpdatePlanTarget{plan->agent_plan_id, plan->head.head_revision};
      } else {
        change.target = plan_authoring::CreatePlanTarget{input.draft_id};
      }
      change.editor = input.editor;
      change.consumed_draft = consumed_draft(plan, draft);
      return codec::to_value(change);
    }
    case EditorAction::save_draft:
      // draft_change adds one to the stored revision, so the largest value has to be refused
      // before it is called.
      if (draft != nullptr && draft->revision == std::numeric_limits<std::uint64_t>::max()) {
        return std::unexpected(draft_invalid);
      }
      return codec::to_value(draft_change(input, plan, draft, true));
    case EditorAction::discard_draft:
      return codec::to_value(draft_change(input, plan, draft, false));
    case EditorAction::disable:
    case EditorAction::enable:
    case EditorAction::delete_plan:
      // A lifecycle change names a plan id and a head revision, and a mere draft has neither.
      if (plan == nullptr) return std::unexpected(std::string_view("PLAN_NOT_FOUND"));
      return codec::to_value(
          plan_authoring::PlanLifecycleChangeV1{.plan_id = plan->agent_plan_id,
                                                .expected_head_revision = plan->head.head_revision,
                                                .status = lifecycle_status(input.action)});
  }
  // Reached only when the action holds a value outside the enumerators handled above.
  return std::unexpected(editor_invalid);
}

// What the confirmation binds to: the accept digest and the revisions the change was previewed against.
struct Binding {
  norvane_domain::change::CanonicalDigest accept_digest;
  norvane_domain::change::RevisionSetV1 expected_revisions;
};

// Reduces an accepted preview of either kind to the two values the apply needs; a preview that was
// not accepted yields its code as the failure.
template <class Preview>
Result<Binding> binding_of(const plan_authoring::PreviewAcceptance<Preview>& accepted) {
  if (!accepted) return std::unexpected(DesktopFailure::from(accepted.error()));
  return Binding{accepted->change_digest, accepted->expected_revisions};
}

}  // namespace

// The head is compared first, so when both revisions are stale the caller sees the head's code. An
// editor that expected no draft while one at revision 3 now exists is refused as stale too.
std::expected<void, std::string_view> validate_editor_base(
    std::optional<std::uint64_t> expected_head_revision, std::optional<std::uint64_t> expected_draft_revision,
    std::optional<std::uint64_t> current_head_revision, std::optional<std::uint64_t> current_draft_revision) {
  // Optional equality: both absent, or both present and equal.
  if (expected_head_revision != current_head_revision) return std::unexpected(plan_head_stale);
  if (expected_draft_revision != current_draft_revision) return std::unexpected(draft_revision_stale);
  return {};
}

// Each return before begin leaves the gate untouched, so a refused preview can be followed at once
// by another attempt.
Result<Confirmation> ProductSession::preview_editor(const EditorInput& input) {
  auto fail = [](std::string_view code) { return std::unexpected(DesktopFailure::from(code)); };
  // An early refusal that spares the queries below. begin is still checked later, since that call
  // is the one that yields the permit.
  if (confirmation.is_open()) return fail(confirmation::confirmation_already_open);
  if (!text_rules::admitted_language(input.language)) return fail("INVALID_LANGUAGE");
  if (!agent_plan::valid_identifier(input.draft_id)) return fail(draft_id_invalid);
  if (!input.editor.validate_draft()) return fail(editor_invalid);

  auto read = snapshot();
  if (!read) return std::unexpected(std::move(read).error());
  // Checked ahead of the catalog error, so a missing authority is what the user hears of when both
  // apply.
  if (!read->trusted_authority || !read->service.mutation_available)
    return fail(failure::trusted_authority_unavailable);
  if (read->catalog_error) return std::unexpected(std::move(*read->catalog_error));
  // plan and draft point into the catalog held by read, so read has to outlive them and its
  // catalog must not be changed or moved meanwhile.
  const AgentPlanStatusV2* plan = nullptr;
  if (input.plan_id) {
    const auto& plans = read->catalog.plans;
    const auto found = std::ranges::find_if(
        plans, [&](const auto& entry) { return entry.agent_plan_id.text() == *input.plan_id; });
    if (found == plans.end()) return fail("PLAN_NOT_FOUND");
    plan = &*found;
  }
  const auto& drafts = read->catalog.drafts;
  const auto stored = std::ranges::find(drafts, input.draft_id, &agent_plan::PlanDraftV1::draft_id);
  // Null means no draft is stored under this id, which is normal for a first save or for a publish
  // without a draft.
  const agent_plan::PlanDraftV1* draft = stored == drafts.end() ? nullptr : &*stored;

  // A missing plan or draft becomes an empty optional, which matches only an editor that expected
  // none.
  auto base = validate_editor_base(input.expected_head_revision, input.expected_draft_revision,
                                   plan ? std::optional(plan->head.head_revision) : std::nullopt,
                                   draft ? std::optional(draft->revision) : std::nullopt);
  if (!base) return fail(base.error());
  std::string current_name = plan ? plan->desired.display_name : std::string();

  auto change = change_document(input, plan, draft);
  if (!change) return fail(change.error());
  // Taken over the finished change, so the evidence includes the revisions named in it: the same
  // edit on a newer head is a new intent.
  auto evidence = IntentEvidence::plan(*change);
  // Looked up before the preview and used only after it, where an earlier key for this intent is
  // kept or a new one is drawn.
  auto retry = retry_key(evidence);
  if (!retry) return std::unexpected(std::move(retry).error());

  Result<Binding> binding = [&]() -> Result<Binding> {
    // Publishing makes no preview query: the digest is computed here and bound to the revisions of
    // the snapshot.
    if (input.action == EditorAction::publish) {
      // The daemon recomputes this digest on apply, over the change as it reads it and its own revisions.
      auto published = codec::from_value<plan_authoring::PlanContentChangeV2>(*change);
      if (!published) return std::unexpected(DesktopFailure::from(editor_invalid));
      return Binding{plan_authoring::plan_content_confirmation_digest(*published, read->service.revisions),
                     read->service.revisions};
    }
    // The reply is taken as plain JSON because draft and lifecycle previews have different forms;
    // the action decides which acceptance function reads it.
    auto data =
        query<json::Value>(client, "PreviewAgentPlanChange", json::Value(json::Object{{"change", *change}}));
    if (!data) return std::unexpected(std::move(data).error());
    if (input.action == EditorAction::save_draft || input.action == EditorAction::discard_draft) {
      return binding_of(plan_authoring::accept_draft_preview(*data));
    }
    return binding_of(plan_authoring::accept_lifecycle_preview(*data));
  }();
  if (!binding) return std::unexpected(std::move(binding).error());

  // The language was admitted above, so anything other than "en" gets the Chinese texts.
  const bool english = input.language == "en";
  auto texts = editor_texts(input.action, english, input.editor.display_name);

  // Taken after the last query, so a slow or failing preview does not hold the gate.
  auto permit = confirmation.begin();
  if (!permit) return fail(permit.error());
  // A failure here drops the permit, which closes the gate again.
  auto drawn = reused_or_fresh_key(std::move(*retry));
  if (!drawn) return fail(drawn.error());
  std::string key = std::move(*drawn);

  // The flag for budget conflicts follows the schema written in the document, not the action. A
  // document without a textual schema counts as no content change. schema points into change, so
  // the comparison has to be finished before change is moved below.
  const auto* schema = change->is_object() ? change->get_object().if_contains("schema") : nullptr;
  const bool content_change = schema != nullptr && schema->is_string() &&
                              schema->get_string() == plan_authoring::plan_content_change_schema;
  // Copied out now because expected_revisions is moved into the result before preview_revision is
  // set.
  const std::uint64_t preview_revision = binding->expected_revisions.target;
  // A plan not yet published is identified to the page by its draft id, and its previous name is
  // empty.
  return Confirmation{
      .input = {input.plan_id.value_or(input.draft_id), input.editor.display_name, input.language},
      .previous_name = std::move(current_name),
      .apply = {.change = std::move(*change),
                .accept_digest = std::move(binding->accept_digest),
                .expected_revisions = std::move(binding->expected_revisions),
                .idempotency_key = std::move(key),
                .include_model_budget_conflict = content_change},
      .action_label = std::move(texts.action_label),
      .evidence = std::move(evidence),
      .message = std::move(texts.message),
      .permit = std::move(*permit),
      .requires_confirmation = asks_in_page(input.action),
      .preview_revision = preview_revision};
}

}  // namespace norvane_product_session::session
