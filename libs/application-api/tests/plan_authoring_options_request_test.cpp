/*
 * Reads JSON into the plan editor options request, writes it back, and compares the result as
 * compact text. A shared helper does both steps and turns a refusal into a string starting with
 * "error: ", so accepted and refused inputs are checked in the same way. The first test compares
 * whole payloads built from a default text, the second looks for a fragment inside the payload,
 * and the third compares complete error messages. Member order in the expected texts matters,
 * since the comparison is on characters and not on JSON values.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/options_request.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::testing::parsed;

// The payload a request is forwarded as: its value tree, shown as compact text.
std::string options_request_payload(std::string_view text) {
  // The text is first parsed into a value tree and the record is read from that tree, so what is
  // tested here is the mapping between tree and record.
  auto request = codec::from_value<PlanEditorOptionsRequestV1>(parsed(text));
  // The prefix keeps a refusal from being mistaken for a payload, which starts with a brace. The
  // return also has to come before the dereference below, because a failed read holds no request.
  if (!request) return "error: " + request.error().message;
  return norvane_domain::json::to_compact(codec::to_value(*request));
}

// Members stand in the order they are written. `authoring` and `preview_agent` are absent because
// they are left out when unset, while `published_plan`, `display_name` and `editor` are written as
// null.
constexpr std::string_view default_request_payload =
    R"({"include_unavailable":false,"published_plan":null,"display_name":null,"requirements":{"tool":false,)"
    R"("vision":false,"streaming":false,"minimum_context_tokens":0,"minimum_output_tokens":0},)"
    R"("native_selections":{},"suggest_free":false,"rating_items":[],"editor":null})";

// The default payload with its last member `editor` replaced by `tail`.
std::string request_payload_with(std::string_view tail) {
  std::string payload(default_request_payload);
  // Cuts the 14 characters of `"editor":null}` but leaves the comma before them. So `tail` has to
  // begin with a member and bring its own closing brace; `"editor":null,"preview_agent":"dsh"}`
  // gives a complete object. If the default payload stops ending in that member, the cut lands in
  // the wrong place.
  payload.resize(payload.size() - std::string_view(R"("editor":null})").size());
  return payload + std::string(tail);
}

// Unlike the request's own optional members at its end, the eight members of an authoring record
// are written as null when unset. An authoring given as `{}` or `[]` therefore comes out as this
// full text and is not the same as no authoring at all.
constexpr std::string_view empty_authoring_payload =
    R"({"plan_id":null,"mode":null,"display_name":null,"purpose":null,"candidates":null,"economy":null,)"
    R"("primary":null,"classifier":null})";

TEST(PlanEditorOptionsRequest, EveryMemberHasItsDefault) {
  // The sample is spliced into both the input and the expected payload, so it must already be in
  // compact written form with its members in writing order.
  const std::string editor(norvane_domain::testing::sample_plan_editor);
  // Owns its strings because several rows are concatenated at run time; views into those
  // temporaries would dangle once the row is built.
  struct PayloadCase {
    std::string input;
    std::string payload;
  };
  // An object, or an array holding the members by position, is accepted, and whatever is missing
  // takes its default. `[true]` sets the first member: in the default text `false` starts at
  // offset 23, after the brace, the 21 characters of the quoted key and the colon, and is 5 long.
  // `preview_agent` may be a string or a map with a single key, both written as `"dsh"`, and it
  // follows `authoring` in the output even when it was read first.
  for (const PayloadCase& payload_case : {
           PayloadCase{"{}", std::string(default_request_payload)},
           PayloadCase{"[]", std::string(default_request_payload)},
           PayloadCase{R"({"editor":null,"published_plan":null,"display_name":null,"preview_agent":null,)"
                       R"("authoring":null})",
                       std::string(default_request_payload)},
           PayloadCase{"[true]", std::string(default_request_payload).replace(23, 5, "true")},
           PayloadCase{R"({"authoring":{}})", request_payload_with(R"("editor":null,"authoring":)" +
                                                                   std::string(empty_authoring_payload) + "}")},
           PayloadCase{R"({"preview_agent":"dsh","authoring":[]})",
                       request_payload_with(R"("editor":null,"authoring":)" + std::string(empty_authoring_payload) +
                                            R"(,"preview_agent":"dsh"})")},
           PayloadCase{R"({"preview_agent":{"dsh":null}})", request_payload_with(R"("editor":null,"preview_agent":"dsh"})")},
           PayloadCase{R"({"editor":)" + editor + "}", request_payload_with(R"("editor":)" + editor + "}")},
       }) {
    EXPECT_EQ(options_request_payload(payload_case.input), payload_case.payload) << payload_case.input;
  }
}

TEST(PlanEditorOptionsRequest, ForwardsMembersAsRead) {
  // Views are enough here, since the rows are plain string literals that live for the whole
  // program.
  struct PayloadCase {
    std::string_view input;
    std::string_view in_payload;  // a part of the payload the input must give
  };
  // In byte order uppercase sorts before lowercase, so keys given as b, B, a come out as B, a, b.
  // Inside a selection the `kind` tag moves to the front. In the positional authoring, seven
  // leading entries put the object in the eighth place, which is `classifier`.
  for (const PayloadCase& payload_case : {
           // Written in byte order of the keys.
           PayloadCase{R"({"native_selections":{"b":{"kind":"toggle","enabled":true},"B":{"kind":"budget","tokens":9},)"
                       R"("a":{"enabled":false,"kind":"toggle"}}})",
                       R"("native_selections":{"B":{"kind":"budget","tokens":9},"a":{"kind":"toggle","enabled":false},)"
                       R"("b":{"kind":"toggle","enabled":true}})"},
           // A plan id is forwarded without its own rules.
           PayloadCase{R"({"published_plan":["plans//x",3]})", R"("published_plan":{"plan_id":"plans//x","revision":3})"},
           PayloadCase{R"({"authoring":{"mode":"fixed_model","display_name":"New","candidates":[{"binding_id":"b"}]}})",
                       R"("authoring":{"plan_id":null,"mode":"fixed_model","display_name":"New","purpose":null,)"
                       R"("candidates":[{"binding_id":"b"}],"economy":null,"primary":null,"classifier":null})"},
           PayloadCase{R"({"authoring":["p",null,null,null,null,null,null,{"kind":"local_rules"}]})",
                       R"("authoring":{"plan_id":"p","mode":null,"display_name":null,"purpose":null,"candidates":null,)"
                       R"("economy":null,"primary":null,"classifier":{"kind":"local_rules"}})"},
           PayloadCase{R"({"requirements":{"vision":true,"minimum_context_tokens":1000}})",
                       R"("requirements":{"tool":false,"vision":true,"streaming":false,"minimum_context_tokens":1000,)"
                       R"("minimum_output_tokens":0})"},
           PayloadCase{R"({"rating_items":[["q","m",{"kind":"fixed","profile":"p","render_mode":"explicit_native"}]]})",
                       R"("rating_items":[{"query_id":"q","model_configuration_id":"m","exact_native_reasoning":)"
                       R"({"kind":"fixed","profile":"p","render_mode":"explicit_native"}}])"},
       }) {
    const std::string payload = options_request_payload(payload_case.input);
    // A fragment search leaves the other members unchecked, which keeps the rows short; the
    // payload is printed on failure because the fragment alone would not show what was written
    // instead.
    EXPECT_NE(payload.find(payload_case.in_payload), std::string::npos) << payload_case.input << " gave " << payload;
  }
}

TEST(PlanEditorOptionsRequest, RefusesWhatDoesNotRead) {
  // The row type is spelled out because a list of bare braced rows has no type the loop could
  // deduce. Null is refused for members that have a non-null default, such as `requirements` or
  // `rating_items`, although leaving them out is fine. Positional forms are bounded too: the
  // request has ten members, so 11 entries fail, and authoring has eight, so 9 fail. With several
  // members missing, the first in declaration order is named, as `plan_id` is for an empty
  // `published_plan`.
  for (const norvane_domain::testing::Row& row : std::initializer_list<norvane_domain::testing::Row>{
           {R"({"includeUnavailable":true})",
            "error: unknown field `includeUnavailable`, expected one of `include_unavailable`, `published_plan`, "
            "`display_name`, `requirements`, `native_selections`, `suggest_free`, `rating_items`, `editor`, "
            "`authoring`, `preview_agent`"},
           {R"({"preview_agent":"codex"})", "error: unknown variant `codex`, expected `dsh`"},
           {R"({"preview_agent":{}})", "error: invalid value: map, expected map with a single key"},
           {R"({"preview_agent":1})", "error: invalid type: integer `1`, expected string or map"},
           {R"({"include_unavailable":null})", "error: invalid type: null, expected a boolean"},
           {R"({"requirements":null})", "error: invalid type: null, expected struct CapabilityRequirementsV1"},
           {R"({"native_selections":null})", "error: invalid type: null, expected a map"},
           {R"({"rating_items":null})", "error: invalid type: null, expected a sequence"},
           {R"({"suggest_free":"true"})", "error: invalid type: string \"true\", expected a boolean"},
           {R"({"published_plan":{"plan_id":"p"}})", "error: missing field `revision`"},
           {R"({"published_plan":{}})", "error: missing field `plan_id`"},
           {R"({"published_plan":{"plan_id":"p","revision":-1}})", "error: invalid value: integer `-1`, expected u64"},
           {R"({"published_plan":["p"]})",
            "error: invalid length 1, expected struct PublishedPlanCapabilityRequestV1 with 2 elements"},
           {R"({"published_plan":["p",1,2]})", "error: invalid length 3, expected fewer elements in array"},
           {R"({"published_plan":"p"})",
            "error: invalid type: string \"p\", expected struct PublishedPlanCapabilityRequestV1"},
           {"[false,null,null,{},{},false,[],null,null,null,null]",
            "error: invalid length 11, expected fewer elements in array"},
           {R"({"authoring":[null,null,null,null,null,null,null,null,null]})",
            "error: invalid length 9, expected fewer elements in array"},
           {R"({"authoring":{"mode":"Fixed_model"}})",
            "error: unknown variant `Fixed_model`, expected one of `fixed_model`, `smart_saving`, `free_first`, "
            "`custom_branches`"},
           {R"({"authoring":{"plan":"p"}})",
            "error: unknown field `plan`, expected one of `plan_id`, `mode`, `display_name`, `purpose`, `candidates`, "
            "`economy`, `primary`, `classifier`"},
           {R"({"authoring":true})", "error: invalid type: boolean `true`, expected struct PlanAuthoringRequestV1"},
           {R"({"editor":{}})", "error: missing field `schema`"},
           {"null", "error: invalid type: null, expected struct PlanEditorOptionsRequestV1"},
       }) {
    EXPECT_EQ(options_request_payload(row.input), row.expected) << row.input;
  }
}

}  // namespace
}  // namespace norvane_application_api::plan_authoring
