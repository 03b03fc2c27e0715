// Following the plans: a publication, a new plan, a stored draft and a plan's lifecycle change the catalogue
// as the daemon's own catalogue shows them afterwards.
#include <cctype>
#include <string>

#include "following.hpp"
#include "following_parts.hpp"
#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/application_api/plan_authoring/content_change.hpp"
#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/authoring.hpp"

namespace norvane_standin::follow {

namespace {

namespace codec = norvane_domain::json::codec;
namespace plan_authoring = norvane_application_api::plan_authoring;

// Called with the state's lock held.
json::Array* catalog_list(ProductState& state, std::string_view list) {
  // The pointer returned leads into the state itself, so it holds only under the lock and until
  // the catalogue gains a member. Callers look the list up again rather than keep it.
  json::Value* catalog = state.values.if_contains("catalog");
  if (catalog == nullptr || !catalog->is_object()) return nullptr;
  // Indexing adds the member when it is missing, and the next line turns anything but an array
  // into an empty one. Even a caller that only checks can therefore leave an empty list behind.
  json::Value& entries = catalog->get_object()[list];
  if (!entries.is_array()) entries = json::Array();
  return &entries.get_array();
}

// The result points into `plans`: adding or erasing an entry may leave it dangling, so callers
// finish with it first.
json::Value* plan_named(json::Array& plans, std::string_view plan_id) {
  for (json::Value& plan : plans) {
    if (text(member(plan, "agent_plan_id")) == plan_id) return &plan;
  }
  return nullptr;
}

// Sets the integer found by following `names` from `value` to one more than it was; nothing when there is
// no such integer.
void advance(json::Value* value, std::initializer_list<std::string_view> names) {
  // `names` must hold at least one name. All but the last are steps down through objects; the last
  // is the counter. {"head", "reference", "content_revision"} goes through head and reference,
  // then turns a content_revision of 4 into 5.
  const auto last = names.end() - 1;
  for (auto name = names.begin(); name != last; ++name) {
    if (value == nullptr || !value->is_object()) return;
    value = value->get_object().if_contains(*name);
  }
  // Looked up rather than indexed, so a plan without this counter does not gain one.
  json::Value* counted = value != nullptr && value->is_object() ? value->get_object().if_contains(*last) : nullptr;
  if (counted != nullptr) *counted = number(counted, 0) + 1;
}

// The published configuration the editor state of a content change becomes; none when it is not one.
std::optional<json::Value> authored(const json::Value& change) {
  // Works on the change alone and needs no lock. A missing editor, one that does not decode, or a
  // state without an effective record all give none, which plan_change_refused turns into a
  // refusal and plan_changed into no change.
  const json::Value* editor = member(change, "editor");
  if (editor == nullptr) return std::nullopt;
  const auto state = codec::from_value<norvane_domain::routing::PlanEditorStateV2>(*editor);
  if (!state) return std::nullopt;
  const auto record = state->effective();
  if (!record) return std::nullopt;
  return codec::to_value(*record);
}

// A model name made of the plan's name: its letters and digits in lower case, other runs as one hyphen;
// the plan's id when the name has none of those. Another plan's name is never taken.
std::string alias_for(const json::Array& plans, std::string_view name, std::string_view plan_id) {
  std::string alias;
  for (const char c : name) {
    // The cast is needed because std::isalnum is undefined for negative values. The 0x80 bound
    // keeps the result ASCII whatever the locale, so the bytes of an accented letter count as
    // separators: "Café 3" becomes "caf-3".
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      alias += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!alias.empty() && alias.back() != '-') {
      alias += '-';
    }
  }
  while (!alias.empty() && alias.back() == '-') alias.pop_back();
  // Reached with an empty alias when the name had no ASCII letter or digit; a leading separator
  // adds no hyphen, so nothing is left over.
  if (alias.empty()) alias = plan_id;
  const auto taken = [&](std::string_view candidate) {
    for (const json::Value& plan : plans) {
      if (text(member(plan, "model_alias")) == candidate) return true;
    }
    return false;
  };
  // Tries the bare name, then suffixes from 2: with "my-plan" and "my-plan-2" taken, the result is
  // "my-plan-3".
  std::string chosen = alias;
  for (int suffix = 2; taken(chosen); ++suffix) chosen = alias + "-" + std::to_string(suffix);
  return chosen;
}

// Erases every entry whose member matches, and does nothing when none does.
void remove_by(json::Array& items, std::string_view name, std::string_view id) {
  erase_where(items, [&](const json::Value& item) { return text(member(item, name)) == id; });
}

// The plans made by a create, by its creation key, kept beside the catalogue.
constexpr std::string_view creation_keys_member = "plan_creation_keys";

// The plan a create under `key` made before, when it is still there: a create sent again under the same key
// changes that plan rather than making a second one.
std::string created_under(ProductState& state, const json::Array& plans, std::string_view key) {
  // Only looks the key up. A key whose plan has since been deleted gives an empty string, so the
  // create makes a new plan and note_created then points the key at it.
  const json::Value* keys = state.values.if_contains(creation_keys_member);
  if (key.empty() || keys == nullptr || !keys->is_object()) return {};
  const std::string plan_id = text(keys->get_object().if_contains(key));
  for (const json::Value& plan : plans) {
    if (text(member(plan, "agent_plan_id")) == plan_id) return plan_id;
  }
  return {};
}

// Creates without a key are not remembered, so sending one again makes another plan.
void note_created(ProductState& state, std::string_view key, std::string_view plan_id) {
  if (key.empty()) return;
  json::Value& keys = state.values[creation_keys_member];
  if (!keys.is_object()) keys = json::Object();
  keys.get_object()[key] = plan_id;
}

// Called with the state's lock held.
void publish(ProductState& state, const json::Value& change, json::Value configuration) {
  json::Array* plans = catalog_list(state, "plans");
  if (plans == nullptr) return;
  const std::string creation_key = text(at(&change, {"target", "creation_key"}));
  const std::string made_before = created_under(state, *plans, creation_key);
  // A create whose plan is still there continues as an update of that plan, whatever intent the
  // change carries.
  const std::string intent = made_before.empty() ? text(at(&change, {"target", "intent"})) : "update";
  const std::string alias = text(at(&change, {"editor", "custom_alias"}));
  if (intent == "update") {
    json::Value* plan = plan_named(*plans, made_before.empty() ? text(at(&change, {"target", "plan_id"})) : made_before);
    // Returning here also skips the removal of the consumed draft at the end, so an update that
    // finds no plan leaves the draft in place.
    if (plan == nullptr || !plan->is_object()) return;
    json::Object& fields = plan->get_object();
    fields["desired"] = std::move(configuration);
    // The name is held both on the plan and in its head, and both are set together. Without a
    // custom alias the plan keeps the name it had.
    if (!alias.empty()) {
      fields["model_alias"] = alias;
      if (json::Value* head = fields.if_contains("head"); head != nullptr && head->is_object())
        head->get_object()["model_alias"] = alias;
    }
    advance(plan, {"head", "head_revision"});
    advance(plan, {"head", "reference", "content_revision"});
    advance(plan, {"agent_plan_revision"});
    advance(plan, {"publication", "revision"});
    advance(plan, {"revisions", "target"});
  } else if (intent == "create" && !plans->empty()) {
    std::string plan_id;
    // Counting starts from the list's size, but deletions can leave that id in use: with plan-2
    // and plan-3 left, plan-3 is tried first and plan-4 is chosen. The empty test makes the loop
    // run at least once.
    for (std::size_t count = plans->size() + 1; plan_id.empty() || plan_named(*plans, plan_id); ++count)
      plan_id = "plan-" + std::to_string(count);
    // The first plan serves as a template, so whatever is not overwritten below is carried over
    // from it. With no plan to copy, a create adds nothing.
    json::Value plan = plans->front();
    // Read before the copy gets its own id, because the template's routes are found under the old
    // one.
    const std::string template_id = text(member(plan, "agent_plan_id"));
    // A custom alias is used as it stands; plan_change_refused is where a clash with another
    // plan's name is caught.
    const std::string model = alias.empty() ? alias_for(*plans, text(member(configuration, "display_name")), plan_id)
                                            : alias;
    json::Object& fields = plan.get_object();
    fields["agent_plan_id"] = plan_id;
    fields["desired"] = std::move(configuration);
    fields["model_alias"] = model;
    fields["agent_plan_revision"] = 1u;
    if (json::Value* head = fields.if_contains("head"); head != nullptr && head->is_object()) {
      json::Object& head_fields = head->get_object();
      head_fields["head_revision"] = 1u;
      head_fields["model_alias"] = model;
      head_fields["status"] = "enabled";
      if (json::Value* reference = head_fields.if_contains("reference"); reference && reference->is_object()) {
        reference->get_object()["plan_id"] = plan_id;
        reference->get_object()["content_revision"] = 1u;
      }
    }
    json::Value* routes = state.values.if_contains("plan_routes");
    if (routes != nullptr && routes->is_object()) {
      if (const json::Value* route = routes->get_object().if_contains(template_id)) {
        // Copied first because `route` points into the same object, and adding the new plan's
        // entry may move what it points to.
        json::Value copy = *route;
        routes->get_object()[plan_id] = std::move(copy);
      }
    }
    plans->push_back(std::move(plan));
    note_created(state, creation_key, plan_id);
  }
  // Done for updates and creates alike. `plans` is not used from here on, since adding a missing
  // "drafts" list may move the catalogue's members.
  if (json::Array* drafts = catalog_list(state, "drafts")) {
    if (const std::string draft = text(at(&change, {"consumed_draft", "draft_id"})); !draft.empty())
      remove_by(*drafts, "draft_id", draft);
  }
}

// Called with the state's lock held.
void keep_draft(ProductState& state, const json::Value& change) {
  json::Array* drafts = catalog_list(state, "drafts");
  if (drafts == nullptr) return;
  const std::string draft_id = text(member(change, "draft_id"));
  // Every action other than "save" removes the draft.
  if (text(at(&change, {"action", "kind"})) != "save") {
    remove_by(*drafts, "draft_id", draft_id);
    return;
  }
  json::Value draft = copied(at(&change, {"action", "draft"}));
  if (!draft.is_object()) return;
  // The stored revision follows from the one the client expected, not from the draft held: an
  // expected 4 is stored as 5, and none as 1.
  draft.get_object()["revision"] = number(member(change, "expected_revision"), 0) + 1;
  // A draft already held is replaced where it stands, so the order of the list is kept; a new one
  // goes to the end.
  for (json::Value& held : *drafts) {
    if (text(member(held, "draft_id")) == draft_id) {
      held = std::move(draft);
      return;
    }
  }
  drafts->push_back(std::move(draft));
}

// Called with the state's lock held.
void move_lifecycle(ProductState& state, const json::Value& change) {
  json::Array* plans = catalog_list(state, "plans");
  const std::string plan_id = text(member(change, "plan_id"));
  const std::string status = text(member(change, "status"));
  json::Value* plan = plans != nullptr ? plan_named(*plans, plan_id) : nullptr;
  if (plan == nullptr || !plan->is_object()) return;
  if (status == "deleted") {
    // `plan` may dangle after this, hence the return. `plan_id` is a copy of its own, so it can
    // still be used to drop the plan's routes.
    remove_by(*plans, "agent_plan_id", plan_id);
    if (json::Value* routes = state.values.if_contains("plan_routes"); routes && routes->is_object())
      routes->get_object().erase(plan_id);
    return;
  }
  json::Value* head = plan->get_object().if_contains("head");
  if (head != nullptr && head->is_object()) head->get_object()["status"] = status;
  advance(plan, {"head", "head_revision"});
  advance(plan, {"revisions", "target"});
}

}  // namespace

