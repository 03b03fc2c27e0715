/*
 * Pins how agent model selections are read from JSON, written back, validated and reduced to plan
 * ids. The text rows pair an input with its exact compact output or its refusal message, so member
 * order and wording both count. The validation cases must first decode through the selection
 * helper, because they concern faults that only validate reports. The last checks take a decoded
 * selection and look at the plan ids it yields.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <optional>
#include <string>

#include "norvane/domain/agents/settings.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_domain {
namespace {

namespace codec = json::codec;
using agents::AgentModelSelectionV2;
using testing::check_text_rows;

// The first row gives the mode last and a repeated plan id; it is written with the mode first and
// ["b","a","b"] reduced to ["a","b"]. An empty plan_protocols is left out on writing, while
// routing_metadata set to false is kept. A candidate given as ["b"] is the positional form of
// {"binding_id":"b"}.
TEST(AgentModelSelection, ModesReadTheirTagAnywhereAndWriteItFirst) {
  // The mode must appear exactly once, so a repeat with the same value is still refused, and its
  // case matters. The mode also decides which members are known: allowed_plan_ids is required
  // under qoder_additional but unknown under hermes_default.
  check_text_rows<AgentModelSelectionV2>({
      {R"({"allowed_plan_ids":["b","a","b"],"mode":"opencode_additional"})",
       R"({"mode":"opencode_additional","allowed_plan_ids":["a","b"]})"},
      {R"({"mode":"opencode_additional","routing_metadata":false,"allowed_plan_ids":[],"plan_protocols":{}})",
       R"({"mode":"opencode_additional","routing_metadata":false,"allowed_plan_ids":[]})"},
      {R"({"mode":"dsh_additional","allowed_plan_ids":["p"],"plan_protocols":{"p":"messages"}})",
       R"({"mode":"dsh_additional","allowed_plan_ids":["p"],"plan_protocols":{"p":"messages"}})"},
      {R"({"mode":"hermes_default","plan_id":"","protocol":"chat_completions"})",
       R"({"mode":"hermes_default","plan_id":"","protocol":"chat_completions"})"},
      {R"({"mode":"codex_default","native_model_mode":"preserve_available","allowed_plan_ids":[],)"
       R"("fixed_models":[{"client_model_id":"m","candidate":["b"]}],)"
       R"("default_selection":{"client_model_id":"m","kind":"fixed_model"}})",
       R"({"mode":"codex_default","native_model_mode":"preserve_available","fixed_models":[{"client_model_id":"m",)"
       R"("candidate":{"binding_id":"b"}}],"allowed_plan_ids":[],"default_selection":{"kind":"fixed_model",)"
       R"("client_model_id":"m"}})"},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli","claude_cli"],"fixed_models":[],"preset_mappings":)"
       R"({"opus":{"kind":"plan","plan_id":"p"},"sonnet":{"kind":"preserve_native","plan_id":"x"},)"
       R"("haiku":{"kind":"preserve_native"}}})",
       R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[],"preset_mappings":)"
       R"({"opus":{"kind":"plan","plan_id":"p"},"sonnet":{"kind":"preserve_native"},)"
       R"("haiku":{"kind":"preserve_native"}}})"},
      {R"({"mode":"pi_additional","mode":"pi_additional","allowed_plan_ids":[]})", "error: duplicate field `mode`"},
      {R"({"allowed_plan_ids":[]})", "error: missing field `mode`"},
      {R"({"mode":"Pi_additional","allowed_plan_ids":[]})",
       "error: unknown variant `Pi_additional`, expected one of `opencode_additional`, `hermes_default`, "
       "`dsh_additional`, `codex_default`, `pi_additional`, `qoder_additional`, `claude_launcher`"},
      {R"({"mode":"qoder_additional"})", "error: missing field `allowed_plan_ids`"},
      {R"({"mode":"hermes_default","plan_id":"p","protocol":"messages","allowed_plan_ids":[]})",
       "error: unknown field `allowed_plan_ids`, expected `plan_id` or `protocol`"},
      {R"({"mode":"opencode_additional","routing_metadata":"no","allowed_plan_ids":[]})",
       "error: invalid type: string \"no\", expected a boolean"},
      {R"({"mode":"dsh_additional","allowed_plan_ids":[],"plan_protocols":{"p":{"messages":null}}})",
       "error: invalid type: map, expected a string"},
      {R"(["pi_additional",[]])", "error: invalid type: sequence, expected internally tagged enum AgentModelSelectionV2"},
  });
  // Wrapped in an optional, null stands for no selection and is written back as null.
  check_text_rows<std::optional<AgentModelSelectionV2>>({{"null", "null"}});
}

// Members left over beside preserve_native are dropped on writing, but plan and fixed_model accept
// just their own member. Changing kind while keeping an old client_model_id is thus harmless for
// preserve_native and an error for plan.
TEST(AgentModelDefaultSelection, PreserveNativeIgnoresOtherMembersTheOthersRefuseThem) {
  using agents::AgentModelDefaultSelectionV2;
  check_text_rows<AgentModelDefaultSelectionV2>({
      {R"({"client_model_id":"m","kind":"fixed_model"})", R"({"kind":"fixed_model","client_model_id":"m"})"},
      {R"({"kind":"preserve_native","client_model_id":"m"})", R"({"kind":"preserve_native"})"},
      {R"({"kind":"plan","kind":"plan","plan_id":"p"})", "error: duplicate field `kind`"},
      {R"({"kind":"plan","plan_id":"p","client_model_id":"m"})",
       "error: unknown field `client_model_id`, expected `plan_id`"},
      {R"({"kind":"fixed_model"})", "error: missing field `client_model_id`"},
  });
}

// Uses EXPECT because the ASSERT macros need a function returning void. A text that does not
// decode is reported and replaced by a default-built selection, so the caller can carry on without
// dereferencing a failed read.
AgentModelSelectionV2 selection(std::string_view text) {
  auto read = codec::from_text<AgentModelSelectionV2>(text);
  EXPECT_TRUE(read) << text;
  return read ? *read : AgentModelSelectionV2{};
}

TEST(AgentModelSelection, ValidateAndAllowedPlans) {
  // Ends with the braces that close haiku, the mappings and the whole object, so it has to be the
  // last piece joined to a row. Plan b appears twice, around a, to give the plan list below
  // something to merge and sort.
  const std::string claude_presets =
      R"("preset_mappings":{"opus":{"kind":"plan","plan_id":"b"},"sonnet":{"kind":"plan","plan_id":"a"},)"
      R"("haiku":{"kind":"plan","plan_id":"b"}}})";
  struct Case {
    std::string text;
    int expected;
  };
  // Neighbouring rows isolate one rule. With norvane_only, a preserve_native default gives 2,
  // while the same default under preserve_available gives 255. The raw strings hand \n and \t to
  // the JSON reader as escapes, so the model ids hold a real line feed or tab. The id ending in a
  // tab gives 255 with candidate team:x/y and 2 with x..y, so there the candidate decides.
  const Case cases[] = {
      {R"({"mode":"pi_additional","allowed_plan_ids":["p"],"plan_protocols":{"p":"messages"}})", 255},
      {R"({"mode":"pi_additional","allowed_plan_ids":[]})", 2},
      {R"({"mode":"qoder_additional","allowed_plan_ids":["p"],"plan_protocols":{"q":"messages"}})", 2},
      {R"({"mode":"opencode_additional","allowed_plan_ids":["p"],"plan_protocols":{"p":"chat_completions"}})", 2},
      {R"({"mode":"hermes_default","plan_id":"","protocol":"messages"})", 255},
      {R"({"mode":"codex_default","native_model_mode":"norvane_only","fixed_models":[],"allowed_plan_ids":["p"],)"
       R"("default_selection":{"kind":"plan","plan_id":"p"}})",
       255},
      {R"({"mode":"codex_default","native_model_mode":"norvane_only","fixed_models":[],"allowed_plan_ids":["p"],)"
       R"("default_selection":{"kind":"preserve_native"}})",
       2},
      {R"({"mode":"codex_default","native_model_mode":"preserve_available","fixed_models":[],)"
       R"("allowed_plan_ids":["p"],"default_selection":{"kind":"preserve_native"}})",
       255},
      {R"({"mode":"codex_default","native_model_mode":"norvane_only","fixed_models":[{"client_model_id":"m",)"
       R"("candidate":["b"]}],"allowed_plan_ids":[],"default_selection":{"kind":"fixed_model","client_model_id":"n"}})",
       2},
      {R"({"mode":"codex_default","native_model_mode":"norvane_only","fixed_models":[{"client_model_id":"m",)"
       R"("candidate":["b"]}],"allowed_plan_ids":[],"default_selection":{"kind":"fixed_model","client_model_id":"m"}})",
       255},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[{"client_model_id":"m","candidate":)"
       R"(["b"]},{"client_model_id":"m","candidate":["c"]}],)" + claude_presets,
       2},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[{"client_model_id":"a\nb",)"
       R"("candidate":["b"]}],)" + claude_presets,
       2},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[{"client_model_id":"m\t",)"
       R"("candidate":["x..y"]}],)" + claude_presets,
       2},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[{"client_model_id":"m\t",)"
       R"("candidate":["team:x/y"]}],)" + claude_presets,
       255},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli","codex_cli"],"fixed_models":[],)" + claude_presets, 2},
      {R"({"mode":"claude_launcher","surfaces":[],"fixed_models":[],)" + claude_presets, 2},
      {R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[],"preset_mappings":{"opus":)"
       R"({"kind":"preserve_native"},"sonnet":{"kind":"preserve_native"},"haiku":{"kind":"preserve_native"}}})",
       2},
  };
  for (const auto& c : cases) EXPECT_EQ(selection(c.text).validate(), c.expected) << c.text;

  // The launcher has no plan list of its own here: the ids come from its preset mappings, where b,
  // a, b becomes ["a","b"].
  auto claude = selection(R"({"mode":"claude_launcher","surfaces":["claude_cli"],"fixed_models":[],)" + claude_presets);
  EXPECT_EQ(codec::to_compact(claude.allowed_plan_ids()), R"(["a","b"])");
  // This mode names a single plan, which is returned as a list of one.
  EXPECT_EQ(codec::to_compact(selection(R"({"mode":"hermes_default","plan_id":"h","protocol":"messages"})")
                                  .allowed_plan_ids()),
            R"(["h"])");
}

}  // namespace
}  // namespace norvane_domain
