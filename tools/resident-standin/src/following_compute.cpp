// Following the compute sources: the checks of a new connection, the route a network policy takes, the
// previews of a save and the sources after it.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "following_parts.hpp"

namespace norvane_standin::follow {

namespace {

constexpr std::string_view inner_change_schema = "norvane.compute-management-change/v2";

// The change inside the envelopes of a save or a preview (v6 to v3 wrap v2).
const json::Value* inner_change(const json::Value* change) {
  while (change != nullptr && text(member(*change, "schema")) != inner_change_schema) {
    change = member(*change, "change");
  }
  return change;
}

// Removes the items that carry `id` as their `name`.
void remove_named(json::Array& items, std::string_view name, std::string_view id) {
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const json::Value& item) { return text(member(item, name)) == id; }),
              items.end());
}

// The snapshot's source with that id; called with the state's lock held.
json::Value* saved_source(ProductState& state, std::string_view source_id) {
  json::Value* sources = const_cast<json::Value*>(at(data_of(state, "GetComputeV3"), {"sources"}));
  if (sources == nullptr || !sources->is_array()) return nullptr;
  for (json::Value& source : sources->get_array()) {
    if (text(member(source, "source_id")) == source_id) return &source;
  }
  return nullptr;
}

json::Object change_row(std::string_view kind, std::string_view id, std::string_view action) {
  return json::Object{{"resource_kind", kind}, {"resource_id", id}, {"action", action}};
}

// What a save changes, as its preview lists it: a new source is added, a deleted one goes with its models
// and keys, a key edit touches its key.
json::Array changes_of(ProductState& state, const json::Value& change) {
  json::Array rows;
  const json::Value* subject = member(change, "subject");
  if (subject == nullptr) return rows;
  const std::string source_id = text(at(subject, {"source_id"}));
  const std::string edit = text(at(&change, {"edit", "action"}));
  if (text(member(*subject, "kind")) == "candidate") {
    rows.push_back(change_row("compute_source", text(at(subject, {"candidate", "candidate_ref"})), "create"));
    return rows;
  }
  std::lock_guard lock(state.mutex);
  const json::Value* source = saved_source(state, source_id);
  if (edit == "delete") {
    rows.push_back(change_row("compute_source", source_id, "delete"));
    for (std::string_view list : {"models", "keys"}) {
      const json::Value* items = source != nullptr ? member(*source, list) : nullptr;
      if (items == nullptr || !items->is_array()) continue;
      for (const json::Value& item : items->get_array()) {
        rows.push_back(list == "models"
                           ? change_row("model_binding", text(member(item, "binding_id")), "delete")
                           : change_row("compute_key", text(member(item, "key_id")), "delete"));
      }
    }
    return rows;
  }
  if (!edit.empty()) rows.push_back(change_row("compute_source", source_id, "update"));
  const json::Value* edits = member(change, "key_edits");
  for (const json::Value& key : edits != nullptr && edits->is_array() ? edits->get_array() : json::Array()) {
    const std::string action = text(member(key, "action"));
    if (action == "add") rows.push_back(change_row("compute_key", "new", "create"));
    if (action == "remove") rows.push_back(change_row("compute_key", text(member(key, "key_id")), "delete"));
    if (action == "replace" || action == "set_enabled") {
      rows.push_back(change_row("compute_key", text(member(key, "key_id")), "update"));
    }
  }
  if (rows.empty()) rows.push_back(change_row("compute_source", source_id, "update"));
  return rows;
}

// The route a policy takes: a direct or inherited policy goes straight to the upstream, a manual one
// through its proxy.
json::Value route_of(const json::Value* policy, json::Value route) {
  const std::string mode =
      policy != nullptr && !policy->is_null() ? text(member(*policy, "mode")) : "inherit";
  json::Object& fields = route.as_object();
  fields["mode"] = mode;
  fields["route"] = mode == "manual" ? "proxy" : "direct";
  fields["reason"] = mode == "manual"   ? "selected_proxy"
                     : mode == "direct" ? "policy_direct"
                                        : "no_proxy_configured";
  fields["failure"] = nullptr;
  return route;
}

Followed list_compute(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* snapshot = data_of(state, "GetComputeV3");
  if (snapshot == nullptr) return std::nullopt;
  return succeeded(request, *snapshot);
}

