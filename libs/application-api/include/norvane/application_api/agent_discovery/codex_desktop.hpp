#pragma once

#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// Where the daemon's agent discovery puts the separate Codex desktop instance. The launch's preparation
// checks the layout before it touches the disk; reading the view checks only its shape.
namespace norvane_application_api::agent_discovery {

namespace codec = norvane_domain::json::codec;
using codec::field;

struct CodexDesktopInstanceViewV1 {
  std::string codex_home;         // the instance's own settings, sign-in and sessions
  std::string user_data;          // the desktop app's data
  std::string source_codex_home;  // the user's ordinary Codex home, whose skills are shared
  std::string shared_skills;      // read by every instance by itself; names there are not linked
};
NORVANE_JSON_RECORD(CodexDesktopInstanceViewV1, "CodexDesktopInstanceViewV1", codec::strict,
                    field("codex_home", &CodexDesktopInstanceViewV1::codex_home),
                    field("user_data", &CodexDesktopInstanceViewV1::user_data),
                    field("source_codex_home", &CodexDesktopInstanceViewV1::source_codex_home),
                    field("shared_skills", &CodexDesktopInstanceViewV1::shared_skills));

}  // namespace norvane_application_api::agent_discovery
