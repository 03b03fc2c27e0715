#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/agent_settings/facets.hpp"
#include "norvane/application_api/agent_settings/native_adapter.hpp"
#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/application_api/agent_settings/states.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::agent_settings {
namespace {

using namespace test_support;

// A state reads from its bare name or from a map with that name and null, and writes as the bare
// name: {"drift":null} becomes "drift".
TEST(AgentSettingsStates, ReadBareStringsOrSingleNullMembers) {
  // The failures differ by the step that refuses. An unmatched name lists the known ones, and case
  // matters. A map with no member or with two fails on its member count, even when both names are
  // known. {"drift":1} passes the name and fails on its value, which must be null.
  check_value_rows<AgentModelSettingsStateV2>({
      {R"("drift")", R"("drift")"},
      {R"({"drift":null})", R"("drift")"},
      {R"("needs_attention")", R"("needs_attention")"},
      {R"("Configured")",
       "error: unknown variant `Configured`, expected one of `not_configured`, `configured`, `restored`, "
       "`drift`, "
       "`pending`, `needs_attention`"},
      {"null", "error: invalid type: null, expected string or map"},
      {"7", "error: invalid type: integer `7`, expected string or map"},
      {"[]", "error: invalid type: sequence, expected string or map"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"drift":null,"pending":null})", "error: invalid value: map, expected map with a single key"},
      {R"({"drift":1})", "error: invalid type: integer `1`, expected unit"},
  });
  // The check state has its own names. They match as a whole, so "verified" is not taken for
  // "not_verified".
  check_value_rows<AgentModelCheckStateV2>({
      {R"("passed")", R"("passed")"},
      {R"({"not_verified":null})", R"("not_verified")"},
      {R"("verified")",
       "error: unknown variant `verified`, expected one of `not_verified`, `passed`, `failed`"},
  });
}

// An absent or null model list is left out on writing, while an empty one is written as []. A
// reader of the output can still tell no list from a list with nothing in it.
TEST(AgentNativeAdapterStatus, KeepsAbsentAndEmptyChannelModelsApart) {
  // The list may also be missing from the end of an array: three values read as if the fourth were
  // null, while two fail with a message that names the full count of 4. The list ["b","a","b"]
  // comes back as given, neither sorted nor freed of duplicates. When several members are missing,
  // the first in declaration order is reported, and an unknown field is reported ahead of missing
  // ones: the row with note also lacks runtime_loading and next_action.
  check_value_rows<AgentNativeAdapterStatusV1>({
      {R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":"reload_plugins_if_running"})",
       R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":"reload_plugins_if_running"})"},
      {R"({"known_channel_models":[],"resources_installed":true,"runtime_loading":"unobserved","next_action":"reload_plugins_if_running"})",
       R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":"reload_plugins_if_running","known_channel_models":[]})"},
      {R"({"resources_installed":false,"runtime_loading":"unobserved","next_action":"repair_owned_resources","known_channel_models":null})",
       R"({"resources_installed":false,"runtime_loading":"unobserved","next_action":"repair_owned_resources"})"},
      {R"({"resources_installed":false,"runtime_loading":{"unobserved":null},"next_action":{"repair_owned_resources":null},"known_channel_models":["b","a","b"]})",
       R"({"resources_installed":false,"runtime_loading":"unobserved","next_action":"repair_owned_resources","known_channel_models":["b","a","b"]})"},
      {R"([false,"unobserved","repair_owned_resources"])",
       R"({"resources_installed":false,"runtime_loading":"unobserved","next_action":"repair_owned_resources"})"},
      {R"([false,"unobserved","repair_owned_resources",null])",
       R"({"resources_installed":false,"runtime_loading":"unobserved","next_action":"repair_owned_resources"})"},
      {R"([false,"unobserved"])",
       "error: invalid length 2, expected struct AgentNativeAdapterStatusV1 with 4 elements"},
      {R"([false,"unobserved","repair_owned_resources",["a"],1])",
       "error: invalid length 5, expected fewer elements in array"},
      {R"({"resources_installed":true,"runtime_loading":"loaded","next_action":"reload_plugins_if_running"})",
       "error: unknown variant `loaded`, expected `unobserved`"},
      {R"({"resources_installed":true,"runtime_loading":null,"next_action":"reload_plugins_if_running"})",
       "error: invalid type: null, expected string or map"},
      {R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":"restart"})",
       "error: unknown variant `restart`, expected `reload_plugins_if_running` or `repair_owned_resources`"},
      {R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":{}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"resources_installed":"true","runtime_loading":"unobserved","next_action":"reload_plugins_if_running"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"runtime_loading":"unobserved"})", "error: missing field `resources_installed`"},
      {R"({"resources_installed":true})", "error: missing field `runtime_loading`"},
      {R"({"resources_installed":true,"runtime_loading":"unobserved","known_channel_models":null})",
       "error: missing field `next_action`"},
      {R"({"resources_installed":true,"runtime_loading":"unobserved","next_action":"reload_plugins_if_running","known_channel_models":"a"})",
       "error: invalid type: string \"a\", expected a sequence"},
      {R"({"resources_installed":true,"note":1})",
       "error: unknown field `note`, expected one of `resources_installed`, `runtime_loading`, "
       "`next_action`, "
       "`known_channel_models`"},
      {R"("x")", "error: invalid type: string \"x\", expected struct AgentNativeAdapterStatusV1"},
  });
}