// The models a check declares, as the candidate it makes lists them.
json::Array candidate_models(const json::Value* declared) {
  json::Array models;
  if (declared == nullptr || !declared->is_array()) return models;
  for (const json::Value& model : declared->get_array()) {
    const std::string id = text(member(model, "upstream_model_id"));
    const std::string name = text(member(model, "display_name"));
    models.push_back(json::Object{
        {"model_ref", "model/" + id},
        {"upstream_model_id", id},
        {"display_name", name.empty() ? id : name},
        {"membership", text(member(model, "membership")) == "catalog" ? "catalog" : "user_declared"},
        {"fact_basis", "registered_catalog"},
        {"selectable", true}});
  }
  return models;
}

// A check reports the models it was asked for under the name it was given, and is remembered as the
// candidate a save may add.
void check_of_request(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                      protocol::MachineEnvelope& envelope) {
  json::Value* check = envelope.data && envelope.data->is_object()
                           ? envelope.data->get_object().if_contains("check")
                           : nullptr;
  json::Value* candidate =
      check != nullptr && check->is_object() ? check->get_object().if_contains("candidate") : nullptr;
  const json::Value* asked = member(request.payload, "request");
  if (candidate == nullptr || !candidate->is_object() || asked == nullptr) return;
  json::Array models = candidate_models(member(*asked, "models"));
  if (const json::Value* name = member(*asked, "display_name"); name != nullptr && name->is_string()) {
    candidate->get_object()["display_name"] = *name;
  }
  candidate->get_object()["models"] = models;
  const std::string reference = text(at(candidate, {"candidate", "candidate_ref"}));
  json::Object remembered{{"display_name", copied(member(*candidate, "display_name"))},
                          {"models", models},
                          {"connection_option_id", copied(member(*asked, "connection_option_id"))},
                          {"target", copied(member(*check, "target"))}};
  // Members added to the check may move the candidate, so they come after its last use.
  json::Object& checked = check->get_object();
  checked["checked_model_count"] = models.size();
  checked["pages_read"] = 1;
  if (!models.empty()) checked["inference_model_id"] = copied(member(models.front(), "upstream_model_id"));
  json::Value* network = envelope.data->get_object().if_contains("network");
  const json::Value* policy = at(&request.payload, {"network_edit", "policy"});
  if (network != nullptr && network->is_object() && policy != nullptr) {
    network->get_object()["policy"] = *policy;
    if (json::Value* route = network->get_object().if_contains("route")) *route = route_of(policy, *route);
  }
  std::lock_guard lock(state.mutex);
  json::Value& candidates = state.values["candidates"];
  if (!candidates.is_object()) candidates = json::Object();
  candidates.get_object()[reference] = std::move(remembered);
}

// A new source made from a checked candidate, in the form of the snapshot's first source.
json::Value source_of_candidate(const json::Value& template_source, const json::Value& candidate,
                                std::string_view source_id) {
  json::Value source = template_source;
  json::Object& fields = source.as_object();
  fields["source_id"] = source_id;
  fields["revision"] = 1;
  fields["display_name"] = copied(member(candidate, "display_name"));
  fields["provenance"] = "registered";
  fields["state"] = "ready";
  fields.erase("additional_native_endpoints");
  if (const json::Value* target = member(candidate, "target"); target != nullptr && target->is_object()) {
    fields["target"] = *target;
  }
  if (json::Value* identity = fields.if_contains("connection_identity");
      identity != nullptr && identity->is_object()) {
    const json::Value* option = member(candidate, "connection_option_id");
    if (option != nullptr && option->is_string()) identity->get_object()["connection_option_id"] = *option;
  }
  const json::Value* template_models = member(template_source, "models");
  json::Array models;
  json::Array statuses;
  std::uint64_t ordinal = 0;
  const json::Value* declared_models = member(candidate, "models");
  for (const json::Value& declared : declared_models != nullptr && declared_models->is_array()
                                         ? declared_models->get_array()
                                         : json::Array()) {
    json::Value model =
        template_models != nullptr && template_models->is_array() && !template_models->get_array().empty()
            ? template_models->get_array().front()
            : json::Value(json::Object());
    const std::string binding = std::string(source_id) + "-" + std::to_string(++ordinal);
    json::Object& model_fields = model.as_object();
    model_fields["model_ref"] = copied(member(declared, "model_ref"));
    model_fields["binding_id"] = binding;
    model_fields["revision"] = 1;
    model_fields["upstream_model_id"] = copied(member(declared, "upstream_model_id"));
    model_fields["display_name"] = copied(member(declared, "display_name"));
    model_fields["membership"] = copied(member(declared, "membership"));
    model_fields.erase("catalog_configuration_id");
    models.push_back(std::move(model));
    statuses.push_back(json::Object{{"binding_id", binding}, {"availability", "available"}});
  }
  fields["ready_model_count"] = models.size();
  fields["models"] = std::move(models);
  fields["keys"] = json::Array{json::Object{{"key_id", "key-1"},
                                            {"generation", 1},
                                            {"fingerprint_hint", ""},
                                            {"ordinal", 0},
                                            {"enabled", true},
                                            {"model_statuses", std::move(statuses)}}};
  return source;
}

