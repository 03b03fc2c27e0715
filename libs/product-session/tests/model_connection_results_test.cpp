/*
 * Tests the conversion between the daemon's compute records and the forms the page receives and
 * sends. Results are read in the daemon's form, converted and written as compact JSON, then
 * compared as text, so member order and the choice between null and absence count as much as the
 * values. The conversion turns certain revisions from numbers into text on the way to the page,
 * and an apply request turns the one in its change document back. The builders take such revisions
 * as raw JSON, which lets the same helper write either side of a comparison. Conversions that can
 * fail answer with a short code, and the tables check that code in place of the written text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/product_session/model_connection_web.hpp"

// The page's forms of the daemon's compute results, and the apply request the page sends back.
namespace norvane_product_session::model_connection_web {
namespace {

namespace json = norvane_domain::json;
using norvane_domain::testing::parsed;
using norvane_domain::testing::read_value_record;

// This operation record is the same on both sides: its sequence stays a number in the page's form.
const std::string result_operation = R"({"operation_id":"op-1","state":"accepted","sequence":7,"cancellable":false})";
std::string result_validation(std::string_view revision) {
  // The revision is inserted as it stands. Passing 5 writes the daemon's number, and passing "5"
  // with its quotes writes the page's text.
  return R"({"approval_operation":)" + result_operation + R"(,"validation_ref":"validation/1","validation_revision":)" +
         std::string(revision) + "}";
}
// This revision stays a number for the page too, so the constant can be used in inputs and
// expected texts alike.
const std::string result_candidate_ref = R"({"candidate_ref":"candidate/1","candidate_revision":2})";
// The edit revision is not turned into text either. The digest is 64 repeated digits, which gives
// it the right length without hashing anything.
const std::string result_correlation =
    R"({"candidate_ref":"candidate/1","edit_revision":4,"check_id":"check-1","input_digest":"sha256:)" +
    std::string(64, 'c') + R"("})";
// A candidate view in the daemon's form, `tail` after its states and `source` after its display name.
std::string result_candidate(std::string_view producer, std::string_view tail = "", std::string_view source = "") {
  // Members stand in the order in which the writer puts them out, because the result also serves
  // as the expected text. Both optional pieces are spliced in raw and must begin with a comma.
  return R"({"candidate":)" + result_candidate_ref + R"(,"correlation":)" + result_correlation +
         R"(,"producer":")" + std::string(producer) + R"(","provenance":"connector_owned","display_name":"Codex")" +
         std::string(source) + R"(,"models":[{"model_ref":"m/1",)"
         R"("upstream_model_id":"gpt","display_name":"GPT","membership":"catalog","fact_basis":"observed",)"
         R"("selectable":true}],"input_state":"provided","fact_state":"complete")" +
         std::string(tail) + "}";
}
std::string result_digest(char digit) {
  return "sha256:" + std::string(64, digit);
}
// A discovery reference built like this passes through unchanged; the revision beside it is what
// changes form.
const std::string result_discovery_ref = "discovery/" + std::string(64, 'd');

template <class Native>
std::string written_web(std::string_view daemon) {
  // The whole path in one step: read the daemon's text, convert the record, write it compactly. A
  // lost, added or reordered member shows up as a difference in the text.
  return json::codec::to_compact(to_web(read_value_record<Native>(daemon)));
}

TEST(WebComputeResults, EachWriterKeepsItsOrderAndPresenceRules) {
  struct Case {
    const char* name;
    std::string written;
    std::string expected;
  };
  const std::string issue = R"({"code":"c","message_key":"k","retryable":true})";
  // The leading comma belongs to the piece, since it is placed directly after the display name.
  const std::string source = R"(,"existing_source_id":"source-1")";
  // This piece ends with a comma because connections follow it. The scan result for the page
  // leaves the whole catalog out, so it appears in inputs only.
  const std::string catalog = R"("catalog":{"product_release":"r","catalog_binding_id":"b","release_sequence":1,)"
                              R"("connector_registry_digest":")" + result_digest('1') + R"(","model_data_digest":")" +
                              result_digest('2') + R"(","cross_reference_digest":")" + result_digest('3') + R"("},)";
  // Optional members follow two rules. Candidates, check results and save results leave an absent
  // member out, while connection points and diagnostics write it as null. Validation and discovery
  // revisions become text, so 9 turns into "9" and 0 into "0", but a binding's revision 3 and the
  // saved revision 12 stay numbers. The full connection point is given in a different member order
  // on purpose of the comparison: the output must follow the page's order, not the input's.
  const Case cases[] = {
      {"candidate without issues or validation",
       written_web<ComputeCandidateViewV2>(result_candidate("cpa")), result_candidate("cpa")},
      {"candidate with source, validation and issues",
       written_web<ComputeCandidateViewV2>(result_candidate(
           "native", R"(,"validation":)" + result_validation("5") + R"(,"issues":[)" + issue + "]", source)),
       result_candidate("native", R"(,"validation":)" + result_validation(R"("5")") + R"(,"issues":[)" + issue + "]",
                        source)},
      {"candidates without a reason code",
       written_web<ComputeSubscriptionCandidatesV2>(
           R"({"candidates":[)" + result_candidate("native", R"(,"validation":)" + result_validation("8")) +
           R"(],"discovery_state":"complete"})"),
       R"({"candidates":[)" + result_candidate("native", R"(,"validation":)" + result_validation(R"("8")")) +
           R"(],"discovery_state":"complete"})"},
      {"candidates with a reason code",
       written_web<ComputeSubscriptionCandidatesV2>(
           R"({"candidates":[],"discovery_state":"runtime_unavailable","reason_code":"RUNTIME_DOWN"})"),
       R"({"candidates":[],"discovery_state":"runtime_unavailable","reason_code":"RUNTIME_DOWN"})"},
      {"check result with only its required members",
       written_web<ComputeSubscriptionCheckResultV2>(R"({"candidate":)" + result_candidate_ref +
                                                     R"(,"approval_operation":)" + result_operation +
                                                     R"(,"status":"retained"})"),
       R"({"candidate":)" + result_candidate_ref + R"(,"approval_operation":)" + result_operation +
           R"(,"status":"retained"})"},
      {"check result with everything",
       written_web<ComputeSubscriptionCheckResultV2>(
           R"({"candidate":)" + result_candidate_ref + R"(,"approval_operation":)" + result_operation +
           R"(,"status":"verified","save_operation":)" + result_operation + R"(,"validation":)" +
           result_validation("6") + R"(,"checked_candidate":)" +
           result_candidate("cpa", R"(,"validation":)" + result_validation("6")) + R"(,"reason":"ok"})"),
       R"({"candidate":)" + result_candidate_ref + R"(,"approval_operation":)" + result_operation +
           R"(,"status":"verified","save_operation":)" + result_operation + R"(,"validation":)" +
           result_validation(R"("6")") + R"(,"checked_candidate":)" +
           result_candidate("cpa", R"(,"validation":)" + result_validation(R"("6")")) + R"(,"reason":"ok"})"},
      {"save result: only the validation revision becomes text",
       written_web<ComputeSaveResultV2>(
           R"({"validation":)" + result_validation("5") +
           R"(,"disposition":"saved","source_id":"source-1","bindings":[{"model_ref":"m/1","binding_id":"b-1",)"
           R"("revision":3}],"saved_revision":12,"management_state":"ready","operation":)" +
           result_operation + R"(,"reason":"done"})"),
       R"({"validation":)" + result_validation(R"("5")") +
           R"(,"disposition":"saved","source_id":"source-1","bindings":[{"model_ref":"m/1","binding_id":"b-1",)"
           R"("revision":3}],"saved_revision":12,"management_state":"ready","operation":)" +
           result_operation + R"(,"reason":"done"})"},
      {"save result with nothing optional", written_web<ComputeSaveResultV2>(R"({"disposition":"needs_input"})"),
       R"({"disposition":"needs_input"})"},
      {"connection point without optional members",
       written_web<ComputeConnectionPointV2>(
           R"({"connection_ref":"conn/1","context_ref":"ctx/1","agent_id":"agent_codex_default",)"
           R"("display_name":"Codex","declared_model_ids":[],"configuration_state":"configured",)"
           R"("actions_required":[]})"),
       R"({"connection_ref":"conn/1","context_ref":"ctx/1","agent_id":"agent_codex_default",)"
       R"("display_name":"Codex","native_provider_id":null,"connection_option_id":null,"endpoint_profile_id":null,)"
       R"("target":null,"protocol":null,"declared_model_ids":[],"default_model_id":null,)"
       R"("configuration_state":"configured","discovery":null,"actions_required":[]})"},
      {"connection point with every member, in the page's order",
       written_web<ComputeConnectionPointV2>(
           R"({"connection_ref":"conn/1","context_ref":"ctx/1","connection_option_id":"opt-1",)"
           R"("endpoint_profile_id":"profile-1","target":{"scheme":"https","authority":"api.example","port":443,)"
           R"("request_path":"/v1","upstream_protocol":"responses","protocol_profile_id":"p","protocol_profile_revision":1},)"
           R"("agent_id":"agent_codex_default","display_name":"Codex","native_provider_id":"openai",)"
           R"("protocol":"chat_completions","declared_model_ids":["gpt"],"default_model_id":"gpt",)"
           R"("configuration_state":"configured","discovery":{"discovery_ref":")" +
           result_discovery_ref + R"(","discovery_revision":9},"actions_required":["sign_in"]})"),
       R"({"connection_ref":"conn/1","context_ref":"ctx/1","agent_id":"agent_codex_default",)"
       R"("display_name":"Codex","native_provider_id":"openai","connection_option_id":"opt-1",)"
       R"("endpoint_profile_id":"profile-1","target":{"scheme":"https","authority":"api.example","port":443,)"
       R"("request_path":"/v1","upstream_protocol":"responses","protocol_profile_id":"p","protocol_profile_revision":1},)"
       R"("protocol":"chat_completions","declared_model_ids":["gpt"],"default_model_id":"gpt",)"
       R"("configuration_state":"configured","discovery":{"discovery_ref":")" +
           result_discovery_ref + R"(","discovery_revision":"9"},"actions_required":["sign_in"]})"},
      {"empty scan result drops the schema and the catalog",
       written_web<ComputeScanResultV2>(
           R"({"schema":"norvane.compute-scan/v2",)" + catalog + R"("connections":[],"diagnostics":[]})"),
       R"({"connections":[],"diagnostics":[]})"},
      {"scan result keeps points and diagnostics in order",
       written_web<ComputeScanResultV2>(
           R"({"schema":"s",)" + catalog + R"("connections":[{"connection_ref":"conn/2","context_ref":"ctx/2","agent_id":"a","display_name":"A",)"
           R"("declared_model_ids":[],"configuration_state":"s","discovery":{"discovery_ref":"d","discovery_revision":0},)"
           R"("actions_required":[]}],"diagnostics":[{"agent_id":"b","reason":"unreadable"},{"agent_id":"a","reason":"r"}]})"),
       R"({"connections":[{"connection_ref":"conn/2","context_ref":"ctx/2","agent_id":"a","display_name":"A",)"
       R"("native_provider_id":null,"connection_option_id":null,"endpoint_profile_id":null,"target":null,)"
       R"("protocol":null,"declared_model_ids":[],"default_model_id":null,"configuration_state":"s",)"
       R"("discovery":{"discovery_ref":"d","discovery_revision":"0"},"actions_required":[]}],)"
       R"("diagnostics":[{"agent_id":"b","reason":"unreadable","native_provider_id":null,"model_id":null},)"
       R"({"agent_id":"a","reason":"r","native_provider_id":null,"model_id":null}]})"},
  };
  // The texts were already written while the table was built, so the loop only compares them and
  // names the case that differs.
  for (const auto& each : cases) EXPECT_EQ(each.written, each.expected) << each.name;
}

TEST(WebComputeResults, AnAbsentRecoveredCheckIsWrittenAsNull) {
  // An empty optional passed as the whole value has no member to leave out, so it must still
  // produce valid JSON.
  EXPECT_EQ(json::codec::to_compact(std::optional<WebComputeSubscriptionCheckResultV2>()), "null");
}

// A save preview whose `spec` holds `document`, in the daemon's form.
std::string result_preview(std::string_view document, std::string_view tail) {
  // The tail starts directly after the "changes" key, so it must begin with the array itself.
  // Further members may follow it after a comma, and the closing brace is added here.
  return R"({"candidate":)" + result_candidate_ref +
         R"(,"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.save","resource_id":"source-1",)"
         R"("desired_state":)" +
         std::string(document) + R"(},"accept_digest":"sha256:)" + std::string(64, 'a') +
         R"(","expected_revisions":{"target":4,"dependencies":{"source-1":2}},"changes":)" + std::string(tail) + "}";
}

std::string preview_change(std::string_view revision) {
  // The document carries two kinds of revision. The expected target, 3, is a number in both forms,
  // and the validation's revision takes the form the caller passes.
  return R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"source-1"},)"
         R"("expected_revisions":{"target":3},"selected_model_refs":["m/1"],"intent":"save_ready","validation":)" +
         result_validation(revision) + "}";
}

TEST(WebComputeSavePreviewV2, TheChangeDocumentTakesThePageFormAndTheRestMovesUnchanged) {
  struct Case {
    const char* name;
    std::string daemon;
    std::string expected;
  };
  const std::string changes = R"([{"resource_kind":"source","resource_id":"source-1","action":"update"}])";
  // A good document differs between the two sides only in its validation revision, 7 against "7";
  // affected plans keep their order and are not sorted. The two failures are kept apart: a version
  // 4 document wrapped around a version 6 change is refused as a request, while a version 2
  // document without its members counts as unreadable data.
  const Case cases[] = {
      {"no affected plans and no changes", result_preview(preview_change("7"), "[]"),
       result_preview(preview_change(R"("7")"), "[]")},
      {"changes and affected plans kept in order",
       result_preview(preview_change("7"), changes + R"(,"affected_plan_refs":["plan-b","plan-a"])"),
       result_preview(preview_change(R"("7")"), changes + R"(,"affected_plan_refs":["plan-b","plan-a"])")},
      {"a refused document",
       result_preview(R"({"schema":"norvane.compute-management-change/v4","change":)" +
                          std::string(R"({"schema":"norvane.compute-management-change/v6"})") +
                          R"(,"network":{"schema":"n","before":null,"after":null}})",
                      "[]"),
       "error: REQUEST_INVALID"},
      {"an unreadable document", result_preview(R"({"schema":"norvane.compute-management-change/v2"})", "[]"),
       "error: RESPONSE_DATA_INVALID"},
  };
  for (const auto& each : cases) {
    auto web = to_web(read_value_record<ComputeSavePreviewV2>(each.daemon));
    // The result is either a record or a short code. Putting both into one string lets a single
    // expected column cover them.
    EXPECT_EQ(web ? json::codec::to_compact(*web) : "error: " + std::string(web.error()), each.expected) << each.name;
  }
}

TEST(WebComputeSavePreviewV2, AValidationOfThePreviewItselfBecomesText) {
  auto daemon = read_value_record<ComputeSavePreviewV2>(result_preview(preview_change("7"), "[]"));
  // The preview builder has no place for this member, so it is set on the record after reading. It
  // is separate from the validation inside the change document, and the different numbers, 11 and
  // 7, keep the two from being mixed up.
  daemon.validation = read_value_record<ComputeValidationRefV2>(result_validation("11"));
  auto web = to_web(std::move(daemon));
  ASSERT_TRUE(web);
  ASSERT_TRUE(web->validation);
  EXPECT_EQ(web->validation->validation_revision, "11");
  const std::string written = json::codec::to_compact(*web);
  const std::string head = R"({"candidate":)" + result_candidate_ref + R"(,"validation":)" + result_validation(R"("11")");
  // Only the beginning is compared. That is enough to fix the place of the validation directly
  // after the candidate, while the remaining members are covered by the table above.
  EXPECT_EQ(written.substr(0, head.size()), head);
}

// The network save preview: the compute preview in the page's form first, then the view before and the
// policy after, each as its own writer writes it; the preview's conversion failure is the whole result's.
TEST(WebNativeNetworkSavePreviewV1, PreviewBeforeAfterInOrder) {
  // The same text is used for the daemon's side and the page's side, so the source, network and
  // applied revisions here must all stay numbers.
  const std::string before =
      R"({"source_id":"source-1","source_revision":5,"network_revision":2,"policy":{"mode":"inherit"},)"
      R"("applied_revision":2,"application_state":"applied","operation":null,"routes":[],"models":[],"decisions":[]})";
  const std::string after =
      R"({"mode":"manual","proxy_url":"http://proxy.example.test:8080","no_proxy":"localhost"})";
  struct Case {
    const char* name;
    std::string document;
    std::string expected;
  };
  // The preview inside is converted by the same rules as one that stands alone. When its document
  // cannot be read, the good before and after parts do not save the result: the answer is the code
  // alone.
  const Case cases[] = {
      {"converted", preview_change("7"),
       R"({"preview":)" + result_preview(preview_change(R"("7")"), "[]") + R"(,"before":)" + before +
           R"(,"after":)" + after + "}"},
      {"an unreadable document", R"({"schema":"norvane.compute-management-change/v2"})",
       "error: RESPONSE_DATA_INVALID"},
  };
  for (const auto& each : cases) {
    const std::string daemon = R"({"preview":)" + result_preview(each.document, "[]") + R"(,"before":)" +
                               before + R"(,"after":)" + after + "}";
    // The record's type selects the conversion here, and the call looks the same as for a plain
    // preview.
    auto web = to_web(
        read_value_record<norvane_application_api::native_network::NativeNetworkSavePreviewV1>(daemon));
    EXPECT_EQ(web ? json::codec::to_compact(*web) : "error: " + std::string(web.error()), each.expected)
        << each.name;
  }
}

// ----- the apply request -----

std::string apply_request(std::string_view document, std::string_view revisions = R"({"target":4})",
                          std::string_view more = "") {
  // The defaults give a request that is accepted once its document is in the page's form.
  // Replacing the revisions or adding a member, which must bring its own comma, spoils one thing
  // at a time.
  return R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.save","desired_state":)" +
         std::string(document) + R"(},"accept_digest":"sha256:)" + std::string(64, 'a') +
         R"(","expected_revisions":)" + std::string(revisions) + R"(,"idempotency_key":"key-1")" +
         std::string(more) + "}";
}

std::string apply_read(std::string_view text) {
  // The text is parsed into a JSON value first and the request is read from that value, so the
  // messages compared below come from reading a value, not from reading text.
  auto read = json::codec::from_value<WebComputeConnectionApplyRequestV1>(parsed(text));
  if (!read) return "error: " + read.error().message;
  return "read";
}

TEST(WebComputeConnectionApplyRequestV1, ReadsStrictlyFourMembersWithNumericRevisions) {
  // The document is in the page's form, with its validation revision as text, while the request's
  // own revisions must be numbers. The two rules meet in one request, which is why both are tried
  // here.
  const std::string document = preview_change(R"("7")");
  EXPECT_EQ(apply_read(apply_request(document)), "read");
  // By position the order is spec, digest, revisions, key. A null desired state is accepted at
  // this stage, because the document is judged later, on conversion.
  EXPECT_EQ(apply_read(R"([{"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":null},"d",)"
                       R"({"target":1},"k"])"),
            "read");
  EXPECT_EQ(apply_read(R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":null},)"
                       R"("accept_digest":"d","expected_revisions":{"target":1}})"),
            "error: missing field `idempotency_key`");
  EXPECT_NE(apply_read(apply_request(document, R"({"target":4})", R"(,"extra":1)")), "read");
  // A quoted number is refused for the target and, in the next check, for a dependency, even
  // though the page receives other revisions as text.
  EXPECT_NE(apply_read(apply_request(document, R"({"target":"4"})")), "read");
  EXPECT_NE(apply_read(apply_request(document, R"({"target":4,"dependencies":{"source-1":"2"}})")), "read");
  EXPECT_EQ(apply_read("3"),
            "error: invalid type: integer `3`, expected struct WebComputeConnectionApplyRequestV1");
  // Too few elements give a message with the count found and the count needed; a fifth element is
  // refused as well.
  EXPECT_EQ(apply_read(R"([{"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":null},"d"])"),
            "error: invalid length 2, expected struct WebComputeConnectionApplyRequestV1 with 4 elements");
  EXPECT_NE(apply_read(R"([{"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":null},"d",)"
                       R"({"target":1},"k",5])"),
            "read");
}

TEST(WebComputeConnectionApplyRequestV1, ConvertsOnlyTheChangeDocument) {
  // Two revisions that must not change are included, so the comparison shows that the "7" in the
  // document becomes 7 while the 4 and the 2 stay as they were.
  auto web = read_value_record<WebComputeConnectionApplyRequestV1>(
      apply_request(preview_change(R"("7")"), R"({"target":4,"dependencies":{"source-1":2}})"));
  auto native = to_native(std::move(web));
  ASSERT_TRUE(native);
  EXPECT_EQ(json::codec::to_compact(*native),
            apply_request(preview_change("7"), R"({"target":4,"dependencies":{"source-1":2}})"));

  // Here the document is already in the daemon's form, with 7 as a number. The conversion accepts
  // only the page's form, so a document that was converted once cannot go through again.
  auto refused = to_native(read_value_record<WebComputeConnectionApplyRequestV1>(apply_request(preview_change("7"))));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "REQUEST_INVALID");
}

TEST(IsNativeNetworkSave, OnlyAVersionFourDocumentThatIsNotALegacyLinkChange) {
  struct Case {
    const char* name;
    std::string document;
    bool expected;
  };
  // The closing brace is left off so that each case can add its own members before ending the
  // object.
  const std::string v4 = R"({"schema":"norvane.compute-management-change/v4")";
  const std::string network = R"("network":{"schema":"n","before":null,"after":null})";
  // The test looks at the schema and at which members are present. An api_link without a network
  // marks the older kind of change, and a null api_link counts as present. With a network beside
  // it the same link gives true. Having neither also gives true, since nothing marks the document
  // as a link change.
  const Case cases[] = {
      {"change and network", v4 + R"(,"change":{},)" + network + "}", true},
      {"api link and network", v4 + R"(,"api_link":{"intent":"remove"},)" + network + "}", true},
      {"api link without network", v4 + R"(,"api_link":{"intent":"remove"}})", false},
      {"null api link without network", v4 + R"(,"api_link":null})", false},
      {"neither", v4 + "}", true},
      {"version 5", R"({"schema":"norvane.compute-management-change/v5",)" + network + "}", false},
      {"version 2", R"({"schema":"norvane.compute-management-change/v2",)" + network + "}", false},
      {"schema not a string", R"({"schema":4,)" + network + "}", false},
      {"no schema", "{" + network + "}", false},
      {"not an object", R"(["norvane.compute-management-change/v4"])", false},
  };
  for (const auto& each : cases) {
    // Even an array or an object without a schema is read as a request, because reading does not
    // look into the document. The odd cases therefore reach the function under test.
    const auto request = read_value_record<WebComputeConnectionApplyRequestV1>(apply_request(each.document));
    EXPECT_EQ(is_native_network_save(request), each.expected) << each.name;
  }
  // Passing the test says nothing of the document: without its network it does not convert.
  auto neither = to_native(read_value_record<WebComputeConnectionApplyRequestV1>(
      apply_request(R"({"schema":"norvane.compute-management-change/v4","change":{}})")));
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.error(), "REQUEST_INVALID");
}

}  // namespace
}  // namespace norvane_product_session::model_connection_web
