/*
 * Pins the JSON names of the agent enumerations, the order in which collections of them are
 * written, and the display names of the model surfaces. The names are stored and exchanged as
 * text, so a changed spelling or order shows up here as a changed string.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/delegation/harness.hpp"

namespace norvane_domain {
namespace {

using agent_vocabulary::AgentModelSurfaceV2;
using agents::AgentIngressProtocolV1;
using agents::AgentKindV1;
using delegation::WorkerHarnessV1;
using testing::check_text_rows;

// Matching is exact: Codex with a capital is refused, and so is the object form {"codex":null},
// since these enumerations take a plain string and nothing else.
TEST(AgentVocabulary, NamesAreExactStrings) {
  check_text_rows<AgentKindV1>({
      {R"("deepseek_harness")", R"("deepseek_harness")"},
      {R"("Codex")",
       "error: unknown variant `Codex`, expected one of `codex`, `claude_code`, `qoder`, `pi`, `deepseek_harness`, "
       "`opencode`, `hermes`"},
      {R"({"codex":null})", "error: invalid type: map, expected a string"},
      {"0", "error: invalid type: integer `0`, expected a string"},
  });
  check_text_rows<AgentIngressProtocolV1>({
      {R"("chat_completions")", R"("chat_completions")"},
      {R"("chat-completions")",
       "error: unknown variant `chat-completions`, expected one of `responses`, `messages`, `chat_completions`"},
      {R"({"name":null})", "error: invalid type: map, expected a string"},
  });
  check_text_rows<AgentModelSurfaceV2>({
      {R"("dsh_cli")", R"("dsh_cli")"},
      {R"({"name":null})", "error: invalid type: map, expected a string"},
      {"null", "error: invalid type: null, expected a string"},
  });
  check_text_rows<WorkerHarnessV1>({
      {R"("opencode")", R"("opencode")"},
      {R"({"name":null})", "error: invalid type: map, expected a string"},
  });
}

// A std::set orders by enumerator value, so codex_cli comes out before hermes_cli although it was
// read second, and the repeated hermes_cli is merged. A vector keeps both order and repeats.
// Reordering the enumerators would change the written sets.
TEST(AgentVocabulary, SurfaceSetsMergeInDeclarationOrderAndListsKeepTheirs) {
  check_text_rows<std::set<AgentModelSurfaceV2>>({
      {R"(["hermes_cli","codex_cli","hermes_cli"])", R"(["codex_cli","hermes_cli"])"},
      {"[]", "[]"},
      {R"(["codex_cli",1])", "error: invalid type: integer `1`, expected a string"},
  });
  check_text_rows<std::vector<AgentIngressProtocolV1>>({
      {R"(["messages","responses","messages"])", R"(["messages","responses","messages"])"},
  });
  EXPECT_LT(WorkerHarnessV1::codex_cli, WorkerHarnessV1::opencode);
}

// Display names are separate from the JSON names and cannot be derived from them: dsh_cli is shown
// as DeepSeek Harness Web, and opencode_cli loses its CLI suffix.
TEST(AgentVocabulary, SurfaceDisplayNames) {
  const std::pair<AgentModelSurfaceV2, std::string_view> names[] = {
      {AgentModelSurfaceV2::codex_cli, "Codex CLI"},
      {AgentModelSurfaceV2::codex_desktop, "Codex Desktop"},
      {AgentModelSurfaceV2::claude_cli, "Claude Code CLI"},
      {AgentModelSurfaceV2::qoder_cli, "Qoder CLI"},
      {AgentModelSurfaceV2::pi_cli, "Pi CLI"},
      {AgentModelSurfaceV2::dsh_cli, "DeepSeek Harness Web"},
      {AgentModelSurfaceV2::dsh_desktop, "DeepSeek Harness Desktop"},
      {AgentModelSurfaceV2::opencode_cli, "OpenCode"},
      {AgentModelSurfaceV2::hermes_cli, "Hermes"},
  };
  for (const auto& [surface, name] : names) EXPECT_EQ(agent_vocabulary::display_name(surface), name);
}

}  // namespace
}  // namespace norvane_domain
