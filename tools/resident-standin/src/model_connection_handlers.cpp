/*
 * Two thin gates stand before one shared answer: the checks and the preparation pass through the
 * grant gate, the cancellation through a payload gate, and both then continue in given_or_file.
 * Which gate an operation gets is decided solely by its row in the table at the end.
 */
#include "model_connection_handlers.hpp"

namespace norvane_standin {

namespace {

// The state's data for the operation, else its reply data file, else no data.
protocol::MachineEnvelope given_or_file(ProductState& state,
                                        const protocol::LocalControlWireRequestV2& request) {
  {
    // The lock covers the lookup and the answer built from it, because the pointer leads into the
    // state's own values. It is released before the reply data file is read.
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) {
      return succeeded(request, *given);
    }
  }
  // Having no reply data file is not an error here: the request still succeeds, with null as its
  // data.
  return succeeded(request, reply_data_file(request.operation_id).value_or(nullptr));
}

protocol::MachineEnvelope granted_only(ProductState& state,
                                       const protocol::LocalControlWireRequestV2& request) {
  // Only the presence of a grant is tested; its kind and digest are not looked at again.
  if (!request.protected_grant) {
    return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                          protocol::ErrorCategory::authorization);
  }
  return given_or_file(state, request);
}

protocol::MachineEnvelope cancel_check(ProductState& state,
                                       const protocol::LocalControlWireRequestV2& request) {
  const json::Value* check_id = member(request.payload, "check_id");
  // The id has to be text but is not looked up, so cancelling a check that was never started
  // succeeds too.
  if (!check_id || !check_id->is_string()) return invalid_arguments(request);
  return given_or_file(state, request);
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& model_connection_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"CheckNativeModelConnection", &granted_only},
      {"CheckRegisteredModelConnection", &granted_only},
      {"CheckSavedModelConnection", &granted_only},
      {"CheckNativeModelConnectionV2", &granted_only},
      {"CheckRegisteredModelConnectionV2", &granted_only},
      {"CheckSavedModelConnectionV2", &granted_only},
      {"PrepareDiscoveredModelConnection", &granted_only},
      {"CancelNativeModelConnectionCheck", &cancel_check},
  };
  return rows;
}

}  // namespace norvane_standin
