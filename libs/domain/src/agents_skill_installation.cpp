#include "norvane/domain/agents/skill_installation.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agents {
NORVANE_JSON_DEFINE(CollaborationSkillFileOwnership);
}  // namespace norvane_domain::agents