// Decides without applying anything. The lock is released on return, so the plan may be gone by
// the time plan_changed runs; publish and move_lifecycle look it up again.
std::optional<Refusal> plan_change_refused(ProductState& state, const json::Value& change) {
  const std::string schema = text(member(change, "schema"));
  if (schema == plan_authoring::plan_content_change_schema) {
    if (!authored(change)) return Refusal{protocol::ErrorCode::invalid_arguments, protocol::ErrorCategory::usage};
    const bool update = text(at(&change, {"target", "intent"})) == "update";
    std::lock_guard lock(state.mutex);
    json::Array* plans = catalog_list(state, "plans");
    // A create sent again under its creation key is the plan it made.
    const std::string plan_id = update ? text(at(&change, {"target", "plan_id"}))
                                : plans == nullptr ? std::string()
                                                   : created_under(state, *plans, text(at(&change, {"target", "creation_key"})));
    if (update && (plans == nullptr || plan_named(*plans, plan_id) == nullptr))
      return Refusal{protocol::ErrorCode::resource_not_found, protocol::ErrorCategory::not_found};
    // A model name is one plan's: another plan's is refused.
    const std::string alias = text(at(&change, {"editor", "custom_alias"}));
    // `plan_id` is empty for a first create, so any plan holding the alias causes a refusal. For
    // an update or a repeated create it names the plan itself, which may keep its own alias;
    // otherwise a repeated create would be refused over the name it took the first time.
    if (plans != nullptr && !alias.empty()) {
      for (const json::Value& plan : *plans) {
        if (text(member(plan, "model_alias")) == alias && text(member(plan, "agent_plan_id")) != plan_id)
          return Refusal{protocol::ErrorCode::revision_conflict, protocol::ErrorCategory::conflict};
      }
    }
    return std::nullopt;
  }
  if (schema == plan_authoring::plan_lifecycle_change_schema) {
    std::lock_guard lock(state.mutex);
    json::Array* plans = catalog_list(state, "plans");
    if (plans == nullptr || plan_named(*plans, text(member(change, "plan_id"))) == nullptr)
      return Refusal{protocol::ErrorCode::resource_not_found, protocol::ErrorCategory::not_found};
    return std::nullopt;
  }
  if (schema == norvane_domain::agent_plan::plan_draft_change_schema) return std::nullopt;
  // A return to an earlier publication needs the publications the demo does not keep.
  return Refusal{protocol::ErrorCode::feature_not_enabled, protocol::ErrorCategory::unavailable};
}

// Each branch takes the lock before calling its helper, and the helpers must not take it again
// because std::mutex is not recursive. A change with any other schema leaves the state as it is.
void plan_changed(ProductState& state, const json::Value& change) {
  const std::string schema = text(member(change, "schema"));
  if (schema == plan_authoring::plan_content_change_schema) {
    auto configuration = authored(change);
    if (!configuration) return;
    std::lock_guard lock(state.mutex);
    publish(state, change, std::move(*configuration));
  } else if (schema == plan_authoring::plan_lifecycle_change_schema) {
    std::lock_guard lock(state.mutex);
    move_lifecycle(state, change);
  } else if (schema == norvane_domain::agent_plan::plan_draft_change_schema) {
    std::lock_guard lock(state.mutex);
    keep_draft(state, change);
  }
}

std::optional<json::Value> published_configuration(const json::Value& change) { return authored(change); }

}  // namespace norvane_standin::follow