// Unlike the adapter's model list, the nullable members here are written as null when absent.
TEST(AgentSkillResourceStatus, WritesEveryMemberAndKeepsTheCountSixtyFourBits) {
  // Used as the expected output for an input without the two nullable members and as an input of
  // its own, so absent and null are shown to read alike.
  const std::string unjudged = R"({"directory":"/d","file_ownership":null,"shared_context_count":2,)"
                               R"("native_available":null,"runtime_loading":"unobserved"})";
  // The count 18446744073709551615 is the largest u64 and must come back digit for digit, which a
  // signed or floating point member could not do. Nothing is converted to fit: -1, 1.5, the string
  // "2" and null each fail with their own message. An array needs all five values, nulls included,
  // so four fail and six are too many.
  check_value_rows<AgentSkillResourceStatusV1>({
      {R"({"directory":"/d","shared_context_count":2,"runtime_loading":"unobserved"})", unjudged},
      {unjudged, unjudged},
      {R"(["/d",null,0,null,"unobserved"])",
       R"({"directory":"/d","file_ownership":null,"shared_context_count":0,"native_available":null,"runtime_loading":"unobserved"})"},
      {R"({"runtime_loading":"unobserved","native_available":false,"shared_context_count":18446744073709551615,"file_ownership":"borrowed_identical","directory":""})",
       R"({"directory":"","file_ownership":"borrowed_identical","shared_context_count":18446744073709551615,"native_available":false,"runtime_loading":"unobserved"})"},
      {R"(["/d",null,0,null])",
       "error: invalid length 4, expected struct AgentSkillResourceStatusV1 with 5 elements"},
      {R"(["/d",null,0,null,"unobserved",1])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"directory":"/d","shared_context_count":-1,"runtime_loading":"unobserved"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"directory":"/d","shared_context_count":1.5,"runtime_loading":"unobserved"})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"directory":"/d","shared_context_count":"2","runtime_loading":"unobserved"})",
       "error: invalid type: string \"2\", expected u64"},
      {R"({"directory":"/d","shared_context_count":null,"runtime_loading":"unobserved"})",
       "error: invalid type: null, expected u64"},
      {R"({"directory":"/d","shared_context_count":2,"native_available":"yes","runtime_loading":"unobserved"})",
       "error: invalid type: string \"yes\", expected a boolean"},
      {R"({"directory":"/d","file_ownership":"owned","shared_context_count":2,"runtime_loading":"unobserved"})",
       "error: unknown variant `owned`, expected `managed` or `borrowed_identical`"},
      {R"({"runtime_loading":"unobserved"})", "error: missing field `directory`"},
      {R"({"directory":"/d","runtime_loading":"unobserved"})", "error: missing field `shared_context_count`"},
      {R"({"directory":"/d","shared_context_count":2})", "error: missing field `runtime_loading`"},
      {R"({"directory":"/d","path":"/e"})",
       "error: unknown field `path`, expected one of `directory`, `file_ownership`, `shared_context_count`, "
       "`native_available`, `runtime_loading`"},
  });
}

