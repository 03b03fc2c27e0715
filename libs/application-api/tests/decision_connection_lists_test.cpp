// The decision-service lists and the decision connection sources: read from the daemon's reply data,
// written back for the front end with every optional member as null.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/decision_connection/services.hpp"
#include "norvane/application_api/decision_connection/sources.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::decision_connection {
namespace {

using namespace norvane_application_api::test_support;

// All ten members in writing order, with the two required ones, `source_id` and `state`, filled
// and the other eight null. Expected texts below are made from it by replacing one member, so each
// `"name":null` piece must keep this exact spelling.
constexpr std::string_view bare_source_summary =
    R"({"source_id":"s","lineage_digest":null,"revision":null,"display_name":null,"provider_label":null,)"
    R"("endpoint_host":null,"auth_kind":null,"state":"ready","credential_state_revision":null,"suggestion":null})";

// A bare summary whose `state` is `state`.
std::string summary_in_state(std::string_view state) {
  // The state is pasted in as raw JSON, so a name needs its own quotes. Callers also pass `null`,
  // `1` and maps, to reach the errors for the wrong kind of value.
  return R"({"source_id":"s","state":)" + std::string(state) + "}";
}

TEST(DecisionSourceSummary, WritesAllTenMembersWithNoneAsNull) {
  // The revision is 2^64 - 1, the largest unsigned 64-bit value. It must come back digit for
  // digit, which would fail if it passed through a double on the way. The digest and credential
  // revision hold free text and are carried as they are. The suggestion's null endpoint stays null
  // beside its filled members.
  const std::string full =
      R"({"source_id":"s","lineage_digest":"not a digest","revision":18446744073709551615,"display_name":"D",)"
      R"("provider_label":"P","endpoint_host":"h","auth_kind":"native_api_key","state":"missing_credentials",)"
      R"("credential_state_revision":"any text","suggestion":{"model":"m","endpoint":null,"wire_protocol":"kestrion"}})";
  // The positional form needs all ten entries, nulls included: 9 and 11 are both refused, though
  // by name the eight optional members may be left out. Revision 0 is kept as 0 and not turned
  // into null, so zero does not stand for an unknown revision. The authentication kind takes a
  // plain name or a one-key map, like the state.
  check_value_rows<DecisionSourceSummaryV1>({
      {summary_in_state(R"("ready")"), bare_source_summary},
      {bare_source_summary, bare_source_summary},
      {full, full},
      {R"(["s",null,null,null,null,null,null,"ready",null,null])", bare_source_summary},
      {R"(["s",null,null,null,null,null,null,"ready",null])",
       "error: invalid length 9, expected struct DecisionSourceSummaryV1 with 10 elements"},
      {R"(["s",null,null,null,null,null,null,"ready",null,null,null])",
       "error: invalid length 11, expected fewer elements in array"},
      {R"({"state":"ready"})", "error: missing field `source_id`"},
      {R"({"source_id":"s"})", "error: missing field `state`"},
      {summary_in_state("null"), "error: invalid type: null, expected string or map"},
      {R"({"source_id":"s","state":"ready","revision":0})", replaced(bare_source_summary, R"("revision":null)",
                                                                     R"("revision":0)")},
      {R"({"source_id":"s","state":"ready","revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"source_id":"s","state":"ready","revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"source_id":"s","state":"ready","revision":"1"})", R"(error: invalid type: string "1", expected u64)"},
      {R"({"source_id":"s","state":"ready","extra":null})",
       "error: unknown field `extra`, expected one of `source_id`, `lineage_digest`, `revision`, `display_name`, "
       "`provider_label`, `endpoint_host`, `auth_kind`, `state`, `credential_state_revision`, `suggestion`"},
      {R"({"source_id":"s","state":"ready","auth_kind":"api_key"})",
       "error: unknown variant `api_key`, expected `native_api_key`"},
      {R"({"source_id":"s","state":"ready","auth_kind":{"native_api_key":null}})",
       replaced(bare_source_summary, R"("auth_kind":null)", R"("auth_kind":"native_api_key")")},
      {"7", "error: invalid type: integer `7`, expected struct DecisionSourceSummaryV1"},
  });
}

TEST(DecisionSourceSummary, StateIsOneOfFiveExactTexts) {
  for (const std::string_view state : {"ready", "disabled", "missing_credentials", "missing", "unavailable"}) {
    // The quotes are part of this text, so it serves both as a JSON value and, in the second
    // check, as the key of a one-key map.
    const std::string text = "\"" + std::string(state) + "\"";
    EXPECT_EQ(from_value_written<DecisionSourceSummaryV1>(summary_in_state(text)),
              replaced(bare_source_summary, R"("state":"ready")", R"("state":)" + text));
    // For `ready` this input is `{"ready":null}`. It reads as the same state as the plain name and
    // is written back as the plain name, so the map form does not survive a round trip.
    EXPECT_EQ(from_value_written<DecisionSourceSummaryV1>(summary_in_state("{" + text + ":null}")),
              replaced(bare_source_summary, R"("state":"ready")", R"("state":)" + text));
  }
  const std::string five = "expected one of `ready`, `disabled`, `missing_credentials`, `missing`, `unavailable`";
  // Names match by exact case. In the map form there must be one key, and its value must be null:
  // `{"ready":1}` has a known name but fails because the state carries no data.
  check_value_rows<DecisionSourceSummaryV1>({
      {summary_in_state(R"("Ready")"), "error: unknown variant `Ready`, " + five},
      {summary_in_state(R"("stale")"), "error: unknown variant `stale`, " + five},
      {summary_in_state(R"({"ready":null,"missing":null})"), "error: invalid value: map, expected map with a single key"},
      {summary_in_state("{}"), "error: invalid value: map, expected map with a single key"},
      {summary_in_state("1"), "error: invalid type: integer `1`, expected string or map"},
      {summary_in_state(R"({"ready":1})"), "error: invalid type: integer `1`, expected unit"},
  });
}

TEST(DecisionSourceSuggestion, ThreeNullsDifferFromNoSuggestion) {
  constexpr std::string_view nulls = R"({"model":null,"endpoint":null,"wire_protocol":null})";
  // By name any of the three members may be left out, so `{}` is a full suggestion. By position
  // all three places must be filled, if only with null, so two entries are too few and four too
  // many.
  check_value_rows<DecisionSourceSuggestionV1>({
      {"{}", nulls},
      {"[null,null,null]", nulls},
      {R"(["m","e","openai_decisions"])", R"({"model":"m","endpoint":"e","wire_protocol":"openai_decisions"})"},
      {R"({"wire_protocol":{"kestrion":null}})", R"({"model":null,"endpoint":null,"wire_protocol":"kestrion"})"},
      {"[null,null]", "error: invalid length 2, expected struct DecisionSourceSuggestionV1 with 3 elements"},
      {"[null,null,null,null]", "error: invalid length 4, expected fewer elements in array"},
      {R"({"wire_protocol":"Kestrion"})",
       "error: unknown variant `Kestrion`, expected `kestrion` or `openai_decisions`"},
      {R"({"provider":null})", "error: unknown field `provider`, expected one of `model`, `endpoint`, `wire_protocol`"},
      {"null", "error: invalid type: null, expected struct DecisionSourceSuggestionV1"},
  });
  const std::string with_suggestion = R"({"source_id":"s","state":"ready","suggestion":{}})";
  // An empty object gives a suggestion that is present with three nulls, while null gives no
  // suggestion at all, and the two are written differently. Code must test whether the suggestion
  // itself is present and not infer that from its members.
  EXPECT_EQ(from_value_written<DecisionSourceSummaryV1>(with_suggestion),
            replaced(bare_source_summary, R"("suggestion":null)", R"("suggestion":)" + std::string(nulls)));
  EXPECT_EQ(from_value_written<DecisionSourceSummaryV1>(R"({"source_id":"s","state":"ready","suggestion":null})"),
            bare_source_summary);
}

TEST(DecisionConnectionSources, ReadsTheListInTheDaemonsOrder) {
  // With a single member the positional form is easily misread: the outer array is the record and
  // the inner one is the list. So `[[]]` is a record with no sources, while `[]` is a record with
  // its one entry missing. The list itself is required: null is refused and not read as empty.
  check_value_rows<DecisionConnectionSourcesV1>({
      {R"({"sources":[]})", R"({"sources":[]})"},
      {"[[]]", R"({"sources":[]})"},
      {"[]", "error: invalid length 0, expected struct DecisionConnectionSourcesV1 with 1 element"},
      {"[[],1]", "error: invalid length 2, expected fewer elements in array"},
      {"{}", "error: missing field `sources`"},
      {R"({"sources":null})", "error: invalid type: null, expected a sequence"},
      {R"({"sources":{}})", "error: invalid type: map, expected a sequence"},
      {R"({"sources":[{"source_id":"s"}]})", "error: missing field `state`"},
      {R"("sources")", R"(error: invalid type: string "sources", expected struct DecisionConnectionSourcesV1)"},
  });
  // `b` comes before `a` in the input and must stay there, so a sort by id would fail here.
  const auto sources = read_value_record<DecisionConnectionSourcesV1>(
      R"({"sources":[{"source_id":"b","state":"missing"},{"source_id":"a","state":"ready"}]})");
  // Ends the test on a wrong count, before the indexing below could go past the end.
  ASSERT_EQ(sources.sources.size(), 2u);
  EXPECT_EQ(sources.sources[0].source_id, "b");
  EXPECT_EQ(sources.sources[1].state, DecisionSourceStateV1::ready);
  expect_fixture_round_trip<DecisionConnectionSourcesV1>("ListDecisionConnectionSourcesV1.json");
}

// ----- The decision services lists -----

constexpr std::string_view listed_service_v1 =
    R"({"id":"judge","revision":1,"name":"Judge","connection":{"kind":"custom","endpoint":"e","timeout_ms":1,)"
    R"("auth_header":null}})";

// An entry holding the version-1 service, with `more` members after the service.
std::string service_entry(std::string_view more) {
  // `more` follows the service object directly, so it must begin with a comma unless it is empty.
  return R"({"service":)" + std::string(listed_service_v1) + std::string(more) + "}";
}

// A std::string built at start-up and not a constexpr view, because service_entry joins the text
// at run time. That call uses a constexpr constant, which is ready before any such start-up code
// runs.
const std::string bare_service_entry =
    service_entry(R"(,"configuration_digest":"c","credential_state_revision":null,"source":null,"related_sources":[])");

TEST(DecisionServiceView, WritesEveryMemberWithNoneAsNull) {
  // The service has no tag naming its version, so when no version fits, the error can name just
  // the record and not the member at fault. That is why a null service and one holding nothing but
  // an id share this message.
  const std::string untagged = "error: data did not match any variant of untagged enum DecisionServiceRecord";
  // Related sources are full summaries, not ids, and `s` stands both as the source and among the
  // related ones. The second related entry is the bare summary with `s` changed to `t`.
  const std::string with_sources = service_entry(R"(,"configuration_digest":"c","credential_state_revision":"r",)"
                                                 R"("source":)" + std::string(bare_source_summary) +
                                                 R"(,"related_sources":[)" + std::string(bare_source_summary) + "," +
                                                 replaced(bare_source_summary, R"("s")", R"("t")") + "]");
  // `credential_state_revision` and `source` may be absent and are then written as null.
  // `related_sources` is stricter: it must be there and must be a list, so a view without any
  // needs `[]`.
  check_value_rows<DecisionServiceViewV2>({
      {service_entry(R"(,"configuration_digest":"c","related_sources":[])"), bare_service_entry},
      {bare_service_entry, bare_service_entry},
      {with_sources, with_sources},
      {"[" + std::string(listed_service_v1) + R"(,"c",null,null,[]])", bare_service_entry},
      {"[" + std::string(listed_service_v1) + R"(,"c",null,null])",
       "error: invalid length 4, expected struct DecisionServiceViewV2 with 5 elements"},
      {"[" + std::string(listed_service_v1) + R"(,"c",null,null,[],null])",
       "error: invalid length 6, expected fewer elements in array"},
      {service_entry(R"(,"configuration_digest":"c")"), "error: missing field `related_sources`"},
      {service_entry(R"(,"configuration_digest":"c","related_sources":null)"),
       "error: invalid type: null, expected a sequence"},
      {service_entry(R"(,"related_sources":[])"), "error: missing field `configuration_digest`"},
      {service_entry(R"(,"configuration_digest":null,"related_sources":[])"),
       "error: invalid type: null, expected a string"},
      {R"({"configuration_digest":"c","related_sources":[]})", "error: missing field `service`"},
      {R"({"service":null,"configuration_digest":"c","related_sources":[]})", untagged},
      {R"({"service":{"id":"judge"},"configuration_digest":"c","related_sources":[]})", untagged},
      {service_entry(R"(,"configuration_digest":"c","related_sources":[],"schema":null)"),
       "error: unknown field `schema`, expected one of `service`, `configuration_digest`, "
       "`credential_state_revision`, `source`, `related_sources`"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceViewV2"},
  });
}

TEST(DecisionServicesList, VersionTwoHasNoSchemaAndVersionThreePinsIt) {
  const std::string list = "[" + bare_service_entry + "]";
  // Version two refuses any `schema` member, so a version-three reply is not read as version two
  // by accident. In the row with two services, one bad entry refuses the whole list even though
  // the entry before it is good.
  check_value_rows<DecisionServicesV2>({
      {R"({"services":[]})", R"({"services":[]})"},
      {R"({"services":)" + list + "}", R"({"services":)" + list + "}"},
      {"[" + list + "]", R"({"services":)" + list + "}"},
      {"[]", "error: invalid length 0, expected struct DecisionServicesV2 with 1 element"},
      {R"({"schema":"norvane.decision-services/v3","services":[]})",
       "error: unknown field `schema`, expected `services`"},
      {R"({"services":[)" + bare_service_entry + R"(,{"service":null}]})",
       "error: data did not match any variant of untagged enum DecisionServiceRecord"},
      {"null", "error: invalid type: null, expected struct DecisionServicesV2"},
  });
  const std::string other = "expected `norvane.decision-services/v3`";
  // The schema reads like a choice with one allowed name: plain text or a one-key map is accepted,
  // while another version or different capitals fail. By position it comes first, then the
  // services. With `{}` both members are missing, and `schema` is the one reported.
  check_value_rows<DecisionServicesV3>({
      {R"({"schema":"norvane.decision-services/v3","services":[]})",
       R"({"schema":"norvane.decision-services/v3","services":[]})"},
      {R"({"services":)" + list + R"(,"schema":{"norvane.decision-services/v3":null}})",
       R"({"schema":"norvane.decision-services/v3","services":)" + list + "}"},
      {R"(["norvane.decision-services/v3",[]])", R"({"schema":"norvane.decision-services/v3","services":[]})"},
      {R"(["norvane.decision-services/v3",[],null])", "error: invalid length 3, expected fewer elements in array"},
      {R"(["norvane.decision-services/v3"])", "error: invalid length 1, expected struct DecisionServicesV3 with 2 elements"},
      {R"({"services":[]})", "error: missing field `schema`"},
      {R"({"schema":"norvane.decision-services/v2","services":[]})",
       "error: unknown variant `norvane.decision-services/v2`, " + other},
      {R"({"schema":"Norvane.Decision-Services/V3","services":[]})",
       "error: unknown variant `Norvane.Decision-Services/V3`, " + other},
      {R"({"schema":{},"services":[]})", "error: invalid value: map, expected map with a single key"},
      {R"({"schema":3,"services":[]})", "error: invalid type: integer `3`, expected string or map"},
      {R"({"schema":"norvane.decision-services/v3"})", "error: missing field `services`"},
      {"{}", "error: missing field `schema`"},
      {"3", "error: invalid type: integer `3`, expected struct DecisionServicesV3"},
  });
  // A list as constructed already carries its schema, so code that builds one need not set it.
  EXPECT_EQ(codec::to_compact(DecisionServicesV3{}), R"({"schema":"norvane.decision-services/v3","services":[]})");
}

// Each stored version stands in a list as its own form, in the daemon's order.
TEST(DecisionServicesList, StandinListsHoldEveryServiceVersion) {
  expect_fixture_round_trip<DecisionServicesV2>("ListDecisionServicesV2.json");
  expect_fixture_round_trip<DecisionServicesV3>("ListDecisionServicesV3.json");
  const auto list = read_value_record<DecisionServicesV3>(standin_fixture("ListDecisionServicesV3.json"));
  ASSERT_EQ(list.services.size(), 3u);
  // index() tells which alternative of the service variant was read. The three entries hold 1, 0
  // and 2, so the list covers three different alternatives and is not sorted by them.
  EXPECT_EQ(list.services[0].service.index(), 1u);
  EXPECT_EQ(list.services[1].service.index(), 0u);
  EXPECT_EQ(list.services[2].service.index(), 2u);
  // Guards the dereference below; the second entry has no source, so readers of a list must check
  // before using one.
  ASSERT_TRUE(list.services[0].source);
  EXPECT_EQ(list.services[0].source->source_id, "source-1");
  EXPECT_FALSE(list.services[1].source);
}

}  // namespace
}  // namespace norvane_application_api::decision_connection
