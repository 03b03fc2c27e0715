/*
 * Carries a plan change into the state along one of two routes: full following, handed on whole to
 * the following module, or a rename within the catalogue. The rename first reads what it needs
 * from the change and takes the lock only once that is complete.
 */
#include "plan_catalog_follow.hpp"

#include <string_view>

#include "following.hpp"
#include "following_parts.hpp"
#include "norvane/application_api/plan_authoring/content_change.hpp"

namespace norvane_standin {

namespace {

// Accepts null and passes it on, so lookups can be chained through a missing "target" or "editor"
// without a test at each step.
const json::Value* text_member(const json::Value* value, std::string_view name) {
  const json::Value* found = value ? member(*value, name) : nullptr;
  return found && found->is_string() ? found : nullptr;
}

}  // namespace

void follow_plan_change(ProductState& state, const json::Value& change) {
  if (following(state)) return follow::plan_changed(state, change);
  const json::Value* schema = text_member(&change, "schema");
  if (!schema || schema->get_string() != norvane_application_api::plan_authoring::plan_content_change_schema)
    return;
  const json::Value* target = member(change, "target");
  const json::Value* intent = text_member(target, "intent");
  const json::Value* plan_id = text_member(target, "plan_id");
  const json::Value* name = text_member(member(change, "editor"), "display_name");
  // Only updates are carried over; a change lacking the id or the new name ends here, before the
  // lock.
  if (!intent || intent->get_string() != "update" || !plan_id || !name) return;

  std::lock_guard lock(state.mutex);
  const json::Value* follows = state.values.if_contains("catalog_follows_applies");
  if (!follows || !follows->is_bool() || !follows->get_bool()) return;
  json::Value* catalog = state.values.if_contains("catalog");
  json::Value* plans = catalog && catalog->is_object() ? catalog->get_object().if_contains("plans") : nullptr;
  if (!plans || !plans->is_array()) return;
  for (json::Value& plan : plans->get_array()) {
    const json::Value* id = text_member(&plan, "agent_plan_id");
    if (!id || id->get_string() != plan_id->get_string()) continue;
    json::Value* desired = plan.get_object().if_contains("desired");
    if (desired && desired->is_object()) desired->get_object()["display_name"] = *name;
    // Ends the search at the first matching id, even when that entry had no desired record to
    // rename.
    return;
  }
}

}  // namespace norvane_standin
