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

// The facets of an agent's settings the followed state keeps: the model's status is the context's status
// itself, the others are members of it. Only the model and the collaboration have a selection.
// Restoring the collaboration hands the agent back its own settings, which route no task through Norvane:
// whatever the point held, the facet is restored without a selection. The others take back their point's.
struct AgentFacet {
  std::string_view name;
  bool has_selection;
  bool restores_own_settings;
};
constexpr AgentFacet agent_facets[] = {
    {"model", true, false}, {"collaboration", true, true}, {"management_skill", false, false}};

// The facet's status within the context's; made when the context has none yet (the management skill of an
// agent never offered one). Called with the lock held.
json::Object* facet_status(json::Object& status, const AgentFacet& facet) {
  if (facet.name == "model") return &status;
  json::Value& held = status[facet.name];
  if (!held.is_object()) {
    const bool skill = facet.name == "management_skill";
    held = json::Object{{"schema", skill ? "norvane.agent-management-skill-status/v1"
                                         : "norvane.agent-collaboration-settings-status/v2"},
                        {"state", "not_configured"},
                        {"operation_id", nullptr},
                        {"operation_state", nullptr},
                        {"restore_point_ref", nullptr}};
  }
  return &held.get_object();
}

// The facet a restore point takes back; points kept before facets were told apart are the model's.
std::string point_facet(const json::Value& point) {
  const std::string facet = text(member(point, "facet"));
  return facet.empty() ? std::string("model") : facet;
}

// The restore point a facet of a restore asks for; empty when the facet is not restored.
std::string asked_restore_point(const json::Value& payload, const AgentFacet& facet) {
  const json::Value* spec = agent_spec(payload);
  if (text(at(spec, {facet.name, "intent"})) != "restore") return {};
  return text(at(spec, {facet.name, "restore_point_ref"}));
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
  std::lock_guard lock(state.mutex);
  json::Object* status = agent_status(state, context);
  if (status == nullptr) return;
  json::Object& points = restore_points(state);
  for (const AgentFacet& facet : agent_facets) {
    const json::Value* asked = member(*spec, facet.name);
    const json::Value* settings = asked != nullptr ? member(*asked, "settings") : nullptr;
    if (text(at(asked, {"intent"})) != "configure" || settings == nullptr) continue;
    json::Object& held = *facet_status(*status, facet);
    // The facet's restore point keeps the settings it had before the first change the demo made since its
    // last restore. A point the demo state came with took back what came before it: the change's point
    // replaces it under the same name, which the page may still hold.
    std::string point = text(held.if_contains("restore_point_ref"));
    if (point.empty()) {
      for (std::size_t count = points.size() + 1; point.empty() || points.contains(point); ++count)
        point = "rp-demo-" + std::to_string(count);
      held["restore_point_ref"] = point;
    }
    const json::Value* kept = points.if_contains(point);
    if (kept == nullptr || member(*kept, "followed") == nullptr) {
      points[point] = json::Object{{"context_id", context},
                                   {"facet", facet.name},
                                   {"selection", copied(held.if_contains("current_selection"))},
                                   {"state", copied(held.if_contains("state"))},
                                   {"followed", true}};
    }
    if (facet.has_selection) held["current_selection"] = *settings;
    held["state"] = "configured";
  }
}

std::optional<Refusal> restore_refused(ProductState& state, const json::Value& payload) {
  const std::string context = text(member(*agent_spec(payload), "context_id"));
  std::lock_guard lock(state.mutex);
  for (const AgentFacet& facet : agent_facets) {
    const std::string point = asked_restore_point(payload, facet);
    if (point.empty()) continue;
    const json::Value* held = restore_points(state).if_contains(point);
    // Only the points the demo holds can be taken back to, each by its own agent and facet.
    if (held == nullptr || text(member(*held, "context_id")) != context || point_facet(*held) != facet.name)
      return Refusal{protocol::ErrorCode::resource_not_found, protocol::ErrorCategory::not_found};
  }
  return std::nullopt;
}

void agent_restored(ProductState& state, const json::Value& payload) {
  const std::string context = text(member(*agent_spec(payload), "context_id"));
  std::lock_guard lock(state.mutex);
  json::Object& points = restore_points(state);
  json::Object* status = agent_status(state, context);
  if (status == nullptr) return;
  for (const AgentFacet& facet : agent_facets) {
    const std::string point = asked_restore_point(payload, facet);
    const json::Value* held = point.empty() ? nullptr : points.if_contains(point);
    if (held == nullptr || text(member(*held, "context_id")) != context || point_facet(*held) != facet.name)
      continue;
    json::Object& facet_held = *facet_status(*status, facet);
    const json::Value selection = copied(member(*held, "selection"));
    if (!facet.has_selection || facet.restores_own_settings || selection.is_null()) {
      facet_held.erase("current_selection");
    } else {
      facet_held["current_selection"] = selection;
    }
    facet_held["state"] = facet.restores_own_settings ? json::Value("restored") : copied(member(*held, "state"));
    // The settings are those of the point again: until the next change there is nothing to take back.
    facet_held["restore_point_ref"] = nullptr;
    points.erase(point);
  }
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
    json::Value* held = nullptr;
    for (json::Value& entry : entries) {
      if (text(at(service_of(entry, kind.bare), {"id"})) == id) held = &entry;
    }
    // One configuration stands behind every version's list: a saved service changes wherever it is
    // listed, and a new one joins the list of its own operation.
    if (held == nullptr && kind.apply != operation) continue;
    json::Value saved = *service;
    if (saved.is_object()) saved.get_object()["revision"] = number(member(*change, "expected_revision"), 0) + 1;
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
