/*
 * Checks that the JSON records of a model connection check are read strictly and written in one
 * fixed form: the resulting view, the native, registered and saved requests, and the cancel. Most
 * tests hand a table of pairs to `check_value_rows`, each pairing an input text with the compact
 * text it must be written as, or with `error: ` and the exact message of the refusal. The inputs
 * start from a few base texts with the fewest members, which `replaced` edits one spot at a time,
 * so a row differs from its base only in what it tests. The requests also go through
 * `written_check_request`, which gives the payload and its digest. Member order in the expected
 * texts is part of what is tested, so moving a member in a record means moving it here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_scan {
namespace {

using namespace norvane_application_api::test_support;
namespace json = norvane_domain::json;

// ----- the check view -----

// The candidate and target every view below carries; the daemon's own view, read by its own rules.
const std::string& check_view_head() {
  // Built on the first call and kept for the rest of the run, so the fixture is parsed once and
  // the returned reference stays valid for each later caller. The text is two members without
  // braces or an outer comma, ready to be placed inside an object.
  static const std::string head = [] {
    const auto fixture = norvane_domain::testing::parsed(standin_fixture("CheckSavedModelConnection.json"));
    return R"("candidate":)" + standin_member(fixture, "candidate") + R"(,"target":)" +
           standin_member(fixture, "target");
  }();
  return head;
}

// These ten members stand in the writer's order, so the same text serves in inputs and in expected
// outputs. The time is 2^64 - 1, the largest u64, and it must come back digit for digit; a reader
// that went through a signed 64-bit integer or a double would lose it.
constexpr std::string_view check_view_stages =
    R"("reachability":"reachable","authentication":"not_required","directory":"empty","protocol":"selected",)"
    R"("inference":"not_run","checked_model_count":0,"invalid_model_count":0,"pages_read":0,)"
    R"("checked_at_unix_ms":18446744073709551615,"input_digest":"sha256:00")";

// A view holding `before` ahead of the candidate, `inventory` between target and stages, `after` at the end.
std::string check_view_text(std::string_view before, std::string_view inventory, std::string_view after = "") {
  // The only comma added here is the one before the stages. So `before` must end with its own
  // comma, while `inventory` and `after` must begin with theirs, as in `,"inventory_path":null`.
  // Left empty, each part adds nothing and the object is still well formed.
  return "{" + std::string(before) + check_view_head() + std::string(inventory) + "," +
         std::string(check_view_stages) + std::string(after) + "}";
}

// Covers the real order of the view in two ways: each fixture must survive a read and a write, and
// one fixture with its members turned round must come out in the original order.
TEST(ModelConnectionCheckView, ReadsTheStandinRepliesAndWritesThemBackInTableOrder) {
  // The native, registered and saved checks answer with the same view type, so one record has to
  // read all three replies.
  for (const auto* name : {"CheckNativeModelConnection.json", "CheckRegisteredModelConnection.json",
                           "CheckSavedModelConnection.json"}) {
    expect_fixture_round_trip<ModelConnectionCheckViewV1>(name);
  }
  // Whatever order the daemon used, the writer's is the table's.
  const std::string text = standin_fixture("CheckNativeModelConnection.json");
  const auto fixture = norvane_domain::testing::parsed(text);
  // Rebuilds the object by hand with its top-level members from last to first. Nested values are
  // carried whole, so only the order of the outer members is put to the test.
  std::string reversed = "{";
  const auto& members = fixture.as_object();
  // The iterator starts at `end()`, which may not be read, so the body steps back before it uses
  // the member. The loop stops once the first member has been handled, and an object without
  // members would skip the body altogether.
  for (auto each = members.end(); each != members.begin();) {
    --each;
    // A size of 1 means only the opening brace is there, so the first member gets no comma and
    // each later one does.
    if (reversed.size() > 1) reversed += ",";
    reversed += "\"" + std::string(each->key()) + "\":" + json::to_compact(each->value());
  }
  reversed += "}";
  // The comparison is with the fixture's text itself and not with a second writing of it, so the
  // fixture must already be compact and in the writer's order.
  EXPECT_EQ(norvane_domain::testing::from_value_written<ModelConnectionCheckViewV1>(reversed), text);
}

// An absent member and a null one are not treated alike everywhere. `inventory_path` may be either
// and is written as null; `inference_model_id` may be null and is then dropped; the two lists may
// be absent or empty, and are dropped in both cases, but a null list is refused.
TEST(ModelConnectionCheckView, WritesInventoryAlwaysAndTheListsAndInferenceModelOnlyWhenHeld) {
  // The written form of the smallest view: no lists, no inference model, and the inventory path
  // present as null. Several different inputs below must all come down to this text.
  const std::string least = check_view_text("", R"(,"inventory_path":null)");
  const std::string issue = R"({"code":"TOOL_CALL_NOT_VERIFIED","message_key":"k","retryable":false})";
  check_value_rows<ModelConnectionCheckViewV1>({
      // The least view is written with 13 members, inventory_path among them.
      {check_view_text("", ""), least},
      {least, least},
      {check_view_text(R"("observed_model_ids":[],"inference_model_id":null,)", R"(,"inventory_path":null)",
                       R"(,"issues":[])"),
       least},
      {check_view_text(R"("observed_model_ids":["a","b"],"inference_model_id":"a",)", R"(,"inventory_path":"/m")",
                       ",\"issues\":[" + issue + "]"),
       check_view_text(R"("observed_model_ids":["a","b"],"inference_model_id":"a",)", R"(,"inventory_path":"/m")",
                       ",\"issues\":[" + issue + "]")},
      {check_view_text(R"("observed_model_ids":null,)", ""), "error: invalid type: null, expected a sequence"},
      {check_view_text("", "", R"(,"issues":null)"), "error: invalid type: null, expected a sequence"},
      {check_view_text("", "", R"(,"issues":[{"code":"c","message_key":"k"}])"),
       "error: missing field `retryable`"},
      {check_view_text("", "", R"(,"newer":1)"),
       "error: unknown field `newer`, expected one of `observed_model_ids`, `inference_model_id`, `candidate`, "
       "`target`, `inventory_path`, `reachability`, `authentication`, `directory`, `protocol`, `inference`, "
       "`checked_model_count`, `invalid_model_count`, `pages_read`, `checked_at_unix_ms`, `input_digest`, "
       "`issues`"},
      {replaced(least, R"(,"input_digest":"sha256:00")", ""), "error: missing field `input_digest`"},
      {"[]", "error: invalid type: sequence, expected struct ModelConnectionCheckViewV1"},
  });
}

// Each number is tried at the edge of its type: 255 fits the u8 `pages_read` and 256 does not,
// 4294967295 fits the u32 `checked_model_count` and 4294967296 does not, and -1 is refused instead
// of wrapping round. Each stage has its own list of words, so `not_run` is good for
// `authentication` and `inference` but refused for `protocol`. Words match by exact case, and a
// stage given as an object is refused even when its key is a known word.
TEST(ModelConnectionCheckView, RefusesIntegersBeyondTheirWidthAndStagesOutsideTheirLists) {
  // This text is already in written form, so an accepted edit is expected back unchanged. That is
  // why the accepting rows below give the same edit on both sides.
  const std::string least = check_view_text("", R"(,"inventory_path":null)");
  const auto with = [&](std::string_view from, std::string_view to) { return replaced(least, from, to); };
  check_value_rows<ModelConnectionCheckViewV1>({
      {with(R"("pages_read":0)", R"("pages_read":255)"), with(R"("pages_read":0)", R"("pages_read":255)")},
      {with(R"("pages_read":0)", R"("pages_read":256)"), "error: invalid value: integer `256`, expected u8"},
      {with(R"("checked_model_count":0)", R"("checked_model_count":4294967295)"),
       with(R"("checked_model_count":0)", R"("checked_model_count":4294967295)")},
      {with(R"("checked_model_count":0)", R"("checked_model_count":4294967296)"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {with(R"("invalid_model_count":0)", R"("invalid_model_count":-1)"),
       "error: invalid value: integer `-1`, expected u32"},
      {with(R"("protocol":"selected")", R"("protocol":"inconclusive")"),
       with(R"("protocol":"selected")", R"("protocol":"inconclusive")")},
      {with(R"("protocol":"selected")", R"("protocol":"not_run")"),
       "error: unknown variant `not_run`, expected `selected` or `inconclusive`"},
      {with(R"("authentication":"not_required")", R"("authentication":"Not_Required")"),
       "error: unknown variant `Not_Required`, expected one of `not_run`, `not_required`, `verified`, "
       "`rejected`, `unknown`"},
      {with(R"("reachability":"reachable")", R"("reachability":{"reachable":null})"),
       "error: invalid type: map, expected a string"},
      {with(R"("directory":"empty")", R"("directory":"partial")"),
       with(R"("directory":"empty")", R"("directory":"partial")")},
      {with(R"("inference":"not_run")", R"("inference":"passed")"),
       "error: unknown variant `passed`, expected one of `not_run`, `verified`, `failed`"},
      {with(R"("input_digest":"sha256:00")", R"("input_digest":1)"),
       "error: invalid type: integer `1`, expected a string"},
  });
}

// ----- the user's draft and the native request -----

constexpr std::string_view least_draft =
    R"({"lineage_ref":"lineage-1","display_name":"Local","edit_revision":1,"check_id":"check-1",)"
    R"("base_url":"http://127.0.0.1:8080","base_kind":"api_root","protocol":"chat_completions",)"
    R"("protocol_profile_id":"profile-1","protocol_profile_revision":1,"authentication":{"kind":"none"},)"
    R"("configuration_revision":1,"models":[]})";

// The least draft as the writer gives it: 19 members, the optionals as null, no display template.
constexpr std::string_view least_draft_written =
    R"({"inference_model_id":null,"candidate_ref":null,"lineage_ref":"lineage-1","display_name":"Local",)"
    R"("existing_source_id":null,"expected_source_revision":null,"edit_revision":1,"check_id":"check-1",)"
    R"("base_url":"http://127.0.0.1:8080","base_kind":"api_root","request_path_override":null,)"
    R"("inventory_path_override":null,"protocol":"chat_completions","protocol_profile_id":"profile-1",)"
    R"("protocol_profile_revision":1,"authentication":{"kind":"none"},"additional_endpoints":[],)"
    R"("configuration_revision":1,"models":[]})";

// Stands in the all-members draft as both input and output, so its members must keep the writer's
// order. Its null `inventory_path_override` shows that an endpoint writes a missing override as
// null and does not drop it.
constexpr std::string_view draft_endpoint =
    R"({"base_url":"https://b","base_kind":"native_messages_base","request_path_override":"/r",)"
    R"("inventory_path_override":null,"protocol":"messages","protocol_profile_id":"p","protocol_profile_revision":2,)"
    R"("authentication":{"kind":"bearer"}})";

// Value and basis are carried as given, whichever way they disagree.
constexpr std::string_view draft_model =
    R"({"upstream_model_id":"m","display_name":"M","catalog_configuration_id":null,"membership":"user_declared",)"
    R"("capabilities":{"tool":{"value":true,"basis":"unknown"},"vision":{"value":null,"basis":"user_declared"},)"
    R"("streaming":{"value":false,"basis":"user_declared"},)"
    R"("context_tokens":{"value":18446744073709551615,"basis":"user_declared"},)"
    R"("max_output_tokens":{"value":null,"basis":"unknown"},)"
    R"("native_reasoning":{"value":{"kind":"toggle","parameter":"think"},"basis":"user_declared"}}})";

// Where the edit is an opening brace, the new member is meant for the front of the draft. That
// needs `replaced` to change the first match only, since `authentication` opens with a brace as
// well.
std::string draft_with(std::string_view from, std::string_view to) { return replaced(least_draft, from, to); }
// Makes the same edit in the written form, for rows where the changed value is accepted. Its front
// is `inference_model_id`, so a member added after the first brace lands ahead of that one, where
// `display_template_id` belongs.
std::string written_draft_with(std::string_view from, std::string_view to) {
  return replaced(least_draft_written, from, to);
}

// The digest is taken over the written payload, so two spellings of one request must not lead to
// two digests. An absent `input_candidate`, a null one and a draft that already spells out its
// nulls all end in the same bytes.
TEST(NativeModelConnectionCheckRequest, IsSentAndRegisteredAsOneWrittenFormWhateverFormTheNoneTook) {
  const std::string expected = R"({"draft":)" + std::string(least_draft_written) + "}";
  for (const std::string& text : {R"({"draft":)" + std::string(least_draft) + "}",
                                  R"({"input_candidate":null,"draft":)" + std::string(least_draft) + "}",
                                  expected}) {
    auto request = codec::from_text<NativeModelConnectionCheckRequestV1>(text);
    // The request is read through `*request` below, so a failed parse has to end the test here.
    // The message on the right, with its call to `error()`, is evaluated only when the assertion
    // fails.
    ASSERT_TRUE(request) << text << " " << request.error().message;
    const auto written = written_check_request(*request);
    EXPECT_EQ(json::to_compact(written.payload), expected);
    // A fixed digest catches a change that alters payload and digest together, which a digest
    // worked out again from the payload would miss. Any change to the member order or to the nulls
    // in the written draft changes this value.
    EXPECT_EQ(written.digest.text(), "sha256:18e3a4e17a574c0379cc1fedae954abfa1183a3cc9dc11d040d338bd6bec76a1");
  }
  // `draft` is written before `input_candidate` whatever order they came in. The last row reaches
  // deep into the draft: the text it replaces matches only `max_output_tokens`, because the null
  // of `vision` has the basis `user_declared`, and the unknown member there still refuses the
  // whole request.
  check_value_rows<NativeModelConnectionCheckRequestV1>({
      {R"({"draft":)" + std::string(least_draft) +
           R"(,"input_candidate":{"candidate_ref":"c","candidate_revision":2}})",
       R"({"draft":)" + std::string(least_draft_written) +
           R"(,"input_candidate":{"candidate_ref":"c","candidate_revision":2}})"},
      {R"({"input_candidate":null})", "error: missing field `draft`"},
      {R"({"draft":)" + std::string(least_draft) + R"(,"x":1})",
       "error: unknown field `x`, expected `draft` or `input_candidate`"},
      {R"({"draft":)" + draft_with(R"("models":[])", "\"models\":[" +
                                       replaced(draft_model, R"("value":null,"basis":"unknown"})", R"("value":null,"basis":"unknown","x":1})") +
                                       "]") +
           "}",
       "error: unknown field `x`, expected `value` or `basis`"},
  });
}

// The least draft has 12 members and is written with 19: six optionals appear as null and
// `additional_endpoints` as an empty list. Only `display_template_id` is left out when it is null,
// so a full draft has 20.
TEST(NativeUserModelConnectionDraft, WritesTheNoneOfEachOptionalAsItsRowSays) {
  // Holds each member once, in the writer's order, and must come back unchanged. It also carries
  // the ends of the number range: 18446744073709551615 as the source revision and 0 as the edit
  // and profile revisions, so zero is not taken for a missing value.
  const std::string all_members =
      R"({"display_template_id":"opt-1","inference_model_id":"m","candidate_ref":"c","lineage_ref":"l",)"
      R"("display_name":"D","existing_source_id":"s","expected_source_revision":18446744073709551615,)"
      R"("edit_revision":0,"check_id":"k","base_url":"u","base_kind":"native_responses_base",)"
      R"("request_path_override":"/r","inventory_path_override":"/i","protocol":"responses",)"
      R"("protocol_profile_id":"p","protocol_profile_revision":0,)"
      R"("authentication":{"kind":"api_key_header","header":"x-api-key"},"additional_endpoints":[)" +
      std::string(draft_endpoint) + R"(],"configuration_revision":3,"models":[)" + std::string(draft_model) + "]}";
  // The two lists follow different rules: `additional_endpoints` may be left out but not be null,
  // while `models` must be present even when empty. A list given after `models` is still written
  // in its own place, before `configuration_revision`. Refusals inside an endpoint or a model name
  // the inner record's fields, not the draft's.
  check_value_rows<NativeUserModelConnectionDraftV1>({
      {least_draft, least_draft_written},
      {least_draft_written, least_draft_written},
      {all_members, all_members},
      {draft_with("{", R"({"display_template_id":null,)"), least_draft_written},
      {draft_with("{", R"({"display_template_id":"",)"), written_draft_with("{", R"({"display_template_id":"",)")},
      {draft_with(R"("models":[])", R"("models":[],"additional_endpoints":[])"), least_draft_written},
      {draft_with(R"("models":[])", R"("models":[],"additional_endpoints":null)"),
       "error: invalid type: null, expected a sequence"},
      {draft_with(R"(,"models":[])", ""), "error: missing field `models`"},
      {draft_with(R"("lineage_ref":"lineage-1",)", ""), "error: missing field `lineage_ref`"},
      {draft_with(R"("base_kind":"api_root")", R"("base_kind":"API_ROOT")"),
       "error: unknown variant `API_ROOT`, expected one of `api_root`, `native_messages_base`, "
       "`native_responses_base`"},
      {draft_with(R"("edit_revision":1)", R"("edit_revision":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {draft_with(R"("edit_revision":1)", R"("edit_revision":1.5)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {draft_with(R"("edit_revision":1)", R"("edit_revision":18446744073709551615)"),
       written_draft_with(R"("edit_revision":1)", R"("edit_revision":18446744073709551615)")},
      {draft_with(R"("models":[])", "\"additional_endpoints\":[" +
                                        replaced(draft_endpoint, R"("protocol":"messages")",
                                                 R"("protocol":"messages","extra":1)") +
                                        R"(],"models":[])"),
       "error: unknown field `extra`, expected one of `base_url`, `base_kind`, `request_path_override`, "
       "`inventory_path_override`, `protocol`, `protocol_profile_id`, `protocol_profile_revision`, "
       "`authentication`"},
      {draft_with(R"("models":[])", "\"models\":[" + replaced(draft_model, R"("display_name":"M",)", "") + "]"),
       "error: missing field `display_name`"},
  });
  // Read from the page's text, a member given twice refuses the draft.
  check_text_rows<NativeUserModelConnectionDraftV1>({
      {draft_with(R"("base_url":"http://127.0.0.1:8080")",
                  R"("base_url":"http://127.0.0.1:8080","base_url":"http://127.0.0.1:8080")"),
       "error: duplicate field `base_url`"},
  });
}

// ----- the registered and saved requests, and the cancel -----

constexpr std::string_view registered_least =
    R"({"connection_option_id":"opt-1","expected_catalog":{"product_release":"r","catalog_binding_id":"b",)"
    R"("release_sequence":7,"connector_registry_digest":"c","model_data_digest":"d","cross_reference_digest":"e"},)"
    R"("lineage_ref":"l","edit_revision":1,"check_id":"k","input_candidate":{"candidate_ref":"c","candidate_revision":1}})";

// Two members are added to the six that were read: `inference_model_id` as null and `models` as an
// empty list. Unlike the draft, this request may come without `models`, and its missing
// `candidate_ref` is left out instead of being written as null.
constexpr std::string_view registered_least_written =
    R"({"inference_model_id":null,"models":[],"connection_option_id":"opt-1","expected_catalog":{"product_release":"r",)"
    R"("catalog_binding_id":"b","release_sequence":7,"connector_registry_digest":"c","model_data_digest":"d",)"
    R"("cross_reference_digest":"e"},"lineage_ref":"l","edit_revision":1,"check_id":"k",)"
    R"("input_candidate":{"candidate_ref":"c","candidate_revision":1}})";

// The count runs from eight, with the optionals unset, to twelve, when `display_name`,
// `candidate_ref`, `existing_source_id` and `expected_source_revision` are all held.
// `input_candidate` is required here, whereas the native request may leave it out.
TEST(RegisteredModelConnectionCheckRequest, WritesEightToTwelveMembersAndRefusesWithoutItsCatalogOrInput) {
  // The catalog and the input candidate open with braces too, so the rows that put a member at the
  // front depend on the first match alone being replaced.
  const auto with = [](std::string_view from, std::string_view to) { return replaced(registered_least, from, to); };
  const std::string all_members =
      R"({"inference_model_id":"m","models":[)" + std::string(draft_model) +
      R"(],"connection_option_id":"opt-1","display_name":"D","expected_catalog":{"product_release":"r",)"
      R"("catalog_binding_id":"b","release_sequence":7,"connector_registry_digest":"c","model_data_digest":"d",)"
      R"("cross_reference_digest":"e"},"candidate_ref":"cr","lineage_ref":"l","edit_revision":1,"check_id":"k",)"
      R"("input_candidate":{"candidate_ref":"c","candidate_revision":1},"existing_source_id":"s",)"
      R"("expected_source_revision":4})";
  // Rows that take a member out also take one comma with it: the one after `expected_catalog`, and
  // the one before `input_candidate`, which is last. Otherwise the text would not be valid JSON
  // and would fail for another reason than the missing field.
  check_value_rows<RegisteredModelConnectionCheckRequestV1>({
      {registered_least, registered_least_written},
      {registered_least_written, registered_least_written},
      {all_members, all_members},
      {with("{", R"({"display_name":null,"candidate_ref":null,"existing_source_id":null,"expected_source_revision":null,)"),
       registered_least_written},
      {with("{", R"({"models":null,)"), "error: invalid type: null, expected a sequence"},
      {replaced(registered_least, R"("expected_catalog":{"product_release":"r","catalog_binding_id":"b",)"
                                  R"("release_sequence":7,"connector_registry_digest":"c","model_data_digest":"d",)"
                                  R"("cross_reference_digest":"e"},)",
                ""),
       "error: missing field `expected_catalog`"},
      {with(R"(,"input_candidate":{"candidate_ref":"c","candidate_revision":1})", ""),
       "error: missing field `input_candidate`"},
      {with("{", R"({"x":1,)"),
       "error: unknown field `x`, expected one of `inference_model_id`, `models`, `connection_option_id`, "
       "`display_name`, `expected_catalog`, `candidate_ref`, `lineage_ref`, `edit_revision`, `check_id`, "
       "`input_candidate`, `existing_source_id`, `expected_source_revision`"},
  });
  auto request = codec::from_text<RegisteredModelConnectionCheckRequestV1>(registered_least);
  ASSERT_TRUE(request);
  const auto written = written_check_request(*request);
  EXPECT_EQ(json::to_compact(written.payload), registered_least_written);
  // States the rule itself: the digest is the canonical digest of the very payload that is
  // returned, so the two cannot drift apart.
  EXPECT_EQ(written.digest, norvane_domain::change::CanonicalDigest::of(written.payload));
}

// `candidate_ref` is the one optional member, and absent and null both leave it out of the written
// text. `expected_source_revision` is required, and a null there is refused as the wrong type, not
// reported as a missing field.
TEST(SavedModelConnectionCheckRequest, WritesTheCandidateOnlyWhenNamed) {
  constexpr std::string_view saved_least =
      R"({"source_id":"s","expected_source_revision":2,"edit_revision":1,"check_id":"k"})";
  // The third row gives the members in a mixed order and expects `candidate_ref` between the
  // source revision and the edit revision, its fixed place in the written form.
  check_value_rows<SavedModelConnectionCheckRequestV1>({
      {saved_least, saved_least},
      {R"({"source_id":"s","expected_source_revision":2,"candidate_ref":null,"edit_revision":1,"check_id":"k"})",
       saved_least},
      {R"({"check_id":"k","candidate_ref":"c","edit_revision":1,"expected_source_revision":2,"source_id":"s"})",
       R"({"source_id":"s","expected_source_revision":2,"candidate_ref":"c","edit_revision":1,"check_id":"k"})"},
      {R"({"source_id":"s","edit_revision":1,"check_id":"k"})", "error: missing field `expected_source_revision`"},
      {R"({"source_id":"s","expected_source_revision":null,"edit_revision":1,"check_id":"k"})",
       "error: invalid type: null, expected u64"},
  });
  auto request = codec::from_text<SavedModelConnectionCheckRequestV1>(saved_least);
  ASSERT_TRUE(request);
  // The saved request is the payload itself, with no wrapper around it, while the native one puts
  // its draft under a `draft` member.
  EXPECT_EQ(json::to_compact(written_check_request(*request).payload), saved_least);
  // The cancel is only written here, never read. It carries the check's id and nothing else.
  EXPECT_EQ(codec::to_compact(NativeModelConnectionCancelRequestV1{"check-1"}), R"({"check_id":"check-1"})");
}

}  // namespace
}  // namespace norvane_application_api::compute_scan
