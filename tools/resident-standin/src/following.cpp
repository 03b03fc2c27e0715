#include "following.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "following_parts.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/stored_plan.hpp"

namespace norvane_standin {

namespace follow {

const json::Value* at(const json::Value* value, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (value == nullptr) return nullptr;
    value = member(*value, name);
  }
  return value;
}

json::Value copied(const json::Value* value) {
  return value != nullptr ? *value : json::Value(nullptr);
}

std::string text(const json::Value* value) {
  return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

json::Value* data_of(ProductState& state, std::string_view operation) {
  json::Value* data = state.values.if_contains("data");
  return data != nullptr && data->is_object() ? data->get_object().if_contains(operation) : nullptr;
}

bool contains_folded(std::string_view text, std::string_view word) {
  const auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::ranges::search(text, word, {}, fold, fold).begin() != text.end();
}

std::uint64_t number(const json::Value* value, std::uint64_t otherwise) {
  if (value == nullptr) return otherwise;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0) return static_cast<std::uint64_t>(value->get_int64());
  if (value->is_string()) {
    const std::string_view digits = value->get_string();
    std::uint64_t read = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size()) return read;
  }
  return otherwise;
}

}  // namespace follow

namespace {

namespace codec = norvane_domain::json::codec;
using follow::at;
using follow::Followed;
using follow::text;

// The plan of the catalogue with that id; called with the state's lock held.
json::Value* followed_catalog_plan(ProductState& state, std::string_view plan_id) {
  json::Value* plans = state.values.if_contains("catalog");
  plans = plans != nullptr && plans->is_object() ? plans->get_object().if_contains("plans") : nullptr;
  if (plans == nullptr || !plans->is_array()) return nullptr;
  for (json::Value& plan : plans->get_array()) {
    if (text(member(plan, "agent_plan_id")) == plan_id) return &plan;
  }
  return nullptr;
}

void name_followed_plan(json::Value* holder, std::string_view plan_id) {
  json::Value* reference =
      holder != nullptr && holder->is_object() ? holder->get_object().if_contains("reference") : nullptr;
  if (reference != nullptr && reference->is_object()) reference->get_object()["plan_id"] = plan_id;
}

// The preview of a published plan's new content carries the route the plan compiles to, under the plan's own
// id and head, and the configuration the change publishes; the preview of any other change is the reply
// file's.
Followed followed_plan_preview(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const json::Value* change = member(request.payload, "change");
  if (text(at(change, {"schema"})) != "norvane.plan-content-change/v2" ||
      text(at(change, {"target", "intent"})) != "update") {
    return std::nullopt;
  }
  auto preview = reply_data_file("PreviewAgentPlanChange", "content");
  auto published = follow::published_configuration(*change);
  const std::string plan_id = text(at(change, {"target", "plan_id"}));
  std::lock_guard lock(state.mutex);
  const json::Value* plan = followed_catalog_plan(state, plan_id);
  const json::Value* route = at(state.values.if_contains("plan_routes"), {plan_id});
  if (!preview || !preview->is_object() || plan == nullptr || route == nullptr) return std::nullopt;
  json::Object& reply = preview->get_object();
  if (const json::Value* head = member(*plan, "head")) reply["before_head"] = *head;
  if (const json::Value* revisions = member(*plan, "revisions")) reply["expected_revisions"] = *revisions;
  json::Value* version = reply.if_contains("plan_version");
  if (version != nullptr && version->is_object()) {
    json::Object& fields = version->get_object();
    fields["compiled"] = *route;
    if (published) {
      fields["configuration"] = std::move(*published);
    } else if (const json::Value* desired = member(*plan, "desired"); desired != nullptr && desired->is_object()) {
      json::Value configuration = *desired;
      if (const json::Value* name = at(change, {"editor", "display_name"}); name && name->is_string()) {
        configuration.get_object()["display_name"] = *name;
      }
      fields["configuration"] = std::move(configuration);
    }
  }
  name_followed_plan(reply.if_contains("before_head"), plan_id);
  name_followed_plan(reply.if_contains("plan_head"), plan_id);
  name_followed_plan(version, plan_id);
  return succeeded(request, std::move(*preview));
}

// The bindings a plan's authoring names anywhere: its candidates, lists and branches.
void bindings_named(const json::Value& value, std::vector<std::string>& found) {
  if (value.is_array()) {
    for (const json::Value& item : value.get_array()) bindings_named(item, found);
  } else if (value.is_object()) {
    for (const auto& entry : value.get_object()) {
      if (entry.key() == "binding_id" && entry.value().is_string()) found.emplace_back(entry.value().get_string());
      else bindings_named(entry.value(), found);
    }
  }
}

// What Codex can use is told of the plan's own models: a limit a model of the options brings stands only
// for the models the plan routes to, and is gone where the plan has none of them.
void limit_to_plan_models(json::Object& options, const json::Value& desired) {
  std::vector<std::string> plan_bindings;
  bindings_named(desired, plan_bindings);
  json::Value* capabilities = options.if_contains("codex_capabilities");
  json::Value* limitations = capabilities != nullptr && capabilities->is_object()
                                 ? capabilities->get_object().if_contains("limitations")
                                 : nullptr;
  if (limitations == nullptr || !limitations->is_array()) return;
  for (json::Value& limitation : limitations->get_array()) {
    json::Value* bindings = limitation.is_object() ? limitation.get_object().if_contains("binding_ids") : nullptr;
    if (bindings == nullptr || !bindings->is_array()) continue;
    follow::erase_where(bindings->get_array(), [&](const json::Value& binding) {
      return std::ranges::find(plan_bindings, text(&binding)) == plan_bindings.end();
    });
  }
  follow::erase_where(limitations->get_array(), [](const json::Value& limitation) {
    const json::Value* bindings = member(limitation, "binding_ids");
    return bindings != nullptr && bindings->is_array() && bindings->get_array().empty();
  });
}

// The editor opens on the plan it was asked for (the plan to author, or the published plan whose form it
// edits): its published form, name and models.
Followed followed_editor_options(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::string plan_id = text(at(&request.payload, {"authoring", "plan_id"}));
  if (plan_id.empty()) plan_id = text(at(&request.payload, {"published_plan", "plan_id"}));
  if (plan_id.empty()) return std::nullopt;
  std::lock_guard lock(state.mutex);
  // The options the state gives (the models its sources offer), else the reply file's.
  std::optional<json::Value> options;
  if (const json::Value* given = follow::data_of(state, "GetPlanEditorOptions")) options = *given;
  else options = reply_data_file("GetPlanEditorOptions");
  if (!options || !options->is_object()) return std::nullopt;
  const json::Value* plan = followed_catalog_plan(state, plan_id);
  const json::Value* desired = plan != nullptr ? member(*plan, "desired") : nullptr;
  json::Value* authoring = options->get_object().if_contains("authoring");
  if (desired == nullptr || authoring == nullptr || !authoring->is_object()) return std::nullopt;
  const auto read = codec::from_value<norvane_domain::routing::AgentPlanAuthoringV2>(*desired);
  if (!read) return std::nullopt;
  const auto editor = read->editor(text(member(*plan, "model_alias")));
  if (!editor) return std::nullopt;
  json::Object& fields = authoring->get_object();
  fields["editor"] = codec::to_value(*editor);
  fields["plan_id"] = plan_id;
  fields["expected_head_revision"] = follow::number(at(plan, {"head", "head_revision"}), 0);
  fields["required_choices"] = json::Array();
  limit_to_plan_models(options->get_object(), *desired);
  return succeeded(request, std::move(*options));
}

// A restore the followed state cannot follow is refused at its preview.
Followed followed_restore_preview(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const auto refused = follow::restore_refused(state, request.payload);
  if (!refused) return std::nullopt;
  return error_envelope(request.request_id, refused->code, refused->category);
}

const std::map<std::string, follow::Read, std::less<>>& followed_reads() {
  static const std::map<std::string, follow::Read, std::less<>> table = [] {
    std::map<std::string, follow::Read, std::less<>> rows = {
        {"PreviewAgentPlanChange", &followed_plan_preview},
        {"GetPlanEditorOptions", &followed_editor_options},
        {"PreviewAgentConnectionRestore", &followed_restore_preview},
    };
    for (const auto& [operation, read] : follow::observation_reads()) rows.emplace(operation, read);
    for (const auto& [operation, read] : follow::compute_reads()) rows.emplace(operation, read);
    for (const auto& [operation, read] : follow::login_reads()) rows.emplace(operation, read);
    for (const auto& [operation, read] : follow::agent_reads()) rows.emplace(operation, read);
    return rows;
  }();
  return table;
}

}  // namespace

