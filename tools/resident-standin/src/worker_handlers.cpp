/*
 * Answers the worker selection and settings operations out of the shared ProductState, with reply
 * files as the last resort. A selection is decoded and planned, checked against the revision of a
 * followed view, recorded as a change, and only then written into that view. Settings are kept in
 * the state's values by the set operation and read back by the get operation. The state's mutex
 * guards those values: the helpers lock it for themselves, except harness_entry, which relies on
 * its caller's lock.
 */
#include "worker_handlers.hpp"

#include "change_handlers.hpp"
#include "following.hpp"
#include "following_parts.hpp"
#include "norvane/application_api/worker/select_request.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;
namespace worker = norvane_application_api::worker;

constexpr std::string_view select_operation = "SelectWorkerDependencies";
constexpr std::string_view discover_operation = "WorkerDependenciesDiscover";
// Sits at the top level of the state's values, beside "data", so keeping settings leaves what a
// test gave untouched.
constexpr std::string_view settings_member = "worker_settings";

// The state's "data" for the operation, if a test gave it.
std::optional<json::Value> given_data(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* data = state.values.if_contains("data");
  const json::Value* given = data ? member(*data, operation) : nullptr;
  if (given == nullptr) return std::nullopt;
  return *given;
}

// A followed state holds the discovery's view in its "data"; a selection becomes the harness's selected
// paths there, under the next revision. None when the state holds no view to follow.
json::Value* followed_dependencies(ProductState& state) {
  if (!following(state)) return nullptr;
  std::lock_guard lock(state.mutex);
  json::Value* data = state.values.if_contains("data");
  json::Value* view = data != nullptr && data->is_object() ? data->get_object().if_contains(discover_operation)
                                                            : nullptr;
  return view != nullptr && view->is_object() ? view : nullptr;
}

// The harness's entry of a list in the view; null when it has none. Called with the state's lock held.
json::Value* harness_entry(json::Value& view, std::string_view list, const json::Value& harness) {
  json::Value* entries = view.get_object().if_contains(list);
  if (entries == nullptr || !entries->is_array()) return nullptr;
  for (json::Value& entry : entries->get_array()) {
    // The harness is compared as a whole JSON value, and the first match wins. The pointer leads
    // into the view itself, so callers change the entry in place.
    if (const json::Value* named = member(entry, "harness"); named != nullptr && *named == harness) return &entry;
  }
  return nullptr;
}

// Whether the selection replaces the revision the view holds for its harness (none counts as 0).
bool selection_current(ProductState& state, json::Value& view, const json::Value& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* harness = member(request, "harness");
  if (harness == nullptr) return false;
  // With revision 3 held, a request expecting 3 passes and one expecting 2 does not. A first
  // selection passes when it expects 0 or names no revision, since the missing entry counts as 0
  // as well.
  const json::Value* entry = harness_entry(view, "selection_revisions", *harness);
  return follow::number(entry != nullptr ? member(*entry, "revision") : nullptr, 0) ==
         follow::number(member(request, "expected_selection_revision"), 0);
}

void select_in_view(ProductState& state, json::Value& view, const json::Value& request) {
  std::lock_guard lock(state.mutex);
  // Dereferenced without a test: selection_current has already turned away a request that names no
  // harness, so it must run first.
  const json::Value& harness = *member(request, "harness");
  // Built afresh instead of merged: a path that the request omits or sends as null is gone from
  // the harness's entry afterwards.
  json::Object selected{{"harness", harness}};
  for (std::string_view path : {"adapter_path", "cli_path", "node_path"}) {
    if (const json::Value* given = member(request, path); given != nullptr && !given->is_null())
      selected[path] = *given;
  }
  json::Value& list = view.get_object()["selected"];
  if (!list.is_array()) list = json::Array();
  if (json::Value* held = harness_entry(view, "selected", harness)) {
    *held = std::move(selected);
  } else {
    list.get_array().push_back(std::move(selected));
  }
  // The expected revision equals the held one once selection_current has passed, so adding one
  // moves the view on: 3 becomes 4, and a first selection gets 1.
  const std::uint64_t next = follow::number(member(request, "expected_selection_revision"), 0) + 1;
  json::Value& revisions = view.get_object()["selection_revisions"];
  if (!revisions.is_array()) revisions = json::Array();
  if (json::Value* held = harness_entry(view, "selection_revisions", harness)) {
    held->get_object()["revision"] = next;
  } else {
    revisions.get_array().push_back(json::Object{{"harness", harness}, {"revision", next}});
  }
}

