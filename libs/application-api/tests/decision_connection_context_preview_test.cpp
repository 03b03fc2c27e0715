#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/decision_connection/context_preview.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::decision_connection {
namespace {

using namespace norvane_application_api::test_support;

constexpr std::string_view preview_policy = R"({"mode":"automatic","corvatel_long_context":"automatic"})";

// The three arguments are pasted in as raw JSON, so a string must bring its own quotes. This is
// what lets the strict-reader rows put `5`, `null` or an object where a string belongs. The model
// is fixed at `judge-1`.
std::string preview_request(std::string_view endpoint, std::string_view wire_protocol, std::string_view policy) {
  return R"({"endpoint":)" + std::string(endpoint) + R"(,"wire_protocol":)" + std::string(wire_protocol) +
         R"(,"model":"judge-1","policy":)" + std::string(policy) + "}";
}

TEST(DecisionContextPreviewRequestV1, ReadsFourRequiredMembersByNameOrPosition) {
  const std::string kestrion = preview_request(R"("https://decide.example.test/v1")", R"("kestrion")", preview_policy);
  const std::string openai = preview_request(R"("")", R"("openai_decisions")", preview_policy);
  const std::string custom_policy =
      R"({"mode":"custom","window_tokens":65536,"per_question_tokens":16384,"corvatel_long_context":"disabled"})";
  const std::string custom = preview_request(R"("e")", R"("kestrion")", custom_policy);
  // Gives the same request as `kestrion` with its members in reverse order; the row below expects
  // the usual order back.
  const std::string reordered = R"({"policy":)" + std::string(preview_policy) +
                                R"(,"model":"judge-1","wire_protocol":"kestrion","endpoint":"https://decide.example.test/v1"})";
  const std::string positional = R"(["https://decide.example.test/v1","kestrion","judge-1",)" +
                                 std::string(preview_policy) + "]";
  const std::string short_array = R"(["e","kestrion","judge-1"])";
  // Five entries, one too many. The extra one is null, so it is the count that is refused and not
  // the content. Too few entries and too many give different messages: 3 names the record and its
  // 4 elements, 5 says just `expected fewer elements in array`.
  const std::string long_array = R"(["e","kestrion","judge-1",)" + std::string(preview_policy) + ",null]";
  const std::string without_policy = R"({"endpoint":"e","wire_protocol":"kestrion","model":"judge-1"})";
  const std::string without_endpoint =
      R"({"wire_protocol":"kestrion","model":"judge-1","policy":)" + std::string(preview_policy) + "}";
  const std::string extra = R"({"extra":null,"endpoint":"e","wire_protocol":"kestrion","model":"m","policy":{}})";
  // Unlike the scan records, this request also reads from an array, matched by position. The wire
  // protocol may be a plain name or a map with that name as its one key and null as its value;
  // either way it is written as the plain name.
  check_value_rows<DecisionContextPreviewRequestV1>({
      {kestrion, kestrion},
      {openai, openai},
      {custom, custom},
      {reordered, kestrion},
      {positional, kestrion},
      {preview_request(R"("https://decide.example.test/v1")", R"({"kestrion":null})", preview_policy), kestrion},
      {short_array, "error: invalid length 3, expected struct DecisionContextPreviewRequestV1 with 4 elements"},
      {long_array, "error: invalid length 5, expected fewer elements in array"},
      {without_policy, "error: missing field `policy`"},
      {without_endpoint, "error: missing field `endpoint`"},
      {extra, "error: unknown field `extra`, expected one of `endpoint`, `wire_protocol`, `model`, `policy`"},
      {R"("preview")", R"(error: invalid type: string "preview", expected struct DecisionContextPreviewRequestV1)"},
  });
}

TEST(DecisionContextPreviewRequestV1, MemberReadersAreStrict) {
  // The map form of the protocol must hold exactly one key, so none and two fail with the same
  // message. The policy has no shorthand: the text `automatic`, valid as a mode inside it, is
  // refused in place of the whole object.
  check_value_rows<DecisionContextPreviewRequestV1>({
      {preview_request("5", R"("kestrion")", preview_policy), "error: invalid type: integer `5`, expected a string"},
      {preview_request("null", R"("kestrion")", preview_policy), "error: invalid type: null, expected a string"},
      {preview_request(R"("e")", R"("Kestrion")", preview_policy),
       "error: unknown variant `Kestrion`, expected `kestrion` or `openai_decisions`"},
      {preview_request(R"("e")", "1", preview_policy), "error: invalid type: integer `1`, expected string or map"},
      {preview_request(R"("e")", "{}", preview_policy), "error: invalid value: map, expected map with a single key"},
      {preview_request(R"("e")", R"({"kestrion":null,"openai_decisions":null})", preview_policy),
       "error: invalid value: map, expected map with a single key"},
      {preview_request(R"("e")", R"("kestrion")", R"("automatic")"),
       R"(error: invalid type: string "automatic", expected struct DecisionContextPolicyV1)"},
      {preview_request(R"("e")", R"("kestrion")", "null"),
       "error: invalid type: null, expected struct DecisionContextPolicyV1"},
  });
}

// The payload is the request as read, four named members in order, whatever form the argument took.
TEST(DecisionContextPreviewRequestV1, PayloadIsTheFourMembersInOrder) {
  // Combines the less usual forms: an array for the request, a map for the protocol, and a policy
  // with its members swapped. The empty endpoint and model are accepted and written as empty
  // strings, so reading does not demand any text in them.
  const auto request = read_value_record<DecisionContextPreviewRequestV1>(
      R"(["",{"openai_decisions":null},"",{"corvatel_long_context":"disabled","mode":"automatic"}])");
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            R"({"endpoint":"","wire_protocol":"openai_decisions","model":"",)"
            R"("policy":{"mode":"automatic","corvatel_long_context":"disabled"}})");
}

// The stand-in answers with a resolved context sealed as the daemon seals one.
TEST(DecisionContextPreviewRequestV1, StandinReplyIsASealedContext) {
  expect_fixture_round_trip<norvane_domain::routing::ResolvedDecisionContextV1>("PreviewDecisionContextV1.json");
  // The round trip compares the record with its text; validate() is a separate check on the record
  // that was read.
  EXPECT_TRUE(read_value_record<norvane_domain::routing::ResolvedDecisionContextV1>(
                  standin_fixture("PreviewDecisionContextV1.json"))
                  .validate());
}

}  // namespace
}  // namespace norvane_application_api::decision_connection
