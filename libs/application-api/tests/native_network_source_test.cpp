/*
 * Pins the JSON forms of the native network query, view, edit, preview and save preview by running
 * tables of rows through the codec. A row pairs an input with either the compact text written back
 * or an error text beginning with "error: ". Input may be an object read by member name or an
 * array read by position; what is written back is an object in a fixed member order. The last two
 * tests follow the network edit into the compute change envelopes, first as a stored change, then
 * as one being built.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/application_api/native_network/source_view.hpp"
#include "norvane/domain/compute/network/records.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::native_network {
namespace {

using namespace norvane_application_api::test_support;

// A view with empty lists, no applied revision and no operation, as written.
constexpr std::string_view source_view_bare =
    R"({"source_id":"source-1","source_revision":5,"network_revision":2,"policy":{"mode":"direct"},)"
    R"("applied_revision":null,"application_state":"pending","operation":null,"routes":[],"models":[],"decisions":[]})";
// Leaves out the two members that may be null, `applied_revision` and `operation`. Reading this
// text must therefore give the same view as the bare one above, and a row can append its own
// `operation` without the object naming it twice.
constexpr std::string_view source_view_bare_members =
    R"("source_id":"source-1","source_revision":5,"network_revision":2,"policy":{"mode":"direct"},)"
    R"("application_state":"pending","routes":[],"models":[],"decisions":[])";

// A non-empty `more` must begin with a comma, because it is pasted straight after the last member:
// `,"note":null` turns the eight members into an object of nine.
std::string source_view_with(std::string_view more) {
  return "{" + std::string(source_view_bare_members) + std::string(more) + "}";
}

// One member does not make the record a plain text: `"source-1"` on its own is refused, and an
// array must hold exactly one element. Too few elements and too many give different errors.
TEST(NativeSourceNetworkQuery, ReadsOneSourceIdByNameOrPosition) {
  check_value_rows<NativeSourceNetworkQueryV1>({
      {R"({"source_id":"source-1"})", R"({"source_id":"source-1"})"},
      {R"(["source-1"])", R"({"source_id":"source-1"})"},
      {R"(["source-1","x"])", "error: invalid length 2, expected fewer elements in array"},
      {"[]", "error: invalid length 0, expected struct NativeSourceNetworkQueryV1 with 1 element"},
      {"{}", "error: missing field `source_id`"},
      {R"({"source_id":7})", "error: invalid type: integer `7`, expected a string"},
      {R"({"source_id":"s","revision":1})", "error: unknown field `revision`, expected `source_id`"},
      {R"("source-1")", R"(error: invalid type: string "source-1", expected struct NativeSourceNetworkQueryV1)"},
  });
  EXPECT_EQ(json::to_compact(codec::to_value(NativeSourceNetworkQueryV1{"s"})), R"({"source_id":"s"})");
}

TEST(NativeSourceNetworkView, WritesAllTenMembersWithNullsAndEmptyLists) {
  // 18446744073709551615 is the largest u64, and an applied revision of 0 has to stay distinct
  // from null. The text "not a digest" comes back as given, so reading does not check the form of
  // `state_revision`. The two decisions share a service id and stand in descending revision order,
  // which shows that they are neither merged nor sorted.
  constexpr std::string_view full_view =
      R"({"source_id":"s","source_revision":18446744073709551615,"network_revision":0,)"
      R"("policy":{"mode":"manual","proxy_url":"http://p:1","no_proxy":""},"applied_revision":0,)"
      R"("application_state":"unavailable","operation":{"operation_id":"op-1","state":"needs_attention",)"
      R"("sequence":3,"cancellable":false},"routes":[{"mode":"manual","route":null,"reason":null,)"
      R"("destination":"d","state_revision":"not a digest","failure":null}],)"
      R"("models":[{"binding_id":"b","display_name":"B"}],"decisions":[{"service_id":"svc","revision":2,)"
      R"("display_name":"One","model":"m"},{"service_id":"svc","revision":1,"display_name":"One","model":"m"}]})";
  // The object may omit its two nullable members, but the array must spell out its nulls: nine
  // elements are one short and eleven one too many. A nested model can also be an array, as
  // `["b","B"]` shows, whereas a policy is selected by its `mode` and so `["direct"]` is refused.
  // A revision of -1 is an integer out of range and 1.5 is the wrong type, hence the two different
  // errors.
  check_value_rows<NativeSourceNetworkViewV1>({
      {source_view_with(""), source_view_bare},
      {source_view_bare, source_view_bare},
      {full_view, full_view},
      {R"(["source-1",5,2,{"mode":"direct"},null,"pending",null,[],[],[]])", source_view_bare},
      {R"(["source-1",5,2,["direct"],null,"pending",null,[],[],[]])",
       "error: invalid type: sequence, expected internally tagged enum NativeNetworkPolicyV1"},
      {R"(["source-1",5,2,{"mode":"direct"},null,"pending",null,[],[]])",
       "error: invalid length 9, expected struct NativeSourceNetworkViewV1 with 10 elements"},
      {R"(["source-1",5,2,{"mode":"direct"},null,"pending",null,[],[],[],null])",
       "error: invalid length 11, expected fewer elements in array"},
      {source_view_with(R"(,"note":null)"),
       "error: unknown field `note`, expected one of `source_id`, `source_revision`, `network_revision`, `policy`, "
       "`applied_revision`, `application_state`, `operation`, `routes`, `models`, `decisions`"},
      {replaced(source_view_with(""), R"("models":[],)", ""), "error: missing field `models`"},
      {replaced(source_view_with(""), R"("routes":[])", R"("routes":{})"), "error: invalid type: map, expected a sequence"},
      {replaced(source_view_with(""), R"("source_revision":5)", R"("source_revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {replaced(source_view_with(""), R"("network_revision":2)", R"("network_revision":1.5)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {replaced(source_view_with(""), R"("models":[])", R"("models":[{"binding_id":"b"}])"),
       "error: missing field `display_name`"},
      {replaced(source_view_with(""), R"("models":[])", R"("models":[["b","B"]])"),
       replaced(source_view_bare, R"("models":[])", R"("models":[{"binding_id":"b","display_name":"B"}])")},
      {replaced(source_view_with(""), R"("decisions":[])", R"("decisions":[["svc",1,"One"]])"),
       "error: invalid length 3, expected struct NativeNetworkAffectedDecisionV1 with 4 elements"},
      {replaced(source_view_with(""), R"("routes":[])", R"("routes":[{"mode":"direct"}])"),
       "error: missing field `destination`"},
      {replaced(source_view_with(""), R"("policy":{"mode":"direct"})", R"("policy":{"proxy_url":"p"})"),
       "error: missing field `mode`"},
      {source_view_with(R"(,"operation":{"operation_id":"op"})"), "error: missing field `state`"},
      {"null", "error: invalid type: null, expected struct NativeSourceNetworkViewV1"},
  });
}

TEST(NativeSourceNetworkView, ApplicationStateReadsAsTextOrAsAMapWithASingleKey) {
  struct StateCase {
    std::string_view state;
    std::string_view expected;
  };
  // A state may be given as its text or as a map from that text to null, and both are written back
  // as the text. No key and two keys fail alike. The match is case-sensitive, so `Applied` is
  // unknown.
  const StateCase cases[] = {
      {R"("applied")", "applied"},
      {R"({"pending":null})", "pending"},
      {R"({"unavailable":null})", "unavailable"},
      {R"("Applied")", "error: unknown variant `Applied`, expected one of `applied`, `pending`, `unavailable`"},
      {R"({"pending":null,"applied":null})", "error: invalid value: map, expected map with a single key"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {"0", "error: invalid type: integer `0`, expected string or map"},
  };
  for (const auto& item : cases) {
    // The quotes are part of the replaced text, so a case can put in any JSON value:
    // `{"pending":null}` lands as `"application_state":{"pending":null}`.
    const std::string written = from_value_written<NativeSourceNetworkViewV1>(
        replaced(source_view_with(""), R"("pending")", item.state));
    // Here the bare word is replaced and its quotes stay, because a state is written as text:
    // `applied` gives `"application_state":"applied"`. An expected error is compared as it stands.
    const std::string expected = item.expected.starts_with("error: ")
                                     ? std::string(item.expected)
                                     : replaced(source_view_bare, "pending", item.expected);
    EXPECT_EQ(written, expected) << item.state;
  }
}

TEST(NativeSourceNetworkView, TheStandInsViewReplyReadsBackUnchanged) {
  expect_fixture_round_trip<NativeSourceNetworkViewV1>("GetNativeSourceNetworkV1.json");
}

// Null does not stand for a missing policy, and revision 0 is an ordinary value. `source_id` is
// refused because it belongs to the preview request that wraps the edit.
TEST(NativeNetworkEdit, EveryMemberIsRequiredInBothForms) {
  constexpr std::string_view edit = R"({"expected_network_revision":0,"policy":{"mode":"inherit"}})";
  check_value_rows<NativeNetworkEditV1>({
      {edit, edit},
      {R"({"policy":{"mode":"inherit"},"expected_network_revision":0})", edit},
      {R"([0,{"mode":"inherit"}])", edit},
      {R"([0,{"mode":"inherit"},null])", "error: invalid length 3, expected fewer elements in array"},
      {"[0]", "error: invalid length 1, expected struct NativeNetworkEditV1 with 2 elements"},
      {R"({"policy":{"mode":"inherit"}})", "error: missing field `expected_network_revision`"},
      {R"({"expected_network_revision":1})", "error: missing field `policy`"},
      {R"({"expected_network_revision":1,"policy":null})",
       "error: invalid type: null, expected internally tagged enum NativeNetworkPolicyV1"},
      {R"({"expected_network_revision":1,"policy":{"mode":"inherit"},"source_id":"s"})",
       "error: unknown field `source_id`, expected `expected_network_revision` or `policy`"},
      {"true", "error: invalid type: boolean `true`, expected struct NativeNetworkEditV1"},
  });
  // Where a record holds the edit as an optional member, null and absence both give none.
  check_value_rows<std::optional<NativeNetworkEditV1>>({{"null", "null"}, {edit, edit}});
}

TEST(NativeSourceNetworkPreview, RefusesANullEditAndAnyFourthMember) {
  constexpr std::string_view request =
      R"({"source_id":"source-1","expected_source_revision":5,"network_edit":{"expected_network_revision":2,"policy":{"mode":"direct"}}})";
  // Arrays nest: the outer one gives source id, revision and edit, and the inner
  // `[2,{"mode":"direct"}]` gives the edit's own revision and policy. The edit is a required
  // member here, so null reaches the edit's reader and the error carries that record's name,
  // unlike the optional form in the test above.
  check_value_rows<NativeSourceNetworkPreviewV1>({
      {request, request},
      {R"(["source-1",5,[2,{"mode":"direct"}]])", request},
      {R"(["source-1",5])", "error: invalid length 2, expected struct NativeSourceNetworkPreviewV1 with 3 elements"},
      {R"(["source-1",5,[2,{"mode":"direct"}],null])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"source_id":"s","expected_source_revision":5,"network_edit":null})",
       "error: invalid type: null, expected struct NativeNetworkEditV1"},
      {R"({"source_id":"s","expected_source_revision":5})", "error: missing field `network_edit`"},
      {replaced(request, R"("source_id")", R"("policy":null,"source_id")"),
       "error: unknown field `policy`, expected one of `source_id`, `expected_source_revision`, `network_edit`"},
      {R"("s")", R"(error: invalid type: string "s", expected struct NativeSourceNetworkPreviewV1)"},
  });
  const auto read = read_value_record<NativeSourceNetworkPreviewV1>(request);
  EXPECT_EQ(json::to_compact(codec::to_value(read)), request);
}

TEST(NativeNetworkSavePreview, ReadsTheStandInsReplyAndRefusesAViewInPlaceOfThePolicy) {
  expect_fixture_round_trip<NativeNetworkSavePreviewV1>("PreviewNativeSourceNetworkV1.json");

  const json::Value reply = parsed(standin_fixture("PreviewNativeSourceNetworkV1.json"));
  const std::string preview = standin_member(reply, "preview");
  const std::string before = standin_member(reply, "before");
  const std::string after = standin_member(reply, "after");
  // The array form must write back as the fixture's own compact text, so the fixture has to keep
  // its members in the written order. The third row puts the `before` view where the `after`
  // policy belongs. A view keeps its policy one level down, so no `mode` is found at the top, and
  // that is the error reported.
  check_value_rows<NativeNetworkSavePreviewV1>({
      {"[" + preview + "," + before + "," + after + "]", json::to_compact(reply)},
      {"[" + preview + "," + before + "]",
       "error: invalid length 2, expected struct NativeNetworkSavePreviewV1 with 3 elements"},
      {R"({"preview":)" + preview + R"(,"before":)" + before + R"(,"after":)" + before + "}",
       "error: missing field `mode`"},
      {R"({"preview":)" + preview + R"(,"after":)" + after + "}", "error: missing field `before`"},
      {"1", "error: invalid type: integer `1`, expected struct NativeNetworkSavePreviewV1"},
  });
}

// The accepted change is the saved network change the daemon holds: the version 4 envelope whose `network`
// is the mutation the edit makes (not the edit the request sent), and whose core the save unwraps.
TEST(NativeNetworkSavePreview, TheAcceptedSpecHoldsAVersion4ChangeThatUnwrapsToItsCore) {
  const auto reply =
      read_value_record<NativeNetworkSavePreviewV1>(standin_fixture("PreviewNativeSourceNetworkV1.json"));
  const auto& saved = reply.preview.spec.desired_state.as_object();
  std::vector<std::string> members;
  for (const auto& member : saved) members.emplace_back(member.key());
  EXPECT_EQ(members, (std::vector<std::string>{"schema", "change", "network"}));
  EXPECT_EQ(saved.at("schema").as_string(), compute_change::compute_management_change_v4_schema);
  const auto network = read_value_record<norvane_domain::compute::network::records::NativeNetworkMutationV1>(
      json::to_compact(saved.at("network")));
  ASSERT_TRUE(network.after);
  EXPECT_EQ(network.after->source_id, "source-1");
  // Compared in written form: the policy the stored mutation ends with must be the one the preview
  // shows as `after`.
  EXPECT_EQ(json::to_compact(codec::to_value(network.after->policy)),
            json::to_compact(codec::to_value(reply.after)));
  // Unwrapping goes past the outer envelope: the stored object carries the version 4 schema,
  // checked above, while the change that comes out carries version 2 and must pass its own shape
  // check.
  auto change = compute_change::saved_compute_change(reply.preview.spec.desired_state);
  ASSERT_TRUE(change) << change.error().message;
  EXPECT_EQ(change->schema, compute_change::compute_management_change_v2_schema);
  EXPECT_TRUE(change->validate_shape());
}

TEST(ComputeManagementChangeV4, WrapsTheVersion3ValueTreeUnchangedBesideTheEdit) {
  const auto v3 = read_value_record<compute_change::ComputeManagementChangeV3>(
      R"({"schema":"norvane.compute-management-change/v3","change":{"schema":"norvane.compute-management-change/v2",)"
      R"("subject":{"kind":"saved_source","source_id":"s"},"expected_revisions":{"target":1},)"
      R"("selected_model_refs":[],"intent":"save_ready"},"default_preferences":{}})");
  // `around` takes the version 3 change whole, so the result nests three schemas, v4 around v3
  // around v2, and keeps the empty `default_preferences` object. Its third member is
  // `network_edit`, with the revision the edit expects, where the stored change in the test above
  // has `network`.
  const auto envelope = ComputeManagementChangeV4::around(
      v3, NativeNetworkEditV1{0, NativeNetworkPolicyV1{norvane_domain::compute::network::Direct{}}});
  EXPECT_EQ(json::to_compact(codec::to_value(envelope)),
            R"({"schema":"norvane.compute-management-change/v4","change":{"schema":"norvane.compute-management-change/v3",)"
            R"("change":{"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"s"},)"
            R"("expected_revisions":{"target":1},"selected_model_refs":[],"intent":"save_ready"},"default_preferences":{}},)"
            R"("network_edit":{"expected_network_revision":0,"policy":{"mode":"direct"}}})");
}

}  // namespace
}  // namespace norvane_application_api::native_network
