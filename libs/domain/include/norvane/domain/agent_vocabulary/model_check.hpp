#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// The agent vocabulary that the control protocol's error record and agent checks carry or test. Deliberately
// minimal: the model budget conflict is carried as the JSON it came in until the agent model budget rules
// arrive with the agent vocabulary itself.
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

// The report that a change would break agents' model budgets. Carried whole: an object, kept as read.
struct AgentModelBudgetConflictV1 {
  json::Value value = json::Object();
  friend bool operator==(const AgentModelBudgetConflictV1& a, const AgentModelBudgetConflictV1& b) {
    return json::equal(a.value, b.value);
  }
};

}  // namespace norvane_domain::agent_vocabulary

namespace norvane_domain::json::codec {

template <>
struct Codec<agent_vocabulary::AgentModelBudgetConflictV1> {
  template <class Node>
  static Result<agent_vocabulary::AgentModelBudgetConflictV1> read(const Node& node, const ReadContext&) {
    if (node.kind() != Kind::object)
      return std::unexpected(invalid_type(node, "struct AgentModelBudgetConflictV1"));
    return agent_vocabulary::AgentModelBudgetConflictV1{node.to_value()};
  }
  template <class W>
  static void write(const agent_vocabulary::AgentModelBudgetConflictV1& conflict, W& writer) {
    writer.value(conflict.value);
  }
};

}  // namespace norvane_domain::json::codec