// Called with the state's lock held.
void add_candidate(ProductState& state, json::Array& sources, const json::Value& subject) {
  const std::string reference = text(at(&subject, {"candidate", "candidate_ref"}));
  const json::Value* candidate = at(state.values.if_contains("candidates"), {reference});
  if (candidate == nullptr || sources.empty()) return;
  std::string source_id;
  for (std::size_t number = sources.size() + 1; source_id.empty() || saved_source(state, source_id);
       ++number) {
    source_id = "src-added-" + std::to_string(number);
  }
  sources.push_back(source_of_candidate(sources.front(), *candidate, source_id));
}

// Each view of the key masks, whether the state holds one or a list; called with the state's lock held.
template <typename Visit>
void each_mask_view(ProductState& state, Visit visit) {
  json::Value* masks = data_of(state, "GetComputeKeyMasksV1");
  if (masks == nullptr) return;
  if (!masks->is_array()) return visit(*masks);
  for (json::Value& view : masks->get_array()) visit(view);
}

// Called with the state's lock held: the source's masks follow its revision, so they stay readable.
void advance_masks(ProductState& state, std::string_view source_id, std::uint64_t revision) {
  each_mask_view(state, [&](json::Value& view) {
    if (text(member(view, "source_id")) == source_id && view.is_object())
      view.get_object()["source_revision"] = revision;
  });
}

// Called with the state's lock held: a removed key leaves the source's masks with every one of its versions.
void remove_masks(ProductState& state, std::string_view source_id, std::string_view key_id) {
  each_mask_view(state, [&](json::Value& view) {
    json::Value* keys = view.is_object() ? view.get_object().if_contains("keys") : nullptr;
    if (text(member(view, "source_id")) == source_id && keys != nullptr && keys->is_array())
      remove_named(keys->get_array(), "key_id", key_id);
  });
}

// A save that keeps a source disabled turns it off, and a save ready to serve turns a disabled one on;
// the actions offered follow, one of turning on and off.
void turn_on_or_off(json::Object& fields, std::string_view intent) {
  const std::string state = text(fields.if_contains("state"));
  const bool off = intent == "save_disabled";
  if (off == (state == "disabled") || (!off && intent != "save_ready")) return;
  fields["state"] = off ? "disabled" : "ready";
  const json::Value* models = fields.if_contains("models");
  fields["ready_model_count"] = off || models == nullptr || !models->is_array() ? 0u : models->get_array().size();
  json::Value& actions = fields["actions"];
  if (!actions.is_array()) actions = json::Array();
  auto& offered = actions.get_array();
  erase_where(offered, [](const json::Value& action) {
    return text(&action) == "enable" || text(&action) == "disable";
  });
  offered.push_back(off ? "enable" : "disable");
}

// The keys in the order of `order`, each once; keys it leaves out follow in their order before. Each key's
// ordinal is its place.
void put_in_order(json::Array& keys, const json::Value* order) {
  json::Array ordered;
  if (order != nullptr && order->is_array()) {
    for (const json::Value& id : order->get_array()) {
      for (json::Value& key : keys) {
        if (!key.is_null() && text(member(key, "key_id")) == text(&id)) {
          ordered.push_back(std::move(key));
          key = nullptr;
        }
      }
    }
  }
  for (json::Value& key : keys) {
    if (!key.is_null()) ordered.push_back(std::move(key));
  }
  std::uint64_t place = 0;
  for (json::Value& key : ordered) {
    if (key.is_object()) key.get_object()["ordinal"] = place++;
  }
  keys = std::move(ordered);
}

