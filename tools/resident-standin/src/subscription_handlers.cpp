/*
 * Answers the subscription requests from three sources: reply data files, data the state gives
 * outright, and the checks recorded in the state's "operations" list. A preview puts the candidate
 * into a change and digests it; an apply records a check as an operation; a result read and a
 * release find that entry again by its operation id. The release changes the entry in place, so
 * later reads report it as released. Handlers that touch the state hold its mutex while they do,
 * since the helpers hand out references and pointers into it.
 */
#include "subscription_handlers.hpp"

#include <atomic>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;

constexpr std::string_view apply_kind = "ApplySubscriptionCheck";

// A missing member and one of another type both give the fallback; an empty string is a string and
// is returned as it is.
std::string text_of(const json::Value* value, std::string_view fallback) {
  return value && value->is_string() ? std::string(value->get_string()) : std::string(fallback);
}

// Codes without a case of their own count as internal. A scripted "reject" can name such a code:
// the answer then keeps the code but carries the internal category.
protocol::ErrorCategory category_of(protocol::ErrorCode code) {
  using protocol::ErrorCode;
  switch (code) {
    case ErrorCode::invalid_arguments:
      return protocol::ErrorCategory::usage;
    case ErrorCode::revision_conflict:
    case ErrorCode::change_preview_stale:
    case ErrorCode::idempotency_key_reused:
      return protocol::ErrorCategory::conflict;
    case ErrorCode::capability_denied:
      return protocol::ErrorCategory::authorization;
    case ErrorCode::resource_not_found:
      return protocol::ErrorCategory::not_found;
    case ErrorCode::action_required:
      return protocol::ErrorCategory::action_required;
    default:
      return protocol::ErrorCategory::internal;
  }
}

// Derives the category from the code, so a handler names only the code and the two cannot drift
// apart.
protocol::MachineEnvelope refused(const protocol::LocalControlWireRequestV2& request,
                                  protocol::ErrorCode code) {
  return error_envelope(request.request_id, code, category_of(code));
}

// Called with the state's lock held.
const json::Value& settings(ProductState& state) {
  // Static because the function returns a reference: the empty object must outlive the call.
  // Callers can then look up settings without testing whether "subscription" is there.
  static const json::Value none = json::Object();
  const json::Value* found = state.values.if_contains("subscription");
  return found && found->is_object() ? *found : none;
}

// Creates the list on first use and replaces a value that is not an array. The reference points
// into the state, so it is good only under the lock, and appending to the list may move its
// entries.
json::Array& operations(ProductState& state) {
  json::Value& list = state.values["operations"];
  if (!list.is_array()) list = json::Array();
  return list.get_array();
}

// Finds an entry by its view's operation id. Operations without a "check" are passed over, so an
// id that belongs to another kind of operation reads as not found. The pointer is into the list
// and lets the release edit the entry.
json::Value* check_entry(ProductState& state, std::string_view operation_id) {
  for (auto& entry : operations(state)) {
    const json::Value* view = member(entry, "view");
    const json::Value* id = view ? member(*view, "operation_id") : nullptr;
    if (id && id->is_string() && id->get_string() == operation_id && member(entry, "check")) return &entry;
  }
  return nullptr;
}

// The view must hold all four members, as they are dereferenced untested; the views built by
// applied_check do.
json::Value reference_of(const json::Value& view) {
  return json::Object{{"operation_id", *member(view, "operation_id")},
                      {"state", *member(view, "state")},
                      {"sequence", *member(view, "sequence")},
                      {"cancellable", *member(view, "cancellable")}};
}

// Needs an entry with both "view" and "check", which check_entry and applied_check provide. The
// approval operation is rebuilt from the view each time, so it follows the operation's current
// state.
json::Value result_of(const json::Value& entry) {
  const json::Value& view = *member(entry, "view");
  const json::Value& check = *member(entry, "check");
  json::Object result{{"candidate", *member(check, "candidate")},
                      {"approval_operation", reference_of(view)},
                      {"status", *member(check, "status")}};
  // A null validation is left out of the result rather than sent as null; this is the case for a
  // check that was not verified and for one already released.
  if (const json::Value* validation = member(check, "validation"); validation && !validation->is_null()) {
    result["validation"] = *validation;
  }
  return result;
}

// Counts for the whole process, not per state, so no two checks recorded here share an id.
std::atomic<std::uint64_t> next_check{1};

