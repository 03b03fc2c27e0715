/*
 * Pins the exact JSON text written for each result that the agent commands return. Sample texts
 * for the nested records are read through the codec, placed in a result, written again and
 * compared with a string assembled from the same samples. A changed member name, order or null
 * rule therefore fails the comparison, whether it happens in the outer result or in a nested
 * record. The samples are already in written form, which is what lets one text serve as both input
 * and expectation.
 */
#include "norvane/product_session/agent_results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

// The results of the agent commands as the page receives them: compact, in declaration order, optional
// members null unless left out.
namespace norvane_product_session::session::agents {
namespace {

namespace json = norvane_domain::json;

// Reports bad sample text as a test failure and then carries on with a default value. The EXPECT
// macros are needed here because the ASSERT ones return without a value, which a function
// returning T cannot do.
template <class T>
T read(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  // A failed parse is replaced by a default JSON value, so the codec still has something to read
  // and an empty result is not dereferenced.
  auto record = codec::from_value<T>(value ? *value : json::Value());
  EXPECT_TRUE(record) << text << ": " << (record ? "" : record.error().message);
  return record ? std::move(*record) : T{};
}

const std::string catalog = R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})";
// Each member that is written as null is spelled out here, while native_target and codex_desktop
// do not appear because they are left out when absent. Dropping a null from this text would still
// read, but the written form would no longer match.
const std::string entry_text =
    R"({"codex_access":null,"agent_id":"agent_pi_default","version":"1","configuration_state":"ready",)"
    R"("available_surfaces":["pi_cli"],"native_model_catalog":null,"context_id":"ctx-1","settings":null,)"
    R"("status_error":null})";
// The collaboration effect and both service flags are given although a reader could default them,
// because the writer puts them out in any case.
const std::string preview_text =
    R"({"schema":"norvane.agent-settings-preview/v2","spec":{"schema_version":{"major":2,"minor":0},)"
    R"("context_id":"c1","model":{"intent":"keep"},"collaboration":{"intent":"keep"},)"
    R"("access_token":{"intent":"keep"}},"accept_digest":"sha256:a","dependency_digest":"sha256:d",)"
    R"("expected_revisions":{"target":3},"applicable":false,"blockers":[{"code":"x"}],"model_effect":null,)"
    R"("collaboration_effect":null,"resident_service":{"login_item_required":false,)"
    R"("login_item_removal_required":false}})";
// Has no current_selection, and the trial model row expects the same text back, so that absent
// member is left out while the absent operation and restore point are null.
const std::string model_status_text =
    R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"ctx-1","state":"not_configured",)"
    R"("operation_id":null,"operation_state":null,"restore_point_ref":null,"applied_revision":null,)"
    R"("surface_results":[],"model_verified":false})";
// Two of the facets have a null action, which must come back as null and not disappear.
const std::string facets_text =
    R"({"context_id":"ctx-1","model":{"state":"recorded","coverage":"complete","action":"configure",)"
    R"("native_checked":false},"collaboration":{"state":"absent","coverage":"complete","action":null,)"
    R"("native_checked":false},"management_skill":{"state":"absent","coverage":"complete","action":null,)"
    R"("native_checked":false}})";