// Called with the state's lock held: the decision services' lists tell of a source as Sources does, so
// each view of it names it, numbers it and calls it ready or turned off alike; a deleted one is missing
// there. `fields` is the source as Sources lists it now, none once it is deleted.
void mirror_in_decision_lists(ProductState& state, std::string_view source_id, const json::Object* fields) {
  const std::function<void(json::Value&)> visit = [&](json::Value& value) {
    if (value.is_array()) {
      for (json::Value& item : value.get_array()) visit(item);
      return;
    }
    if (!value.is_object()) return;
    json::Object& named = value.get_object();
    for (auto& entry : named) visit(entry.value());
    if (text(named.if_contains("source_id")) != source_id || text(named.if_contains("state")) == "missing" ||
        named.if_contains("state") == nullptr)
      return;
    if (fields == nullptr) {
      named["state"] = "missing";
      return;
    }
    const std::string shown = text(fields->if_contains("state"));
    named["state"] = shown == "ready" || shown == "disabled" ? shown
                     : shown == "needs_credential"            ? std::string("missing_credentials")
                                                              : std::string("unavailable");
    if (named.if_contains("display_name") != nullptr) named["display_name"] = copied(fields->if_contains("display_name"));
    if (named.if_contains("revision") != nullptr) named["revision"] = copied(fields->if_contains("revision"));
  };
  for (const std::string_view list : {"ListDecisionServicesV2", "ListDecisionServicesV3", "ListDecisionConnectionSourcesV1"}) {
    if (json::Value* listing = data_of(state, list)) visit(*listing);
  }
}

// The candidate a model of a ready source is to a plan, as the editor offers it.
json::Value plan_candidate(const json::Object& source, const json::Value& model) {
  const json::Value protocol = copied(at(source.if_contains("target"), {"upstream_protocol"}));
  const json::Value* reasoning = member(model, "native_reasoning");
  return json::Object{{"binding_id", copied(member(model, "binding_id"))},
                      {"model_configuration_id", copied(member(model, "upstream_model_id"))},
                      {"display_name", copied(member(model, "display_name"))},
                      {"reasoning", reasoning != nullptr ? *reasoning
                                                         : json::Value(json::Object{{"kind", "fixed"}, {"profile", "standard"}})},
                      {"billing_class", copied(at(&model, {"presentation", "billing_class"}))},
                      {"routable", true},
                      {"ingress_protocols", json::Array{protocol}},
                      {"native_ingress_protocols", json::Array{protocol}}};
}

// Called with the state's lock held: what the plan editor and Try a model offer follows a source turned on,
// off or deleted. Its models are candidates while it is ready, unusable while it is not, and gone with it.
// Only a source whose models the options already name is followed; `fields` is none once it is deleted.
void mirror_in_plan_options(ProductState& state, const json::Object& before, const json::Object* fields) {
  const json::Value* models = before.if_contains("models");
  if (models == nullptr || !models->is_array()) return;
  std::vector<std::string> bindings;
  for (const json::Value& model : models->get_array()) bindings.push_back(text(member(model, "binding_id")));
  const auto ours = [&](const json::Value& entry) {
    return std::ranges::find(bindings, text(member(entry, "binding_id"))) != bindings.end();
  };
  const std::string shown = fields != nullptr ? text(fields->if_contains("state")) : std::string();
  json::Value* trial = data_of(state, "GetTrialSetupSnapshotV1");
  for (json::Value* options : {data_of(state, "GetPlanEditorOptions"), trial != nullptr && trial->is_object()
                                                                           ? trial->get_object().if_contains("options")
                                                                           : nullptr}) {
    json::Value* offered = options != nullptr && options->is_object() ? options->get_object().if_contains("candidates") : nullptr;
    json::Value* unusable =
        options != nullptr && options->is_object() ? options->get_object().if_contains("unavailable_candidates") : nullptr;
    if (offered == nullptr || unusable == nullptr || !offered->is_array() || !unusable->is_array()) continue;
    const bool named = std::ranges::any_of(offered->get_array(), ours) || std::ranges::any_of(unusable->get_array(), ours);
    if (!named) continue;
    erase_where(offered->get_array(), ours);
    erase_where(unusable->get_array(), ours);
    for (const json::Value& model : fields != nullptr ? models->get_array() : json::Array()) {
      if (shown == "ready") {
        offered->get_array().push_back(plan_candidate(*fields, model));
      } else {
        unusable->get_array().push_back(json::Object{{"binding_id", copied(member(model, "binding_id"))},
                                                     {"display_name", copied(member(model, "display_name"))},
                                                     {"reason", shown == "disabled" ? "source_not_ready"
                                                                                    : "credential_unavailable"}});
      }
    }
    options->get_object()["unavailable_candidate_count"] = unusable->get_array().size();
  }
}

