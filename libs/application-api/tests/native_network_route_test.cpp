#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/native_network/route.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::native_network {
namespace {

using namespace norvane_application_api::test_support;

// Carries the null `protocol`, so it serves as the expected text for inputs that leave the
// protocol out as well as for those that give null.
constexpr std::string_view saved_target_written =
    R"({"kind":"saved","source_id":"source-1","expected_source_revision":4,"protocol":null})";
// Shared by the object and the array rows, which shows that both forms end in the same written
// text.
constexpr std::string_view decision_target_written = R"({"kind":"decision","id":"svc-1","revision":7})";

// The tag may come after the members it governs, so the reader cannot choose the variant from the
// first name it meets. Writing puts `kind` first in each case, followed by the members of the
// variant in fixed order.
TEST(NativeNetworkPreviewTarget, ReadsEachKindWithTheTagAnywhereAndWritesTheTagFirst) {
  // An empty URL, an empty id and revision 0 are accepted: reading checks the shape of a target
  // and not whether it can be used. The revision 18446744073709551615 is the largest u64 and must
  // survive unrounded.
  check_value_rows<NativeNetworkPreviewTargetV1>({
      {R"({"kind":"draft","endpoint_url":""})", R"({"kind":"draft","endpoint_url":""})"},
      {R"({"endpoint_url":"https://api.test/v1","kind":"draft"})",
       R"({"kind":"draft","endpoint_url":"https://api.test/v1"})"},
      {R"({"protocol":"messages","kind":"registered","connection_option_id":"opt-1"})",
       R"({"kind":"registered","connection_option_id":"opt-1","protocol":"messages"})"},
      {R"({"kind":"saved","source_id":"source-1","expected_source_revision":4})", saved_target_written},
      {R"({"kind":"saved","source_id":"source-1","expected_source_revision":4,"protocol":null})",
       saved_target_written},
      {R"({"kind":"saved","source_id":"s","expected_source_revision":18446744073709551615,"protocol":"responses"})",
       R"({"kind":"saved","source_id":"s","expected_source_revision":18446744073709551615,"protocol":"responses"})"},
      {R"({"revision":7,"id":"svc-1","kind":"decision"})", decision_target_written},
      {R"({"kind":"decision","id":"","revision":0})", R"({"kind":"decision","id":"","revision":0})"},
  });
}

// The lengths in these messages leave out the tag. `["decision","svc-1"]` has one element after it
// and is refused with length 1 of 2, and `["decision","svc-1",7,8]` is refused with length 3.
TEST(NativeNetworkPreviewTarget, ReadsTheArrayFormTagFirstWithEveryMemberInItsPlace) {
  // The optional protocol of a saved target needs its place here: `["saved","source-1",4,null]` is
  // read and the same array without the null is refused with length 2 of 3. Too few and too many
  // elements also give different messages, the first naming the variant and the second just the
  // count. An empty array has no tag and so reports `kind` as missing.
  check_value_rows<NativeNetworkPreviewTargetV1>({
      {R"(["decision","svc-1",7])", decision_target_written},
      {R"(["decision","svc-1"])",
       "error: invalid length 1, expected struct variant NativeNetworkPreviewTargetV1::Decision with 2 elements"},
      {R"(["decision","svc-1",7,8])", "error: invalid length 3, expected 2 elements in sequence"},
      {R"(["draft"])",
       "error: invalid length 0, expected struct variant NativeNetworkPreviewTargetV1::Draft with 1 element"},
      {R"(["draft","u",null])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["registered","opt-1"])",
       "error: invalid length 1, expected struct variant NativeNetworkPreviewTargetV1::Registered with 2 elements"},
      {R"(["registered","opt-1","chat_completions"])",
       R"({"kind":"registered","connection_option_id":"opt-1","protocol":"chat_completions"})"},
      {R"(["saved","source-1",4,null])", saved_target_written},
      {R"(["saved","source-1",4])",
       "error: invalid length 2, expected struct variant NativeNetworkPreviewTargetV1::Saved with 3 elements"},
      {R"(["saved","source-1",4,null,null])", "error: invalid length 4, expected 3 elements in sequence"},
      {"[]", "error: missing field `kind`"},
  });
}

// A name is judged by the variant and not by the whole type: `protocol` belongs to registered and
// saved targets but is unknown in a draft.
TEST(NativeNetworkPreviewTarget, RefusesWhatIsNoFieldOfTheVariantAndUnknownTags) {
  // `protocol` is required for a registered target, although a saved one may omit it. Tags and
  // protocol names match by exact case, so `Draft` and `Messages` are refused like names that do
  // not exist. A tag of the wrong type is reported as no variant identifier, and a bare string is
  // no target even if it spells a valid tag.
  check_value_rows<NativeNetworkPreviewTargetV1>({
      {R"({"kind":"draft","endpoint_url":"u","protocol":"messages"})",
       "error: unknown field `protocol`, expected `endpoint_url`"},
      {R"({"kind":"registered","connection_option_id":"opt-1"})", "error: missing field `protocol`"},
      {R"({"kind":"decision","id":"svc-1","revision":7,"source_id":"s"})",
       "error: unknown field `source_id`, expected `id` or `revision`"},
      {R"({"kind":"saved","source_id":"s"})", "error: missing field `expected_source_revision`"},
      {R"({"kind":"Draft","endpoint_url":"u"})",
       "error: unknown variant `Draft`, expected one of `draft`, `registered`, `saved`, `decision`"},
      {R"({"kind":"manual","endpoint_url":"u"})",
       "error: unknown variant `manual`, expected one of `draft`, `registered`, `saved`, `decision`"},
      {R"({"kind":3,"endpoint_url":"u"})", "error: invalid type: integer `3`, expected variant identifier"},
      {R"({"endpoint_url":"u"})", "error: missing field `kind`"},
      {R"({"kind":"registered","connection_option_id":"o","protocol":"Messages"})",
       "error: unknown variant `Messages`, expected one of `responses`, `chat_completions`, `messages`"},
      {"\"draft\"", R"(error: invalid type: string "draft", expected internally tagged enum NativeNetworkPreviewTargetV1)"},
  });
}

TEST(NativeNetworkPreviewTarget, RevisionsAreUnsignedIntegersOnly) {
  // The last row writes a whole number with an exponent. `1e3` is parsed as a floating point
  // number, shown as 1000.0 in the message, and is refused although its value would fit.
  check_value_rows<NativeNetworkPreviewTargetV1>({
      {R"({"kind":"saved","source_id":"s","expected_source_revision":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"saved","source_id":"s","expected_source_revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"kind":"saved","source_id":"s","expected_source_revision":"4"})",
       R"(error: invalid type: string "4", expected u64)"},
      {R"(["decision","svc-1",1e3])", "error: invalid type: floating point `1000.0`, expected u64"},
  });
}

