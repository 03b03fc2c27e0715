/*
 * Checks three parts of the agent settings flow that depend on exact behaviour: how records are
 * read and written, whether a previewed spec still matches the requested one, and what the
 * confirmation dialog says. Records go from JSON text through the codec and back, so a successful
 * read and an error message can both be compared as strings. The spec and dialog tests build their
 * inputs from JSON fragments with the same reader, then call the comparison or the message. Each
 * case starts from its own values, so rows can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/pending_confirmations.hpp"

// The agent records as the daemon and the page send them, the trust in previewed settings, and the text of a
// restoring change's dialog.
namespace norvane_product_session::session::agents {
namespace {

namespace json = norvane_domain::json;

// The text has to be valid JSON, since the parse result is dereferenced without a check. What the
// tests examine is how the records are read from it.
json::Value agents_json(std::string_view text) { return *json::parse(text); }

// Reads a record and writes it again, or returns the reader's message behind "error: ". Both
// outcomes are strings, so good and bad input fit in one table.
template <class T>
std::string agents_round_trip(std::string_view text) {
  auto read = codec::from_value<T>(agents_json(text));
  if (!read) return "error: " + read.error().message;
  return codec::to_compact(*read);
}

TEST(AgentRecords, ReadAndWrittenByTheirTables) {
  struct Case {
    std::string name;
    // A plain function pointer is enough, because each instance of agents_round_trip has the same
    // signature whatever record it reads.
    std::string (*run)(std::string_view);
    std::string input;
    std::string expected;
  };
  // The written form shared by several inputs: a sparse object, one with explicit nulls, and an
  // array. native_target and codex_desktop are the two members that are absent instead of null.
  const std::string plain_entry =
      R"({"codex_access":null,"agent_id":"agent_pi_default","version":"1.2","configuration_state":"ready",)"
      R"("available_surfaces":[],"native_model_catalog":null,"context_id":null,"settings":null,"status_error":null})";
  // The object is left open on purpose. Rows append the remaining members and the closing brace,
  // so the row for the missing model effect needs to add no more than "}".
  const std::string preview_head =
      R"({"schema":"norvane.agent-settings-preview/v2","spec":{"schema_version":{"major":2,"minor":0},)"
      R"("context_id":"c1","model":{"intent":"keep"},"collaboration":{"intent":"restore","restore_point_ref":"r"},)"
      R"("access_token":{"intent":"keep"}},"accept_digest":"sha256:a","dependency_digest":"sha256:d",)"
      R"("expected_revisions":{"target":3},"applicable":true,"blockers":[])";
  // A record can be read from an object by name or from an array by position. For an entry, nine
  // values are enough of the eleven, with settings and status_error then absent; eight stop before
  // context_id and fail. Reading by name is more lenient, as the first row has no context_id at
  // all. A null is taken for an optional member but not for the required agent_id.
  const std::vector<Case> cases = {
      // Unknown members are dropped; absent optional members are null, except the two that are left out.
      {"entry, unknown member", &agents_round_trip<AgentEntry>,
       R"({"agent_id":"agent_pi_default","version":"1.2","configuration_state":"ready","future":{"x":1}})",
       plain_entry},
      {"entry, nulls read as absent", &agents_round_trip<AgentEntry>,
       R"({"native_target":null,"codex_desktop":null,"codex_access":null,"agent_id":"agent_pi_default",)"
       R"("version":"1.2","configuration_state":"ready","context_id":null,"status_error":null})",
       plain_entry},
      {"entry, every member", &agents_round_trip<AgentEntry>,
       R"({"native_target":{"kind":"hermes","config_root":"/h"},"codex_access":{"any":[1]},)"
       R"("codex_desktop":{"codex_home":"/c","user_data":"/u","source_codex_home":"/s","shared_skills":"/k"},)"
       R"("agent_id":"agent_hermes_default","version":"2","configuration_state":"configured",)"
       R"("available_surfaces":["hermes_cli"],"native_model_catalog":[{"id":"m"}],"context_id":"c1",)"
       R"("status_error":"STATUS_UNAVAILABLE"})",
       R"({"native_target":{"kind":"hermes","config_root":"/h"},"codex_access":{"any":[1]},)"
       R"("codex_desktop":{"codex_home":"/c","user_data":"/u","source_codex_home":"/s","shared_skills":"/k"},)"
       R"("agent_id":"agent_hermes_default","version":"2","configuration_state":"configured",)"
       R"("available_surfaces":["hermes_cli"],"native_model_catalog":[{"id":"m"}],"context_id":"c1",)"
       R"("settings":null,"status_error":"STATUS_UNAVAILABLE"})"},
      // By position the members after `context_id` may be missing; `context_id` itself may not.
      {"entry by position", &agents_round_trip<AgentEntry>,
       R"([null,null,null,"agent_pi_default","1.2","ready",[],null,null])", plain_entry},
      {"entry by position without context", &agents_round_trip<AgentEntry>,
       R"([null,null,null,"agent_pi_default","1.2","ready",[],null])",
       "error: invalid length 8, expected struct AgentEntry with 11 elements"},
      {"entry without a text id", &agents_round_trip<AgentEntry>,
       R"({"agent_id":null,"version":"1","configuration_state":"ready"})",
       "error: invalid type: null, expected a string"},
      {"entry of another type", &agents_round_trip<AgentEntry>, "7",
       "error: invalid type: integer `7`, expected struct AgentEntry"},
      // A null effect is a value; the collaboration effect is written as null and the service flags default.
      {"preview with the defaults", &agents_round_trip<AgentPreview>,
       preview_head + R"(,"model_effect":null,"unknown":true})",
       preview_head + R"(,"model_effect":null,"collaboration_effect":null,"resident_service":)"
                      R"({"login_item_required":false,"login_item_removal_required":false}})"},
      {"preview with its effects", &agents_round_trip<AgentPreview>,
       preview_head + R"(,"model_effect":{"kind":"unchanged"},"collaboration_effect":{"action":"remove",)"
                      R"("trigger_mode":"explicit"},"resident_service":{"login_item_removal_required":true,"x":1}})",
       preview_head + R"(,"model_effect":{"kind":"unchanged"},"collaboration_effect":{"action":"remove",)"
                      R"("trigger_mode":"explicit"},"resident_service":{"login_item_required":false,)"
                      R"("login_item_removal_required":true}})"},
      {"preview without its model effect", &agents_round_trip<AgentPreview>, preview_head + "}",
       "error: missing field `model_effect`"},
      {"preview of another type", &agents_round_trip<AgentPreview>, "[]",
       "error: invalid length 0, expected struct AgentPreview with 10 elements"},
      {"service of another type", &agents_round_trip<AgentResidentServicePreview>, "true",
       "error: invalid type: boolean `true`, expected struct AgentResidentServicePreview"},
      {"names skip other members", &agents_round_trip<AgentNames>,
       R"({"agents":[{"agent_id":"a","version":"1","configuration_state":"ready","context_id":"c"}],"more":1})",
       R"({"agents":[{"codex_access":null,"agent_id":"a","version":"1","configuration_state":"ready",)"
       R"("available_surfaces":[],"native_model_catalog":null,"context_id":"c","settings":null,)"
       R"("status_error":null}]})"},
      {"names by position", &agents_round_trip<AgentNames>, "[[]]", R"({"agents":[]})"},
      {"names without agents", &agents_round_trip<AgentNames>, R"({"more":1})", "error: missing field `agents`"},
      {"names of another length", &agents_round_trip<AgentNames>, "[]",
       "error: invalid length 0, expected struct AgentNames with 1 element"},
      {"names of another type", &agents_round_trip<AgentNames>, "null",
       "error: invalid type: null, expected struct AgentNames"},
      // The scans' reader has the same shape under its own name.
      {"scan skips other members", &agents_round_trip<Scan>, R"({"scanned_at_ms":1,"agents":[]})",
       R"({"agents":[]})"},
      {"scan of another length", &agents_round_trip<Scan>, "[]",
       "error: invalid length 0, expected struct Scan with 1 element"},
      {"scan of another type", &agents_round_trip<Scan>, "7",
       "error: invalid type: integer `7`, expected struct Scan"},
      // A bad entry fails the whole list.
      {"names with a bad entry", &agents_round_trip<AgentNames>, R"({"agents":[{"agent_id":"a"}]})",
       "error: missing field `version`"},
  };
  for (const auto& each : cases) EXPECT_EQ(each.run(each.input), each.expected) << each.name;

  // Read as text, a list given twice is refused.
  auto twice = codec::from_text<Scan>(R"({"agents":[],"agents":[]})");
  // Goes through from_text and not from_value, as the repeated member has to be seen while the
  // text itself is being read.
  ASSERT_FALSE(twice);
  // Only the start of the message is compared, which leaves open what the text reader may add
  // after it.
  EXPECT_TRUE(twice.error().message.starts_with("duplicate field `agents`")) << twice.error().message;
}

TEST(AgentRecords, SettingsInputRefusesUnknownMembersAndTakesANullToken) {
  // Restores the model and names no other facet, which still has to count as restore-only below.
  const std::string spec =
      R"({"schema_version":{"major":2,"minor":0},"context_id":"c1","model":{"intent":"restore","restore_point_ref":"r"}})";
  // The spec is inserted as JSON, not as a quoted string, so it is read as a nested record.
  auto read = codec::from_value<AgentSettingsInput>(
      agents_json(R"({"spec":)" + spec + R"(,"language":"en","custom_token":null})"));
  ASSERT_TRUE(read) << read.error().message;
  // A null token reads as no token, not as an empty one.
  EXPECT_FALSE(read->custom_token);
  EXPECT_EQ(read->language, "en");
  EXPECT_TRUE(read->spec.is_restore_only());

  // By position the order is spec, language, token. Here the token is present, so the optional is
  // asserted before its text is viewed.
  auto by_position = codec::from_value<AgentSettingsInput>(agents_json("[" + spec + R"(,"zh","secret"])"));
  ASSERT_TRUE(by_position) << by_position.error().message;
  ASSERT_TRUE(by_position->custom_token);
  EXPECT_EQ(by_position->custom_token->view(), "secret");

  // Settings input is stricter than the agent records above: they drop a member they do not know,
  // while this one refuses it and lists the names it accepts.
  auto extra = codec::from_value<AgentSettingsInput>(
      agents_json(R"({"spec":)" + spec + R"(,"language":"en","custom_token":null,"workspace":"w"})"));
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().message,
            "unknown field `workspace`, expected one of `spec`, `language`, `custom_token`");
  // The spec by itself is not enough; at least one of the other two members has to be given.
  EXPECT_FALSE(codec::from_value<AgentSettingsInput>(agents_json(R"({"spec":)" + spec + "}")));
}

// ----- trusted_preview_spec -----

AgentSettingsSpecV2 agents_spec(std::string_view model, std::string_view extra = "") {
  // The extra text is placed directly before the model member, so whatever is passed there has to
  // end with its own comma.
  auto read = codec::from_value<AgentSettingsSpecV2>(agents_json(
      R"({"schema_version":{"major":2,"minor":0},"context_id":"c1",)" + std::string(extra) + R"("model":)" +
      std::string(model) + "}"));
  // Bad text is reported as a failure, and the default spec returned afterwards lets the test go
  // on without dereferencing an empty result.
  EXPECT_TRUE(read) << model;
  return read ? *read : AgentSettingsSpecV2{};
}

// The fixed models are a comma-separated run of JSON objects that goes into the list as it stands.
// Both p and q are allowed plans, so choosing q as the default changes that one value and leaves
// the settings otherwise equal.
std::string agents_codex_models(std::string_view fixed, std::string_view default_plan = "p") {
  return R"({"intent":"configure","settings":{"mode":"codex_default","native_model_mode":"norvane_only",)"
         R"("fixed_models":[)" + std::string(fixed) + R"(],"allowed_plan_ids":["p","q"],)"
         R"("default_selection":{"kind":"plan","plan_id":")" + std::string(default_plan) + R"("}}})";
}

// Derives the binding from the name: "a" gives client_model_id "a" served by binding_id "b-a". Two
// calls with one name therefore agree, and a row that wants a mismatch has to write the object by
// hand.
std::string agents_fixed_model(std::string_view name) {
  return R"({"client_model_id":")" + std::string(name) + R"(","candidate":{"binding_id":"b-)" + std::string(name) +
         R"("}})";
}

TEST(TrustedPreviewSpec, ComparesWhatTheDaemonMayNotChange) {
  const std::string a = agents_fixed_model("a");
  const std::string b = agents_fixed_model("b");
  // The request that each row is compared with: fixed models a and b in that order, with p as the
  // default plan.
  const auto requested = agents_spec(agents_codex_models(a + "," + b));
  struct Case {
    std::string name;
    AgentSettingsSpecV2 previewed;
    bool trusted;
  };
  // Copies the request before changing it, so a row differs by exactly what its lambda sets. The
  // copy made with auto is not const, although the request is.
  auto with = [&](auto change) {
    auto spec = requested;
    change(spec);
    return spec;
  };
  // Fixed models are matched by content and not by place: b,a is as good as a,b, and an added c is
  // accepted. A requested model may not go missing, nor keep its name and change its binding, as b
  // does when it moves from b-b to x. The other facets have to be equal, down to the minor schema
  // number, and a management skill that says keep differs from one that is not given.
  const std::vector<Case> cases = {
      {"the same", requested, true},
      {"fixed models in another order", agents_spec(agents_codex_models(b + "," + a)), true},
      {"one fixed model more", agents_spec(agents_codex_models(a + "," + agents_fixed_model("c") + "," + b)), true},
      {"one fixed model missing", agents_spec(agents_codex_models(a)), false},
      {"a fixed model served otherwise",
       agents_spec(agents_codex_models(a + "," + R"({"client_model_id":"b","candidate":{"binding_id":"x"}})")), false},
      {"another default", agents_spec(agents_codex_models(a + "," + b, "q")), false},
      {"the token regenerated",
       with([](auto& spec) { spec.access_token = norvane_domain::agents::AgentAccessTokenIntentV1::Regenerate{}; }),
       false},
      {"only the minor schema number", with([](auto& spec) { spec.schema_version.minor = 1; }), false},
      {"another context", with([](auto& spec) { spec.context_id = "c2"; }), false},
      {"a native target", with([](auto& spec) { spec.native_target = AgentNativeTargetV1::Hermes{"/h"}; }), false},
      {"a management skill kept", with([](auto& spec) { spec.management_skill = norvane_domain::agents::KeepIntent{}; }),
       false},
      {"collaboration restored",
       with([](auto& spec) { spec.collaboration = norvane_domain::agents::RestoreIntent{"r"}; }), false},
      {"the native model members are not compared", with([](auto& spec) {
         // Both members are set on the previewed spec alone and the result is still true, so a
         // preview may fill them in without losing trust.
         spec.restore_native_model = "gpt-native";
         spec.protected_native_model_ids = {"gpt-native"};
       }),
       true},
  };
  // The requested spec is the first argument and the previewed one the second. The order matters,
  // since the preview may hold more fixed models than the request but not fewer.
  for (const auto& each : cases) EXPECT_EQ(trusted_preview_spec(requested, each.previewed), each.trusted) << each.name;

  // Any other model facet is compared whole.
  const auto restore = agents_spec(R"({"intent":"restore","restore_point_ref":"r"})");
  // The restore point is part of the comparison: r equals r, r differs from s, and a restore never
  // matches the configure request.
  EXPECT_TRUE(trusted_preview_spec(restore, restore));
  EXPECT_FALSE(trusted_preview_spec(restore, agents_spec(R"({"intent":"restore","restore_point_ref":"s"})")));
  EXPECT_FALSE(trusted_preview_spec(restore, requested));
  // The allowance for additional fixed models does not carry over to this mode: one more allowed
  // plan, q next to p, is enough to refuse the preview.
  const auto qoder = agents_spec(R"({"intent":"configure","settings":{"mode":"qoder_additional","allowed_plan_ids":["p"]}})");
  EXPECT_FALSE(trusted_preview_spec(
      qoder, agents_spec(R"({"intent":"configure","settings":{"mode":"qoder_additional","allowed_plan_ids":["p","q"]}})")));
}

// ----- the dialog's text -----

TEST(AgentConfirmationMessage, EveryVariantInBothLanguages) {
  // One row gives the spec and status that select a variant, together with its full text in both
  // languages, so wording, punctuation and paragraph breaks are all compared.
  struct Case {
    std::string name;
    std::string display_name;
    std::string spec_members;  // after the context id
    std::string status;        // JSON of the current status, empty for none
    std::string english;
    std::string chinese;
  };
  // The fragments below are complete members without surrounding commas. Rows join them with ","
  // and the loop supplies the rest of the spec.
  const std::string model = R"("model":{"intent":"restore","restore_point_ref":"m"})";
  const std::string routing = R"("collaboration":{"intent":"restore","restore_point_ref":"c"})";
  const std::string skill = R"("management_skill":{"intent":"restore","restore_point_ref":"s"})";
  // Adds no paragraph to the dialog, and the spec still has to pass as restore-only when this
  // stands beside a restored model.
  const std::string kept_skill = R"("management_skill":{"intent":"keep"})";
  // Adds the line with the configuration directory. The row that uses it calls the agent "Scanned
  // Agent", so the line comes from the target and not from the display name.
  const std::string hermes = R"("native_target":{"kind":"hermes","config_root":"/home/u/.hermes"})";
  // The mode inside current_selection is what matters here. The row pairs this status with a
  // display name that does not mention Qoder, and the additional-routes wording is still expected,
  // even though the plan list is empty.
  const std::string qoder_status =
      R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"c1","state":"configured",)"
      R"("operation_id":null,"operation_state":null,"restore_point_ref":"m","applied_revision":null,)"
      R"("surface_results":[],"model_verified":false,"current_selection":{"mode":"qoder_additional","allowed_plan_ids":[]}})";
  // This form of the status reports on collaboration and has no current selection, so the dialog
  // falls back to the general model wording.
  const std::string collaboration_status =
      R"({"schema":"norvane.agent-collaboration-settings-status/v2","context_id":"c1","collaboration":)"
      R"({"schema":"norvane.agent-collaboration-settings-status/v2","state":"configured","operation_id":null,)"
      R"("operation_state":null,"restore_point_ref":"c"}})";
  // The title follows the model when one is restored, otherwise the routing or the management
  // skill that is restored alone. Model text comes before skill text even where the row lists the
  // skill first. Routing alone says that the model configuration stays unchanged; beside a model,
  // that remark is dropped. In the Qoder variant, the sentence about unchanged collaboration
  // appears only while routing is not being restored.
  const std::vector<Case> cases = {
      {"model and routing", "Codex", model + "," + routing, "",
       "Restore owned model settings · Codex\n\nRestore the previously saved model configuration.\n\n"
       "Disable task routing for this Agent.",
       "恢复受管模型设置 · Codex\n\n恢复先前保存的模型配置。\n\n停用此 Agent 的任务路由。"},
      {"routing alone", "Claude Code", routing, "",
       "Disable task routing · Claude Code\n\nDisable task routing for this Agent. Model configuration stays unchanged.",
       "停用任务路由 · Claude Code\n\n停用此 Agent 的任务路由；模型配置保持不变。"},
      {"management skill alone", "Codex", skill, "",
       "Restore Norvane management Skill · Codex\n\nConditionally restore the owned management Skill. Current model "
       "routing remains unchanged.",
       "恢复 Norvane 管理 Skill · Codex\n\n按所有权恢复管理 Skill，当前模型路由保持不变。"},
      {"model and management skill", "Codex", skill + "," + model, "",
       "Restore owned model settings · Codex\n\nRestore the previously saved model configuration.\n\n"
       "Conditionally restore the owned management Skill. Current model routing remains unchanged.",
       "恢复受管模型设置 · Codex\n\n恢复先前保存的模型配置。\n\n按所有权恢复管理 Skill，当前模型路由保持不变。"},
      {"a kept management skill says nothing", "Codex", kept_skill + "," + model, "",
       "Restore owned model settings · Codex\n\nRestore the previously saved model configuration.",
       "恢复受管模型设置 · Codex\n\n恢复先前保存的模型配置。"},
      {"qoder with routing kept", "Qoder", model, "",
       "Remove additional Norvane model routes · Qoder\n\nRemove only Norvane-owned additional model routes. Your "
       "native models, current default model and login configuration stay unchanged. Task collaboration stays "
       "unchanged.",
       "移除附加 Norvane 模型路由 · Qoder\n\n仅移除 Norvane 拥有的附加模型路由；原生模型、当前默认模型和登录配置保持不变。"
       "任务协作保持不变。"},
      {"qoder with routing restored", "Qoder", model + "," + routing, "",
       "Remove additional Norvane model routes · Qoder\n\nRemove only Norvane-owned additional model routes. Your "
       "native models, current default model and login configuration stay unchanged.\n\nDisable task routing for "
       "this Agent.",
       "移除附加 Norvane 模型路由 · Qoder\n\n仅移除 Norvane 拥有的附加模型路由；原生模型、当前默认模型和登录配置保持不变。"
       "\n\n停用此 Agent 的任务路由。"},
      {"qoder by its current selection", "Agent identity unavailable", model, qoder_status,
       "Remove additional Norvane model routes · Agent identity unavailable\n\nRemove only Norvane-owned additional "
       "model routes. Your native models, current default model and login configuration stay unchanged. Task "
       "collaboration stays unchanged.",
       "移除附加 Norvane 模型路由 · Agent identity unavailable\n\n仅移除 Norvane 拥有的附加模型路由；原生模型、当前默认模型和"
       "登录配置保持不变。任务协作保持不变。"},
      {"the collaboration-only status does not decide", "Scanned Agent", model, collaboration_status,
       "Restore owned model settings · Scanned Agent\n\nRestore the previously saved model configuration.",
       "恢复受管模型设置 · Scanned Agent\n\n恢复先前保存的模型配置。"},
      {"hermes with its directory", "Scanned Agent", hermes + "," + model, "",
       "Restore owned model settings · Scanned Agent\n\nSelected configuration directory: /home/u/.hermes\n\n"
       "Restore the previously saved model configuration.",
       "恢复受管模型设置 · Scanned Agent\n\n所选配置目录: /home/u/.hermes\n\n恢复先前保存的模型配置。"},
  };
  for (const auto& each : cases) {
    // The language is matched exactly: "EN" is not "en" and gets the Chinese text, like "zh".
    for (const std::string language : {"en", "zh", "EN"}) {
      // A new gate for each message keeps one iteration's permit from affecting the next. Being
      // declared before the confirmation, it also outlives the permit that is moved in there.
      confirmation::ConfirmationGate gate;
      auto permit = gate.begin();
      ASSERT_TRUE(permit);
      // Stays empty for rows without status text, which is how the dialog is told that no current
      // status is known.
      std::optional<AgentSettingsStatusV2> status;
      if (!each.status.empty()) {
        auto read = codec::from_value<AgentSettingsStatusV2>(agents_json(each.status));
        // An assertion that fails here ends the whole test, so the remaining rows and languages
        // are not run.
        ASSERT_TRUE(read) << each.name << ": " << read.error().message;
        status = std::move(*read);
      }
      // The opening text already ends with a comma after the context id, so a row has to supply at
      // least one member.
      auto spec = codec::from_value<AgentSettingsSpecV2>(agents_json(
          R"({"schema_version":{"major":2,"minor":0},"context_id":"c1",)" + each.spec_members + "}"));
      ASSERT_TRUE(spec) << each.name << ": " << spec.error().message;
      // The dialog text is meant for restoring changes, so a row whose spec would also configure
      // something is stopped before the message is built.
      ASSERT_TRUE(spec->is_restore_only()) << each.name;
      // The preview is default-built and the members after it are empty, so the expected text can
      // come only from the status, the display name and the input. Status and permit are moved in,
      // which is possible because both are made anew in each iteration.
      const AgentConfirmation confirmation{std::move(status), each.display_name,
                                           AgentSettingsInput{*spec, language, std::nullopt}, AgentPreview{},
                                           {}, {}, std::nullopt, std::move(*permit)};
      EXPECT_EQ(confirmation.message(), language == "en" ? each.english : each.chinese)
          << each.name << " (" << language << ")";
    }
  }
}

}  // namespace
}  // namespace norvane_product_session::session::agents
