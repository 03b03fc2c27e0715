/*
 * Checks how the compute candidate view and the records inside it are read from JSON and written
 * back. The rows for check_value_rows pair an input text with the compact text expected back or
 * with "error: " and the failure text. view_text builds the object form and view_array the
 * positional one, both from the same nested constants, so the two forms can be held against one
 * expected text. The last test compares the two writers, one going through a value tree and one
 * straight to text, and reads lists of views.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;

// These nested texts serve as input and as expected output, so their member order and lack of
// spaces must match what the writer produces.
constexpr std::string_view view_candidate = R"({"candidate_ref":"cand/1","candidate_revision":4})";
constexpr std::string_view view_correlation =
    R"({"candidate_ref":"cand/1","edit_revision":2,"check_id":"check-9","input_digest":"sha256:ab"})";
// The model test inserts a reason just before the last character, so this text has to end with its
// closing brace.
constexpr std::string_view view_model =
    R"({"model_ref":"m/1","upstream_model_id":"gpt-x","display_name":"X","membership":"catalog","fact_basis":"observed","selectable":true})";
constexpr std::string_view view_validation =
    R"({"approval_operation":{"operation_id":"op-1","state":"accepted","sequence":7,"cancellable":false},"validation_ref":"validation/1","validation_revision":3})";
constexpr std::string_view view_issue = R"({"code":"AUTH","message_key":"compute.auth","retryable":true})";

// The members a view object may hold beyond the eight it always writes; an empty text leaves one out.
struct ViewExtras {
  // The values are raw JSON, which keeps three cases apart: an empty text leaves the member out,
  // null writes a null, and a pair of quotes writes an empty string.
  std::string_view existing{};
  std::string_view validation{};
  std::string_view issues{};
  // Unlike the three above, this member is always put in. An empty text would leave "models":
  // without a value and make the JSON invalid.
  std::string_view models = "[]";
  std::string_view tail{};  // members after the others, each with its leading comma
};

// Members are appended in the writer's own order, so that the result can stand as expected text
// and not only as input.
std::string view_text(const ViewExtras& extras) {
  std::string text = R"({"candidate":)" + std::string(view_candidate) + R"(,"correlation":)" +
                     std::string(view_correlation) +
                     R"(,"producer":"native","provenance":"registered","display_name":"Alpha")";
  if (!extras.existing.empty()) text += R"(,"existing_source_id":)" + std::string(extras.existing);
  text +=
      R"(,"models":)" + std::string(extras.models) + R"(,"input_state":"provided","fact_state":"complete")";
  if (!extras.validation.empty()) text += R"(,"validation":)" + std::string(extras.validation);
  if (!extras.issues.empty()) text += R"(,"issues":)" + std::string(extras.issues);
  return text + std::string(extras.tail) + "}";
}

// The nine leading elements of the positional form, then `rest` (each element with its leading comma).
std::string view_array(std::string_view existing, std::string_view rest) {
  // The source id is the sixth element and cannot be skipped, so a row without one passes null. An
  // empty `rest` gives nine elements, ",null" gives ten and ",null,[]" eleven, which is the full
  // count.
  return "[" + std::string(view_candidate) + "," + std::string(view_correlation) +
         R"(,"native","registered","Alpha",)" + std::string(existing) + R"(,[],"provided","complete")" +
         std::string(rest) + "]";
}

// Copying the names into a vector lets one comparison cover their spelling, number and order.
template <class E>
std::vector<std::string_view> view_enum_names() {
  const auto names = codec::Codec<E>::names();
  return {names.begin(), names.end()};
}

const std::string least_view_text = view_text({});
// full_view_text is built from this string. Variables of one file are initialised in the order
// they are defined, so this one must stay above it.
const std::string issues_list = "[" + std::string(view_issue) + "]";
const std::string full_view_text =
    R"({"candidate":)" + std::string(view_candidate) + R"(,"correlation":)" + std::string(view_correlation) +
    R"(,"producer":"cpa","provenance":"connector_owned","display_name":"Alpha","existing_source_id":"src-1","models":[)" +
    std::string(view_model) + R"(],"input_state":"missing","fact_state":"pending_approval","validation":)" +
    std::string(view_validation) + R"(,"issues":)" + issues_list + "}";

// A null source, a null validation and an empty issues list all read as absent and vanish from the
// output. An empty source id is different: it is a value and is written back. In the positional
// form validation and issues may be missing from the end, so nine, ten and eleven elements give
// the same least view.
TEST(ComputeCandidateView, WritesOnlyWhatItHoldsInTableOrder) {
  const std::string with_source_and_more =
      view_text({.existing = R"("src")", .validation = view_validation, .issues = issues_list});
  const std::string empty_source = view_text({.existing = R"("")"});
  check_value_rows<ComputeCandidateViewV2>({
      {least_view_text, least_view_text},
      {full_view_text, full_view_text},
      {view_text({.existing = "null", .validation = "null", .issues = "[]"}), least_view_text},
      {empty_source, empty_source},
      {view_array("null", ""), least_view_text},
      {view_array("null", ",null"), least_view_text},
      {view_array("null", ",null,[]"), least_view_text},
      {view_array(R"("src")", "," + std::string(view_validation) + "," + issues_list), with_source_and_more},
  });
  // Read back, the least view is equal to the one written.
  auto least = codec::from_value<ComputeCandidateViewV2>(parsed(least_view_text));
  // The lines below dereference the view, so the test has to stop here if reading failed.
  ASSERT_TRUE(least);
  EXPECT_TRUE(least->models.empty());
  EXPECT_FALSE(least->existing_source_id);
  // This round trip goes through the value tree rather than through text, and the comparison is
  // between the records.
  auto again = codec::from_value<ComputeCandidateViewV2>(codec::to_value(*least));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *least);
}

// Leaving issues out is allowed, but null in its place is not, since the reader wants a sequence;
// models is required and refuses null as well. Too few elements are reported against the full
// count of 11, although nine would do, and too many give a different text. A bad model inside the
// list fails the whole view with the model's own message.
TEST(ComputeCandidateView, RefusesWhatTheViewDoesNotAllow) {
  const std::string no_correlation =
      R"({"candidate":)" + std::string(view_candidate) +
      R"(,"producer":"native","provenance":"registered","display_name":"Alpha","models":[],"input_state":"provided","fact_state":"complete"})";
  const std::string no_models =
      R"({"candidate":)" + std::string(view_candidate) + R"(,"correlation":)" +
      std::string(view_correlation) +
      R"(,"producer":"native","provenance":"registered","display_name":"Alpha","input_state":"provided","fact_state":"complete"})";
  // Stops after input_state. The ninth element, fact_state, is the last one that must be present,
  // so this is one short of the shortest array accepted.
  const std::string eight = "[" + std::string(view_candidate) + "," + std::string(view_correlation) +
                            R"(,"native","registered","Alpha",null,[],"provided"])";
  check_value_rows<ComputeCandidateViewV2>({
      {view_text({.issues = "null"}), "error: invalid type: null, expected a sequence"},
      {view_text({.models = "null"}), "error: invalid type: null, expected a sequence"},
      {no_correlation, "error: missing field `correlation`"},
      {no_models, "error: missing field `models`"},
      {view_text({.tail = R"(,"target":null)"}),
       "error: unknown field `target`, expected one of `candidate`, `correlation`, `producer`, `provenance`, "
       "`display_name`, `existing_source_id`, `models`, `input_state`, `fact_state`, `validation`, `issues`"},
      {view_text({.existing = "1"}), "error: invalid type: integer `1`, expected a string"},
      {eight, "error: invalid length 8, expected struct ComputeCandidateViewV2 with 11 elements"},
      {view_array("null", ",null,[],1"), "error: invalid length 12, expected fewer elements in array"},
      {view_text({.models = R"([{"model_ref":"m"}])"}), "error: missing field `upstream_model_id`"},
      {"null", "error: invalid type: null, expected struct ComputeCandidateViewV2"},
      {R"("view")", "error: invalid type: string \"view\", expected struct ComputeCandidateViewV2"},
  });
}

// A value may come as its name or as an object whose single member has the name as key and null as
// value; either way the plain name is written. Letter case counts, so "CPA" is unknown. An object
// with no member and one with two fail with the same text.
TEST(ComputeCandidateView, EnumerationsAreExactStringsOrASingleNullMember) {
  using Producer = ComputeCandidateProducerV2;
  using Provenance = ComputeCandidateProvenanceKindV2;
  check_value_rows<Producer>({
      {R"("native")", R"("native")"},
      {R"({"cpa":null})", R"("cpa")"},
      {R"("CPA")", "error: unknown variant `CPA`, expected `native` or `cpa`"},
      {R"({"cpa":true})", "error: invalid type: boolean `true`, expected unit"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"native":null,"cpa":null})", "error: invalid value: map, expected map with a single key"},
  });
  check_value_rows<Provenance>({
      {R"("user_configured")", R"("user_configured")"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  });
  check_value_rows<ComputeModelMembershipV2>({
      {R"({"observed":null})", R"("observed")"},
      {R"("Observed")",
       "error: unknown variant `Observed`, expected one of `catalog`, `observed`, `user_declared`"},
      {R"({"observed":true})", "error: invalid type: boolean `true`, expected unit"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"observed":null,"catalog":null})", "error: invalid value: map, expected map with a single key"},
  });
  // Every value, in declared order.
  EXPECT_EQ(view_enum_names<Producer>(), (std::vector<std::string_view>{"native", "cpa"}));
  // These lists fix the order of the values as well as their spelling, so adding or moving a value
  // means changing them too.
  EXPECT_EQ(view_enum_names<Provenance>(),
            (std::vector<std::string_view>{"registered", "user_configured", "connector_owned"}));
  EXPECT_EQ(view_enum_names<ComputeModelMembershipV2>(),
            (std::vector<std::string_view>{"catalog", "observed", "user_declared"}));
  EXPECT_EQ(view_enum_names<ComputeCandidateModelFactBasisV2>(),
            (std::vector<std::string_view>{"registered_catalog", "runtime_fallback", "observed",
                                           "user_declared", "connector_verified", "unknown"}));
  EXPECT_EQ(view_enum_names<ComputeCandidateInputStateV2>(),
            (std::vector<std::string_view>{"not_required", "provided", "missing", "unavailable"}));
  EXPECT_EQ(view_enum_names<ComputeCandidateFactStateV2>(),
            (std::vector<std::string_view>{"pending_credential", "pending_approval", "complete"}));
}

// The port is a u16: 0 and 65535 pass, while 65536 and -1 are out of range. The revision takes the
// largest u64. Empty texts are accepted, so reading this record does not show that a scheme,
// authority or path is usable.
TEST(ComputeCandidateTarget, SevenRequiredMembersWithPortAndRevisionInRange) {
  constexpr std::string_view target =
      R"({"scheme":"https","authority":"api.test","port":443,"request_path":"/v1","upstream_protocol":"messages","protocol_profile_id":"p","protocol_profile_revision":0})";
  // The third row also gives the protocol as {"responses":null}, which must be written back as a
  // plain string. A port of 1.5 fails by type, whereas 65536 fails by value.
  check_value_rows<ComputeCandidateTargetV2>({
      {target, target},
      {R"(["https","api.test",443,"/v1","messages","p",0])", target},
      {R"(["","",0,"",{"responses":null},"",18446744073709551615])",
       R"({"scheme":"","authority":"","port":0,"request_path":"","upstream_protocol":"responses","protocol_profile_id":"","protocol_profile_revision":18446744073709551615})"},
      {R"(["h","a",65535,"/","chat_completions","p",1])",
       R"({"scheme":"h","authority":"a","port":65535,"request_path":"/","upstream_protocol":"chat_completions","protocol_profile_id":"p","protocol_profile_revision":1})"},
      {R"(["h","a",65536,"/","messages","p",1])", "error: invalid value: integer `65536`, expected u16"},
      {R"(["h","a",-1,"/","messages","p",1])", "error: invalid value: integer `-1`, expected u16"},
      {R"(["h","a",1.5,"/","messages","p",1])", "error: invalid type: floating point `1.5`, expected u16"},
      {R"(["h","a",1,"/","Messages","p",1])",
       "error: unknown variant `Messages`, expected one of `responses`, `chat_completions`, `messages`"},
      {R"(["h","a",1,"/","messages","p"])",
       "error: invalid length 6, expected struct ComputeCandidateTargetV2 with 7 elements"},
      {R"(["h","a",1,"/","messages","p",1,1])", "error: invalid length 8, expected fewer elements in array"},
      {R"({"scheme":null,"authority":"a","port":1,"request_path":"/","upstream_protocol":"messages","protocol_profile_id":"p","protocol_profile_revision":1})",
       "error: invalid type: null, expected a string"},
      {R"("https://api.test")",
       "error: invalid type: string \"https://api.test\", expected struct ComputeCandidateTargetV2"},
  });
}

// There is no optional member, so an array must have exactly three elements: two give the error
// that names the record, four the one about too many. The text "true" is not converted to a
// boolean. Empty code and message_key are accepted.
TEST(ComputeCandidateIssue, ThreeRequiredMembers) {
  check_value_rows<ComputeCandidateIssueV2>({
      {view_issue, view_issue},
      {R"(["AUTH","compute.auth",true])", view_issue},
      {R"(["","",false])", R"({"code":"","message_key":"","retryable":false})"},
      {R"(["AUTH","compute.auth"])",
       "error: invalid length 2, expected struct ComputeCandidateIssueV2 with 3 elements"},
      {R"(["AUTH","compute.auth",true,1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"code":"AUTH","message_key":"compute.auth","retryable":"true"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"code":"AUTH","message_key":"compute.auth"})", "error: missing field `retryable`"},
      {R"("AUTH")", "error: invalid type: string \"AUTH\", expected struct ComputeCandidateIssueV2"},
  });
}

TEST(ComputeCandidateModelView, ReasonIsWrittenOnlyWhenPresent) {
  // size() - 1 is the position of the closing brace, so the new member lands after selectable and
  // before the brace: ...,"selectable":true,"reason":""}.
  const std::string with_reason = std::string(view_model).insert(view_model.size() - 1, R"(,"reason":"")");
  constexpr std::string_view empty_texts =
      R"({"model_ref":"","upstream_model_id":"","display_name":"","membership":"user_declared","fact_basis":"unknown","selectable":false})";
  // An empty reason is still a reason and is written, while null reads as none and is dropped. As
  // the last member it may also be missing from an array: six elements read like seven with null
  // at the end, and five fail with a message that counts 7.
  check_value_rows<ComputeCandidateModelViewV2>({
      {view_model, view_model},
      {with_reason, with_reason},
      {std::string(view_model).insert(view_model.size() - 1, R"(,"reason":null)"), view_model},
      {empty_texts, empty_texts},
      {R"(["m/1","gpt-x","X","catalog","observed",true])", view_model},
      {R"(["m/1","gpt-x","X","catalog","observed",true,null])", view_model},
      {R"(["m/1","gpt-x","X","catalog","observed",true,""])", with_reason},
      {R"(["m/1","gpt-x","X","catalog","observed"])",
       "error: invalid length 5, expected struct ComputeCandidateModelViewV2 with 7 elements"},
      {R"(["m/1","gpt-x","X","catalog","observed",true,"r",1])",
       "error: invalid length 8, expected fewer elements in array"},
      {std::string(view_model).insert(view_model.size() - 1, R"(,"reason":"r","extra":1)"),
       "error: unknown field `extra`, expected one of `model_ref`, `upstream_model_id`, `display_name`, "
       "`membership`, `fact_basis`, `selectable`, `reason`"},
      {R"({"model_ref":"m/1","upstream_model_id":"gpt-x","display_name":"X","membership":"catalog","fact_basis":"observed"})",
       "error: missing field `selectable`"},
      {R"({"model_ref":"m/1","upstream_model_id":"gpt-x","display_name":"X","membership":"catalog","fact_basis":"observed","selectable":"true"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"model_ref":null,"upstream_model_id":"gpt-x","display_name":"X","membership":"catalog","fact_basis":"observed","selectable":true})",
       "error: invalid type: null, expected a string"},
      {R"(["m/1","gpt-x","X","Catalog","observed",true])",
       "error: unknown variant `Catalog`, expected one of `catalog`, `observed`, `user_declared`"},
  });
}

// Only types and the u64 range are checked. "not a digest" is accepted as input_digest and comes
// back unchanged, and so do empty references and a revision of 0, so code that needs a well-formed
// digest cannot rely on this read.
TEST(ComputeCheckCorrelation, FourRequiredMembersCarriedUnchecked) {
  check_value_rows<ComputeCheckCorrelationV2>({
      {view_correlation, view_correlation},
      {R"(["",0,"","not a digest"])",
       R"({"candidate_ref":"","edit_revision":0,"check_id":"","input_digest":"not a digest"})"},
      {R"(["c",18446744073709551615,"k","d"])",
       R"({"candidate_ref":"c","edit_revision":18446744073709551615,"check_id":"k","input_digest":"d"})"},
      {R"(["c",-1,"k","d"])", "error: invalid value: integer `-1`, expected u64"},
      {R"(["c",1.5,"k","d"])", "error: invalid type: floating point `1.5`, expected u64"},
      {R"(["c","1","k","d"])", "error: invalid type: string \"1\", expected u64"},
      {R"(["c",1,"k"])",
       "error: invalid length 3, expected struct ComputeCheckCorrelationV2 with 4 elements"},
      {R"(["c",1,"k","d",1])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"candidate_ref":"c","edit_revision":1,"check_id":"k","input_digest":"d","extra":1})",
       "error: unknown field `extra`, expected one of `candidate_ref`, `edit_revision`, `check_id`, "
       "`input_digest`"},
      {R"({"candidate_ref":"c","edit_revision":1,"check_id":"k","input_digest":null})",
       "error: invalid type: null, expected a string"},
      {"1", "error: invalid type: integer `1`, expected struct ComputeCheckCorrelationV2"},
  });
}

// The compact writer and the value-tree writer are one declaration: the same text either way.
TEST(ComputeCandidateView, ValueTreeAndCompactWritersAgree) {
  // The full text fills each member of the view, optional ones included, so neither writer can
  // drop one without the texts differing.
  auto view = codec::from_value<ComputeCandidateViewV2>(parsed(full_view_text));
  ASSERT_TRUE(view);
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(*view)), codec::to_compact(*view));
  // The lists and the correlation are also written on their own, which covers them outside a view.
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(view->models)), codec::to_compact(view->models));
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(view->issues)), codec::to_compact(view->issues));
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(view->correlation)),
            codec::to_compact(view->correlation));
  auto target = codec::from_value<ComputeCandidateTargetV2>(parsed(R"(["h","a",1,"/","messages","p",1])"));
  ASSERT_TRUE(target);
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(*target)), codec::to_compact(*target));
  // A list of views fails as a whole when one element fails.
  const std::string list = "[" + least_view_text + "," + view_text({.issues = "null"}) + "]";
  // The first element is a valid view and the second has issues set to null; a partial list must
  // not come back.
  EXPECT_FALSE(codec::from_value<std::vector<ComputeCandidateViewV2>>(parsed(list)));
  // The same list without the bad element reads, which shows that the failure above came from that
  // element and not from the list form.
  auto views = codec::from_value<std::vector<ComputeCandidateViewV2>>(parsed("[" + least_view_text + "]"));
  ASSERT_TRUE(views);
  EXPECT_EQ(views->size(), 1u);
}

}  // namespace
}  // namespace norvane_application_api::compute_change
