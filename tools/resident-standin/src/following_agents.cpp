// Following an agent's model settings and their restore points, and the decision services.
#include <string>

#include "following.hpp"
#include "following_parts.hpp"
#include "norvane/domain/change/canonical_digest.hpp"

namespace norvane_standin::follow {

namespace {

// The context's status; called with the state's lock held.
json::Object* agent_status(ProductState& state, std::string_view context) {
  json::Value* statuses = state.values.if_contains("agent_status");
  json::Value* status =
      statuses != nullptr && statuses->is_object() ? statuses->get_object().if_contains(context) : nullptr;
  return status != nullptr && status->is_object() ? &status->get_object() : nullptr;
}

// The restore points the followed changes left: {"<ref>": {"context_id", "selection", "state"}}, each the
// settings and state an agent had before the first change since its last restore. Called with the lock held.
json::Object& restore_points(ProductState& state) {
  json::Value& points = state.values["restore_points"];
  if (!points.is_object()) points = json::Object();
  return points.get_object();
}

const json::Value* agent_spec(const json::Value& payload) {
  const json::Value* spec = member(payload, "spec");
  return spec != nullptr ? spec : &payload;
}

// The restore point a restore asks for, when it restores the model settings.
std::string asked_restore_point(const json::Value& payload) {
  const json::Value* spec = agent_spec(payload);
  if (text(at(spec, {"model", "intent"})) != "restore") return {};
  return text(at(spec, {"model", "restore_point_ref"}));
}

// The list each decision-service operation's services are read from, and whether its entries are the
// services themselves (the first version) or views holding them.
struct DecisionList {
  std::string_view apply;
  std::string_view list;
  bool bare;
};
constexpr DecisionList decision_lists[] = {
    {"ApplyDecisionService", "ListDecisionServices", true},
    {"ApplyDecisionServiceV2", "ListDecisionServicesV2", false},
    {"ApplyDecisionServiceV3", "ListDecisionServicesV3", false},
};

json::Value* service_of(json::Value& entry, bool bare) {
  if (bare) return &entry;
  return entry.is_object() ? entry.get_object().if_contains("service") : nullptr;
}

}  // namespace

void agent_settings_changed(ProductState& state, const json::Value& payload) {
  const json::Value* spec = agent_spec(payload);
  const std::string context = text(member(*spec, "context_id"));
  const json::Value* settings = at(spec, {"model", "settings"});
  if (text(at(spec, {"model", "intent"})) != "configure" || settings == nullptr) return;
  std::lock_guard lock(state.mutex);
  json::Object* status = agent_status(state, context);
  if (status == nullptr) return;
  // The agent's restore point keeps the settings it had before the first change the demo made; an agent
  // without one gets one that takes it back to having none.
  json::Object& points = restore_points(state);
  std::string point = text(status->if_contains("restore_point_ref"));
  if (point.empty()) {
    for (std::size_t count = points.size() + 1; point.empty() || points.contains(point); ++count)
      point = "rp-demo-" + std::to_string(count);
    (*status)["restore_point_ref"] = point;
  }
  if (!points.contains(point)) {
    points[point] = json::Object{{"context_id", context},
                                 {"selection", copied(status->if_contains("current_selection"))},
                                 {"state", copied(status->if_contains("state"))}};
  }
  (*status)["current_selection"] = *settings;
  (*status)["state"] = "configured";
}

std::optional<Refusal> restore_refused(ProductState& state, const json::Value& payload) {
  const std::string point = asked_restore_point(payload);
  if (point.empty()) return std::nullopt;
  std::lock_guard lock(state.mutex);
  const json::Value* held = restore_points(state).if_contains(point);
  if (held != nullptr && text(member(*held, "context_id")) == text(member(*agent_spec(payload), "context_id")))
    return std::nullopt;
  // Only the settings a change made while the demo ran can be taken back.
  return Refusal{protocol::ErrorCode::resource_not_found, protocol::ErrorCategory::not_found};
}

void agent_restored(ProductState& state, const json::Value& payload) {
  const std::string point = asked_restore_point(payload);
  if (point.empty()) return;
  std::lock_guard lock(state.mutex);
  json::Object& points = restore_points(state);
  const json::Value* held = points.if_contains(point);
  json::Object* status = held != nullptr ? agent_status(state, text(member(*held, "context_id"))) : nullptr;
  if (status == nullptr) return;
  const json::Value selection = copied(member(*held, "selection"));
  if (selection.is_null()) {
    status->erase("current_selection");
  } else {
    (*status)["current_selection"] = selection;
  }
  (*status)["state"] = copied(member(*held, "state"));
  // The settings are those of the point again: until the next change there is nothing to take back.
  points.erase(point);
}

void decision_service_saved(ProductState& state, std::string_view operation, const json::Value& payload) {
  const json::Value* desired = at(&payload, {"spec", "desired_state"});
  const json::Value* change = desired != nullptr && member(*desired, "change") != nullptr ? member(*desired, "change")
                                                                                        : desired;
  const std::string id = text(at(change, {"id"}));
  const json::Value* service = at(change, {"service"});
  if (id.empty() || service == nullptr) return;
  std::lock_guard lock(state.mutex);
  for (const DecisionList& kind : decision_lists) {
    json::Value* listing = data_of(state, kind.list);
    json::Value* services =
        listing != nullptr && listing->is_object() ? listing->get_object().if_contains("services") : nullptr;
    if (services == nullptr || !services->is_array()) continue;
    auto& entries = services->get_array();
    if (service->is_null()) {
      // A deleted service is gone from every version's list.
      erase_where(entries, [&](json::Value& entry) { return text(at(service_of(entry, kind.bare), {"id"})) == id; });
      continue;
    }
    if (kind.apply != operation) continue;
    json::Value saved = *service;
    if (saved.is_object()) saved.get_object()["revision"] = number(member(*change, "expected_revision"), 0) + 1;
    json::Value* held = nullptr;
    for (json::Value& entry : entries) {
      if (text(at(service_of(entry, kind.bare), {"id"})) == id) held = &entry;
    }
    const std::string digest(norvane_domain::change::CanonicalDigest::of(saved).text());
    if (kind.bare) {
      if (held != nullptr) *held = std::move(saved);
      else entries.push_back(std::move(saved));
    } else if (held != nullptr && held->is_object()) {
      held->get_object()["service"] = std::move(saved);
      held->get_object()["configuration_digest"] = digest;
    } else {
      entries.push_back(json::Object{{"service", std::move(saved)},
                                     {"configuration_digest", digest},
                                     {"credential_state_revision", nullptr},
                                     {"source", nullptr},
                                     {"related_sources", json::Array()}});
    }
  }
}

}  // namespace norvane_standin::follow
