#include "worker_handlers.hpp"

#include "change_handlers.hpp"
#include "norvane/application_api/worker/select_request.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;
namespace worker = norvane_application_api::worker;

constexpr std::string_view select_operation = "SelectWorkerDependencies";
constexpr std::string_view settings_member = "worker_settings";

// The state's "data" for the operation, if a test gave it.
std::optional<json::Value> given_data(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* data = state.values.if_contains("data");
  const json::Value* given = data ? member(*data, operation) : nullptr;
  if (given == nullptr) return std::nullopt;
  return *given;
}

protocol::MachineEnvelope select_worker_dependencies(ProductState& state,
                                                     const protocol::LocalControlWireRequestV2& request) {
  auto selection = codec::from_value<worker::WorkerDependenciesSelectRequestV1>(request.payload);
  auto plan = selection ? worker::plan_worker_dependency_selection(*selection) : std::nullopt;
  if (!plan) return invalid_arguments(request);
  // Recorded as every apply is, under the plan's key and digest.
  protocol::LocalControlWireRequestV2 keyed = request;
  keyed.payload = json::Object{{"idempotency_key", plan->idempotency_key},
                               {"accept_digest", codec::to_value(plan->change_digest)}};
  protocol::MachineEnvelope envelope = apply_scripted_change(state, keyed, select_operation);
  if (envelope.error || !envelope.operation) return envelope;
  std::optional<json::Value> view = given_data(state, select_operation);
  if (!view) {
    auto reply = reply_data_file(select_operation);
    const json::Value* data = reply ? member(*reply, "data") : nullptr;
    if (data) view = *data;
  }
  envelope.status = protocol::MachineStatus::succeeded;
  envelope.data = view ? std::move(*view) : json::Value(nullptr);
  if (envelope.data->is_null()) envelope.data.reset();
  return envelope;
}

protocol::MachineEnvelope worker_settings_set(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
  if (!request.payload.is_object()) return invalid_arguments(request);
  {
    std::lock_guard lock(state.mutex);
    state.values[settings_member] = request.payload;
  }
  if (auto given = given_data(state, "WorkerSettingsSet")) return succeeded(request, std::move(*given));
  return succeeded(request, request.payload);
}

protocol::MachineEnvelope worker_settings_get(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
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
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {std::string(select_operation), &select_worker_dependencies},
      {"WorkerSettingsSet", &worker_settings_set},
      {"WorkerSettingsGet", &worker_settings_get},
  };
  return rows;
}

}  // namespace norvane_standin