// An absent policy and a null one are written alike, but as an array the request must have both
// elements. The target inside may use either form independently of the form of the request around
// it.
TEST(NativeNetworkRoutePreviewRequest, WritesANonePolicyAsNullAndCountsItsElements) {
  // Expected for four different inputs: target as array or object, and policy absent or null.
  const std::string without_policy = R"({"target":)" + std::string(decision_target_written) + R"(,"policy":null})";
  // The manual policy is given without `no_proxy` and comes back with an empty one, so that member
  // has a default and is written out. The mode `proxy` is refused because the policy knows the
  // modes `direct`, `inherit` and `manual`; a request with a policy but no target is refused for
  // the target.
  check_value_rows<NativeNetworkRoutePreviewRequestV1>({
      {R"({"target":["decision","svc-1",7]})", without_policy},
      {R"({"policy":null,"target":{"kind":"decision","id":"svc-1","revision":7}})", without_policy},
      {R"({"target":{"kind":"draft","endpoint_url":"u"},"policy":{"mode":"manual","proxy_url":"p"}})",
       R"({"target":{"kind":"draft","endpoint_url":"u"},"policy":{"mode":"manual","proxy_url":"p","no_proxy":""}})"},
      {R"([["decision","svc-1",7],null])", without_policy},
      {R"([["decision","svc-1",7],{"mode":"inherit"}])",
       R"({"target":{"kind":"decision","id":"svc-1","revision":7},"policy":{"mode":"inherit"}})"},
      {R"([["decision","svc-1",7]])",
       "error: invalid length 1, expected struct NativeNetworkRoutePreviewRequestV1 with 2 elements"},
      {R"([["decision","svc-1",7],null,null])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"target":["decision","svc-1",7],"policy":null,"source_id":"s"})",
       "error: unknown field `source_id`, expected `target` or `policy`"},
      {R"({"policy":{"mode":"direct"}})", "error: missing field `target`"},
      {R"({"target":["decision","svc-1",7],"policy":{"mode":"proxy"}})",
       "error: unknown variant `proxy`, expected one of `direct`, `inherit`, `manual`"},
      {"7", "error: invalid type: integer `7`, expected struct NativeNetworkRoutePreviewRequestV1"},
  });
}

TEST(NativeNetworkRoutePreviewRequest, TheDaemonPayloadIsTheValueTreeInWriterOrder) {
  // The input has its members out of order at both levels, with the policy first and the tag last.
  // A payload that copied the input tree would keep that order and fail below.
  const auto request = read_value_record<NativeNetworkRoutePreviewRequestV1>(
      R"({"policy":{"mode":"direct"},"target":{"protocol":"messages","connection_option_id":"o","kind":"registered"}})");
  // The value tree is built first and then printed, so this pins the order held in the tree itself
  // and not just that of a text writer.
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            R"({"target":{"kind":"registered","connection_option_id":"o","protocol":"messages"},"policy":{"mode":"direct"}})");
}

