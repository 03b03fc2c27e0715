/*
 * Answers the agent list, the connection previews, the connection status and the agent scan from
 * the shared ProductState, and builds a reply from a reply data file where the state gives none;
 * the list alone falls back to an empty array. The table at the end ties operation names to
 * handlers. Handlers that need something from the payload check it first, then read `state.values`
 * under `state.mutex`. None of them writes to the state, so the same request and state give the
 * same answer.
 */
#include "agent_handlers.hpp"

namespace norvane_standin {

namespace {

// Members of `changes` replace those of `target`; both are objects or nothing changes.
void replace_members(json::Value& target, const json::Value& changes) {
  if (!target.is_object() || !changes.is_object()) return;
  // The merge is one level deep: {"a": {"x": 1, "y": 2}} changed by {"a": {"x": 3}} ends as {"a":
  // {"x": 3}}, without "y". Members that only `changes` has are added.
  for (const auto& entry : changes.get_object()) target.get_object()[entry.key()] = entry.value();
}

protocol::MachineEnvelope list_agents(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* agents = state.values.if_contains("agents");
  return with_data(request, json::Object{{"agents", agents && agents->is_array() ? *agents : json::Array()}});
}

protocol::MachineEnvelope preview_agent_connection(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  const json::Value* spec = member(request.payload, "spec");
  if (spec == nullptr || !spec->is_object()) return invalid_arguments(request);
  auto preview = reply_data_file("PreviewAgentConnectionChange");
  if (!preview || !preview->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  }
  json::Object& built = preview->get_object();
  // The requested spec goes in before the state's members, so that a scripted "spec" is merged
  // over the request's settings and not over the reply file's.
  built["spec"] = *spec;
  // Held until the return, because `switches` and `blockers` point into `state.values`.
  std::lock_guard lock(state.mutex);
  const json::Value* switches = state.values.if_contains("agent_preview");
  if (switches == nullptr || !switches->is_object()) return with_data(request, std::move(*preview));
  for (const auto& entry : switches->get_object()) {
    if (entry.key() == "spec") {
      replace_members(built["spec"], entry.value());
    } else {
      built[entry.key()] = entry.value();
    }
  }
  const json::Value* blockers = member(*switches, "blockers");
  // `applicable` is derived only when the state gives a blockers array and no `applicable` of its
  // own: [] makes it true, one blocker makes it false. Otherwise the reply file's or the state's
  // value stands.
  if (blockers != nullptr && blockers->is_array() && member(*switches, "applicable") == nullptr) {
    built["applicable"] = blockers->get_array().empty();
  }
  return with_data(request, std::move(*preview));
}

protocol::MachineEnvelope get_agent_connection_status(ProductState& state,
                                                      const protocol::LocalControlWireRequestV2& request) {
  const json::Value* context = member(request.payload, "context_id");
  if (context == nullptr || !context->is_string()) return invalid_arguments(request);
  {
    std::lock_guard lock(state.mutex);
    const json::Value* statuses = state.values.if_contains("agent_status");
    // A status the state holds for the context wins whatever projection was asked for. It is used
    // inside this scope, while the lock still covers the pointer.
    if (const json::Value* status = statuses ? member(*statuses, context->get_string()) : nullptr) {
      return with_data(request, *status);
    }
  }
  const json::Value* projection = member(request.payload, "projection");
  // A projection that is missing, not a string or another text counts as not "model".
  const bool model = projection != nullptr && projection->is_string() && projection->get_string() == "model";
  auto status = reply_data_file("GetAgentConnectionStatus", model ? "model" : "");
  if (!status) return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  return with_data(request, std::move(*status));
}

// The entry answers the scan of `request`: its context, or the Hermes installation of its native target
// (matched by `config_root`); a scan naming neither answers every entry.
bool scanned(const json::Value& entry, const json::Value& request) {
  // The context decides alone when it is given; a native target in the same request is then not
  // looked at.
  if (const json::Value* context = member(request, "context_id")) {
    const json::Value* held = member(entry, "context_id");
    return held != nullptr && *held == *context;
  }
  if (const json::Value* target = member(request, "native_target")) {
    const json::Value* root = member(*target, "config_root");
    const json::Value* held = member(entry, "native_target");
    const json::Value* held_root = held ? member(*held, "config_root") : nullptr;
    // A target without a `config_root` matches no entry, instead of falling through to the answer
    // for all.
    return root != nullptr && held_root != nullptr && *held_root == *root;
  }
  return true;
}

protocol::MachineEnvelope scan_agents(ProductState& state,
                                      const protocol::LocalControlWireRequestV2& request) {
  if (!request.payload.is_object()) return invalid_arguments(request);
  // Both values are copied out under the lock, so that the file read and the filtering run without
  // it. Null means that the state gave none.
  json::Value agents;
  json::Value other_context;
  {
    std::lock_guard lock(state.mutex);
    const json::Value* switches = state.values.if_contains("agent_scan");
    const json::Value* fail = switches ? member(*switches, "fail") : nullptr;
    if (fail != nullptr && fail->is_bool() && fail->get_bool()) {
      return error_envelope(request.request_id, protocol::ErrorCode::snapshot_unavailable,
                            protocol::ErrorCategory::unavailable);
    }
    if (const json::Value* given = switches ? member(*switches, "agents") : nullptr) agents = *given;
    if (const json::Value* context = switches ? member(*switches, "context_id") : nullptr)
      other_context = *context;
  }
  if (agents.is_null()) {
    auto file = reply_data_file("ScanAgents");
    if (file) agents = member(*file, "agents") ? *member(*file, "agents") : json::Value();
  }
  json::Array answered;
  if (agents.is_array()) {
    for (const auto& entry : agents.get_array()) {
      // The filter sees the entry's own context, before it is replaced below: with "context_id"
      // set to "b", a scan for "a" finds the entry of "a" and answers it as "b".
      if (!entry.is_object() || !scanned(entry, request.payload)) continue;
      answered.push_back(entry);
      if (!other_context.is_null()) answered.back().get_object()["context_id"] = other_context;
    }
  }
  return with_data(request, json::Object{{"agents", std::move(answered)}});
}

}  // namespace

// The previews of a change and of a restore share one handler, and so one reply file and one set
// of "agent_preview" members.
const std::vector<std::pair<std::string, Handler>>& agent_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"ListAgents", &list_agents},
      {"PreviewAgentConnectionChange", &preview_agent_connection},
      {"PreviewAgentConnectionRestore", &preview_agent_connection},
      {"GetAgentConnectionStatus", &get_agent_connection_status},
      {"ScanAgents", &scan_agents},
  };
  return rows;
}

}  // namespace norvane_standin