// Two kinds of absence meet in one record: a missing resource is left out, while missing operation
// and restore point texts are written as null.
TEST(AgentManagementSkillStatus, LeavesOutAMissingResourceAndWritesNullTexts) {
  // Expected both for an input with just schema and state and for one that adds a null resource
  // and puts the members in another order.
  const std::string drift = R"({"schema":"s","state":"drift","operation_id":null,"operation_state":null,)"
                            R"("restore_point_ref":null})";
  // The empty array reports length 1, not 0: the missing resource in first place is filled in, and
  // schema in second place is the first value that must be there. Three values fail as well,
  // because operation_id may be left out of an object but not out of an array. The resource itself
  // may be an array inside an object, and an error within it is reported without a path.
  check_value_rows<AgentManagementSkillStatusV1>({
      {R"({"schema":"s","state":"drift"})", drift},
      {R"({"resource":null,"state":{"drift":null},"schema":"s"})", drift},
      {R"({"state":"pending","schema":"s","operation_id":"o","restore_point_ref":"r","resource":["/d",null,1,true,"unobserved"]})",
       R"({"resource":{"directory":"/d","file_ownership":null,"shared_context_count":1,"native_available":true,"runtime_loading":"unobserved"},)"
       R"("schema":"s","state":"pending","operation_id":"o","operation_state":null,"restore_point_ref":"r"})"},
      {R"([null,"s","pending",null,null,null])",
       R"({"schema":"s","state":"pending","operation_id":null,"operation_state":null,"restore_point_ref":null})"},
      {R"([null,"s","pending",null,null,null,null])",
       "error: invalid length 7, expected fewer elements in array"},
      {"[]", "error: invalid length 1, expected struct AgentManagementSkillStatusV1 with 6 elements"},
      {R"([null,"s","pending"])",
       "error: invalid length 3, expected struct AgentManagementSkillStatusV1 with 6 elements"},
      {R"({"state":"drift"})", "error: missing field `schema`"},
      {R"({"schema":"s"})", "error: missing field `state`"},
      {R"({"schema":null,"state":"drift"})", "error: invalid type: null, expected a string"},
      {R"({"schema":"s","state":"drift","operation_state":5})",
       "error: invalid type: integer `5`, expected a string"},
      {R"({"schema":"s","state":"drift","resource":{"directory":"/d"}})",
       "error: missing field `shared_context_count`"},
      {R"({"schema":"s","state":"drift","current_selection":null})",
       "error: unknown field `current_selection`, expected one of `resource`, `schema`, `state`, "
       "`operation_id`, "
       "`operation_state`, `restore_point_ref`"},
  });
}