// Called with the state's lock held.
void edit_source(ProductState& state, json::Array& sources, const json::Value& change) {
  const std::string source_id = text(at(&change, {"subject", "source_id"}));
  const std::string edit = text(at(&change, {"edit", "action"}));
  json::Value* source = saved_source(state, source_id);
  if (edit == "delete") {
    if (source != nullptr && source->is_object()) mirror_in_plan_options(state, source->get_object(), nullptr);
    remove_named(sources, "source_id", source_id);
    mirror_in_decision_lists(state, source_id, nullptr);
    return;
  }
  if (source == nullptr || !source->is_object()) return;
  json::Object& fields = source->get_object();
  if (const json::Value* name = at(&change, {"edit", "display_name"}); edit == "rename" && name != nullptr) {
    fields["display_name"] = *name;
  }
  // Models removed leave the source, with their statuses on its keys.
  const json::Value* removed = member(change, "selected_model_refs");
  json::Value* models = fields.if_contains("models");
  if (edit == "remove_models" && removed != nullptr && removed->is_array() && models != nullptr &&
      models->is_array()) {
    for (const json::Value& reference : removed->get_array()) {
      const json::Value* model = nullptr;
      for (const json::Value& each : models->get_array()) {
        if (text(member(each, "model_ref")) == text(&reference)) model = &each;
      }
      const std::string binding = model != nullptr ? text(member(*model, "binding_id")) : std::string();
      remove_named(models->get_array(), "model_ref", text(&reference));
      json::Value* held_keys = fields.if_contains("keys");
      if (held_keys == nullptr || !held_keys->is_array() || binding.empty()) continue;
      for (json::Value& key : held_keys->get_array()) {
        json::Value* statuses = key.is_object() ? key.get_object().if_contains("model_statuses") : nullptr;
        if (statuses != nullptr && statuses->is_array()) remove_named(statuses->get_array(), "binding_id", binding);
      }
    }
    if (fields.if_contains("ready_model_count") != nullptr && text(fields.if_contains("state")) != "disabled")
      fields["ready_model_count"] = models->get_array().size();
  }
  json::Value* keys = fields.if_contains("keys");
  const json::Value* edits = member(change, "key_edits");
  if (keys != nullptr && keys->is_array() && edits != nullptr && edits->is_array()) {
    for (const json::Value& key : edits->get_array()) {
      const std::string action = text(member(key, "action"));
      const std::string key_id = text(member(key, "key_id"));
      auto& held = keys->get_array();
      if (action == "remove") {
        remove_named(held, "key_id", key_id);
        remove_masks(state, source_id, key_id);
      }
      for (json::Value& each : held) {
        if (action == "set_enabled" && text(member(each, "key_id")) == key_id) {
          each.get_object()["enabled"] = copied(member(key, "enabled"));
        }
      }
      if (action == "set_order") put_in_order(held, member(key, "key_ids"));
    }
  }
  turn_on_or_off(fields, text(member(change, "intent")));
  const std::uint64_t revision = number(fields.if_contains("revision"), 0) + 1;
  fields["revision"] = revision;
  advance_masks(state, source_id, revision);
  mirror_in_decision_lists(state, source_id, &fields);
  mirror_in_plan_options(state, fields, &fields);
}

