#include "change_handlers.hpp"

#include "confirmation_handlers.hpp"

namespace norvane_standin {

namespace {

thread_local bool reply_dropped = false;

std::string fault_for(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* faults = state.values.if_contains("change_faults");
  const json::Object* table = faults ? faults->if_object() : nullptr;
  const json::Value* fault = table ? table->if_contains(operation) : nullptr;
  return fault && fault->is_string() ? std::string(fault->get_string()) : std::string();
}

template <const char* Operation>
protocol::MachineEnvelope apply_change(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const std::string fault = fault_for(state, Operation);
  if (fault == "reject") {
    return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                          protocol::ErrorCategory::conflict);
  }
  protocol::MachineEnvelope envelope = apply_recorded(state, request, Operation);
  if (!envelope.data || !envelope.data->is_object()) return envelope;
  json::Object& result = envelope.data->get_object();
  if (fault == "drop") {
    reply_dropped = true;
  } else if (fault == "other_id") {
    result["operation_id"] = "op-standin-other";
  } else if (fault == "other_state") {
    result["state"] = "running-elsewhere";
  } else if (fault == "other_digest") {
    result["accepted_digest"] = "sha256:" + std::string(64, '0');
  }
  return envelope;
}

constexpr char apply_agent_plan_change[] = "ApplyAgentPlanChange";
constexpr char apply_price_override_change[] = "ApplyPriceOverrideChange";
constexpr char apply_agent_connection_change[] = "ApplyAgentConnectionChange";
constexpr char apply_agent_connection_restore[] = "ApplyAgentConnectionRestore";

}  // namespace

bool take_dropped_reply() { return std::exchange(reply_dropped, false); }

const std::vector<std::pair<std::string, Handler>>& change_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {apply_agent_plan_change, &apply_change<apply_agent_plan_change>},
      {apply_price_override_change, &apply_change<apply_price_override_change>},
      {apply_agent_connection_change, &apply_change<apply_agent_connection_change>},
      {apply_agent_connection_restore, &apply_change<apply_agent_connection_restore>},
  };
  return rows;
}

}  // namespace norvane_standin
