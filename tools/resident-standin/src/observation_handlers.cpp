/*
 * Plays the observation store without having one: previews are built from fixed figures, and
 * deletions and the capacity limit are written into the shared product state, where later requests
 * and tests can find them. Handlers test the grant where one is needed, then the payload, and take
 * the state's lock only after that. Preview and apply are tied together by a digest that the
 * client carries from one to the other. The list of read operations feeds both the handler table
 * and is_observation_read, which the protected channel uses to choose how a grant's kind is
 * checked.
 */
#include "observation_handlers.hpp"

#include "norvane/application_api/observation_read/capacity.hpp"
#include "norvane/application_api/observation_read/deletion.hpp"
#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;
namespace observation_read = norvane_application_api::observation_read;
namespace retention_v2 = norvane_domain::observation::retention_v2;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::observation::query::SessionDeletionPreviewV1;

protocol::MachineEnvelope capability_denied(const protocol::LocalControlWireRequestV2& request) {
  return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                        protocol::ErrorCategory::authorization);
}

// Called with the state's lock held.
const json::Value& deletion_settings(ProductState& state) {
  // The fallback is static because a reference to it is returned; a local object would be gone
  // before the caller used it.
  static const json::Value none = json::Object();
  const json::Value* found = state.values.if_contains("deletion");
  return found && found->is_object() ? *found : none;
}

protocol::MachineEnvelope preview_session_deletion(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  // The grant comes before the payload, so a request that lacks a grant and is also malformed is
  // answered as denied, not as invalid.
  if (!request.protected_grant) return capability_denied(request);
  auto read = codec::from_value<observation_read::ObservationDeletePreviewRequestV2>(request.payload);
  if (!read) return invalid_arguments(request);
  // Held until the answer is built, since settings refers into the state's values.
  std::lock_guard lock(state.mutex);
  const json::Value& settings = deletion_settings(state);
  // The figures are fixed so that tests can expect them exactly. The digest at this level covers
  // the spec as it was asked for.
  SessionDeletionPreviewV1 session{.spec = read->spec,
                                   .store_revision = 7,
                                   .change_digest = CanonicalDigest::of(codec::to_value(read->spec)),
                                   .content_instances = 5,
                                   .turns = 2,
                                   .requests = 3,
                                   .receipts = 3,
                                   .value_entries = 1,
                                   .rollup_contributions = 0,
                                   .tombstones = 0};
  // The id is altered after the session's own digest was taken: "s1" becomes "s1-other" while that
  // digest still belongs to "s1". The outer digest, taken later, covers the altered id.
  if (const json::Value* other = member(settings, "other_session");
      other && other->is_bool() && other->get_bool()) {
    session.spec.session_id =
        norvane_domain::observation::identity::SessionId(session.spec.session_id.text() + "-other");
  }
  retention_v2::SessionDeletionPreviewV2 preview{.session = std::move(session),
                                                 .through_ms = 1'700'000'000'000,
                                                 .managed_scopes = {},
                                                 .change_digest = {}};
  // A list that cannot be read as scopes is passed over and the preview keeps its empty list.
  if (const json::Value* scopes = member(settings, "managed_scopes")) {
    auto listed = codec::from_value<std::vector<retention_v2::ManagedScopeDeletionV2>>(*scopes);
    if (listed) preview.managed_scopes = std::move(*listed);
  }
  // This has to be the last change to the preview. The digest is taken while its own field is
  // still empty, so recomputing it means emptying that field first, and a member set after this
  // line would not be covered.
  preview.change_digest = CanonicalDigest::of(codec::to_value(preview));
  return with_data(request, codec::to_value(preview));
}

protocol::MachineEnvelope apply_session_deletion(ProductState& state,
                                                 const protocol::LocalControlWireRequestV2& request) {
  if (!request.protected_grant) return capability_denied(request);
  auto read = codec::from_value<observation_read::ObservationDeleteApplyRequestV2>(request.payload);
  if (!read) return invalid_arguments(request);
  // The apply accepts exactly the preview it carries.
  if (read->accepted_digest != read->preview.change_digest) {
    // Both digests compared come from the request itself, so an apply does not depend on this
    // process having made the preview. A difference is reported as a conflict, not as a malformed
    // request.
    return error_envelope(request.request_id, protocol::ErrorCode::change_preview_stale,
                          protocol::ErrorCategory::conflict);
  }
  std::lock_guard lock(state.mutex);
  json::Value& deleted = state.values["deleted_sessions"];
  // The first deletion finds no list yet, and a state may hold something else under this name;
  // either way the list starts empty. Later ids are appended as they come, so a session deleted
  // twice is listed twice.
  if (!deleted.is_array()) deleted = json::Array();
  deleted.get_array().push_back(json::Value(read->preview.session.spec.session_id.text()));
  // The new revision is counted from the one in the preview: a preview made here carries 7, so its
  // apply answers 8.
  const json::Object session{{"new_store_revision", read->preview.session.store_revision + 1},
                             {"tombstone_reason", "user_deleted"},
                             {"garbage_collected_blobs", 0}};
  // Object cleanup is reported as pending exactly when the preview listed managed scopes, which
  // lets a test choose the outcome through the state's "deletion" member.
  return with_data(request,
                   json::Object{{"session", session},
                                {"managed_native_cleanup_pending", false},
                                {"managed_object_cleanup_pending", !read->preview.managed_scopes.empty()},
                                {"object_cleanup_pending", false}});
}

