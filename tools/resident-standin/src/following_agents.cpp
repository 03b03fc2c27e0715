// Following an agent's model settings and their restore points, Home's summary of them and the checks that
// depend on them, and the decision services and their tests.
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

// The context of the agent the state lists under `agent_id`; empty when it lists none. Called with the lock
// held.
std::string context_of_agent(ProductState& state, std::string_view agent_id) {
  const json::Value* agents = state.values.if_contains("agents");
  if (agents == nullptr || !agents->is_array()) return {};
  for (const json::Value& agent : agents->get_array()) {
    if (text(member(agent, "agent_id")) == agent_id) return text(member(agent, "context_id"));
  }
  return {};
}

// A facet's summary as Home shows it, from the facet's state in the agent's status: a configure or a restore
// on record, nothing on record, or the state the status tells.
json::Value facet_summary(const json::Object* facet) {
  const std::string state = facet != nullptr ? text(facet->if_contains("state")) : std::string();
  const auto summary = [](std::string_view kind, std::string_view coverage, json::Value action) {
    return json::Value(json::Object{{"state", kind}, {"coverage", coverage}, {"action", std::move(action)},
                                    {"native_checked", false}});
  };
  if (state == "configured") return summary("recorded", "complete", "configure");
  if (state == "restored") return summary("recorded", "complete", "restore");
  if (state.empty() || state == "not_configured") return summary("absent", "complete", nullptr);
  if (state == "pending") return summary("pending", "complete", nullptr);
  if (state == "needs_attention" || state == "drift") return summary("needs_attention", "complete", nullptr);
  if (state == "unavailable") return summary("unavailable", "unavailable", nullptr);
  return summary("not_ready", "not_ready", nullptr);
}

// Home's summary of the asked agents, read from the same statuses the agents' cards show, so that a change
// made on a card shows on Home too. A context the state holds no status for leaves the summary to the
// state's data as it was written.
Followed followed_summary(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const json::Value* asked = member(request.payload, "context_ids");
  if (asked == nullptr || !asked->is_array()) return std::nullopt;
  std::lock_guard lock(state.mutex);
  json::Array entries;
  for (const json::Value& id : asked->get_array()) {
    json::Object* status = agent_status(state, text(&id));
    if (status == nullptr) return std::nullopt;
    const auto facet = [&](std::string_view name) -> const json::Object* {
      if (name == "model") return status;
      const json::Value* held = status->if_contains(name);
      return held != nullptr && held->is_object() ? &held->get_object() : nullptr;
    };
    entries.push_back(json::Object{{"context_id", id},
                                   {"model", facet_summary(facet("model"))},
                                   {"collaboration", facet_summary(facet("collaboration"))},
                                   {"management_skill", facet_summary(facet("management_skill"))}});
  }
  return succeeded(request, json::Object{{"entries", std::move(entries)}});
}

// A collaboration check of an agent whose task collaboration is not set up (never, or handed back) has
// nothing to prove: the service asks for it to be set up first. Any other check is the handler's.
Followed followed_collaboration_check(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  if (!request.protected_grant || text(member(request.payload, "scope")) != "collaboration") return std::nullopt;
  std::lock_guard lock(state.mutex);
  json::Object* status = agent_status(state, context_of_agent(state, text(member(request.payload, "agent_id"))));
  if (status == nullptr) return std::nullopt;
  const json::Value* collaboration = status->if_contains("collaboration");
  if (text(at(collaboration, {"state"})) == "configured") return std::nullopt;
  return error_envelope(request.request_id, protocol::ErrorCode::action_required,
                        protocol::ErrorCategory::action_required);
}

// "host:port" of an endpoint address; the scheme's own port where it names none.
std::string destination_of(std::string_view endpoint) {
  const auto scheme_end = endpoint.find("://");
  const bool secure = endpoint.starts_with("https");
  std::string_view rest = scheme_end == std::string_view::npos ? endpoint : endpoint.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty()) return {};
  if (rest.find(':') != std::string_view::npos) return std::string(rest);
  return std::string(rest) + (secure ? ":443" : ":80");
}

// A decision service's test tells of the service tested: the configuration and credential state it lists
// now, and the host its address names. The outcome is the state's data for the test, else its reply file's.
template <bool V3>
Followed followed_decision_test(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const std::string id = text(member(request.payload, "id"));
  const std::string_view operation = V3 ? "TestDecisionServiceV3" : "TestDecisionServiceV2";
  std::lock_guard lock(state.mutex);
  json::Value* listing = data_of(state, V3 ? "ListDecisionServicesV3" : "ListDecisionServicesV2");
  const json::Value* services = listing != nullptr ? member(*listing, "services") : nullptr;
  const json::Value* listed = nullptr;
  if (services != nullptr && services->is_array()) {
    for (const json::Value& entry : services->get_array()) {
      if (text(at(&entry, {"service", "id"})) == id) listed = &entry;
    }
  }
  if (listed == nullptr) return std::nullopt;
  json::Value reply;
  if (const json::Value* given = data_of(state, operation)) {
    reply = *given;
  } else if (auto file = reply_data_file(operation)) {
    reply = std::move(*file);
  }
  json::Value* check = V3 ? (reply.is_object() ? reply.get_object().if_contains("check") : nullptr) : &reply;
  if (check == nullptr || !check->is_object()) return std::nullopt;
  check->get_object()["tested_configuration_digest"] = copied(member(*listed, "configuration_digest"));
  check->get_object()["tested_credential_state_revision"] = copied(member(*listed, "credential_state_revision"));
  if constexpr (V3) {
    json::Value* route = reply.get_object().if_contains("network");
    route = route != nullptr && route->is_object() ? route->get_object().if_contains("route") : nullptr;
    const std::string destination = destination_of(text(at(listed, {"service", "connection", "endpoint"})));
    if (route != nullptr && route->is_object() && !destination.empty())
      route->get_object()["destination"] = destination;
  }
  return succeeded(request, std::move(reply));
}

}  // namespace

const Reads& agent_reads() {
  static const Reads rows = {{"GetAgentSettingsSummary", &followed_summary},
                             {"CheckAgentConnection", &followed_collaboration_check},
                             {"TestDecisionServiceV2", &followed_decision_test<false>},
                             {"TestDecisionServiceV3", &followed_decision_test<true>}};
  return rows;
}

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
