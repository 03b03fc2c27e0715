#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/application_api/agent_settings/status.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::agent_settings {
namespace {

using namespace test_support;

// The shortest object used here that reads as a model status. Taking `surface_results` away gives
// a missing-field error, while the members it lacks altogether simply read as empty.
const std::string status_model_least =
    R"({"schema":"s","context_id":"c","state":"configured","surface_results":[],"model_verified":false})";
// Absent members fall into two groups when written. `operation_id`, `operation_state`,
// `restore_point_ref` and `applied_revision` come back as explicit nulls, while `native_target`,
// `live_check_targets` and the members after `model_verified` are left out.
const std::string status_model_least_written =
    R"({"schema":"s","context_id":"c","state":"configured","operation_id":null,"operation_state":null,)"
    R"("restore_point_ref":null,"applied_revision":null,"surface_results":[],"model_verified":false})";
const std::string status_facet = R"({"schema":"t","state":"drift"})";
// The facet follows the same rule as the model status: the three operation and restore members are
// written as null even when the input had none.
const std::string status_facet_written =
    R"({"schema":"t","state":"drift","operation_id":null,"operation_state":null,"restore_point_ref":null})";
const std::string status_untagged_error =
    "error: data did not match any variant of untagged enum AgentSettingsStatusV2";
// The order matters twice: it is the order the unknown-field message lists, and it is also the
// order of positions in the array form, where `native_target` comes first and `schema` second.
const std::string status_model_names =
    "`native_target`, `schema`, `context_id`, `state`, `operation_id`, `operation_state`, `restore_point_ref`, "
    "`applied_revision`, `surface_results`, `live_check_targets`, `model_verified`, `current_selection`, "
    "`protected_native_model_ids`, `collaboration`, `management_skill`, `native_adapter`, `effective`";

// Drops the closing brace of the least status, then appends a comma, the member and a new brace,
// so `"extra":1` gives `...,"model_verified":false,"extra":1}`. The argument must be one or more
// complete `"name":value` pairs without a leading or trailing comma.
std::string status_with(std::string_view member) {
  return status_model_least.substr(0, status_model_least.size() - 1) + "," + std::string(member) + "}";
}

TEST(AgentSettingsStatus, UntaggedUnionTriesTheModelStatusFirstThenCollaborationOnly) {
  const std::string collaboration_only = R"({"schema":"s","context_id":"c","collaboration":)" + status_facet + "}";
  const std::string collaboration_only_written =
      R"({"schema":"s","context_id":"c","collaboration":)" + status_facet_written + "}";
  // Eleven elements reach exactly as far as `model_verified`, the last position that has to be
  // present. The ten-element row below stops just before it and so fails, and the six positions
  // after it may be left off.
  const std::string eleven = R"([null,"s","c","configured",null,null,null,null,[],[],false])";
  // In the four-element array the facet sits where the model status expects its state, so the
  // first alternative fails and the second takes it. The ten-element array fits neither one, and
  // the union then reports its single message instead of the length error a direct read gives.
  check_value_rows<AgentSettingsStatusV2>({
      {status_model_least, status_model_least_written},
      {status_with(R"("extra":1)"), status_untagged_error},
      {collaboration_only, collaboration_only_written},
      // A model status may carry the collaboration facet; the collaboration-only one may not carry `state`.
      {status_with(R"("collaboration":)" + status_facet),
       status_model_least_written.substr(0, status_model_least_written.size() - 1) +
           R"(,"collaboration":)" + status_facet_written + "}"},
      {R"({"schema":"s","context_id":"c","state":"configured","collaboration":)" + status_facet + "}",
       status_untagged_error},
      {eleven, status_model_least_written},
      {R"([null,"s","c","configured",null,null,null,null,[],[]])", status_untagged_error},
      {R"([null,"s","c",)" + status_facet + "]", collaboration_only_written},
      // Deep faults give the one message too.
      {status_with(R"("collaboration":{"schema":"t","state":"broken"})"), status_untagged_error},
      {"null", status_untagged_error},
      {"[]", status_untagged_error},
  });

  // The two accessors act as the test for which alternative is held: the one in use returns a
  // pointer and the other returns null, so callers must check before dereferencing.
  const auto model = codec::from_value<AgentSettingsStatusV2>(parsed(status_model_least));
  ASSERT_TRUE(model);
  EXPECT_NE(model->model(), nullptr);
  EXPECT_EQ(model->collaboration_only(), nullptr);
  const auto copy = *model;  // the copy owns its own alternative
  EXPECT_NE(copy.model(), model->model());
  EXPECT_EQ(codec::to_compact(copy), status_model_least_written);
  const auto only = codec::from_value<AgentSettingsStatusV2>(parsed(collaboration_only));
  ASSERT_TRUE(only);
  ASSERT_NE(only->collaboration_only(), nullptr);
  // A facet missing from the input stays an empty optional rather than becoming a facet with
  // default contents.
  EXPECT_FALSE(only->collaboration_only()->management_skill.has_value());
}

TEST(AgentSettingsStatus, ModelStatusReadDirectlyReportsTheReadersOwnMessages) {
  // The rows separate three kinds of null. It is accepted for optional members such as
  // `operation_id`, refused for lists even when the list may be absent, and accepted as the
  // payload in `{"drift":null}`, the map form of a plain variant. `applied_revision` takes the
  // whole unsigned 64-bit range, up to 18446744073709551615, and the id list keeps its order and
  // repeats. With 18 elements the first 17 read correctly and the surplus one causes the error.
  check_value_rows<AgentModelSettingsStatusV2>({
      {status_model_least, status_model_least_written},
      {status_with(R"("extra":1)"), "error: unknown field `extra`, expected one of " + status_model_names},
      {R"({"schema":"s","context_id":"c","state":"configured","model_verified":false})",
       "error: missing field `surface_results`"},
      {R"({"context_id":"c"})", "error: missing field `schema`"},
      {R"({"schema":"s","context_id":"c","state":"broken","surface_results":[],"model_verified":false})",
       "error: unknown variant `broken`, expected one of `not_configured`, `configured`, `restored`, `drift`, "
       "`pending`, `needs_attention`"},
      {R"({"schema":"s","context_id":"c","state":{"drift":null},"surface_results":[],"model_verified":false})",
       R"({"schema":"s","context_id":"c","state":"drift","operation_id":null,"operation_state":null,)"
       R"("restore_point_ref":null,"applied_revision":null,"surface_results":[],"model_verified":false})"},
      {R"({"schema":"s","context_id":"c","state":"configured","surface_results":null,"model_verified":false})",
       "error: invalid type: null, expected a sequence"},
      {status_with(R"("live_check_targets":null)"), "error: invalid type: null, expected a sequence"},
      {status_with(R"("protected_native_model_ids":null)"), "error: invalid type: null, expected a sequence"},
      {status_with(R"("live_check_targets":[],"protected_native_model_ids":[],"operation_id":null)"),
       status_model_least_written},
      {status_with(R"("native_target":null,"current_selection":null,"effective":null)"),
       status_model_least_written},
      {status_with(R"("applied_revision":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {status_with(R"("applied_revision":1.5)"), "error: invalid type: floating point `1.5`, expected u64"},
      {status_with(R"("applied_revision":18446744073709551615,"protected_native_model_ids":["b","a","b"])"),
       R"({"schema":"s","context_id":"c","state":"configured","operation_id":null,"operation_state":null,)"
       R"("restore_point_ref":null,"applied_revision":18446744073709551615,"surface_results":[],)"
       R"("model_verified":false,"protected_native_model_ids":["b","a","b"]})"},
      {R"([null,"s","c","configured",null,null,null,null,[],[]])",
       "error: invalid length 10, expected struct AgentModelSettingsStatusV2 with 17 elements"},
      {R"([null,"s","c","configured",null,null,null,null,[],null,false])",
       "error: invalid type: null, expected a sequence"},
      {R"([null,"s","c","configured",null,null,null,null,[],[],false,null,[],null,null,null,null,1])",
       "error: invalid length 18, expected fewer elements in array"},
      {"7", "error: invalid type: integer `7`, expected struct AgentModelSettingsStatusV2"},
  });
}

TEST(AgentSettingsStatus, SurfaceResultsWriteAllFourMembers) {
  // `reason_code` may be missing from an object, but the array form needs all four positions.
  // Three elements are an error here, unlike the model status, whose trailing positions may be
  // dropped.
  check_value_rows<AgentModelSurfaceResultV2>({
      {R"({"surface":"codex_cli","applied_revision":3,"state":"passed"})",
       R"({"surface":"codex_cli","applied_revision":3,"state":"passed","reason_code":null})"},
      {R"(["codex_desktop",3,"failed","drift"])",
       R"({"surface":"codex_desktop","applied_revision":3,"state":"failed","reason_code":"drift"})"},
      {R"(["codex_desktop",3,"failed"])",
       "error: invalid length 3, expected struct AgentModelSurfaceResultV2 with 4 elements"},
      {R"({"surface":"codex_cli","state":"passed"})", "error: missing field `applied_revision`"},
  });
}

// Every status the stand-in serves reads as the model alternative and writes back to exactly its text.
TEST(AgentSettingsStatus, StandinStatusesReadAsModelStatuses) {
  // Both fixtures are read as the union and as the model status itself. Equal output from the two
  // shows that the union adds no tag or wrapper of its own to the text.
  for (const char* name : {"GetAgentConnectionStatus.json", "GetAgentConnectionStatus.model.json"}) {
    const std::string text = standin_fixture(name);
    expect_fixture_round_trip<AgentSettingsStatusV2>(name);
    expect_fixture_round_trip<AgentModelSettingsStatusV2>(name);
    const auto status = codec::from_value<AgentSettingsStatusV2>(parsed(text));
    ASSERT_TRUE(status) << name;
    EXPECT_NE(status->model(), nullptr) << name;
  }
  const auto scan = parsed(standin_fixture("ScanAgents.json"));
  // Statuses also occur nested inside scan results, so each agent's `settings` member is cut out
  // as text and must come back unchanged. A formatting difference alone is enough to fail the
  // comparison.
  for (const auto& entry : scan.as_object().at("agents").as_array()) {
    const auto settings = standin_member(entry, "settings");
    EXPECT_EQ(from_value_written<AgentSettingsStatusV2>(settings), settings);
  }
}

// Goes through the value tree first and then writes it, so the expected strings below fix the
// order in which the codec adds members to that tree.
std::string status_request_written(const AgentSettingsStatusRequestV2& request) {
  return json::to_compact(codec::to_value(request));
}

// Members at their defaults are left out: the full projection, `include_skills` when false, and an
// empty `native_target` or `effective`. `schema_version` is written although the test never sets
// it, so its 2.0 comes from the record's own default.
TEST(AgentSettingsStatusRequest, WritesOnlyWhatDiffersFromThePlainFullRequest) {
  AgentSettingsStatusRequestV2 least;
  least.context_id = "ctx-a";
  EXPECT_EQ(status_request_written(least), R"({"schema_version":{"major":2,"minor":0},"context_id":"ctx-a"})");

  // Each variant starts from a copy of `least`, so the expected text differs just by what that
  // variant sets.
  AgentSettingsStatusRequestV2 model = least;
  model.projection = AgentSettingsStatusProjectionV2::model;
  EXPECT_EQ(status_request_written(model),
            R"({"projection":"model","schema_version":{"major":2,"minor":0},"context_id":"ctx-a"})");

  AgentSettingsStatusRequestV2 skills = least;
  skills.include_skills = true;
  skills.native_target = codec::from_value<norvane_domain::agents::AgentNativeTargetV1>(
                             parsed(R"({"kind":"hermes","config_root":"/h"})"))
                             .value();
  // The optional has to be given a value before the next line may reach through it. With `plan_id`
  // alone set, the nested request is written as `{"plan_id":"p"}`, so its unset members are left
  // out too.
  skills.effective = agent_effective_state::AgentEffectiveStateRequestV1{};
  skills.effective->plan_id = codec::from_value<norvane_domain::agent_plan::AgentPlanId>(parsed(R"("p")")).value();
  EXPECT_EQ(status_request_written(skills),
            R"({"include_skills":true,"native_target":{"kind":"hermes","config_root":"/h"},)"
            R"("schema_version":{"major":2,"minor":0},"context_id":"ctx-a","effective":{"plan_id":"p"}})");
  // The names are compared as an ordered list, so adding, renaming or reordering a projection
  // fails here even if no request uses it.
  const auto projections = codec::Codec<AgentSettingsStatusProjectionV2>::names();
  EXPECT_EQ(std::vector<std::string_view>(projections.begin(), projections.end()),
            (std::vector<std::string_view>{"full", "model"}));
}

TEST(AgentSettingsPreviewRequest, WritesTheSpecAlone) {
  const auto preview = parsed(standin_fixture("PreviewAgentConnectionChange.json"));
  const auto spec_text = standin_member(preview, "spec");
  const auto spec = codec::from_value<norvane_domain::agents::AgentSettingsSpecV2>(parsed(spec_text));
  ASSERT_TRUE(spec);
  // The expected text reuses the fixture's own spec text, which means the spec must be written
  // back byte for byte as well as wrapped in a single `spec` member.
  EXPECT_EQ(json::to_compact(codec::to_value(AgentSettingsPreviewRequestV2{*spec})), R"({"spec":)" + spec_text + "}");
  // The session keeps the rest of the preview held; its collaboration effect is a record of its own.
  const auto effect = standin_member(preview, "collaboration_effect");
  EXPECT_EQ(from_value_written<AgentCollaborationEffectV2>(effect), effect);
}

TEST(AgentSettingsRetry, ReadsAnObjectOrThreeElementsAndWritesThemInOrder) {
  // Input objects may name their members in any order, but output follows schema, context_id,
  // operation_id. Empty strings pass, since reading checks presence and type but not content. None
  // of the three has a fallback, so a two-element array is refused just as an object without
  // `operation_id` is.
  check_value_rows<AgentSettingsRetryV1>({
      {R"(["s","c","o"])", R"({"schema":"s","context_id":"c","operation_id":"o"})"},
      {R"({"operation_id":"o","context_id":"c","schema":"s"})",
       R"({"schema":"s","context_id":"c","operation_id":"o"})"},
      {R"({"schema":"","context_id":"","operation_id":""})", R"({"schema":"","context_id":"","operation_id":""})"},
      {R"({"schema":"s","context_id":"c"})", "error: missing field `operation_id`"},
      {R"(["s","c"])", "error: invalid length 2, expected struct AgentSettingsRetryV1 with 3 elements"},
      {R"({"schema":"s","context_id":"c","operation_id":"o","note":1})",
       "error: unknown field `note`, expected one of `schema`, `context_id`, `operation_id`"},
      {"null", "error: invalid type: null, expected struct AgentSettingsRetryV1"},
  });
  const auto retry = codec::from_value<AgentSettingsRetryV1>(parsed(R"(["s","c","o"])"));
  ASSERT_TRUE(retry);
  EXPECT_EQ(json::to_compact(codec::to_value(*retry)), R"({"schema":"s","context_id":"c","operation_id":"o"})");
}

}  // namespace
}  // namespace norvane_application_api::agent_settings
