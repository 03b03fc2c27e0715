#include "norvane/domain/agents/settings_spec.hpp"

#include <optional>

namespace norvane_domain::agents {

namespace {

// The "intent" text of a member; a missing member is `fallback`, anything unreadable an empty text.
std::optional<std::string_view> intent_of(const json::Object& spec, std::string_view member,
                                          std::optional<std::string_view> fallback) {
  const json::Value* value = spec.if_contains(member);
  if (value == nullptr || value->is_null()) return fallback;
  const json::Object* facet = value->if_object();
  const json::Value* intent = facet ? facet->if_contains("intent") : nullptr;
  if (intent == nullptr || !intent->is_string()) return std::string_view();
  return std::string_view(intent->get_string());
}

}  // namespace

bool AgentSettingsSpecV2::is_restore_only() const {
  const json::Object* spec = value.if_object();
  if (spec == nullptr) return false;
  if (intent_of(*spec, "access_token", "keep") != "keep") return false;
  bool restored = false;
  // A missing model or collaboration facet keeps; a missing (or null) management skill is absent.
  for (auto [member, fallback] : {std::pair<std::string_view, std::optional<std::string_view>>{"model", "keep"},
                                  {"collaboration", "keep"},
                                  {"management_skill", std::nullopt}}) {
    auto intent = intent_of(*spec, member, fallback);
    if (!intent) continue;
    if (*intent == "restore") {
      restored = true;
    } else if (*intent != "keep") {
      return false;
    }
  }
  return restored;
}

}  // namespace norvane_domain::agents