bool following(ProductState& state) {
  std::lock_guard lock(state.mutex);
  const json::Value* follows = state.values.if_contains("follows_changes");
  return follows != nullptr && follows->is_bool() && follows->get_bool();
}

std::expected<void, std::string> prepare_following(ProductState& state) {
  if (!following(state)) return {};
  std::lock_guard lock(state.mutex);
  const json::Value* routes = state.values.if_contains("plan_routes");
  if (routes == nullptr || !routes->is_object()) return {};
  for (const auto& entry : routes->get_object()) {
    auto compiled = codec::from_value<norvane_domain::routing::CompiledAgentPlanV1>(entry.value());
    if (!compiled)
      return std::unexpected("the route of plan " + std::string(entry.key()) + " is not a stored plan");
    json::Value* plan = followed_catalog_plan(state, entry.key());
    if (plan == nullptr || !plan->is_object()) continue;
    const std::string digest(compiled->body().materialized_route_digest.text());
    plan->get_object()["editable_route_digest"] = digest;
    plan->get_object()["materialized_route_digest"] = digest;
  }
  return {};
}

std::optional<protocol::MachineEnvelope> followed_answer(ProductState& state,
                                                         const protocol::LocalControlWireRequestV2& request) {
  const auto found = followed_reads().find(request.operation_id);
  if (found == followed_reads().end() || !following(state)) return std::nullopt;
  return found->second(state, request);
}

void follow_answered(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                     protocol::MachineEnvelope& envelope) {
  if (envelope.error || !following(state)) return;
  follow::adjust_compute_reply(state, request, envelope);
  const std::string_view operation = request.operation_id;
  if (operation == "ApplyAgentConnectionChange") follow::agent_settings_changed(state, request.payload);
  if (operation == "ApplyAgentConnectionRestore") follow::agent_restored(state, request.payload);
  if (operation == "ApplySubscriptionCheck") follow::subscription_checked(state, request.payload);
  // The same operation previews a decision service's change; only its apply carries an idempotency key.
  if (operation.starts_with("ApplyDecisionService") && member(request.payload, "idempotency_key") != nullptr)
    follow::decision_service_saved(state, operation, request.payload);
  if (request.operation_id == "ApplyComputeSave") follow::compute_saved(state, request.payload);
}

}  // namespace norvane_standin