// Called with the state's lock held: the answer to an apply, recorded unless refused.
protocol::MachineEnvelope applied_check(ProductState& state,
                                        const protocol::LocalControlWireRequestV2& request,
                                        const json::Value& config) {
  const json::Value* key = member(request.payload, "idempotency_key");
  const json::Value* digest = member(request.payload, "accept_digest");
  if (!key || !key->is_string() || !digest || !digest->is_string())
    return refused(request, protocol::ErrorCode::invalid_arguments);
  // Comes before the search for the key, so while "reject" is set even a repeat of a recorded
  // apply is refused.
  if (const json::Value* reject = member(config, "reject"); reject && reject->is_string()) {
    auto code = codec::Codec<protocol::ErrorCode>::from_text(reject->get_string());
    return refused(request, code.value_or(protocol::ErrorCode::internal));
  }

  // The same key again is the same check: the daemon answers with the operation it already holds.
  json::Value* entry = nullptr;
  // Kind and key must both match, since other operations share the list. The kind is tested for
  // presence first because entries need not have these members.
  for (auto& each : operations(state)) {
    if (member(each, "operation_kind") && *member(each, "operation_kind") == json::Value(apply_kind) &&
        member(each, "idempotency_key") && *member(each, "idempotency_key") == *key) {
      entry = &each;
    }
  }
  if (entry == nullptr) {
    const std::string applied = text_of(member(config, "apply_state"), "succeeded");
    const std::string status = text_of(member(config, "check_status"), "verified");
    const std::string id = "op-check-" + std::to_string(next_check.fetch_add(1));
    // Cancellable follows from the state: "running" or "accepted" gives true, the default
    // "succeeded" gives false.
    json::Object view{{"operation_id", id},
                      {"state", applied},
                      {"sequence", 1},
                      {"cancellable", applied == "running" || applied == "accepted"},
                      {"accepted_digest", *digest},
                      {"safe_error_code", nullptr}};
    // Stays null unless the status is "verified". With id "op-check-1" the reference becomes
    // "validation-op-check-1", the text a release must send back.
    json::Value validation = nullptr;
    if (status == "verified") {
      validation = json::Object{{"approval_operation", reference_of(view)},
                                {"validation_ref", "validation-" + id},
                                {"validation_revision", 1}};
    }
    // The check is of the candidate the change asks for; a change that names none is read by its resource.
    const json::Value* spec = member(request.payload, "spec");
    const json::Value* resource = spec ? member(*spec, "resource_id") : nullptr;
    const json::Value* desired = spec ? member(*spec, "desired_state") : nullptr;
    const json::Value* asked = desired ? member(*desired, "candidate") : nullptr;
    json::Value candidate = json::Object{{"candidate_ref", text_of(resource, "candidate/subscription")},
                                         {"candidate_revision", 1}};
    // Replaces the stand-by built from the resource id only when the change holds a candidate
    // object with a "candidate_ref"; the whole object is taken, its revision included.
    if (asked != nullptr && asked->is_object() && member(*asked, "candidate_ref") != nullptr) candidate = *asked;
    operations(state).push_back(json::Object{
        {"principal_kind", "desktop"},
        {"operation_kind", apply_kind},
        {"idempotency_key", *key},
        {"view", std::move(view)},
        {"check",
         json::Object{{"candidate", std::move(candidate)}, {"status", status}, {"validation", validation}}}});
    // Taken after the append, because growing the array may move its elements. From here a new
    // check and a repeated one are answered alike.
    entry = &operations(state).back();
  }

  // A copy, so that "disagree" alters only the answer. With "state", for example, the answer says
  // "rolled_back" while a later result read still reports the recorded state.
  json::Value reference = reference_of(*member(*entry, "view"));
  json::Value answered_digest = *digest;
  const std::string disagree = text_of(member(config, "disagree"), "");
  if (disagree == "id") reference.get_object()["operation_id"] = "op-other";
  if (disagree == "state") reference.get_object()["state"] = "rolled_back";
  if (disagree == "digest") answered_digest = "sha256:" + std::string(64, '0');
  auto envelope = with_data(request, json::Object{{"operation_id", reference.get_object()["operation_id"]},
                                                  {"accepted_digest", answered_digest},
                                                  {"state", reference.get_object()["state"]}});
  envelope.status = protocol::MachineStatus::accepted;
  // Built from the altered copy too, so the envelope and its data agree with each other even when
  // both differ from the record.
  envelope.operation = codec::from_value<protocol::OperationReferenceV1>(reference).value();
  return envelope;
}

// The preview of checking the candidate sent, built on the reply data file: the candidate stands in the
// record and in the change it asks for, and the accept digest is that change's, so the same candidate
// previews the same change under the same digest and another candidate another one.
protocol::MachineEnvelope preview_subscription_check(ProductState&,
                                                     const protocol::LocalControlWireRequestV2& request) {
  const json::Value* candidate = member(request.payload, "candidate");
  if (!candidate || !candidate->is_object()) return refused(request, protocol::ErrorCode::invalid_arguments);
  auto preview = reply_data_file("PreviewSubscriptionCheck");
  if (!preview || !member(*preview, "spec")) return refused(request, protocol::ErrorCode::internal);
  json::Object& record = preview->get_object();
  // Added before the reference to "spec" is taken, since inserting a member may move the others.
  record["candidate"] = *candidate;
  json::Value& spec = record["spec"];
  // Replaces the desired state whole. An apply that sends this spec back is then recorded with the
  // same candidate, because applied_check reads it from this place.
  spec.get_object()["desired_state"] = json::Object{{"candidate", *candidate}};
  // Must follow the substitution: digested earlier, the spec would give every candidate the same
  // digest.
  record["accept_digest"] = norvane_domain::change::CanonicalDigest::of(spec).text();
  return with_data(request, std::move(*preview));
}

