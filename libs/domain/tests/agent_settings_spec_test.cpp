#include <gtest/gtest.h>

#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_domain::agents {
namespace {

TEST(AgentSettingsSpec, RestoreOnlyByItsIntents) {
  const std::string head = R"({"schema_version":{"major":2,"minor":0},"context_id":"c1")";
  const std::string restore = R"({"intent":"restore","restore_point_ref":"r"})";
  const std::string configure = R"({"intent":"configure","settings":{}})";
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {R"(,"model":)" + restore, true},
      {R"(,"collaboration":)" + restore, true},
      {R"(,"management_skill":)" + restore, true},
      {R"(,"management_skill":null,"model":{"intent":"keep"})", false},
      {R"(,"model":)" + restore + R"(,"collaboration":)" + configure, false},
      {R"(,"model":)" + restore + R"(,"management_skill":)" + configure, false},
      {R"(,"model":)" + restore + R"(,"access_token":{"intent":"regenerate"})", false},
      {R"(,"model":)" + restore + R"(,"access_token":{"intent":"set","input_slot":"s"})", false},
      {R"(,"model":)" + restore + R"(,"access_token":{"intent":"keep"})", true},
      {R"(,"restore_native_model":"m","protected_native_model_ids":["m"])", false},
  };
  for (const auto& [members, expected] : cases) {
    auto spec = json::codec::from_value<AgentSettingsSpecV2>(*json::parse(head + members + "}"));
    ASSERT_TRUE(spec) << members;
    EXPECT_EQ(spec->is_restore_only(), expected) << members;
    EXPECT_EQ(json::codec::to_compact(*spec), head + members + "}") << members;
  }
  EXPECT_FALSE(json::codec::from_value<AgentSettingsSpecV2>(*json::parse("[]")));
}

}  // namespace
}  // namespace norvane_domain::agents
