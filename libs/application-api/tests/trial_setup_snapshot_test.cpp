#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/trial_setup/snapshot.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::trial_setup {
namespace {

using namespace test_support;

constexpr std::string_view trial_model_fields =
    R"("model_ref":"m","binding_id":"b","revision":2,"upstream_model_id":"u","display_name":"M")";

std::string trial_model(std::string_view extra) {
  return "{" + std::string(trial_model_fields) + R"(,"membership":"catalog","catalog_admitted":true,)" +
         R"("availability":"available")" + std::string(extra) + "}";
}

// An empty option set of the plan editor, as the snapshot embeds it.
constexpr std::string_view trial_empty_options =
    R"({"claude_capabilities":null,"context_window":null,"suggested_alias":null,"candidates":[],)"
    R"("free_suggestions":null,"ratings":null,"codex_capabilities":null,"revisions":{"target":1}})";

TEST(TrialSetupSnapshot, StandinReplyReadsAndWritesBackUnchanged) {
  expect_fixture_round_trip<TrialSetupSnapshotV1>("GetTrialSetupSnapshotV1.json");
  const auto snapshot =
      read_value_record<TrialSetupSnapshotV1>(standin_fixture("GetTrialSetupSnapshotV1.json"));
  EXPECT_TRUE(snapshot.has_expected_schema());
  ASSERT_EQ(snapshot.management.sources.size(), 2u);
  EXPECT_EQ(snapshot.management.sources[0].models[1].catalog_configuration_id,
            std::optional<std::string>(""));
}

// Any schema text reads; only the exact id passes the check the reading command applies.
TEST(TrialSetupSnapshot, SchemaIsComparedAfterTheReadByteForByte) {
  const struct {
    std::string_view schema;
    bool expected;
  } schema_cases[] = {
      {"norvane.trial-setup-snapshot/v1", true},   {"norvane.trial-setup-snapshot/v2", false},
      {"norvane.trial-setup-snapshot/v1 ", false}, {" norvane.trial-setup-snapshot/v1", false},
      {"Norvane.trial-setup-snapshot/v1", false},  {"", false},
  };
  for (const auto& schema_case : schema_cases) {
    const std::string text =
        R"({"schema":")" + std::string(schema_case.schema) + R"(","options":)" +
        std::string(trial_empty_options) +
        R"(,"management":{"revisions":{"target":1},"sources":[],"retained_api_connections":[]}})";
    auto snapshot = codec::from_value<TrialSetupSnapshotV1>(parsed(text));
    ASSERT_TRUE(snapshot) << schema_case.schema;
    EXPECT_EQ(snapshot->has_expected_schema(), schema_case.expected) << schema_case.schema;
    EXPECT_EQ(codec::to_compact(*snapshot), text);
  }
}

TEST(TrialSetupSnapshot, ModelBindingForms) {
  const std::string full = trial_model(R"(,"reason_code":"source_not_ready")");
  const std::string bare = trial_model("");
  const std::string bare_positional = R"(["m","b",2,"u","M",null,"catalog",true,"available"])";
  check_value_rows<TrialModelViewV1>({
      {full, full},
      {bare, bare},
      // The empty configuration id is a value; null and a missing member are absent.
      {trial_model(R"(,"catalog_configuration_id":"")"),
       "{" + std::string(trial_model_fields) +
           R"(,"catalog_configuration_id":"","membership":"catalog","catalog_admitted":true,"availability":"available"})"},
      {trial_model(R"(,"catalog_configuration_id":null,"reason_code":null)"), bare},
      {bare_positional, bare},
      {R"(["m","b",2,"u","M","c","catalog",true,"available",null])",
       "{" + std::string(trial_model_fields) +
           R"(,"catalog_configuration_id":"c","membership":"catalog","catalog_admitted":true,"availability":"available"})"},
      {R"(["m","b",2,"u","M",null,"catalog",true])",
       "error: invalid length 8, expected struct TrialModelViewV1 with 10 elements"},
      {R"(["m","b",2,"u","M",null,"catalog",true,"available",null,1])",
       "error: invalid length 11, expected fewer elements in array"},
      {replaced(bare, R"("revision":2)", R"("revision":18446744073709551615)"),
       replaced(bare, R"("revision":2)", R"("revision":18446744073709551615)")},
      {replaced(bare, R"("revision":2)", R"("revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {replaced(bare, R"("revision":2)", R"("revision":1.5)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {replaced(bare, R"("revision":2)", R"("revision":"2")"),
       "error: invalid type: string \"2\", expected u64"},
      {trial_model(R"(,"reason_code":"later")"),
       "error: unknown variant `later`, expected one of `source_disabled`, `binding_disabled`, "
       "`credentials_missing`, `all_credentials_cooling`, `binding_not_ready`, `source_not_ready`, "
       "`subscription_updating`, `authentication_required`, `model_not_allowed`, `runtime_unavailable`, "
       "`facts_unavailable`"},
      {trial_model(R"(,"extra":1)"),
       "error: unknown field `extra`, expected one of `model_ref`, `binding_id`, `revision`, "
       "`upstream_model_id`, `display_name`, `catalog_configuration_id`, `membership`, `catalog_admitted`, "
       "`availability`, `reason_code`"},
      {replaced(bare, R"(,"catalog_admitted":true)", ""), "error: missing field `catalog_admitted`"},
  });
}

TEST(TrialSetupSnapshot, SourceAndRetainedConnectionForms) {
  const std::string source =
      R"({"source_id":"s","revision":3,"display_name":"S","provenance":"registered","access_kind":"api",)"
      R"("state":"ready","models":[],"actions":["append_models","delete"]})";
  check_value_rows<TrialSourceViewV1>({
      {source, source},
      {R"({"actions":["append_models","delete"],"models":[],"state":"ready","access_kind":"api",)"
       R"("provenance":"registered","display_name":"S","revision":3,"source_id":"s"})",
       source},
      {replaced(source, "}", R"(,"note":"x"})"),
       "error: unknown field `note`, expected one of `source_id`, `revision`, `display_name`, `provenance`, "
       "`access_kind`, `state`, `models`, `actions`"},
      {replaced(source, R"("ready")", R"("Ready")"),
       "error: unknown variant `Ready`, expected one of `needs_credential`, `needs_authorization`, `ready`, "
       "`disabled`"},
      {replaced(source, R"(,"actions":["append_models","delete"])", ""), "error: missing field `actions`"},
  });
  const std::string connection =
      R"({"source_id":"s","source_revision":6,"binding_id":"b","binding_revision":2,)"
      R"("model_configuration_id":"c","display_name":"C"})";
  check_value_rows<TrialRetainedApiConnectionV1>({
      {R"(["s",6,"b",2,"c","C"])", connection},
      {R"(["s",6,"b",2,"c"])",
       "error: invalid length 5, expected struct TrialRetainedApiConnectionV1 with 6 elements"},
      {R"(["s",6,"b",2,"c","C","x"])", "error: invalid length 7, expected fewer elements in array"},
      {"\"s\"", "error: invalid type: string \"s\", expected struct TrialRetainedApiConnectionV1"},
  });
}

TEST(TrialSetupSnapshot, ManagementWritesEmptyListsAndRefusesMoreMembers) {
  check_value_rows<TrialManagementSnapshotV1>({
      {R"({"retained_api_connections":[],"sources":[],"revisions":{"target":7}})",
       R"({"revisions":{"target":7},"sources":[],"retained_api_connections":[]})"},
      {R"([{"target":7,"dependencies":{"plans":2}},[],[]])",
       R"({"revisions":{"target":7,"dependencies":{"plans":2}},"sources":[],"retained_api_connections":[]})"},
      {R"({"revisions":{"target":7},"sources":[]})", "error: missing field `retained_api_connections`"},
      {R"({"revisions":{"target":7},"sources":null,"retained_api_connections":[]})",
       "error: invalid type: null, expected a sequence"},
  });
  EXPECT_EQ(codec::to_compact(TrialManagementSnapshotV1{}),
            R"({"revisions":{"target":0},"sources":[],"retained_api_connections":[]})");
  const std::string management = R"({"revisions":{"target":1},"sources":[],"retained_api_connections":[]})";
  check_value_rows<TrialSetupSnapshotV1>({
      {R"({"schema":"s","options":)" + std::string(trial_empty_options) + R"(,"management":)" + management +
           R"(,"extra":{}})",
       "error: unknown field `extra`, expected one of `schema`, `options`, `management`"},
      {R"({"schema":"s","options":)" + std::string(trial_empty_options) + "}",
       "error: missing field `management`"},
      // A failure deep inside fails the whole snapshot.
      {R"({"schema":"s","options":)" + std::string(trial_empty_options) +
           R"(,"management":{"revisions":{"target":1},"sources":[["s",1,"S","registered","api","ready",[["m"]],[]]],"retained_api_connections":[]}})",
       "error: invalid length 1, expected struct TrialModelViewV1 with 10 elements"},
  });
}

}  // namespace
}  // namespace norvane_application_api::trial_setup
