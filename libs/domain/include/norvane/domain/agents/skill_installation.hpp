#pragma once

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::agents {

// How the collaboration skill file installed for an agent is held: written by this system's own skill
// installation, or someone else's file with identical content, used as it is.
enum class CollaborationSkillFileOwnership { managed, borrowed_identical };
NORVANE_JSON_ENUM(CollaborationSkillFileOwnership, "CollaborationSkillFileOwnership", json::codec::strings_only,
                  {CollaborationSkillFileOwnership::managed, "managed"},
                  {CollaborationSkillFileOwnership::borrowed_identical, "borrowed_identical"});

}  // namespace norvane_domain::agents
