#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/agents/skill_installation.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::agents {

// A holder of an optional ownership, as the skill status records hold it: always written, null when absent.
struct SpecTestOwnershipHolder {
  std::optional<CollaborationSkillFileOwnership> file_ownership;
};
NORVANE_JSON_RECORD(SpecTestOwnershipHolder, "SpecTestOwnershipHolder", codec::object_only,
                    field("file_ownership", &SpecTestOwnershipHolder::file_ownership).write_null());
NORVANE_JSON_DEFINE(SpecTestOwnershipHolder);

namespace {

using testing::check_text_rows;
using testing::check_value_rows;

const std::string spec_head = R"({"schema_version":{"major":2,"minor":0},"context_id":"c1")";
const std::string spec_keep = R"({"intent":"keep"})";
const std::string spec_restore = R"({"intent":"restore","restore_point_ref":"r"})";
const std::string spec_collaboration = R"({"intent":"configure","settings":{"trigger_mode":"explicit"}})";
const std::string spec_skill = R"({"intent":"configure","settings":{}})";

// The written form of a settings change whose optional members are `leading` (native target, management
// skill) and `trailing` (the native model members), around the three members always written.
std::string spec_written(const std::string& leading, const std::string& model,
                         const std::string& collaboration, const std::string& trailing = "",
                         const std::string& token = spec_keep) {
  return spec_head + leading + R"(,"model":)" + model + R"(,"collaboration":)" + collaboration + trailing +
         R"(,"access_token":)" + token + "}";
}

std::string spec_digest(const AgentSettingsSpecV2& spec) {
  return std::string(change::CanonicalDigest::of(codec::to_value(spec)).text());
}

TEST(AgentSettingsSpec, RestoreOnlyByItsIntents) {
  struct Case {
    std::string members;
    bool restore_only;
    std::string written;
  };
  const Case cases[] = {
      {"", false, spec_written("", spec_keep, spec_keep)},
      {R"(,"model":)" + spec_restore, true, spec_written("", spec_restore, spec_keep)},
      {R"(,"collaboration":)" + spec_restore, true, spec_written("", spec_keep, spec_restore)},
      {R"(,"management_skill":)" + spec_restore, true,
       spec_written(R"(,"management_skill":)" + spec_restore, spec_keep, spec_keep)},
      {R"(,"management_skill":null,"model":{"intent":"keep"})", false,
       spec_written("", spec_keep, spec_keep)},
      {R"(,"management_skill":{"intent":"keep"})", false,
       spec_written(R"(,"management_skill":)" + spec_keep, spec_keep, spec_keep)},
      {R"(,"model":)" + spec_restore + R"(,"collaboration":)" + spec_collaboration, false,
       spec_written("", spec_restore, spec_collaboration)},
      {R"(,"model":)" + spec_restore + R"(,"management_skill":)" + spec_skill, false,
       spec_written(R"(,"management_skill":)" + spec_skill, spec_restore, spec_keep)},
      {R"(,"model":)" + spec_restore + R"(,"access_token":{"intent":"regenerate"})", false,
       spec_written("", spec_restore, spec_keep, "", R"({"intent":"regenerate"})")},
      {R"(,"model":)" + spec_restore + R"(,"access_token":{"intent":"set","input_slot":"s"})", false,
       spec_written("", spec_restore, spec_keep, "", R"({"intent":"set","input_slot":"s"})")},
      {R"(,"model":)" + spec_restore + R"(,"access_token":{"intent":"keep"})", true,
       spec_written("", spec_restore, spec_keep)},
      {R"(,"restore_native_model":"m","protected_native_model_ids":["m"])", false,
       spec_written("", spec_keep, spec_keep,
                    R"(,"restore_native_model":"m","protected_native_model_ids":["m"])")},
  };
  for (const auto& [members, expected, written] : cases) {
    auto spec = codec::from_value<AgentSettingsSpecV2>(*json::parse(spec_head + members + "}"));
    ASSERT_TRUE(spec) << members;
    EXPECT_EQ(spec->is_restore_only(), expected) << members;
    EXPECT_EQ(codec::to_compact(*spec), written) << members;
  }
  EXPECT_FALSE(codec::from_value<AgentSettingsSpecV2>(*json::parse("[]")));
}

TEST(AgentSettingsSpec, MembersTheirDefaultsAndOmissions) {
  const std::string minimal = spec_written("", spec_keep, spec_keep);
  check_text_rows<AgentSettingsSpecV2>({
      {R"({"access_token":{"intent":"keep"},"context_id":"","schema_version":{"major":1,"minor":7,"patch":3},)"
       R"("protected_native_model_ids":["m","","m"],"restore_native_model":"",)"
       R"("native_target":{"config_root":"/h","kind":"hermes"}})",
       R"({"schema_version":{"major":1,"minor":7},"context_id":"","native_target":{"kind":"hermes","config_root":"/h"},)"
       R"("model":{"intent":"keep"},"collaboration":{"intent":"keep"},"restore_native_model":"",)"
       R"("protected_native_model_ids":["m","","m"],"access_token":{"intent":"keep"}})"},
      {spec_head + R"(,"native_target":null,"restore_native_model":null,"protected_native_model_ids":[]})",
       minimal},
      {spec_head + R"(,"model":{"intent":"configure","settings":{"plan_id":"p","mode":"hermes_default",)"
                   R"("protocol":"messages"}}})",
       spec_written(
           "",
           R"({"intent":"configure","settings":{"mode":"hermes_default","plan_id":"p","protocol":"messages"}})",
           spec_keep)},
      {R"({"context_id":"c1"})", "error: missing field `schema_version`"},
      {R"({"context_id":1})", "error: invalid type: integer `1`, expected a string"},
      {R"({})", "error: missing field `schema_version`"},
      {R"({"schema_version":{"major":2,"minor":0}})", "error: missing field `context_id`"},
      {spec_head + R"(,"notes":""})",
       "error: unknown field `notes`, expected one of `schema_version`, `context_id`, `native_target`, "
       "`management_skill`, `model`, `collaboration`, `restore_native_model`, `protected_native_model_ids`, "
       "`access_token`"},
      {spec_head + R"(,"model":null})",
       "error: invalid type: null, expected internally tagged enum AgentFacetIntent"},
      {spec_head + R"(,"access_token":null})",
       "error: invalid type: null, expected internally tagged enum AgentAccessTokenIntentV1"},
      {spec_head + R"(,"protected_native_model_ids":null})",
       "error: invalid type: null, expected a sequence"},
      {spec_head + R"(,"context_id":"c2"})", "error: duplicate field `context_id`"},
      {spec_head + R"(,"native_target":{"kind":"hermes"}})", "error: missing field `config_root`"},
      {spec_head + R"(,"model":{"intent":"configure","settings":{"mode":"hermes_default"}}})",
       "error: missing field `plan_id`"},
  });
}

TEST(AgentSettingsSpec, DigestNamesTheWrittenChange) {
  const std::string minimal_digest =
      "sha256:c35c6e5d4111ae85913221722de37a91db404fd616f06473c2d2769bd4fb6021";
  const std::pair<std::string, std::string> cases[] = {
      {"", minimal_digest},
      {R"(,"native_target":null)", minimal_digest},
      {R"(,"protected_native_model_ids":[])", minimal_digest},
      {R"(,"model":{"restore_point_ref":"r","intent":"restore"})",
       "sha256:5da0f9e98c534d38c955376aa8cea902e8a67656a17d9ed6612a1034928a7d17"},
  };
  for (const auto& [members, digest] : cases) {
    auto spec = codec::from_value<AgentSettingsSpecV2>(testing::parsed(spec_head + members + "}"));
    ASSERT_TRUE(spec) << members;
    EXPECT_EQ(spec_digest(*spec), digest) << members;
  }
}

TEST(AgentSettingsSpec, ACopyIsDeep) {
  auto spec = codec::from_value<AgentSettingsSpecV2>(testing::parsed(
      spec_head + R"(,"native_target":{"kind":"hermes","config_root":"/h"},"management_skill":)" +
      spec_skill +
      R"(,"model":{"intent":"configure","settings":{"mode":"pi_additional","allowed_plan_ids":["p"]}},)"
      R"("protected_native_model_ids":["m"],"access_token":{"intent":"set","input_slot":"s"}})"));
  ASSERT_TRUE(spec);
  const std::string written = codec::to_compact(*spec);
  const std::string digest = spec_digest(*spec);

  AgentSettingsSpecV2 copy = *spec;
  EXPECT_EQ(codec::to_compact(copy), written);
  EXPECT_EQ(spec_digest(copy), digest);

  std::get<HermesNativeTarget>(*copy.native_target).config_root = "/other";
  std::get<AgentModelFacetIntent::Configure>(copy.model).settings = AgentModelSelectionV2(HermesDefault{});
  copy.protected_native_model_ids.push_back("n");
  std::get<SetTokenIntent>(copy.access_token).input_slot = "t";
  copy.management_skill.reset();
  EXPECT_NE(spec_digest(copy), digest);
  EXPECT_EQ(codec::to_compact(*spec), written);
  EXPECT_EQ(spec_digest(*spec), digest);
}

TEST(AgentFacetIntent, TagAnywhereKeepIgnoresTheRestDataVariantsTakeExactlyTheirMember) {
  check_text_rows<AgentCollaborationFacetIntent>({
      {R"({"settings":{"trigger_mode":"delegate_by_default"},"intent":"configure"})",
       R"({"intent":"configure","settings":{"trigger_mode":"delegate_by_default"}})"},
      {R"({"settings":5,"intent":"keep","x":[null]})", R"({"intent":"keep"})"},
      {R"({"intent":"restore","restore_point_ref":""})", R"({"intent":"restore","restore_point_ref":""})"},
      {R"({"intent":"configure"})", "error: missing field `settings`"},
      {R"({"intent":"configure","settings":{"trigger_mode":"explicit"},"x":1})",
       "error: unknown field `x`, expected `settings`"},
      {R"({"intent":"restore","restore_point_ref":null})", "error: invalid type: null, expected a string"},
      {R"({"intent":"restore","restore_point_ref":1})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"intent":"restore","restore_point_ref":"r","settings":{"trigger_mode":"explicit"}})",
       "error: unknown field `settings`, expected `restore_point_ref`"},
      {R"({"intent":"keep","intent":"keep"})", "error: duplicate field `intent`"},
      {R"({"settings":{"trigger_mode":"explicit"}})", "error: missing field `intent`"},
      {R"({"intent":"Keep"})",
       "error: unknown variant `Keep`, expected one of `keep`, `configure`, `restore`"},
      {R"({"intent":1,"settings":{"trigger_mode":"explicit"}})",
       "error: invalid type: integer `1`, expected variant identifier"},
      {R"("keep")", "error: invalid type: string \"keep\", expected internally tagged enum AgentFacetIntent"},
      {R"(["keep"])", "error: invalid type: sequence, expected internally tagged enum AgentFacetIntent"},
      {R"({"intent":"configure","settings":{"trigger_mode":"explicit","note":"x"}})",
       "error: unknown field `note`, expected `trigger_mode`"},
  });
  check_text_rows<std::optional<AgentManagementSkillFacetIntent>>({
      {"null", "null"},
      {R"({"intent":"configure","settings":{}})", R"({"intent":"configure","settings":{}})"},
      {R"({"intent":"configure","settings":null})",
       "error: invalid type: null, expected struct AgentManagementSkillSelectionV1"},
      {R"({"intent":"configure","settings":{"enabled":true}})",
       "error: unknown field `enabled`, there are no fields"},
  });
  check_text_rows<AgentModelFacetIntent>({
      {R"({"intent":"configure","settings":{"mode":"qoder_additional","allowed_plan_ids":["b","a"]}})",
       R"({"intent":"configure","settings":{"mode":"qoder_additional","allowed_plan_ids":["a","b"]}})"},
  });
}

TEST(AgentFacetIntent, EqualityBySelectionAndReference) {
  auto facet = [](std::string_view text) {
    return *codec::from_value<AgentManagementSkillFacetIntent>(testing::parsed(text));
  };
  EXPECT_EQ(facet(spec_skill), facet(R"({"settings":{},"intent":"configure"})"));
  EXPECT_EQ(facet(spec_keep), facet(R"({"intent":"keep","x":1})"));
  EXPECT_NE(facet(R"({"intent":"restore","restore_point_ref":"r"})"),
            facet(R"({"intent":"restore","restore_point_ref":"R"})"));
  EXPECT_NE(facet(spec_keep), facet(spec_skill));
  auto collaboration = [](std::string_view text) {
    return *codec::from_value<AgentCollaborationFacetIntent>(testing::parsed(text));
  };
  EXPECT_NE(collaboration(spec_collaboration),
            collaboration(R"({"intent":"configure","settings":{"trigger_mode":"delegate_by_default"}})"));
}

TEST(AgentCollaborationSelection, TriggerModeOnly) {
  check_value_rows<AgentCollaborationSelectionV2>({
      {R"({"trigger_mode":"delegate_by_default"})", R"({"trigger_mode":"delegate_by_default"})"},
      {R"({"trigger_mode":"Explicit"})",
       "error: unknown variant `Explicit`, expected `explicit` or `delegate_by_default`"},
      {R"({})", "error: missing field `trigger_mode`"},
      {R"({"trigger_mode":null})", "error: invalid type: null, expected a string"},
      {R"({"trigger_mode":"explicit","note":"x"})", "error: unknown field `note`, expected `trigger_mode`"},
      {R"({"trigger_mode":{"explicit":null}})", "error: invalid type: map, expected a string"},
      {R"({"trigger_mode":0})", "error: invalid type: integer `0`, expected a string"},
  });
  check_value_rows<SpecTestOwnershipHolder>({
      {R"({"file_ownership":null})", R"({"file_ownership":null})"},
      {R"({})", R"({"file_ownership":null})"},
      {R"({"file_ownership":"borrowed_identical"})", R"({"file_ownership":"borrowed_identical"})"},
      {R"({"file_ownership":"managed"})", R"({"file_ownership":"managed"})"},
      {R"({"file_ownership":"Managed"})",
       "error: unknown variant `Managed`, expected `managed` or `borrowed_identical`"},
  });
}

TEST(AgentAccessTokenIntent, NamesAnInputSlotNeverAToken) {
  check_text_rows<AgentAccessTokenIntentV1>({
      {R"({"intent":"keep","input_slot":"s"})", R"({"intent":"keep"})"},
      {R"({"intent":"regenerate","x":{"y":[1]}})", R"({"intent":"regenerate"})"},
      {R"({"input_slot":"candidate/native/agent-token-1","intent":"set"})",
       R"({"intent":"set","input_slot":"candidate/native/agent-token-1"})"},
      {R"({"intent":"set","input_slot":""})", R"({"intent":"set","input_slot":""})"},
      {R"({"intent":"set"})", "error: missing field `input_slot`"},
      {R"({"intent":"set","input_slot":"s","token":"t"})",
       "error: unknown field `token`, expected `input_slot`"},
      {R"({"intent":"set","input_slot":null})", "error: invalid type: null, expected a string"},
      {R"({"intent":"set","input_slot":2})", "error: invalid type: integer `2`, expected a string"},
      {R"({"intent":"set","intent":"set","input_slot":"s"})", "error: duplicate field `intent`"},
      {R"({"intent":"Keep"})", "error: unknown variant `Keep`, expected one of `keep`, `regenerate`, `set`"},
      {R"({"intent":2,"input_slot":"s"})", "error: invalid type: integer `2`, expected variant identifier"},
      {R"("keep")",
       "error: invalid type: string \"keep\", expected internally tagged enum AgentAccessTokenIntentV1"},
      {R"([])", "error: invalid type: sequence, expected internally tagged enum AgentAccessTokenIntentV1"},
  });
}

TEST(AgentNativeTarget, ReadsAnyTextValidatesThePath) {
  check_text_rows<AgentNativeTargetV1>({
      {R"({"config_root":"/h","kind":"hermes"})", R"({"kind":"hermes","config_root":"/h"})"},
      {R"({"kind":"hermes","config_root":""})", R"({"kind":"hermes","config_root":""})"},
      {R"({"kind":"hermes"})", "error: missing field `config_root`"},
      {R"({"kind":"hermes","config_root":"/h","x":null})",
       "error: unknown field `x`, expected `config_root`"},
      {R"({"kind":"hermes","kind":"hermes","config_root":"/h"})", "error: duplicate field `kind`"},
      {R"({"kind":"Hermes","config_root":"/h"})", "error: unknown variant `Hermes`, expected `hermes`"},
      {R"({"kind":"codex","config_root":"/h"})", "error: unknown variant `codex`, expected `hermes`"},
      {R"({"kind":"hermes","config_root":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":0,"config_root":"/h"})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"("hermes")",
       "error: invalid type: string \"hermes\", expected internally tagged enum AgentNativeTargetV1"},
      {R"(["hermes","/h"])",
       "error: invalid type: sequence, expected internally tagged enum AgentNativeTargetV1"},
  });
  check_value_rows<std::optional<std::vector<AgentNativeTargetV1>>>({
      {"null", "null"},
      {"[]", "[]"},
      {R"([{"kind":"hermes","config_root":"/a"},{"kind":"hermes","config_root":"/a"}])",
       R"([{"kind":"hermes","config_root":"/a"},{"kind":"hermes","config_root":"/a"}])"},
      {R"([{"kind":"hermes","config_root":"/a"},{"kind":"hermes"}])", "error: missing field `config_root`"},
  });

  std::string two_byte;
  for (int i = 0; i < 2048; ++i) two_byte += "\xC3\xA9";
  const std::pair<std::string, std::uint8_t> paths[] = {
      {"/", 255},
      {"", 2},
      {"/" + std::string(4095, 'p'), 255},
      {"/" + std::string(4096, 'p'), 2},
      {"/" + two_byte, 2},
      {"relative/h", 2},
      {"~/h", 2},
      {" /h", 2},
      {"/a\tb", 2},
      {"/a\nb", 2},
      {"/a\rb", 2},
      {std::string("/a\0b", 4), 2},
      {"/a\x7F", 2},
      {"/a\xC2\x85", 2},
      {"/a\xC2\x9F", 2},
      {"/a\xC2\xA0", 255},
      {"/a\xE2\x80\xA8\xEF\xBB\xBF", 255},
      {"//a/../b/", 255},
  };
  for (const auto& [path, expected] : paths) {
    EXPECT_EQ(AgentNativeTargetV1(HermesNativeTarget{path}).validate(), expected) << path.substr(0, 40);
  }
}

}  // namespace
}  // namespace norvane_domain::agents
