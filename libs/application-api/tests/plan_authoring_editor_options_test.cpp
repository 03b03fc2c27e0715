/*
 * Pins the JSON form of the plan editor options and of the records nested in them, such as
 * authoring options, candidates and free suggestions. Table rows pair an input with the text
 * written back or the error expected, and small helpers vary a known text so that a row shows just
 * what it tests. The expected strings fix the member order, which empty members become null and
 * which are left out, and the wording of refusals. The last test does the same for a whole reply
 * read from a data file.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/editor_options.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::testing::check_value_rows;

// What is written when just candidates and revisions are given. Six absent members show as null,
// while authoring, unavailable_candidate_count, unavailable_candidates and dsh_capabilities are
// left out altogether, which leaves eight of the twelve. A change to the order or to a null here
// alters the reply that clients read, not merely this test.
constexpr std::string_view least_options_written =
    R"({"claude_capabilities":null,"context_window":null,"suggested_alias":null,"candidates":[],)"
    R"("free_suggestions":null,"ratings":null,"codex_capabilities":null,"revisions":{"target":1}})";

// The least options with `members` put before `candidates`.
std::string options_with(std::string_view members) {
  // A comma always follows `members`, so the text must hold at least one member and no trailing
  // comma; an empty text would give `{,` and fail as a syntax error instead of testing a member.
  return R"({)" + std::string(members) + R"(,"candidates":[],"revisions":{"target":1}})";
}

// The four members that can be left out go by whether they hold something: null or an empty
// unavailable list disappears, but a count of 0 is a value and is written. When present, each
// takes its own place in the order, so the count comes before claude_capabilities and
// dsh_capabilities comes between codex_capabilities and revisions.
TEST(PlanEditorOptions, WritesEightMembersAlwaysAndFourWhenPresent) {
  // The array form has twelve positions in the order in which the unknown-field error below lists
  // the names, with revisions last. Optional positions take null, but the two lists need `[]`. The
  // row with a count of 0 drops the opening brace of the least text with substr(1) in order to put
  // the count in front. In the context window array the maximum comes first, so `[200000,128000]`
  // gives a default of 128000.
  check_value_rows<PlanEditorOptionsV1>({
      {R"({"candidates":[],"revisions":{"target":1}})", least_options_written},
      {R"({"revisions":{"target":1},"candidates":[],"unavailable_candidates":[],"dsh_capabilities":null,)"
       R"("authoring":null,"unavailable_candidate_count":null,"claude_capabilities":null,"codex_capabilities":null})",
       least_options_written},
      {R"([null,null,[],null,null,null,[],null,null,null,null,{"target":1}])", least_options_written},
      {options_with(R"("unavailable_candidate_count":0)"),
       R"({"unavailable_candidate_count":0,)" + std::string(least_options_written).substr(1)},
      {options_with(R"("dsh_capabilities":{"state":"unavailable","reason":"invalid_plan"})"),
       R"({"claude_capabilities":null,"context_window":null,"suggested_alias":null,"candidates":[],)"
       R"("free_suggestions":null,"ratings":null,"codex_capabilities":null,"dsh_capabilities":{"state":"unavailable",)"
       R"("reason":"invalid_plan"},"revisions":{"target":1}})"},
      // A context window in its array form; an alias is carried without its own rules.
      {options_with(R"("context_window":[200000,128000],"suggested_alias":"Not An Alias!")"),
       R"({"claude_capabilities":null,"context_window":{"maximum_tokens":200000,"default_tokens":128000},)"
       R"("suggested_alias":"Not An Alias!","candidates":[],"free_suggestions":null,"ratings":null,)"
       R"("codex_capabilities":null,"revisions":{"target":1}})"},
  });
}

// Absent and null are not the same for lists: unavailable_candidates may be missing, yet null is
// refused as not a sequence. With `{}` both candidates and revisions are missing, and the one
// declared first is reported.
TEST(PlanEditorOptions, RefusesWhatDoesNotRead) {
  // An array gets no defaults for positions it lacks, even optional ones, so `[null,null,[]]`
  // fails on its length of 3 and eleven elements fail for want of revisions. A thirteenth element
  // is refused too, even when it is null. Errors from nested records come through in their own
  // words without the path to them: a context window with just a maximum says that
  // `default_tokens` is missing, without naming context_window.
  check_value_rows<PlanEditorOptionsV1>({
      {R"({"candidates":[]})", "error: missing field `revisions`"},
      {"{}", "error: missing field `candidates`"},
      {R"({"candidates":null,"revisions":{"target":1}})", "error: invalid type: null, expected a sequence"},
      {R"({"candidates":[],"revisions":null})", "error: invalid type: null, expected struct RevisionSetV1"},
      {options_with(R"("unavailable_candidates":null)"), "error: invalid type: null, expected a sequence"},
      {options_with(R"("note":null)"),
       "error: unknown field `note`, expected one of `authoring`, `unavailable_candidate_count`, "
       "`unavailable_candidates`, `claude_capabilities`, `context_window`, `suggested_alias`, `candidates`, "
       "`free_suggestions`, `ratings`, `codex_capabilities`, `dsh_capabilities`, `revisions`"},
      {options_with(R"("context_window":{"maximum_tokens":1})"), "error: missing field `default_tokens`"},
      {options_with(R"("context_window":[1])"),
       "error: invalid length 1, expected struct PlanContextWindowPreviewV1 with 2 elements"},
      {options_with(R"("context_window":[1,2,3])"), "error: invalid length 3, expected fewer elements in array"},
      {options_with(R"("unavailable_candidate_count":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {options_with(R"("claude_capabilities":"available")"),
       "error: invalid type: string \"available\", expected internally tagged enum ClaudeClientCapabilityPreviewV1"},
      {options_with(R"("codex_capabilities":{"state":"available"})"), "error: missing field `context_window`"},
      {options_with(R"("free_suggestions":{"candidates":[],"unavailable":{"m":"Not_free"}})"),
       "error: unknown variant `Not_free`, expected one of `not_free`, `not_routable`, `capability_unqualified`, "
       "`native_selection_required`, `native_selection_invalid`"},
      {R"([null,null,[],null,null,null,[],null,null,null,null])",
       "error: invalid length 11, expected struct PlanEditorOptionsV1 with 12 elements"},
      {R"([null,null,[]])", "error: invalid length 3, expected struct PlanEditorOptionsV1 with 12 elements"},
      {R"([null,null,[],null,null,null,[],null,null,null,null,{"target":1},null])",
       "error: invalid length 13, expected fewer elements in array"},
      {"1", "error: invalid type: integer `1`, expected struct PlanEditorOptionsV1"},
  });
}

TEST(PlanAuthoringOptions, WritesEveryMemberAndNullForNone) {
  const std::string editor(norvane_domain::testing::sample_plan_editor);
  // Expected by the first two rows, one an object in reverse member order that leaves the optional
  // members out, the other a positional array that gives them as null.
  const std::string least = R"({"editor":)" + editor +
                            R"(,"plan_id":null,"expected_head_revision":null,"required_choices":[],)"
                            R"("candidate_defaults":[]})";
  // The options with `plan_id` and `expected_head_revision` given as `middle`.
  auto authoring_with = [&](std::string_view middle, std::string_view tail = R"("required_choices":[],)"
                                                                             R"("candidate_defaults":[]})") {
    // The tail carries the closing brace itself. The default supplies both lists empty, so a row
    // that passes its own tail has to give them again; otherwise it would fail on a missing list
    // before showing what it is meant to test.
    return R"({"editor":)" + editor + "," + std::string(middle) + "," + std::string(tail);
  };
  // A reason reads either as a plain name or as a map with that name as its single key and null as
  // its value, so `{"required":null}` is written back as "required". Two keys in the map or a
  // value of 1 are refused. Candidate defaults as arrays run binding_id, economy, primary:
  // `["c",{"kind":"toggle","enabled":true},null]` sets economy and leaves primary as none. Both
  // default choices may be left out of an object, which then writes them as null, but an array
  // must give all three elements. The lists themselves can be empty, but neither null nor absent.
  check_value_rows<PlanAuthoringOptionsV1>({
      {R"({"candidate_defaults":[],"required_choices":[],"editor":)" + editor + "}", least},
      {"[" + editor + ",null,null,[],[]]", least},
      {authoring_with(R"("plan_id":"","expected_head_revision":0)"),
       authoring_with(R"("plan_id":"","expected_head_revision":0)")},
      {authoring_with(R"("plan_id":"plans//x","expected_head_revision":18446744073709551615)"),
       authoring_with(R"("plan_id":"plans//x","expected_head_revision":18446744073709551615)")},
      {authoring_with(R"("plan_id":null,"expected_head_revision":null)",
                      R"("required_choices":[{"reason":{"required":null},"field":"mode"},["smart","invalid_selection"]],)"
                      R"("candidate_defaults":[{"binding_id":"b"},["c",{"kind":"toggle","enabled":true},null]]})"),
       authoring_with(R"("plan_id":null,"expected_head_revision":null)",
                      R"("required_choices":[{"field":"mode","reason":"required"},)"
                      R"({"field":"smart","reason":"invalid_selection"}],"candidate_defaults":[{"binding_id":"b",)"
                      R"("economy":null,"primary":null},{"binding_id":"c","economy":{"kind":"toggle","enabled":true},)"
                      R"("primary":null}]})")},
      {R"({"editor":)" + editor + R"(,"candidate_defaults":[]})", "error: missing field `required_choices`"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":null,"candidate_defaults":[]})"),
       "error: invalid type: null, expected a sequence"},
      {authoring_with(R"("plan_id":null,"note":null)"),
       "error: unknown field `note`, expected one of `editor`, `plan_id`, `expected_head_revision`, "
       "`required_choices`, `candidate_defaults`"},
      {authoring_with(R"("expected_head_revision":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {authoring_with(R"("expected_head_revision":1.5)"), "error: invalid type: floating point `1.5`, expected u64"},
      {authoring_with(R"("expected_head_revision":"5")"), "error: invalid type: string \"5\", expected u64"},
      {authoring_with(R"("plan_id":5)"), "error: invalid type: integer `5`, expected a string"},
      {"[" + editor + ",null,null,[]]", "error: invalid length 4, expected struct PlanAuthoringOptionsV1 with 5 elements"},
      {"[" + editor + ",null,null,[],[],null]", "error: invalid length 6, expected fewer elements in array"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[{"field":"f","reason":"Required"}],)"
                                           R"("candidate_defaults":[]})"),
       "error: unknown variant `Required`, expected one of `required`, `candidate_unavailable`, "
       "`reasoning_required`, `invalid_selection`"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[{"field":"f","reason":{"required":null,)"
                                           R"("invalid_selection":null}}],"candidate_defaults":[]})"),
       "error: invalid value: map, expected map with a single key"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[{"field":"f","reason":{"required":1}}],)"
                                           R"("candidate_defaults":[]})"),
       "error: invalid type: integer `1`, expected unit"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[["f"]],"candidate_defaults":[]})"),
       "error: invalid length 1, expected struct PlanAuthoringChoiceV1 with 2 elements"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[{"field":"f","reason":"required","x":1}],)"
                                           R"("candidate_defaults":[]})"),
       "error: unknown field `x`, expected `field` or `reason`"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[],"candidate_defaults":[{"economy":null}]})"),
       "error: missing field `binding_id`"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[],"candidate_defaults":[["b",null]]})"),
       "error: invalid length 2, expected struct PlanCandidateDefaultsV1 with 3 elements"},
      {authoring_with(R"("plan_id":null)", R"("required_choices":[],)"
                                           R"("candidate_defaults":[{"binding_id":"b","fallback":null}]})"),
       "error: unknown field `fallback`, expected one of `binding_id`, `economy`, `primary`"},
      {R"({"editor":null,"required_choices":[],"candidate_defaults":[]})",
       "error: invalid type: null, expected struct PlanEditorStateV2"},
  });
}

// A complete candidate in its written form, used as an input, as an expected text and as the base
// for edited rows. The repeated "responses" shows that the protocol list keeps its order and
// duplicates, so the field must not be turned into a set.
constexpr std::string_view candidate_written =
    R"({"binding_id":"b","model_configuration_id":"m","display_name":"B","reasoning":{"kind":"toggle",)"
    R"("parameter":"thinking"},"billing_class":"paid","routable":true,"ingress_protocols":["responses",)"
    R"("messages","responses"],"native_ingress_protocols":["chat_completions"]})";

// All eight members have to be given, and none has a default. The protocol lists may be empty, but
// leaving native_ingress_protocols out is an error and not another way to say that it is empty.
TEST(PlanCandidateOptions, ReadEveryMemberAsRequired) {
  // `candidate_written` with one member's text replaced.
  auto candidate_with = [](std::string_view from, std::string_view to) {
    std::string text(candidate_written);
    // Replaces the first occurrence. `from` must match candidate_written character for character:
    // if it is not found, find returns npos and replace throws std::out_of_range, so a change to
    // the constant's spacing or member order has to be carried into the rows.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The reasoning capability is a tagged enum with an array form of its own, where
  // `["toggle","thinking"]` stands for kind and parameter. The replacements can also remove or add
  // members: replacing the last member and its leading comma with nothing drops it, and replacing
  // routable with itself plus `"rank":null` adds one. That null does not excuse the unknown name.
  // Likewise the string "true" is not taken for a boolean, and "Paid" is not matched to "paid".
  check_value_rows<PlanCandidateOptionV1>({
      {candidate_written, candidate_written},
      {R"({"native_ingress_protocols":["chat_completions"],"ingress_protocols":["responses","messages","responses"],)"
       R"("routable":true,"billing_class":"paid","reasoning":["toggle","thinking"],"display_name":"B",)"
       R"("model_configuration_id":"m","binding_id":"b"})",
       candidate_written},
      {R"(["b","m","B",{"kind":"toggle","parameter":"thinking"},"paid",true,["responses","messages","responses"],)"
       R"(["chat_completions"]])",
       candidate_written},
      {candidate_with(R"("ingress_protocols":["responses","messages","responses"],"native_ingress_protocols":)"
                      R"(["chat_completions"])",
                      R"("ingress_protocols":[],"native_ingress_protocols":[])"),
       candidate_with(R"("ingress_protocols":["responses","messages","responses"],"native_ingress_protocols":)"
                      R"(["chat_completions"])",
                      R"("ingress_protocols":[],"native_ingress_protocols":[])")},
      {candidate_with(R"(,"native_ingress_protocols":["chat_completions"])", ""),
       "error: missing field `native_ingress_protocols`"},
      {candidate_with(R"("routable":true)", R"("routable":null)"), "error: invalid type: null, expected a boolean"},
      {candidate_with(R"("routable":true)", R"("routable":"true")"),
       "error: invalid type: string \"true\", expected a boolean"},
      {candidate_with(R"({"kind":"toggle","parameter":"thinking"})", "null"),
       "error: invalid type: null, expected internally tagged enum NativeReasoningCapabilityV1"},
      {candidate_with(R"("paid")", R"("Paid")"),
       "error: unknown variant `Paid`, expected one of `free`, `subscription`, `paid`, `unknown`"},
      {candidate_with(R"(["chat_completions"])", R"(["chat"])"),
       "error: unknown variant `chat`, expected one of `responses`, `chat_completions`, `messages`"},
      {candidate_with(R"("routable":true)", R"("routable":true,"rank":null)"),
       "error: unknown field `rank`, expected one of `binding_id`, `model_configuration_id`, `display_name`, "
       "`reasoning`, `billing_class`, `routable`, `ingress_protocols`, `native_ingress_protocols`"},
      {R"(["b","m","B",{"kind":"toggle","parameter":"thinking"},"paid",true,[]])",
       "error: invalid length 7, expected struct PlanCandidateOptionV1 with 8 elements"},
      {R"(["b","m","B",{"kind":"toggle","parameter":"thinking"},"paid",true,[],[],null])",
       "error: invalid length 9, expected fewer elements in array"},
  });
  // The reason follows the same rule as an authoring choice's reason: a name, or a one-key map
  // whose value is null. `{"catalog_mismatch":"x"}` therefore fails on the value although the name
  // is valid. All three members are required, and extra detail cannot be attached, since even a
  // null `detail` is refused.
  check_value_rows<PlanUnavailableCandidateV1>({
      {R"(["b","B",{"catalog_mismatch":null}])", R"({"binding_id":"b","display_name":"B","reason":"catalog_mismatch"})"},
      {R"({"binding_id":"b","display_name":"B","reason":"Catalog_mismatch"})",
       "error: unknown variant `Catalog_mismatch`, expected one of `invalid_model_id`, `source_not_ready`, "
       "`model_not_eligible`, `catalog_mismatch`, `credential_unavailable`, `runtime_unavailable`, "
       "`capability_unavailable`, `invalid_configuration`"},
      {R"({"binding_id":"b","display_name":"B","reason":{"catalog_mismatch":"x"}})",
       "error: invalid type: string \"x\", expected unit"},
      {R"({"binding_id":"b","display_name":"B","reason":"catalog_mismatch","detail":null})",
       "error: unknown field `detail`, expected one of `binding_id`, `display_name`, `reason`"},
      {R"({"binding_id":"b","reason":"catalog_mismatch"})", "error: missing field `display_name`"},
      {R"(["b","B"])", "error: invalid length 2, expected struct PlanUnavailableCandidateV1 with 3 elements"},
  });
}

// The written form shows rating as null even for a suggestion that was read without one. The
// selection is a record with its own binding_id, not a bare string.
constexpr std::string_view suggestion_written =
    R"({"selection":{"binding_id":"b"},"model_configuration_id":"m","exact_native_reasoning":{"kind":"fixed",)"
    R"("profile":"p","render_mode":"no_control_parameter"},"rating":null})";

// The two collections are treated differently. Candidates form a list whose position carries
// meaning, so nothing is sorted or merged and the same suggestion given twice is written twice.
// The unavailable entries form a map, so the order they arrived in is lost: z, m, b, B comes out
// as B, b, m, z, because the byte for B is 66 and the one for b is 98.
TEST(FreeSuggestions, KeepTheDaemonsOrderAndSortTheUnavailableMap) {
  const std::string suggestion(suggestion_written);
  // The digest has far fewer than the 64 hex digits of a SHA-256 and still reads, so the reference
  // is carried as text without a check of its length.
  const std::string snapshot_ref = R"({"version":"v","digest":"sha256:aa","scale_version":"1"})";
  // An absent snapshot_ref is written as null, but candidates and unavailable must both be given.
  // An empty map has to be `{}`: an empty array is refused because the array form applies to
  // structs, not to maps. The map's values accept the one-key form as well, so
  // `{"not_routable":null}` is written as "not_routable".
  check_value_rows<FreeSuggestionsV1>({
      {R"({"candidates":[],"unavailable":{}})", R"({"snapshot_ref":null,"candidates":[],"unavailable":{}})"},
      {R"([null,[],{}])", R"({"snapshot_ref":null,"candidates":[],"unavailable":{}})"},
      // Keys in byte order: an upper-case letter before its lower-case form.
      {R"({"snapshot_ref":)" + snapshot_ref + R"(,"candidates":[)" + suggestion + "," + suggestion +
           R"(],"unavailable":{"z":"not_free","m":{"not_routable":null},"b":"native_selection_invalid","B":"not_free"}})",
       R"({"snapshot_ref":)" + snapshot_ref + R"(,"candidates":[)" + suggestion + "," + suggestion +
           R"(],"unavailable":{"B":"not_free","b":"native_selection_invalid","m":"not_routable","z":"not_free"}})"},
      {R"({"candidates":[]})", "error: missing field `unavailable`"},
      {R"({"candidates":[],"unavailable":[]})", "error: invalid type: sequence, expected a map"},
      {R"({"candidates":[],"unavailable":null})", "error: invalid type: null, expected a map"},
      {R"({"candidates":null,"unavailable":{}})", "error: invalid type: null, expected a sequence"},
      {R"({"candidates":[],"unavailable":{},"total":0})",
       "error: unknown field `total`, expected one of `snapshot_ref`, `candidates`, `unavailable`"},
      {R"([null,[]])", "error: invalid length 2, expected struct FreeSuggestionsV1 with 3 elements"},
      {R"([null,[],{},null])", "error: invalid length 4, expected fewer elements in array"},
  });
  // Rating may be left out of the object but not of the array, where three elements are one too
  // few. Nested records accept arrays independently of the outer form: the first row gives the
  // selection as `["b"]` inside an object, and the second gives the reasoning as kind, profile and
  // render mode inside an array. The reasoning itself is required and cannot be null.
  check_value_rows<FreeSuggestionV1>({
      {R"({"exact_native_reasoning":{"kind":"fixed","profile":"p","render_mode":"no_control_parameter"},)"
       R"("model_configuration_id":"m","selection":["b"]})",
       suggestion_written},
      {R"([{"binding_id":"b"},"m",["fixed","p","no_control_parameter"],null])", suggestion_written},
      {R"([{"binding_id":"b"},"m",["fixed","p","no_control_parameter"]])",
       "error: invalid length 3, expected struct FreeSuggestionV1 with 4 elements"},
      {R"({"selection":{"binding_id":"b"},"model_configuration_id":"m"})", "error: missing field `exact_native_reasoning`"},
      {R"({"selection":{"binding_id":"b"},"model_configuration_id":"m","exact_native_reasoning":null})",
       "error: invalid type: null, expected internally tagged enum ExactNativeReasoningV1"},
      {R"({"selection":{"binding_id":"b"},"model_configuration_id":"m","exact_native_reasoning":{"kind":"fixed",)"
       R"("profile":"p","render_mode":"no_control_parameter"},"rating":null,"rank":1})",
       "error: unknown field `rank`, expected one of `selection`, `model_configuration_id`, "
       "`exact_native_reasoning`, `rating`"},
  });
}

// The reply data file holds every kind of member; its value tree gives the same text as the compact writer.
TEST(PlanEditorOptions, StandinReplyReadsBackUnchanged) {
  test_support::expect_fixture_round_trip<PlanEditorOptionsV1>("GetPlanEditorOptions.json");
  const std::string text = test_support::standin_fixture("GetPlanEditorOptions.json");
  const auto options = norvane_domain::testing::read_value_record<PlanEditorOptionsV1>(text);
  // This goes through the value tree that to_value builds, so it catches a member that the tree
  // leaves out or orders differently. The comparison is by text, so the data must already be
  // compact and in written member order; indented or reordered data would fail here even though it
  // reads to the same options.
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(options)), text);
}

}  // namespace
}  // namespace norvane_application_api::plan_authoring
