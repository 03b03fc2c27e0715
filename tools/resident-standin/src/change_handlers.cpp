/*
 * Previews plan changes and applies plan, price, agent-connection, restore and compute-save
 * changes. The applies go through `apply_scripted_change`, which looks up the fault scripted for
 * the operation, records the operation through `apply_recorded` and may then alter the answer.
 * Before that, the plan, price, restore and save handlers refuse what a followed state cannot
 * follow. A reply to be dropped is signalled beside the envelope, through a flag of the thread
 * that `take_dropped_reply` reads and clears.
 */
#include "change_handlers.hpp"

#include "confirmation_handlers.hpp"
#include "following.hpp"
#include "following_parts.hpp"
#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/operation/publication_checkpoint.hpp"
#include "plan_catalog_follow.hpp"

namespace norvane_standin {

namespace {

namespace plan_authoring = norvane_application_api::plan_authoring;

// Kept per thread, so a drop asked for by one request cannot reach a request handled on another
// thread. It stays set until taken, so it has to be taken on the same thread before the next
// request's reply.
thread_local bool reply_dropped = false;

// Returns a copy, because the lock ends with this call and a view into the state would outlive it.
// A missing table, a missing entry or a value that is not text all mean no fault.
std::string fault_for(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* faults = state.values.if_contains("change_faults");
  const json::Object* table = faults ? faults->if_object() : nullptr;
  const json::Value* fault = table ? table->if_contains(operation) : nullptr;
  return fault && fault->is_string() ? std::string(fault->get_string()) : std::string();
}

// The reply file of a plan change's preview, by the schema of the change document.
std::string_view preview_variant(const json::Value& change) {
  const json::Value* schema = member(change, "schema");
  // An empty result means that no reply file fits; the caller refuses the request as invalid
  // arguments.
  if (schema == nullptr || !schema->is_string()) return {};
  const std::string_view text = schema->get_string();
  if (text == plan_authoring::plan_content_change_schema) return "content";
  if (text == norvane_domain::agent_plan::plan_draft_change_schema) return "draft";
  if (text == plan_authoring::plan_lifecycle_change_schema) return "lifecycle";
  if (text == norvane_domain::operation::publication_checkpoint_change_schema) return "checkpoint";
  return {};
}

protocol::MachineEnvelope preview_agent_plan_change(ProductState& state,
                                                    const protocol::LocalControlWireRequestV2& request) {
  const json::Value* change = member(request.payload, "change");
  const std::string_view variant = change ? preview_variant(*change) : std::string_view();
  if (variant.empty()) return invalid_arguments(request);
  auto preview = reply_data_file("PreviewAgentPlanChange", variant);
  if (!preview || !preview->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  }
  std::lock_guard lock(state.mutex);
  const json::Value* configured = state.values.if_contains("plan_preview");
  json::Object& reply = preview->get_object();
  if (const json::Value* schema = configured ? member(*configured, "schema") : nullptr) reply["schema"] = *schema;
  // Looked up after the schema is set, since adding a member to the object may move the others. A
  // reply without a `plan_version` object ignores "compiled".
  json::Value* version = reply.if_contains("plan_version");
  if (const json::Value* compiled = configured ? member(*configured, "compiled") : nullptr;
      compiled && version && version->is_object()) {
    version->get_object()["compiled"] = *compiled;
  }
  return succeeded(request, std::move(*preview));
}

// Each name serves both as the key in the handler table and as the name given to
// `apply_scripted_change`, so a fault is scripted under the very name the request carries.
constexpr char apply_agent_plan_change[] = "ApplyAgentPlanChange";
constexpr char apply_price_override_change[] = "ApplyPriceOverrideChange";
constexpr char apply_agent_connection_change[] = "ApplyAgentConnectionChange";
constexpr char apply_agent_connection_restore[] = "ApplyAgentConnectionRestore";
constexpr char apply_compute_save[] = "ApplyComputeSave";

// A plan change, which the catalogue follows once it succeeded when the state asks for that.
protocol::MachineEnvelope apply_plan_change(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  // A followed state refuses what it cannot follow rather than report it done.
  if (const json::Value* asked = member(request.payload, "change"); asked != nullptr && following(state)) {
    // Asked before the apply, so a refused change records no operation and its scripted fault is
    // not consulted.
    if (const auto refused = follow::plan_change_refused(state, *asked)) {
      return error_envelope(request.request_id, refused->code, refused->category);
    }
  }
  protocol::MachineEnvelope envelope = apply_scripted_change(state, request, apply_agent_plan_change);
  const json::Value* change = member(request.payload, "change");
  // The test reads the envelope's operation and not its data, so "other_state", which alters only
  // the data, does not keep the catalogue from following. Nor does "drop", which leaves the
  // envelope as it was.
  if (change && envelope.operation && envelope.operation->state == "succeeded") follow_plan_change(state, *change);
  return envelope;
}

// A restore, which a followed state refuses when it cannot follow it.
protocol::MachineEnvelope apply_restore(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  if (following(state)) {
    // The refusal comes before anything is recorded, as for a plan change.
    if (const auto refused = follow::restore_refused(state, request.payload)) {
      return error_envelope(request.request_id, refused->code, refused->category);
    }
  }
  return apply_scripted_change(state, request, apply_agent_connection_restore);
}

// A source's save, which a followed state refuses when it carries what it cannot follow.
protocol::MachineEnvelope apply_save(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  if (following(state)) {
    if (const auto refused = follow::compute_save_refused(state, request.payload)) {
      return error_envelope(request.request_id, refused->code, refused->category);
    }
  }
  return apply_scripted_change(state, request, apply_compute_save);
}

// A price override: the prices a followed state shows are its reply file's, which the override cannot alter,
// so a followed state refuses it.
protocol::MachineEnvelope apply_price_override(ProductState& state,
                                               const protocol::LocalControlWireRequestV2& request) {
  // Refused whatever the payload holds, before any fault is looked up or any operation recorded.
  if (following(state)) {
    return error_envelope(request.request_id, protocol::ErrorCode::feature_not_enabled,
                          protocol::ErrorCategory::unavailable);
  }
  return apply_scripted_change(state, request, apply_price_override_change);
}

// A retry of an agent-settings operation names the operation and nothing else: it is answered with the
// operation resubmitted, without a grant and without the change handler's checks.
protocol::MachineEnvelope apply_agent_connection_change_or_retry(ProductState& state,
                                                                 const protocol::LocalControlWireRequestV2& request) {
  const json::Value* operation = member(request.payload, "operation_id");
  // An `operation_id` without an `idempotency_key` marks a retry; a request with both is handled
  // as a new change.
  if (operation == nullptr || member(request.payload, "idempotency_key") != nullptr) {
    return apply_scripted_change(state, request, apply_agent_connection_change);
  }
  // This path does not reach `apply_scripted_change`, so it records no operation and no scripted
  // fault applies. The id is echoed as it was given.
  json::Object data;
  data["operation_id"] = *operation;
  data["state"] = "submitted";
  return succeeded(request, json::Value(std::move(data)));
}

}  // namespace

protocol::MachineEnvelope apply_scripted_change(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                                std::string_view operation) {
  const std::string fault = fault_for(state, operation);
  // "reject" and "lose" return ahead of `apply_recorded`; moving them below it would leave an
  // operation behind for a request that is meant to have had no effect.
  if (fault == "reject") {
    return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                          protocol::ErrorCategory::conflict);
  }
  if (fault == "lose") {
    reply_dropped = true;
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  }
  protocol::MachineEnvelope envelope = apply_recorded(state, request, operation);
  // An answer without a data object is passed on unchanged, whatever the later faults say: "drop"
  // then sets no flag, and the reply is sent.
  if (!envelope.data || !envelope.data->is_object()) return envelope;
  json::Object& result = envelope.data->get_object();
  if (fault == "drop") {
    reply_dropped = true;
  } else if (fault == "other_id") {
    // The "other_" faults alter the returned envelope after the operation was recorded, so the
    // answer disagrees with the record.
    result["operation_id"] = "op-standin-other";
  } else if (fault == "other_state") {
    result["state"] = "running-elsewhere";
  } else if (fault == "other_digest") {
    // The digest keeps the usual form, "sha256:" and 64 hex digits, 71 characters in all, so it
    // fails a comparison and not a check of its format.
    result["accepted_digest"] = "sha256:" + std::string(64, '0');
  }
  return envelope;
}

// Reads and clears in one step: after a drop the first call gives true and the next gives false.
bool take_dropped_reply() { return std::exchange(reply_dropped, false); }

const std::vector<std::pair<std::string, Handler>>& change_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"PreviewAgentPlanChange", &preview_agent_plan_change},
      {apply_agent_plan_change, &apply_plan_change},
      {apply_price_override_change, &apply_price_override},
      {apply_agent_connection_change, &apply_agent_connection_change_or_retry},
      {apply_agent_connection_restore, &apply_restore},
      {apply_compute_save, &apply_save},
  };
  return rows;
}

}  // namespace norvane_standin
