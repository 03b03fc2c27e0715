#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/agents/model_budget_conflict.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::agents {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

const std::string budget_blocker_head =
    R"({"agent_kind":"qoder","context_id":"c1","plan_id":"p","model_alias":"m","reason":"capacity_reduced",)"
    R"("declared":{"context_window_tokens":200000,"max_output_tokens":8192})";

// A report is passed on exactly as read, whatever its members say to each other.
TEST(AgentModelBudgetConflict, PassedOnAsRead) {
  const std::string conflict_rows_both =
      budget_blocker_head +
      R"(,"proposed":{"context_window_tokens":0,"max_output_tokens":18446744073709551615}})";
  check_text_rows<AgentModelBudgetConflictV1>({
      {R"({"blockers":[],"schema":"norvane.agent-model-budget-conflict/v1"})",
       R"({"schema":"norvane.agent-model-budget-conflict/v1","blockers":[]})"},
      {R"({"schema":"","blockers":[)" + conflict_rows_both + "]}",
       R"({"schema":"","blockers":[)" + conflict_rows_both + "]}"},
      {R"({"schema":"other/v9","blockers":[)" + budget_blocker_head + "}]}",
       R"({"schema":"other/v9","blockers":[)" + budget_blocker_head + R"(,"proposed":null}]})"},
      {R"({"schema":"s"})", "error: missing field `blockers`"},
      {R"({"schema":"s","blockers":null})", "error: invalid type: null, expected a sequence"},
      {R"({"schema":"s","blockers":[],"agents":[]})",
       "error: unknown field `agents`, expected `schema` or `blockers`"},
      {R"(["s",[]])", "error: invalid type: sequence, expected struct AgentModelBudgetConflictV1"},
      {R"({"schema":"s","blockers":[],"schema":"t"})", "error: duplicate field `schema`"},
  });
  check_text_rows<AgentModelBudgetBlockerV1>({
      {R"({"proposed":null,"declared":{"max_output_tokens":2,"context_window_tokens":1},"reason":"plan_missing",)"
       R"("model_alias":"Not An Alias","plan_id":"","context_id":"","agent_kind":"hermes"})",
       R"({"agent_kind":"hermes","context_id":"","plan_id":"","model_alias":"Not An Alias","reason":"plan_missing",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":2},"proposed":null})"},
      {budget_blocker_head + R"(,"proposed":{"context_window_tokens":300000,"max_output_tokens":9000}})",
       budget_blocker_head + R"(,"proposed":{"context_window_tokens":300000,"max_output_tokens":9000}})"},
      {R"({"agent_kind":"pi","context_id":"c","plan_id":"p","model_alias":"m","reason":"budget_unavailable",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":1},"proposed":{"context_window_tokens":1,"max_output_tokens":1}})",
       R"({"agent_kind":"pi","context_id":"c","plan_id":"p","model_alias":"m","reason":"budget_unavailable",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":1},"proposed":{"context_window_tokens":1,"max_output_tokens":1}})"},
      {R"({"agent_kind":"pi","context_id":"c","plan_id":"p","model_alias":"m","reason":"plan_missing","declared":null})",
       "error: invalid type: null, expected struct AgentModelTokenBudgetV1"},
      {R"({"agent_kind":"pi","context_id":"c","plan_id":"p","model_alias":"m","reason":"plan_missing"})",
       "error: missing field `declared`"},
      {budget_blocker_head + R"(,"note":1})",
       "error: unknown field `note`, expected one of `agent_kind`, `context_id`, `plan_id`, `model_alias`, "
       "`reason`, `declared`, `proposed`"},
      {R"(["qoder","c1","p","m","plan_missing",{"context_window_tokens":1,"max_output_tokens":1},null])",
       "error: invalid type: sequence, expected struct AgentModelBudgetBlockerV1"},
      {R"({"agent_kind":"qoder","context_id":"c1","plan_id":"p","model_alias":"m","reason":"Capacity_Reduced",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":1}})",
       "error: unknown variant `Capacity_Reduced`, expected one of `capacity_reduced`, `plan_missing`, "
       "`budget_unavailable`"},
      {R"({"agent_kind":"qoder","context_id":"c1","plan_id":"p","model_alias":"m","reason":{"plan_missing":null},)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":1}})",
       "error: invalid type: map, expected a string"},
      {R"({"agent_kind":"qoder","context_id":1,"plan_id":"p","model_alias":"m","reason":"plan_missing",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":1}})",
       "error: invalid type: integer `1`, expected a string"},
  });
  check_text_rows<AgentModelTokenBudgetV1>({
      {R"({"max_output_tokens":0,"context_window_tokens":18446744073709551615})",
       R"({"context_window_tokens":18446744073709551615,"max_output_tokens":0})"},
      {R"({"context_window_tokens":-1,"max_output_tokens":0})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"context_window_tokens":1.5,"max_output_tokens":0})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"context_window_tokens":1e3,"max_output_tokens":0})",
       "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"context_window_tokens":"1","max_output_tokens":0})",
       "error: invalid type: string \"1\", expected u64"},
      {R"({"context_window_tokens":18446744073709551616,"max_output_tokens":0})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
  });
  check_value_rows<AgentModelTokenBudgetV1>({
      {R"({"context_window_tokens":1e3,"max_output_tokens":0})",
       "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"context_window_tokens":1.0,"max_output_tokens":0})",
       "error: invalid type: floating point `1.0`, expected u64"},
  });
}

}  // namespace
}  // namespace norvane_domain::agents
