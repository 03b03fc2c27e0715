/*
 * Prepares the confirmation for renaming a plan or giving it back an earlier name. preview finds
 * the plan in a snapshot, rebuilds its editor content with the new name, has that content
 * previewed and joins the accepted digest and revisions with an idempotency key and a gate permit.
 * preview_restore only looks up the remembered name and then takes the same path, so both meet the
 * same checks.
 */
#include <algorithm>

#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

// A rename publishes the plan's current content under another display name. The daemon previews that
// change; the rename is refused when the previewed version would route differently from the plan as the
// catalog shows it.
namespace norvane_product_session::session {

NORVANE_JSON_DEFINE(RenameInput);
NORVANE_JSON_DEFINE(RestoreInput);

namespace {

namespace plan_authoring = norvane_application_api::plan_authoring;

// Handed to accept_content_preview as a function pointer, to read from the previewed plan the
// digest that is set against the catalog's editable_route_digest.
norvane_domain::change::CanonicalDigest compiled_route_digest(
    const norvane_domain::routing::CompiledAgentPlanV1& plan) {
  return plan.body().materialized_route_digest;
}

}  // namespace

Result<Confirmation> ProductSession::preview(const RenameInput& input) {
  auto fail = [](std::string_view code) { return std::unexpected(DesktopFailure::from(code)); };
  if (confirmation.is_open()) return fail("CONFIRMATION_ALREADY_OPEN");
  if (!text_rules::admitted_language(input.language)) return fail("INVALID_LANGUAGE");
  // Covers just the plan id and the new name, so it needs no snapshot. Asking for the same rename
  // again gives the same evidence even if the plan's head has moved on.
  auto evidence = IntentEvidence::rename(input.plan_id, input.display_name);
  auto retry = retry_key(evidence);
  if (!retry) return std::unexpected(std::move(retry).error());

  auto read = snapshot();
  if (!read) return std::unexpected(std::move(read).error());
  if (!read->trusted_authority || !read->service.mutation_available)
    return fail("TRUSTED_AUTHORITY_UNAVAILABLE");
  if (read->catalog_error) return std::unexpected(std::move(*read->catalog_error));
  const auto& plans = read->catalog.plans;
  const auto status = std::ranges::find_if(
      plans, [&](const auto& plan) { return plan.agent_plan_id.text() == input.plan_id; });
  if (status == plans.end()) return fail("PLAN_NOT_FOUND");

  // The name as the record writes it, so that a name the record could not hold as text never compares.
  const auto desired = codec::to_value(status->desired);
  const auto* written_name = desired.is_object() ? desired.get_object().if_contains("display_name") : nullptr;
  if (written_name == nullptr || !written_name->is_string()) return fail("PLAN_INVALID");
  std::string current_name(written_name->get_string());
  // The comparison is exact: changing "work" to "Work" counts as a new name.
  if (current_name == input.display_name) return fail("NAME_UNCHANGED");

  // The content comes from the published plan and its model alias. Only the name is replaced
  // afterwards, so the rest of the change stays as published.
  auto editor = status->desired.editor(status->model_alias.text());
  if (!editor) return fail("PLAN_INVALID");
  editor->display_name = input.display_name;
  plan_authoring::PlanContentChangeV2 change;
  // Names the head revision from the snapshot, the version this content was taken from.
  change.target = plan_authoring::UpdatePlanTarget{status->agent_plan_id, status->head.head_revision};
  change.editor = std::move(*editor);

  // change is passed without a move because the apply request below still needs it.
  auto data = query<norvane_domain::json::Value>(client, "PreviewAgentPlanChange",
                                                 plan_authoring::PlanContentPreviewRequestV2{change});
  if (!data) return std::unexpected(std::move(data).error());
  auto accepted =
      plan_authoring::accept_content_preview(*data, status->editable_route_digest, &compiled_route_digest);
  if (!accepted) return fail(accepted.error());

  auto drawn = reused_or_fresh_key(std::move(*retry));
  if (!drawn) return fail(drawn.error());
  std::string key = std::move(*drawn);
  // The last step that can fail, so no earlier return has a permit to give back.
  auto permit = confirmation.begin();
  if (!permit) return fail(permit.error());

  // Read before expected_revisions is moved into the apply request.
  const std::uint64_t preview_revision = accepted->expected_revisions.target;
  auto apply = native_plan_apply({.change = std::move(change),
                                  .accept_digest = std::move(accepted->change_digest),
                                  .idempotency_key = std::move(key),
                                  .expected_revisions = std::move(accepted->expected_revisions),
                                  .include_model_budget_conflict = true});
  // A rename has no dialog: the message is absent and no confirmation in the page is required.
  return Confirmation{.input = input,
                      .previous_name = std::move(current_name),
                      .apply = std::move(apply),
                      .action_label = input.language == "en" ? "Publish" : "发布",
                      .evidence = std::move(evidence),
                      .message = std::nullopt,
                      .permit = std::move(*permit),
                      .requires_confirmation = false,
                      .preview_revision = preview_revision};
}

// Without a remembered name for the plan it stops before any query. If the plan already bears that
// name, preview refuses it as unchanged.
Result<Confirmation> ProductSession::preview_restore(const RestoreInput& input) {
  const auto entry = std::ranges::find(restore_names, input.plan_id, &RestoreName::plan_id);
  if (entry == restore_names.end()) return std::unexpected(DesktopFailure::from("PREVIOUS_NAME_UNAVAILABLE"));
  return preview(RenameInput{input.plan_id, entry->previous_name, input.language});
}

}  // namespace norvane_product_session::session