// Called with the state's lock held: the budgets a save sets for the saved source's keys, in the budgets
// the state lists for that source. A key joins a listed budget, gets one the edit describes (a new one
// numbered after those listed), or is left without; each budget counts the keys it holds.
void budgets_edited(ProductState& state, std::string_view source_id, const json::Value& edits) {
  json::Value* listing = data_of(state, "GetComputeKeyBudgets");
  if (listing == nullptr || !listing->is_object() || text(member(*listing, "source_id")) != source_id) return;
  json::Object& page = listing->get_object();
  json::Value& bindings = page["bindings"];
  json::Value& budgets = page["budgets"];
  if (!bindings.is_object()) bindings = json::Object();
  if (!budgets.is_array()) budgets = json::Array();
  for (const json::Value& edit : edits.get_array()) {
    const std::string key = text(at(&edit, {"key", "key_id"}));
    const json::Value* assignment = member(edit, "assignment");
    const std::string intent = text(at(assignment, {"intent"}));
    if (key.empty() || assignment == nullptr) continue;
    if (intent == "unlimited") {
      bindings.get_object().erase(key);
    } else if (intent == "share") {
      bindings.get_object()[key] = copied(member(*assignment, "budget_id"));
    } else if (intent == "configure") {
      std::string id = text(member(*assignment, "budget_id"));
      for (std::size_t count = budgets.get_array().size() + 1; id.empty(); ++count) {
        const std::string named = "budget-demo-" + std::to_string(count);
        if (std::ranges::none_of(budgets.get_array(), [&](const json::Value& budget) {
              return text(at(&budget, {"definition", "budget_id"})) == named;
            }))
          id = named;
      }
      erase_where(budgets.get_array(),
                  [&](const json::Value& budget) { return text(at(&budget, {"definition", "budget_id"})) == id; });
      const json::Value* policy = member(*assignment, "policy");
      const std::uint64_t amount = number(at(policy, {"amount_micros"}), 0);
      const std::uint64_t remaining = number(member(*assignment, "initial_remaining_micros"), amount);
      const bool renews = at(policy, {"renewal"}) != nullptr && !at(policy, {"renewal"})->is_null();
      budgets.get_array().push_back(json::Object{
          {"definition", json::Object{{"budget_id", id},
                                      {"revision", number(member(*assignment, "expected_revision"), 0) + 1},
                                      {"display_name", copied(member(*assignment, "display_name"))},
                                      {"policy", copied(policy)}}},
          {"balance_micros", remaining},
          {"reserved_micros", 0u},
          {"available_micros", remaining},
          {"spent_micros", 0u},
          {"lifetime_spent_micros", 0u},
          {"next_renewal_at_ms", renews ? copied(member(*listing, "next_renewal_at_ms")) : json::Value(nullptr)},
          {"key_count", 0u}});
      bindings.get_object()[key] = id;
    }
  }
  for (json::Value& budget : budgets.get_array()) {
    if (!budget.is_object()) continue;
    const std::string id = text(at(&budget, {"definition", "budget_id"}));
    std::uint64_t held = 0;
    for (const auto& binding : bindings.get_object()) held += text(&binding.value()) == id ? 1 : 0;
    budget.get_object()["key_count"] = held;
  }
}

}  // namespace

void compute_saved(ProductState& state, const json::Value& payload) {
  const json::Value* change = inner_change(at(&payload, {"spec", "desired_state"}));
  const json::Value* subject = change != nullptr ? member(*change, "subject") : nullptr;
  if (subject == nullptr) return;
  std::lock_guard lock(state.mutex);
  json::Value* snapshot = data_of(state, "GetComputeV3");
  json::Value* sources =
      snapshot != nullptr && snapshot->is_object() ? snapshot->get_object().if_contains("sources") : nullptr;
  if (sources == nullptr || !sources->is_array()) return;
  if (text(member(*subject, "kind")) == "candidate") {
    add_candidate(state, sources->get_array(), *subject);
  } else {
    edit_source(state, sources->get_array(), *change);
    for (const json::Value* level = at(&payload, {"spec", "desired_state"}); level != nullptr;
         level = member(*level, "change")) {
      const json::Value* edits = member(*level, "key_budget_edits");
      if (edits != nullptr && edits->is_array()) budgets_edited(state, text(member(*subject, "source_id")), *edits);
    }
  }
  if (json::Value* revisions = snapshot->get_object().if_contains("revisions");
      revisions && revisions->is_object()) {
    revisions->get_object()["target"] = number(member(*revisions, "target"), 0) + 1;
  }
}