TEST(AgentResults, EachRecordIsWrittenByItsTable) {
  // Each row holds a function instead of a finished record, so a record is built only when the
  // loop reaches its row. The lambdas capture nothing; they can still use the sample texts because
  // those have static storage.
  struct Case {
    std::string name;
    std::function<std::string()> write;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"snapshot",
       [] {
         // The same entry is used twice to show the separator between list elements and that equal
         // entries are not merged.
         return codec::to_compact(AgentSnapshot{{read<AgentEntry>(entry_text), read<AgentEntry>(entry_text)},
                                                read<AgentPlanCatalogViewV2>(catalog),
                                                true});
       },
       R"({"agents":[)" + entry_text + "," + entry_text + R"(],"plans":)" + catalog +
           R"(,"trusted_authority":true})"},
      {"snapshot without agents",
       [] {
         return codec::to_compact(AgentSnapshot{{}, read<AgentPlanCatalogViewV2>(catalog), false});
       },
       R"({"agents":[],"plans":)" + catalog + R"(,"trusted_authority":false})"},
      {"outcome of a preview that was not applicable",
       [] {
         // No mutation at all is written as a null member. Compare the next row, where the
         // mutation is an object whose operation is null; the page can tell the two apart.
         return codec::to_compact(AgentOutcome{read<AgentPreview>(preview_text), std::nullopt});
       },
       R"({"preview":)" + preview_text + R"(,"mutation":null})"},
      {"outcome of a declined change",
       [] {
         return codec::to_compact(AgentOutcome{read<AgentPreview>(preview_text),
                                               MutationOutcome{"cancelled_before_apply", std::nullopt}});
       },
       R"({"preview":)" + preview_text +
           R"(,"mutation":{"state":"cancelled_before_apply","operation":null}})"},
      {"trial model",
       [] {
         return codec::to_compact(TrialAgentModel{read<AgentModelSettingsStatusV2>(model_status_text),
                                                  read<AgentPlanCatalogViewV2>(catalog), true});
       },
       R"({"settings":)" + model_status_text + R"(,"plans":)" + catalog + R"(,"trusted_authority":true})"},
      {"choice without target or context",
       [] {
         // The two optional members differ when unset: native_target is missing from the text,
         // while context_id is written as null.
         TrialAgentChoice choice;
         choice.agent_id = "a";
         choice.version = "1";
         choice.configuration_state = "s";
         return codec::to_compact(choice);
       },
       R"({"agent_id":"a","context_id":null,"version":"1","configuration_state":"s","available_surfaces":[],)"
       R"("native_model_catalog":null,"codex_access":null})"},
      {"choices",
       [] {
         // Designated initializers have to follow declaration order, so this list reads in the
         // same order as the expected text. The empty object given for codex_access must stay {}
         // and not turn into null.
         TrialAgentChoice choice{.agent_id = "agent_hermes_default",
                                 .context_id = "ctx-h",
                                 .native_target = AgentNativeTargetV1(AgentNativeTargetV1::Hermes{"/h"}),
                                 .version = "0.9",
                                 .configuration_state = "configured",
                                 .available_surfaces = {AgentModelSurfaceV2::hermes_cli},
                                 .native_model_catalog = *json::parse(R"(["m"])"),
                                 .codex_access = *json::parse("{}")};
         return codec::to_compact(TrialAgentChoices{{choice}, false});
       },
       R"({"choices":[{"agent_id":"agent_hermes_default","context_id":"ctx-h",)"
       R"("native_target":{"kind":"hermes","config_root":"/h"},"version":"0.9","configuration_state":"configured",)"
       R"("available_surfaces":["hermes_cli"],"native_model_catalog":["m"],"codex_access":{}}],)"
       R"("trusted_authority":false})"},
      {"no choices",
       [] {
         return codec::to_compact(TrialAgentChoices{{}, true});
       },
       R"({"choices":[],"trusted_authority":true})"},
      {"home summary",
       [] {
         // The first entry has its context and facets and the second has neither, which gives null
         // for both members.
         return codec::to_compact(AgentHomeSummary{
             {AgentHomeEntry{"a", "configured", "ctx-1", read<AgentSettingsSummaryEntryV1>(facets_text)},
              AgentHomeEntry{"b", "absent", std::nullopt, std::nullopt}},
             true});
       },
       R"({"agents":[{"agent_id":"a","configuration_state":"configured","context_id":"ctx-1","facets":)" +
           facets_text +
           R"(},{"agent_id":"b","configuration_state":"absent","context_id":null,"facets":null}],)"
           R"("trusted_authority":true})"},
      {"associations",
       [] {
         // An agent without a selection keeps its place in the list with a null, and the complete
         // flag is written after the list.
         return codec::to_compact(AgentModelAssociations{
             {AgentModelAssociation{
                  "a", read<AgentModelSelectionV2>(R"({"mode":"pi_additional","allowed_plan_ids":["p"]})")},
              AgentModelAssociation{"b", std::nullopt}},
             false});
       },
       R"({"agents":[{"agent_id":"a","current_selection":{"mode":"pi_additional","allowed_plan_ids":["p"]}},)"
       R"({"agent_id":"b","current_selection":null}],"complete":false})"},
      {"no associations",
       [] {
         // An empty list is written as [] and not as null, and the flag does not depend on there
         // being agents.
         return codec::to_compact(AgentModelAssociations{{}, true});
       },
       R"({"agents":[],"complete":true})"},
  };
  // The row's name is added to a failure, as the long texts alone would not say which record
  // differs.
  for (const auto& each : cases) EXPECT_EQ(each.write(), each.expected) << each.name;
}

}  // namespace
}  // namespace norvane_product_session::session::agents
