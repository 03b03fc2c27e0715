/*
 * Records applied changes as operations in the shared state and answers connection checks.
 * apply_recorded validates the request, then under the state's mutex adds an entry to "operations"
 * and returns an envelope describing the same operation. The check handler changes nothing: it
 * answers from "agent_check" when the state has data for the scope, and from built-in results
 * otherwise.
 */
#include "confirmation_handlers.hpp"

#include <atomic>

namespace norvane_standin {

namespace {

// Shared by the whole process rather than kept in a ProductState, whose mutex would not cover it
// across several states; hence the atomic. The first recorded operation is "op-standin-1".
std::atomic<std::uint64_t> next_operation{1};

}  // namespace

protocol::MachineEnvelope apply_recorded(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                         std::string_view kind) {
  const json::Value* key = member(request.payload, "idempotency_key");
  const json::Value* digest = member(request.payload, "accept_digest");
  // Checked before a number is drawn or the state is touched, so a refused apply leaves no trace.
  if (!key || !key->is_string() || !digest || !digest->is_string()) return invalid_arguments(request);
  std::lock_guard lock(state.mutex);
  const json::Value* configured = state.values.if_contains("apply_state");
  // Copied to a string because `configured` points into state.values, and adding "operations"
  // below may move the members it holds. A value that is not a string counts as unset.
  const std::string applied = configured && configured->is_string() ? std::string(configured->get_string()) : "succeeded";
  const std::string id = "op-standin-" + std::to_string(next_operation.fetch_add(1));
  const std::uint64_t sequence = 1;
  json::Object view{{"operation_id", id},      {"state", applied},       {"sequence", sequence},
                    {"cancellable", false},    {"accepted_digest", *digest}, {"safe_error_code", nullptr}};
  json::Value& operations = state.values["operations"];
  // An absent member was just created as null, so the first apply starts the array here; a value
  // of any other kind is replaced too.
  if (!operations.is_array()) operations = json::Array();
  operations.get_array().push_back(json::Object{{"principal_kind", "interactive_user"},
                                                {"operation_kind", kind},
                                                {"idempotency_key", *key},
                                                {"view", view}});
  auto envelope = with_data(request, json::Object{{"operation_id", id}, {"accepted_digest", *digest}, {"state", applied}});
  // The status is accepted whatever `applied` says: by default an accepted envelope carries an
  // operation whose state is already "succeeded". The reference repeats the id, state, sequence
  // and cancellable flag of the stored view, so a later lookup agrees with this answer.
  envelope.status = protocol::MachineStatus::accepted;
  envelope.operation = protocol::OperationReferenceV1{id, applied, sequence, false};
  return envelope;
}

namespace {

// A check is protected: without a grant it is refused, as the daemon refuses it.
protocol::MachineEnvelope check_agent_connection(ProductState& state,
                                                 const protocol::LocalControlWireRequestV2& request) {
  // Comes before the payload is looked at, so a request lacking both grant and scope is denied,
  // not called invalid.
  if (!request.protected_grant) {
    return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                          protocol::ErrorCategory::authorization);
  }
  const json::Value* scope = member(request.payload, "scope");
  if (!scope || !scope->is_string()) return invalid_arguments(request);
  const std::string name(scope->get_string());
  {
    // The lock covers only the scripted lookup, and the answer is made inside it because `data`
    // points into the state.
    std::lock_guard lock(state.mutex);
    const json::Value* configured = state.values.if_contains("agent_check");
    if (const json::Value* data = configured ? member(*configured, name) : nullptr) return with_data(request, *data);
  }
  if (name == "collaboration") {
    return with_data(request, json::Object{{"scope", "collaboration"}, {"skill_loading", "proven"},
                                           {"trusted_cli_execution", "proven"}, {"model_call", false}});
  }
  if (name == "live") {
    // Every model of the target answered: the check passes on exactly what it asked for.
    const json::Value* target = member(request.payload, "target");
    const json::Value* ids = target ? member(*target, "client_model_ids") : nullptr;
    const json::Value* surface = target ? member(*target, "surface") : nullptr;
    const json::Value* revision = target ? member(*target, "expected_applied_revision") : nullptr;
    if (!ids || !ids->is_array() || !surface || !revision) return invalid_arguments(request);
    // Both call counts come from the length of the list: two model ids give 2 and 2, and an empty
    // list gives 0 and 0, still passed.
    const std::uint64_t count = ids->get_array().size();
    return with_data(request, json::Object{{"scope", "live"},
                                           {"state", "passed"},
                                           {"surface", *surface},
                                           {"applied_revision", *revision},
                                           {"checked_model_ids", *ids},
                                           {"call_count", count},
                                           {"requested_call_count", count},
                                           {"model_call", true}});
  }
  // Reached by every scope other than the two above that has no scripted data; the answer names
  // its own scope, not the one asked for.
  return with_data(request, json::Object{{"scope", "native_authentication"},
                                         {"native_authentication", "proven"}, {"model_verified", false}});
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& confirmation_handlers() {
  // apply_recorded has no row, since its extra `kind` parameter does not fit a Handler; a handler
  // that knows its operation kind has to call it.
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"CheckAgentConnection", &check_agent_connection},
  };
  return rows;
}

}  // namespace norvane_standin