// Called with the state's lock held.
json::Value& capacity(ProductState& state) {
  // The default is written into the state itself, not just returned, so a limit set through this
  // reference is still there for the next read. A value that is not an object is replaced by the
  // default.
  json::Value& status = state.values["observation_capacity"];
  if (!status.is_object()) {
    status = json::Object{{"max_active_bytes", nullptr},
                          {"active_bytes", 0},
                          {"measured_at_ms", nullptr},
                          {"state", "ok"},
                          {"reason", "none"}};
  }
  return status;
}

protocol::MachineEnvelope get_observation_capacity(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  return with_data(request, capacity(state));
}

protocol::MachineEnvelope set_observation_capacity(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  auto update = codec::from_value<observation_read::ObservationCapacityUpdateV1>(request.payload);
  if (!update) return invalid_arguments(request);
  std::lock_guard lock(state.mutex);
  json::Value& status = capacity(state);
  // An update without a byte count clears the limit to null, the same value the default starts
  // with. The other members, such as "active_bytes" and "state", are left alone, so a low limit
  // does not change the reported state by itself.
  status.get_object()["max_active_bytes"] =
      update->max_active_bytes.bytes ? json::Value(*update->max_active_bytes.bytes) : json::Value(nullptr);
  return with_data(request, status);
}

// A name added here gets both the shared read handler and the grant check by view, because the
// table and is_observation_read go through this one list.
constexpr std::string_view observation_reads[] = {
    "ListSessions",          "GetSession",   "GetRoutingTimeline", "GetRoutingReceipt",       "GetValue",
    "GetPlanQualitySamples", "GetPlanTrust", "GetPlanTrustReplay", "GetPlanTrustSuggestions",
};

// The grant was checked before the handler runs; a read that came without one is refused here.
protocol::MachineEnvelope read_observations(ProductState& state,
                                            const protocol::LocalControlWireRequestV2& request) {
  if (!request.protected_grant) return capability_denied(request);
  // The request is decoded only to prove it well formed; its contents do not select or filter what
  // is answered.
  if (!codec::from_value<observation_read::ObservationReadRequestV2>(request.payload)) {
    return invalid_arguments(request);
  }
  {
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) {
      return with_data(request, *given);
    }
  }
  // With nothing given, the reads share one empty page: no items, and a null cursor.
  return with_data(request, json::Object{{"items", json::Array()}, {"next_cursor", nullptr}});
}

}  // namespace

bool is_observation_read(std::string_view operation) {
  for (std::string_view each : observation_reads) {
    if (each == operation) return true;
  }
  return false;
}

std::optional<std::string_view> observation_read_kind(const protocol::LocalControlWireRequestV2& request) {
  auto read = codec::from_value<observation_read::ObservationReadRequestV2>(request.payload);
  if (!read) return std::nullopt;
  const auto row = observation_read::observation_operation(read->intent);
  // A view that belongs to another operation yields no kind. The channel compares this result with
  // the grant's kind, and an empty optional equals no text, so such a request is refused.
  if (row.operation != request.operation_id) return std::nullopt;
  return row.kind;
}

const std::vector<std::pair<std::string, Handler>>& observation_handlers() {
  // The lambda runs once, on the first call, and the finished table is then kept for the life of
  // the process, so the returned reference stays valid.
  static const std::vector<std::pair<std::string, Handler>> rows = [] {
    std::vector<std::pair<std::string, Handler>> all = {
        {"PreviewSessionDeletion", &preview_session_deletion},
        {"ApplySessionDeletion", &apply_session_deletion},
        {"GetObservationCapacity", &get_observation_capacity},
        {"SetObservationCapacity", &set_observation_capacity},
    };
    for (std::string_view each : observation_reads) all.emplace_back(std::string(each), &read_observations);
    return all;
  }();
  return rows;
}

}  // namespace norvane_standin