protocol::MachineEnvelope select_worker_dependencies(ProductState& state,
                                                     const protocol::LocalControlWireRequestV2& request) {
  auto selection = codec::from_value<worker::WorkerDependenciesSelectRequestV1>(request.payload);
  auto plan = selection ? worker::plan_worker_dependency_selection(*selection) : std::nullopt;
  if (!plan) return invalid_arguments(request);
  json::Value* followed = followed_dependencies(state);
  // Checked before anything is recorded, so a stale selection is answered with a conflict and
  // leaves no operation behind.
  if (followed != nullptr && !selection_current(state, *followed, request.payload)) {
    return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                          protocol::ErrorCategory::conflict);
  }
  // Recorded as every apply is, under the plan's key and digest.
  protocol::LocalControlWireRequestV2 keyed = request;
  // Only the copy's payload is replaced. The original request still carries the harness and paths
  // that select_in_view needs further down.
  keyed.payload = json::Object{{"idempotency_key", plan->idempotency_key},
                               {"accept_digest", codec::to_value(plan->change_digest)}};
  protocol::MachineEnvelope envelope = apply_scripted_change(state, keyed, select_operation);
  // A scripted fault, or an answer without an operation, goes back as it is, and the view keeps
  // its old selection and revision.
  if (envelope.error || !envelope.operation) return envelope;
  if (followed != nullptr) {
    select_in_view(state, *followed, request.payload);
    envelope.status = protocol::MachineStatus::succeeded;
    std::lock_guard lock(state.mutex);
    envelope.data = *followed;
    return envelope;
  }
  std::optional<json::Value> view = given_data(state, select_operation);
  // What a test put in the state comes before the reply file. Of that file only the "data" member
  // is used, whereas WorkerSettingsGet answers with its whole file.
  if (!view) {
    auto reply = reply_data_file(select_operation);
    const json::Value* data = reply ? member(*reply, "data") : nullptr;
    if (data) view = *data;
  }
  envelope.status = protocol::MachineStatus::succeeded;
  envelope.data = view ? std::move(*view) : json::Value(nullptr);
  // A null view is taken out again, so the envelope carries no data at all instead of a JSON null.
  if (envelope.data->is_null()) envelope.data.reset();
  return envelope;
}

protocol::MachineEnvelope worker_settings_set(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
  if (!request.payload.is_object()) return invalid_arguments(request);
  {
    // The lock has a scope of its own because given_data takes the same mutex right after. The
    // settings are kept even when a test's data is answered in their place.
    std::lock_guard lock(state.mutex);
    state.values[settings_member] = request.payload;
  }
  if (auto given = given_data(state, "WorkerSettingsSet")) return succeeded(request, std::move(*given));
  return succeeded(request, request.payload);
}

protocol::MachineEnvelope worker_settings_get(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
  // Three sources in order: the test's data, the settings kept by an earlier set, the reply file.
  // Only when all three are lacking is the answer an internal error.
  if (auto given = given_data(state, "WorkerSettingsGet")) return succeeded(request, std::move(*given));
  {
    std::lock_guard lock(state.mutex);
    if (const json::Value* kept = state.values.if_contains(settings_member)) return succeeded(request, *kept);
  }
  auto file = reply_data_file("WorkerSettingsGet");
  if (!file)
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  return succeeded(request, std::move(*file));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& worker_handlers() {
  // Built on the first call and then kept for the life of the program, so callers may hold on to
  // the reference.
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {std::string(select_operation), &select_worker_dependencies},
      {"WorkerSettingsSet", &worker_settings_set},
      {"WorkerSettingsGet", &worker_settings_get},
  };
  return rows;
}

}  // namespace norvane_standin
