/*
 * Puts the JSON codec definitions of the agent-read category, stage, counts and timing types
 * together.
 */
#include "norvane/diagnostics/agent_read.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::agent_read {
NORVANE_JSON_DEFINE(AgentReadCategory);
NORVANE_JSON_DEFINE(AgentReadStage);
NORVANE_JSON_DEFINE(AgentReadCounts);
NORVANE_JSON_DEFINE(AgentReadTiming);
}  // namespace norvane_diagnostics::agent_read
