#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

// The agent vocabulary that the control protocol's agent checks carry or test.
namespace norvane_domain::agent_vocabulary {

// The agent surface through which a live check calls models.
enum class AgentModelSurfaceV2 : unsigned char {
  codex_cli,
  codex_desktop,
  claude_cli,
  qoder_cli,
  pi_cli,
  dsh_cli,
  dsh_desktop,
  opencode_cli,
  hermes_cli,
};
NORVANE_JSON_ENUM(AgentModelSurfaceV2, "AgentModelSurfaceV2", json::codec::strings_only,
                  {AgentModelSurfaceV2::codex_cli, "codex_cli"},
                  {AgentModelSurfaceV2::codex_desktop, "codex_desktop"},
                  {AgentModelSurfaceV2::claude_cli, "claude_cli"},
                  {AgentModelSurfaceV2::qoder_cli, "qoder_cli"}, {AgentModelSurfaceV2::pi_cli, "pi_cli"},
                  {AgentModelSurfaceV2::dsh_cli, "dsh_cli"},
                  {AgentModelSurfaceV2::dsh_desktop, "dsh_desktop"},
                  {AgentModelSurfaceV2::opencode_cli, "opencode_cli"},
                  {AgentModelSurfaceV2::hermes_cli, "hermes_cli"});

// The name under which checks show a surface to the user, the same in every language.
std::string_view display_name(AgentModelSurfaceV2 surface);

// A client model name travels on one line of an agent's configuration: it must be non-empty and hold no
// NUL, line feed or carriage return.
constexpr bool valid_client_model_name(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

}  // namespace norvane_domain::agent_vocabulary
