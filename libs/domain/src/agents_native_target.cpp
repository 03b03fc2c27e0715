/*
 * Defines the JSON codecs of the native target types and checks a target by its configuration root
 * alone, answering 255 or 2.
 */
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::agents {

NORVANE_JSON_DEFINE(AgentNativeTargetV1);
NORVANE_JSON_DEFINE(AgentManagementSkillSelectionV1);

std::uint8_t AgentNativeTargetV1::validate() const {
  return text_rules::absolute_path(std::get<HermesNativeTarget>(*this).config_root) ? 255 : 2;
}

}  // namespace norvane_domain::agents