protocol::MachineEnvelope apply_subscription_check(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  // Protected: the control server has already refused a grant the channel never registered.
  if (!request.protected_grant) return refused(request, protocol::ErrorCode::capability_denied);
  std::unique_lock lock(state.mutex);
  // A copy, not a reference: recording the check may insert "operations" into the same object the
  // settings live in, and the settings are read again after that.
  const json::Value config = settings(state);
  return applied_check(state, request, config);
}

protocol::MachineEnvelope get_subscription_check_result(ProductState& state,
                                                        const protocol::LocalControlWireRequestV2& request) {
  const json::Value* operation = member(request.payload, "operation");
  const json::Value* id = operation ? member(*operation, "operation_id") : nullptr;
  if (!id || !id->is_string()) return refused(request, protocol::ErrorCode::invalid_arguments);
  std::lock_guard lock(state.mutex);
  // A result the state gives outright answers every read.
  const json::Value* data = state.values.if_contains("data");
  // Looked up only once the request has proved well formed, so a read without an operation id is
  // refused even when the state gives a result.
  if (const json::Value* given = data ? member(*data, "GetSubscriptionCheckResult") : nullptr) {
    return with_data(request, *given);
  }
  const json::Value* entry = check_entry(state, id->get_string());
  if (entry == nullptr) return refused(request, protocol::ErrorCode::resource_not_found);
  return with_data(request, result_of(*entry));
}

protocol::MachineEnvelope release_subscription_check(ProductState& state,
                                                     const protocol::LocalControlWireRequestV2& request) {
  if (!request.protected_grant) return refused(request, protocol::ErrorCode::capability_denied);
  const json::Value* approval = member(request.payload, "approval_operation");
  const json::Value* id = approval ? member(*approval, "operation_id") : nullptr;
  const json::Value* reference = member(request.payload, "validation_ref");
  if (!id || !id->is_string() || !reference || !reference->is_string()) {
    return refused(request, protocol::ErrorCode::invalid_arguments);
  }
  std::lock_guard lock(state.mutex);
  // Scripted refusals are matched on the validation reference alone, before the entry is sought,
  // so they also work for checks that were never recorded here.
  if (const json::Value* refuse = member(settings(state), "release_refuse"); refuse && refuse->is_array()) {
    for (const auto& refused_reference : refuse->get_array()) {
      if (refused_reference == *reference) return refused(request, protocol::ErrorCode::revision_conflict);
    }
  }
  json::Value* entry = check_entry(state, id->get_string());
  if (entry == nullptr) {
    // A validation of a check this process never ran, such as one a candidate listing names.
    return with_data(request, json::Object{{"candidate", json::Object{{"candidate_ref", "candidate/subscription"},
                                                                      {"candidate_revision", 1}}},
                                           {"approval_operation", *approval},
                                           {"status", "released"}});
  }
  json::Object& check = entry->get_object()["check"].get_object();
  const json::Value* held = check.if_contains("validation");
  const json::Value* held_reference = held ? member(*held, "validation_ref") : nullptr;
  // The reference must be the one the check holds now. A second release of the same check ends
  // here, as the first cleared its validation.
  if (!held_reference || *held_reference != *reference)
    return refused(request, protocol::ErrorCode::resource_not_found);
  // Status and validation change together under the lock, so no read sees a released check that
  // still offers a validation.
  check["status"] = "released";
  check["validation"] = nullptr;
  return with_data(request, result_of(*entry));
}

// Each login step answers its own reply data file ("status", and any step without one, the plain file); data
// the state gives outright answers every step.
protocol::MachineEnvelope manage_subscription_login(ProductState& state,
                                                    const protocol::LocalControlWireRequestV2& request) {
  {
    // The lock covers only the look into the state, including the copying of the given data into
    // the answer; the reply files are read after it is let go.
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    if (const json::Value* given = data ? member(*data, "ManageSubscriptionLogin") : nullptr) {
      return with_data(request, *given);
    }
  }
  const std::string action = text_of(member(request.payload, "action"), "");
  std::optional<json::Value> reply;
  // An action without a file of its own leaves reply empty and falls through to the plain file;
  // only when that is missing as well is the request refused.
  if (!action.empty() && action != "status") reply = reply_data_file("ManageSubscriptionLogin", action);
  if (!reply) reply = reply_data_file("ManageSubscriptionLogin");
  if (!reply) return refused(request, protocol::ErrorCode::internal);
  return with_data(request, std::move(*reply));
}

}  // namespace

// The table is built once, on the first call, and the reference stays good for the rest of the
// process.
const std::vector<std::pair<std::string, Handler>>& subscription_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"PreviewSubscriptionCheck", &preview_subscription_check},
      {"ApplySubscriptionCheck", &apply_subscription_check},
      {"GetSubscriptionCheckResult", &get_subscription_check_result},
      {"ReleaseSubscriptionCheck", &release_subscription_check},
      {"ManageSubscriptionLogin", &manage_subscription_login},
  };
  return rows;
}

}  // namespace norvane_standin
