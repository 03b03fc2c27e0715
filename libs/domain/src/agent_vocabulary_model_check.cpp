#include "norvane/domain/agent_vocabulary/model_check.hpp"

#include <array>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_vocabulary {
NORVANE_JSON_DEFINE(AgentModelSurfaceV2);

std::string_view display_name(AgentModelSurfaceV2 surface) {
  // "dsh_cli" is the harness's default front end, which runs in a browser: it is shown as the web one.
  static constexpr std::array<std::string_view, 9> names = {
      "Codex CLI", "Codex Desktop",            "Claude Code CLI", "Qoder CLI", "Pi CLI", "DeepSeek Harness Web",
      "DeepSeek Harness Desktop", "OpenCode", "Hermes"};
  return names[static_cast<std::size_t>(surface)];
}

}  // namespace norvane_domain::agent_vocabulary