// The selection is the seventh member and is left out when absent or null, so a reply without one
// has the same members as a skill status.
TEST(AgentCollaborationSettingsStatus, WritesTheSelectionLastAndOnlyWhenPresent) {
  // The common output for three cases at once: members absent, the resource null and the selection
  // null.
  const std::string configured =
      R"({"schema":"s","state":"configured","operation_id":null,"operation_state":null,)"
      R"("restore_point_ref":null})";
  // An array may end after six values, since the selection in last place is filled in when
  // missing; with three it fails at operation_id, and eight are too many. The empty array reports
  // length 1 for the same reason as in the skill status. Nested records take the array form too,
  // so ["explicit"] is written as an object with trigger_mode. An empty selection object is not
  // treated as an absent one: it fails for want of its trigger mode.
  check_value_rows<AgentCollaborationSettingsStatusV2>({
      {R"({"schema":"t","state":"drift"})",
       R"({"schema":"t","state":"drift","operation_id":null,"operation_state":null,"restore_point_ref":null})"},
      {R"({"schema":"s","state":"configured"})", configured},
      {R"({"resource":null,"current_selection":null,"schema":"s","state":"configured"})", configured},
      {R"({"current_selection":{"trigger_mode":"delegate_by_default"},"schema":"s","state":"configured"})",
       R"({"schema":"s","state":"configured","operation_id":null,"operation_state":null,"restore_point_ref":null,)"
       R"("current_selection":{"trigger_mode":"delegate_by_default"}})"},
      {R"([null,"s","pending","o1","x",null])",
       R"({"schema":"s","state":"pending","operation_id":"o1","operation_state":"x","restore_point_ref":null})"},
      {R"([null,"s","pending","o1","x",null,{"trigger_mode":"explicit"}])",
       R"({"schema":"s","state":"pending","operation_id":"o1","operation_state":"x","restore_point_ref":null,)"
       R"("current_selection":{"trigger_mode":"explicit"}})"},
      {R"([["/d","managed",1,null,"unobserved"],"s","restored",null,null,"rp",["explicit"]])",
       R"({"resource":{"directory":"/d","file_ownership":"managed","shared_context_count":1,"native_available":null,)"
       R"("runtime_loading":"unobserved"},"schema":"s","state":"restored","operation_id":null,"operation_state":null,)"
       R"("restore_point_ref":"rp","current_selection":{"trigger_mode":"explicit"}})"},
      {R"([null,"s","pending","o1","x",null,{"trigger_mode":"explicit"},1])",
       "error: invalid length 8, expected fewer elements in array"},
      {"[]", "error: invalid length 1, expected struct AgentCollaborationSettingsStatusV2 with 7 elements"},
      {R"([null,"s","pending"])",
       "error: invalid length 3, expected struct AgentCollaborationSettingsStatusV2 with 7 elements"},
      {R"({"schema":"s","state":"done"})",
       "error: unknown variant `done`, expected one of `not_configured`, `configured`, `restored`, `drift`, "
       "`pending`, `needs_attention`"},
      {R"({"schema":"s","state":null})", "error: invalid type: null, expected string or map"},
      {R"({"schema":"s","state":"drift","current_selection":{"trigger_mode":"always"}})",
       "error: unknown variant `always`, expected `explicit` or `delegate_by_default`"},
      {R"({"schema":"s","state":"drift","current_selection":{}})", "error: missing field `trigger_mode`"},
      {R"({"schema":"s","state":"drift","note":""})",
       "error: unknown field `note`, expected one of `resource`, `schema`, `state`, `operation_id`, "
       "`operation_state`, `restore_point_ref`, `current_selection`"},
  });
}

// Inside the untagged status a facet is read from a buffered copy of the reply; the rules stay the same.
TEST(AgentCollaborationSettingsStatus, ReadsTheSameFromABufferedCopy) {
  // The rows take the forms a buffered copy could change: a state given as a map, arrays within
  // arrays, an array that is too short, and a number. The -1 has to stay a signed integer in the
  // buffer, or the message would no longer match the one from a direct read.
  check_buffered_rows<AgentCollaborationSettingsStatusV2>({
      {R"({"state":{"drift":null},"schema":"t","resource":null})",
       R"({"schema":"t","state":"drift","operation_id":null,"operation_state":null,"restore_point_ref":null})"},
      {R"([null,"s","pending","o1","x",null,["explicit"]])",
       R"({"schema":"s","state":"pending","operation_id":"o1","operation_state":"x","restore_point_ref":null,)"
       R"("current_selection":{"trigger_mode":"explicit"}})"},
      {R"([null,"s","pending"])",
       "error: invalid length 3, expected struct AgentCollaborationSettingsStatusV2 with 7 elements"},
      {R"({"schema":"s","state":"drift","resource":{"directory":"/d","shared_context_count":-1}})",
       "error: invalid value: integer `-1`, expected u64"},
  });
}

