#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/agent_discovery/codex_desktop.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::agent_discovery {
namespace {

using namespace test_support;

// The layout is the preparation's to check, so a view no launch could use still reads.
TEST(CodexDesktopInstanceView, ChecksOnlyItsShape) {
  // Four empty strings are a well-formed view, since reading asks for strings and nothing more.
  const std::string empty_view =
      R"({"codex_home":"","user_data":"","source_codex_home":"","shared_skills":""})";
  // Members may come in any order and are written in a fixed one. The array form goes by position
  // and needs exactly four values: three and five fail with different messages. Repeating /i/codex
  // for two members is accepted.
  check_value_rows<CodexDesktopInstanceViewV1>({
      {R"({"shared_skills":"/s","source_codex_home":"/u/.codex","user_data":"/i/desktop","codex_home":"/i/codex"})",
       R"({"codex_home":"/i/codex","user_data":"/i/desktop","source_codex_home":"/u/.codex","shared_skills":"/s"})"},
      {empty_view, empty_view},
      {R"(["/i/codex","/i/other","/i/codex","/s"])",
       R"({"codex_home":"/i/codex","user_data":"/i/other","source_codex_home":"/i/codex","shared_skills":"/s"})"},
      {R"(["/i/codex","/i/desktop","/u"])",
       "error: invalid length 3, expected struct CodexDesktopInstanceViewV1 with 4 elements"},
      {R"(["/i/codex","/i/desktop","/u","/s",""])",
       "error: invalid length 5, expected fewer elements in array"},
      {R"({"codex_home":"/i/codex","user_data":"/i/desktop","source_codex_home":"/u"})",
       "error: missing field `shared_skills`"},
      {R"({"codex_home":null,"user_data":"","source_codex_home":"","shared_skills":""})",
       "error: invalid type: null, expected a string"},
      {R"({"codex_home":"","user_data":"","source_codex_home":"","shared_skills":"","skills":""})",
       "error: unknown field `skills`, expected one of `codex_home`, `user_data`, `source_codex_home`, "
       "`shared_skills`"},
      {"null", "error: invalid type: null, expected struct CodexDesktopInstanceViewV1"},
  });
}

// Reading and writing the view must give back the very text the scan holds.
TEST(CodexDesktopInstanceView, StandinScanCarriesTheViewOfTheDesktopAgentOnly) {
  const auto scan = parsed(standin_fixture("ScanAgents.json"));
  int views = 0;
  for (const auto& entry : scan.as_object().at("agents").as_array()) {
    const auto view = standin_member(entry, "codex_desktop");
    // The other agents carry a null here, which is not a view to read.
    if (view == "null") continue;
    ++views;
    EXPECT_EQ(standin_member(entry, "agent_id"), R"("agent_codex_desktop")");
    EXPECT_EQ(from_value_written<CodexDesktopInstanceViewV1>(view), view);
  }
  // Without this count the test would pass on a scan where no agent has a view.
  EXPECT_EQ(views, 1);
}

}  // namespace
}  // namespace norvane_application_api::agent_discovery