void adjust_compute_reply(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                          protocol::MachineEnvelope& envelope) {
  if (envelope.error || !envelope.data || !envelope.data->is_object()) return;
  const std::string_view operation = request.operation_id;
  if (operation == "CheckRegisteredModelConnectionV2" || operation == "CheckNativeModelConnectionV2") {
    check_of_request(state, request, envelope);
  } else if (operation == "PreviewNativeNetworkRouteV1") {
    *envelope.data = route_of(member(request.payload, "policy"), *envelope.data);
  } else if (operation.starts_with("PreviewComputeSave") || operation == "PreviewComputeKeyBudgets") {
    if (const json::Value* change = inner_change(member(request.payload, "change"))) {
      envelope.data->get_object()["changes"] = changes_of(state, *change);
    }
    // The reply file previews a fixed change; the save applies what was asked for.
    const json::Value* asked = member(request.payload, "change");
    json::Value* spec = envelope.data->get_object().if_contains("spec");
    if (operation == "PreviewComputeSave" && asked != nullptr && asked->is_object() && spec != nullptr &&
        spec->is_object()) {
      spec->get_object()["desired_state"] = *asked;
    }
    // Only plans the state holds can be affected; the reply file names one of its own.
    if (json::Value* plans = envelope.data->get_object().if_contains("affected_plan_refs");
        plans != nullptr && plans->is_array()) {
      std::lock_guard lock(state.mutex);
      const json::Value* routes = state.values.if_contains("plan_routes");
      auto& refs = plans->get_array();
      refs.erase(std::remove_if(refs.begin(), refs.end(),
                                [&](const json::Value& plan) { return at(routes, {text(&plan)}) == nullptr; }),
                 refs.end());
    }
  }
}

std::optional<Refusal> compute_save_refused(ProductState& state, const json::Value& payload) {
  // Model defaults and network settings saved with a change: the reads that show them answer from their
  // reply files, which a save cannot alter. Key budgets are followed for the source whose budgets the state
  // lists, and refused for any other.
  // Models added to a saved source come from a check of that source, which the followed state does not keep.
  // So do keys added to a saved source, whose masked forms the followed state cannot make.
  if (const json::Value* change = inner_change(at(&payload, {"spec", "desired_state"})); change != nullptr) {
    bool adds_key = false;
    const json::Value* edits = member(*change, "key_edits");
    if (text(at(change, {"subject", "kind"})) == "saved_source" && edits != nullptr && edits->is_array()) {
      for (const json::Value& edit : edits->get_array()) adds_key = adds_key || text(member(edit, "action")) == "add";
    }
    if (adds_key || text(at(change, {"edit", "action"})) == "append_models")
      return Refusal{protocol::ErrorCode::feature_not_enabled, protocol::ErrorCategory::unavailable};
  }
  for (const json::Value* level = at(&payload, {"spec", "desired_state"}); level != nullptr;
       level = member(*level, "change")) {
    const json::Value* defaults = member(*level, "default_preferences");
    const json::Value* network = member(*level, "network_edit");
    const json::Value* budgets = member(*level, "key_budget_edits");
    const bool budgets_followed = [&] {
      std::lock_guard lock(state.mutex);
      const json::Value* listing = data_of(state, "GetComputeKeyBudgets");
      return listing != nullptr && text(member(*listing, "source_id")) ==
                                       text(at(inner_change(at(&payload, {"spec", "desired_state"})), {"subject", "source_id"}));
    }();
    if ((defaults != nullptr && defaults->is_object() && !defaults->get_object().empty()) ||
        (network != nullptr && !network->is_null()) ||
        (budgets != nullptr && budgets->is_array() && !budgets->get_array().empty() && !budgets_followed)) {
      return Refusal{protocol::ErrorCode::feature_not_enabled, protocol::ErrorCategory::unavailable};
    }
  }
  return std::nullopt;
}

const Reads& compute_reads() {
  static const Reads rows = {{"ListComputeV3", &list_compute}};
  return rows;
}

}  // namespace norvane_standin::follow
