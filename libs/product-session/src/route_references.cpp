/*
 * Builds the confirmation for a reference refresh; applying the change is left to a later step.
 * The language, the session's authority and the daemon's own preview are settled first, and only
 * then is the confirmation gate taken and an idempotency key chosen. The result carries the
 * change, the previewed digest and revisions, the key and the permit together, so an apply can be
 * tied to exactly what was previewed.
 */
#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/operation/publication_checkpoint.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

// A reference refresh asks the daemon for a publication checkpoint. The change is not a plan edit, but it is
// applied like one, under the plan id the daemon keeps for its current publication.
namespace norvane_product_session::session {

namespace {

namespace json = norvane_domain::json;
namespace plan_authoring = norvane_application_api::plan_authoring;

constexpr char current_publication[] = "publication/current";

}  // namespace

Result<Confirmation> ProductSession::preview_reference_refresh(std::string_view language) {
  auto fail = [](std::string_view code) { return std::unexpected(DesktopFailure::from(code)); };
  // An early refusal that saves the daemon calls. The gate itself is taken by confirmation.begin()
  // further down, which can still refuse.
  if (confirmation.is_open()) return fail(confirmation::confirmation_already_open);
  if (!text_rules::admitted_language(language)) return fail("INVALID_LANGUAGE");

  auto read = snapshot();
  if (!read) return std::unexpected(std::move(read).error());
  if (!read->trusted_authority || !read->service.mutation_available) {
    return fail(failure::trusted_authority_unavailable);
  }

  const json::Value change = codec::to_value(norvane_domain::operation::PublicationCheckpointChangeV1{});
  if (!change.is_object()) return fail(failure::request_invalid);
  auto evidence = IntentEvidence::plan(change);
  // An empty optional asks for a fresh key, while a value is the key of an earlier attempt with
  // equal evidence that the daemon has no operation for. An error, such as OPERATION_IN_PROGRESS,
  // ends the call before a preview is requested.
  auto retry = retry_key(evidence);
  if (!retry) return std::unexpected(std::move(retry).error());

  auto data =
      query<json::Value>(client, "PreviewAgentPlanChange", json::Value(json::Object{{"change", change}}));
  if (!data) return std::unexpected(std::move(data).error());
  auto accepted = plan_authoring::accept_checkpoint_preview(*data);
  if (!accepted) return fail(accepted.error());

  const bool english = language == "en";
  // Taken after the preview is accepted, so the returns above have no permit to give back.
  auto permit = confirmation.begin();
  if (!permit) return fail(permit.error());
  std::string key;
  if (*retry) {
    key = std::move(**retry);
  } else {
    // A failure here drops the permit, which closes the gate again.
    auto fresh = random_id();
    if (!fresh) return fail(fresh.error());
    key = std::move(*fresh);
  }

  // Copied out now because the initializer below moves expected_revisions into apply before it
  // reaches preview_revision.
  const std::uint64_t preview_revision = accepted->expected_revisions.target;
  return Confirmation{.input = {current_publication, std::string(), std::string(language)},
                      .previous_name = std::string(),
                      .apply = {.change = change,
                                .accept_digest = std::move(accepted->change_digest),
                                .expected_revisions = std::move(accepted->expected_revisions),
                                .idempotency_key = std::move(key),
                                .include_model_budget_conflict = false},
                      .action_label = english ? "Update references" : "更新引用状态",
                      .evidence = std::move(evidence),
                      .message = std::nullopt,
                      .permit = std::move(*permit),
                      .requires_confirmation = false,
                      .preview_revision = preview_revision};
}

}  // namespace norvane_product_session::session
