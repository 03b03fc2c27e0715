/*
 * Deletes the observations of a session in two steps: a preview for the user to confirm, and an
 * apply built from that same preview. Each step first reads the client service status, then
 * registers a grant over the digest of its own request and the revisions in that status, and
 * spends the grant on one protected query. Both steps pass the reply through step_data, so a
 * refusal surfaces as a code belonging to the step.
 */
#include "norvane/application_api/observation_read/deletion.hpp"
#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/product_session/commands/observation.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::session {

namespace observation_read = norvane_application_api::observation_read;
using commands::observation::deletion_not_confirmed;
using commands::observation::deletion_preview_unavailable;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::observation::query::SessionDeletionSpecV1;
using norvane_domain::observation::retention_v2::SessionDeletionOutcomeV2;
using norvane_domain::observation::retention_v2::SessionDeletionPreviewV2;

namespace {

// The reply of one deletion step: a refusal becomes the step's own code, the daemon's error is not shown.
template <class T>
Result<T> step_data(Result<norvane_application_api::protocol::MachineEnvelopeV2<T>> reply,
                    std::string_view refused) {
  // A call that brought back no envelope keeps its own failure; only an error inside the envelope
  // is replaced by the step's code.
  if (!reply) return std::unexpected(std::move(reply).error());
  if (reply->error) return std::unexpected(DesktopFailure::from(refused));
  // An envelope with neither error nor data is a failure too, so the dereference below is reached
  // only with data present.
  if (!reply->data) return std::unexpected(DesktopFailure::from(failure::response_data_missing));
  return std::move(*reply->data);
}

}  // namespace

Result<SessionDeletionPreviewV2> ProductSession::deletion_preview(const SessionDeletionSpecV1& spec) {
  auto service = query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  const observation_read::ObservationDeletePreviewRequestV2 request{spec};
  // The grant is bound to the digest of this request, so the request must stay the same until the
  // query sends it. The last argument is false for the preview and true for the apply.
  auto grant =
      authority->register_retention(CanonicalDigest::of(codec::to_value(request)), service->revisions, false);
  if (!grant) return std::unexpected(DesktopFailure::from(grant.error()));
  auto preview =
      step_data(protected_query<SessionDeletionPreviewV2>(
                    client, observation_read::preview_session_deletion.operation, request, std::move(*grant)),
                deletion_preview_unavailable);
  if (!preview) return preview;
  // The user is to confirm the deletion of this session and nothing else.
  if (preview->session.spec != spec)
    return std::unexpected(DesktopFailure::from(deletion_preview_unavailable));
  return preview;
}

Result<SessionDeletionOutcomeV2> ProductSession::deletion_apply(const SessionDeletionPreviewV2& preview) {
  auto service = query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  const auto request = observation_read::ObservationDeleteApplyRequestV2::accepting(preview);
  auto grant =
      authority->register_retention(CanonicalDigest::of(codec::to_value(request)), service->revisions, true);
  if (!grant) return std::unexpected(DesktopFailure::from(grant.error()));
  return step_data(
      protected_query<SessionDeletionOutcomeV2>(client, observation_read::apply_session_deletion.operation,
                                                request, std::move(*grant)),
      deletion_not_confirmed);
}

}  // namespace norvane_product_session::session