// The action is free text and may be empty, while the trigger mode must be one of the known names.
TEST(AgentCollaborationEffect, TakesAnyActionAndRequiresBothMembers) {
  // Neither member has a default, so an object lacking one names it, and an array of one value
  // fails on its length.
  check_value_rows<AgentCollaborationEffectV2>({
      {R"({"action":"","trigger_mode":"explicit"})", R"({"action":"","trigger_mode":"explicit"})"},
      {R"(["enable","delegate_by_default"])", R"({"action":"enable","trigger_mode":"delegate_by_default"})"},
      {R"({"trigger_mode":"explicit"})", "error: missing field `action`"},
      {R"({"action":"x"})", "error: missing field `trigger_mode`"},
      {R"(["x"])", "error: invalid length 1, expected struct AgentCollaborationEffectV2 with 2 elements"},
      {R"({"action":null,"trigger_mode":"explicit"})", "error: invalid type: null, expected a string"},
  });
}

// A request with neither member is valid and writes as an empty object, not as nulls.
TEST(AgentScanRequest, LeavesOutBothMembersWhenAbsent) {
  // The third row gives the target before the context id and expects them the other way round,
  // which fixes the written order.
  check_value_rows<AgentScanRequestV1>({
      {"{}", "{}"},
      {R"({"context_id":"c1"})", R"({"context_id":"c1"})"},
      {R"({"native_target":{"kind":"hermes","config_root":"/h"},"context_id":"c1"})",
       R"({"context_id":"c1","native_target":{"kind":"hermes","config_root":"/h"}})"},
  });
  // A request built in code must write the same as one read from an empty object.
  EXPECT_EQ(codec::to_compact(AgentScanRequestV1{}), "{}");
}

// The facets inside the stand-in's status replies write back to exactly their place in the files.
TEST(AgentSettingsFacets, StandinRepliesCarryWellFormedFacets) {
  // Each facet is cut out as text, read into its record and written again. Comparing the two texts
  // catches a changed member order, a null that should have been left out, or the reverse.
  const auto status = parsed(standin_fixture("GetAgentConnectionStatus.json"));
  const auto collaboration = standin_member(status, "collaboration");
  EXPECT_EQ(from_value_written<AgentCollaborationSettingsStatusV2>(collaboration), collaboration);
  const auto skill = standin_member(status, "management_skill");
  EXPECT_EQ(from_value_written<AgentManagementSkillStatusV1>(skill), skill);
  const auto adapter = standin_member(status, "native_adapter");
  EXPECT_EQ(from_value_written<AgentNativeAdapterStatusV1>(adapter), adapter);
  // The expected state is spelled out here, so this line also fixes which state the reply holds,
  // not just that it reads.
  EXPECT_EQ(from_value_written<AgentModelSettingsStateV2>(standin_member(status, "state")),
            R"("configured")");

  const auto scan = parsed(standin_fixture("ScanAgents.json"));
  // Every agent in the scan must carry both facets in its settings; no entry is skipped, so one
  // with a null facet would fail the test.
  for (const auto& entry : scan.as_object().at("agents").as_array()) {
    // The member comes back as text, so it is parsed again before the facets inside it can be
    // taken out.
    const auto settings = parsed(standin_member(entry, "settings"));
    const auto entry_collaboration = standin_member(settings, "collaboration");
    EXPECT_EQ(from_value_written<AgentCollaborationSettingsStatusV2>(entry_collaboration),
              entry_collaboration);
    const auto native = standin_member(settings, "native_adapter");
    EXPECT_EQ(from_value_written<AgentNativeAdapterStatusV1>(native), native);
  }
}

}  // namespace
}  // namespace norvane_application_api::agent_settings