// `mode`, `destination` and `state_revision` are required; `route`, `reason` and `failure` may be
// absent and are written as null.
TEST(NativeNetworkRouteView, WritesAllSixMembersWithNullForNone) {
  // A failed preview has a failure in place of a route and a reason. The text is in writer order
  // and serves as both input and output.
  constexpr std::string_view failed =
      R"({"mode":"manual","route":null,"reason":null,"destination":"api.test:443","state_revision":"sha256:ab","failure":{"phase":"proxy_connect","code":"REFUSED","retryable":true}})";
  // The destination and the revision may be empty texts but not absent, and a number is not turned
  // into text for them. In an array the final null counts: five elements are refused although the
  // sixth would just be a null failure, and a seventh is refused as surplus. The reason comes from
  // a closed list, so `bypass` is no short form of `bypass_matched`.
  check_value_rows<NativeNetworkRouteViewV1>({
      {R"({"mode":"direct","destination":"api.test:443","state_revision":"x"})",
       R"({"mode":"direct","route":null,"reason":null,"destination":"api.test:443","state_revision":"x","failure":null})"},
      {R"({"failure":null,"state_revision":"","destination":"","reason":"loopback","route":"direct","mode":"inherit"})",
       R"({"mode":"inherit","route":"direct","reason":"loopback","destination":"","state_revision":"","failure":null})"},
      {failed, failed},
      {R"(["manual","proxy","selected_proxy","api.test:443","r",null])",
       R"({"mode":"manual","route":"proxy","reason":"selected_proxy","destination":"api.test:443","state_revision":"r","failure":null})"},
      {R"(["manual","proxy","selected_proxy","api.test:443","r"])",
       "error: invalid length 5, expected struct NativeNetworkRouteViewV1 with 6 elements"},
      {R"(["manual","proxy","selected_proxy","api.test:443","r",null,null])",
       "error: invalid length 7, expected fewer elements in array"},
      {R"({"mode":"direct","state_revision":"x"})", "error: missing field `destination`"},
      {R"({"mode":"direct","destination":"d","state_revision":"x","latency_ms":3})",
       "error: unknown field `latency_ms`, expected one of `mode`, `route`, `reason`, `destination`, "
       "`state_revision`, `failure`"},
      {R"({"mode":"Direct","destination":"d","state_revision":"x"})",
       "error: unknown variant `Direct`, expected one of `direct`, `inherit`, `manual`"},
      {R"({"mode":"direct","destination":"d","state_revision":7})",
       "error: invalid type: integer `7`, expected a string"},
      {R"({"mode":"direct","reason":"bypass","destination":"d","state_revision":"x"})",
       "error: unknown variant `bypass`, expected one of `policy_direct`, `loopback`, `bypass_matched`, "
       "`no_proxy_configured`, `selected_proxy`"},
      {"[]", "error: invalid length 0, expected struct NativeNetworkRouteViewV1 with 6 elements"},
      {"null", "error: invalid type: null, expected struct NativeNetworkRouteViewV1"},
  });
}

// A kind without content may also be spelled as a map from its name to null, and both spellings
// are written as plain text. The map must have exactly one key and its value must be null:
// `{"proxy":1}` fails on the value, while an empty map and one with two keys fail on the number of
// keys.
TEST(NativeNetworkRouteView, RouteKindReadsAsTextOrAsAMapWithASingleKey) {
  constexpr std::string_view prefix = R"({"mode":"manual","route":)";
  // Leaves out `reason` and `failure`, which the expected text below therefore has to add as null.
  constexpr std::string_view suffix = R"(,"destination":"d","state_revision":"x"})";
  // `route` is the raw JSON put in for the member. `expected` is either the route as written or a
  // whole message beginning with `error: `.
  struct RouteCase {
    std::string_view route;
    std::string_view expected;
  };
  const RouteCase cases[] = {
      {R"("proxy")", R"("proxy")"},
      {R"({"proxy":null})", R"("proxy")"},
      {R"({"direct":null})", R"("direct")"},
      {R"({"proxy":1})", "error: invalid type: integer `1`, expected unit"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"direct":null,"proxy":null})", "error: invalid value: map, expected map with a single key"},
      {R"("Proxy")", "error: unknown variant `Proxy`, expected `direct` or `proxy`"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  };
  for (const auto& item : cases) {
    // Success and refusal both come back as one text, so a single comparison at the end of the
    // loop covers the two.
    const std::string written = from_value_written<NativeNetworkRouteViewV1>(
        std::string(prefix) + std::string(item.route) + std::string(suffix));
    // A message is compared as it stands, because a refused view has no output around it. Any
    // other expectation is set into the full view: for `{"proxy":null}` the text `"proxy"` goes
    // between `"route":` and `,"reason":null`.
    const std::string expected =
        item.expected.starts_with("error: ")
            ? std::string(item.expected)
            : R"({"mode":"manual","route":)" + std::string(item.expected) +
                  R"(,"reason":null,"destination":"d","state_revision":"x","failure":null})";
    // The route is added to the report because the cases share this line and could not be told
    // apart otherwise.
    EXPECT_EQ(written, expected) << item.route;
  }
}

TEST(NativeNetworkRouteView, TheStandInsRouteReplyReadsBackUnchanged) {
  expect_fixture_round_trip<NativeNetworkRouteViewV1>("PreviewNativeNetworkRouteV1.json");
}

}  // namespace
}  // namespace norvane_application_api::native_network
