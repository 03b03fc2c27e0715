/*
 * Pins the JSON form of key budgets: renewals, policies, definitions, views, assignments and the
 * edits that pair a key selector with an assignment, plus the settlement names of key spending.
 * Rows give an input and either the exact rewritten text or the exact error, so they fix which
 * fault is reported first as well as what is accepted. The shared string constants are already in
 * written form and are nested into larger rows, so a change to a policy's output reaches the
 * definition, view and assignment tests too. Reading checks shape and integer range; several rows
 * show empty or odd strings passing through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/compute/management/key_budget.hpp"
#include "norvane/domain/compute/management/key_spend.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::management::key_budget {
namespace {

using testing::check_buffered_rows;
using testing::check_value_rows;

// Has its members in the order they are written and the cap filled in, so it serves as both input
// and expected output.
const std::string weekly_renewal =
    R"({"period":"weekly","mode":"accumulate","anchor_local":"2026-01-05T09:00:00","timezone":"Europe/Berlin",)"
    R"("balance_cap_micros":500000000})";

// In the object form the cap may be left out and is then written as null, while the array form has
// no names to tell what is missing and needs its five elements, null included. A cap of 0 stays 0
// and is distinct from null. Empty strings for the anchor and timezone are accepted at this stage.
TEST(KeyBudgetRenewal, MembersTypesAndTheMissingCap) {
  // 18446744073709551615 is the largest u64 and is kept exactly. One more no longer fits an
  // integer and is read as a floating point number, so the error speaks of a wrong type, whereas
  // -1 is an integer and gives a wrong value. 1e6 is refused as floating point too, although it is
  // whole.
  check_value_rows<KeyBudgetRenewalV1>({
      {weekly_renewal, weekly_renewal},
      {R"({"timezone":"","anchor_local":"","mode":"reset","period":"daily"})",
       R"({"period":"daily","mode":"reset","anchor_local":"","timezone":"","balance_cap_micros":null})"},
      {R"(["monthly","reset","2026-01-31T00:00:00","UTC",null])",
       R"({"period":"monthly","mode":"reset","anchor_local":"2026-01-31T00:00:00","timezone":"UTC",)"
       R"("balance_cap_micros":null})"},
      {R"(["monthly","reset","2026-01-31T00:00:00","UTC"])",
       "error: invalid length 4, expected struct KeyBudgetRenewalV1 with 5 elements"},
      {R"(["monthly","reset","a","UTC",null,null])",
       "error: invalid length 6, expected fewer elements in array"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":0})",
       R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":0})"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":18446744073709551615})",
       R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":18446744073709551615})"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":1e6})",
       "error: invalid type: floating point `1000000.0`, expected u64"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":"5"})",
       "error: invalid type: string \"5\", expected u64"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"mode":"reset","anchor_local":"a","timezone":"UTC"})", "error: missing field `period`"},
      {R"({"period":"daily","anchor_local":"a"})", "error: missing field `mode`"},
      {R"({"period":"daily","mode":"reset","timezone":"UTC"})", "error: missing field `anchor_local`"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a"})", "error: missing field `timezone`"},
      {R"({"period":"daily","mode":"reset","anchor_local":"a","timezone":"UTC","zone":"x"})",
       "error: unknown field `zone`, expected one of `period`, `mode`, `anchor_local`, `timezone`, "
       "`balance_cap_micros`"},
      {R"({"period":"daily","mode":"reset","anchor_local":5,"timezone":"UTC"})",
       "error: invalid type: integer `5`, expected a string"},
      {R"("daily")", "error: invalid type: string \"daily\", expected struct KeyBudgetRenewalV1"},
  });
}

// A period or mode is a name matched byte for byte, so capitals and a leading space are refused.
// It may also be an object with that name as its single key and null as its content, but it is
// written back as the plain name.
TEST(KeyBudgetRenewal, PeriodsAndModesAreMatchedExactly) {
  // The period is pasted in as raw JSON, so the caller supplies the quotes or the braces; this
  // lets a row try objects, numbers and null.
  auto with_period = [](const std::string& period) {
    return R"({"period":)" + period + R"(,"mode":"reset","anchor_local":"a","timezone":"UTC"})";
  };
  const std::string weekly_written =
      R"({"period":"weekly","mode":"reset","anchor_local":"a","timezone":"UTC","balance_cap_micros":null})";
  const std::string unknown_period = "expected one of `daily`, `weekly`, `monthly`, `yearly`";
  // The order of the checks can be read off the errors: first string or map, then exactly one key,
  // then content that is null. Thus {} and two keys fail on the count, while {"weekly":0} gets as
  // far as its content.
  check_value_rows<KeyBudgetRenewalV1>({
      {with_period(R"({"weekly":null})"), weekly_written},
      {with_period(R"("Weekly")"), "error: unknown variant `Weekly`, " + unknown_period},
      {with_period(R"(" weekly")"), "error: unknown variant ` weekly`, " + unknown_period},
      {with_period(R"({"weekly":0})"), "error: invalid type: integer `0`, expected unit"},
      {with_period(R"({"weekly":true})"), "error: invalid type: boolean `true`, expected unit"},
      {with_period(R"({"weekly":"x"})"), "error: invalid type: string \"x\", expected unit"},
      {with_period("{}"), "error: invalid value: map, expected map with a single key"},
      {with_period(R"({"weekly":null,"daily":null})"),
       "error: invalid value: map, expected map with a single key"},
      // Only content held back by an enclosing tagged union takes the empty object.
      {with_period(R"({"weekly":{}})"), "error: invalid type: map, expected unit"},
      {with_period("1"), "error: invalid type: integer `1`, expected string or map"},
      {with_period("null"), "error: invalid type: null, expected string or map"},
      {R"({"period":"daily","mode":"Reset","anchor_local":"a","timezone":"UTC"})",
       "error: unknown variant `Reset`, expected `reset` or `accumulate`"},
  });
  // The text with {"weekly":{}}, refused in the table above, is accepted on this path and written
  // as the plain name. Both checks are needed to keep the two ways of reading apart.
  check_buffered_rows<KeyBudgetRenewalV1>({{with_period(R"({"weekly":{}})"), weekly_written}});
}

// The written form of a policy without renewal, with the null spelled out. The two constants below
// are assembled from it, so it has to be initialised before them; within one file that follows the
// order of definition.
const std::string usd_policy = R"({"currency":"USD","amount_micros":100000000,"renewal":null})";
const std::string budget_definition =
    R"({"budget_id":"b1","revision":3,"display_name":"Team","policy":)" + usd_policy + "}";
// A view with a negative balance and an unset renewal time. The numbers are small and mostly
// different, so that two swapped members would show in the output.
const std::string budget_view =
    R"({"definition":)" + budget_definition +
    R"(,"balance_micros":-5,"reserved_micros":1,"available_micros":0,"spent_micros":2,)"
    R"("lifetime_spent_micros":9,"next_renewal_at_ms":null,"key_count":2})";

// Goes from the inside out, policy, then definition, then view, then a list of views, so that a
// fault in an inner type shows first in its own table.
TEST(KeyBudgetPolicy, PoliciesDefinitionsAndViews) {
  // A missing renewal and an explicit null read the same and are both written as null. The
  // currency is kept as given, whether USD, usd or empty, and an amount of 0 is accepted. In the
  // array form the null for the renewal must be present: ["USD",100] has length 2 where 3 are
  // needed.
  check_value_rows<KeyBudgetPolicyV1>({
      {R"({"currency":"USD","amount_micros":100000000})", usd_policy},
      {usd_policy, usd_policy},
      {R"({"currency":"","amount_micros":0,"renewal":null})",
       R"({"currency":"","amount_micros":0,"renewal":null})"},
      {R"({"currency":"usd","amount_micros":18446744073709551615,"renewal":)" + weekly_renewal + "}",
       R"({"currency":"usd","amount_micros":18446744073709551615,"renewal":)" + weekly_renewal + "}"},
      {R"(["USD",100000000,null])", usd_policy},
      {R"(["USD",100])", "error: invalid length 2, expected struct KeyBudgetPolicyV1 with 3 elements"},
      {R"(["USD",100,null,1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"currency":"USD","amount_micros":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"currency":"USD","amount_micros":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"currency":"USD","amount_micros":1e3})",
       "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"currency":"USD","amount_micros":"100"})", "error: invalid type: string \"100\", expected u64"},
      {R"({"currency":"USD","amount_micros":1,"renewal":"daily"})",
       "error: invalid type: string \"daily\", expected struct KeyBudgetRenewalV1"},
      {R"({"currency":"USD","amount_micros":1,"renewal":1})",
       "error: invalid type: integer `1`, expected struct KeyBudgetRenewalV1"},
      {R"({"currency":"USD","amount_micros":1,"note":"x"})",
       "error: unknown field `note`, expected one of `currency`, `amount_micros`, `renewal`"},
      {"null", "error: invalid type: null, expected struct KeyBudgetPolicyV1"},
  });
  // Arrays may nest, so a definition can hold its policy as an array as well. The row with neither
  // revision nor policy reports the revision, which comes first among the declared members. An
  // unknown member such as note is an error here and is not skipped.
  check_value_rows<KeyBudgetDefinitionV1>({
      {budget_definition, budget_definition},
      {R"(["b1",3,"Team",["USD",100000000,null]])", budget_definition},
      {R"({"budget_id":"b1","revision":3,"policy":)" + usd_policy + "}",
       "error: missing field `display_name`"},
      {R"({"budget_id":"b1","display_name":"Team"})", "error: missing field `revision`"},
      {R"({"budget_id":"b1","revision":"3","display_name":"Team","policy":)" + usd_policy + "}",
       "error: invalid type: string \"3\", expected u64"},
      {R"({"budget_id":"b1","revision":3,"display_name":"Team","policy":"USD"})",
       "error: invalid type: string \"USD\", expected struct KeyBudgetPolicyV1"},
      {R"(["b1",3,"Team"])",
       "error: invalid length 3, expected struct KeyBudgetDefinitionV1 with 4 elements"},
      {R"({"budget_id":"b1","revision":3,"display_name":"Team","policy":)" + usd_policy + R"(,"note":1})",
       "error: unknown field `note`, expected one of `budget_id`, `revision`, `display_name`, `policy`"},
  });
  // The balance is signed and takes the lowest i64, -9223372036854775808, but 9223372036854775808
  // is one above the highest and is refused. The reserved amount is unsigned, so -5 fails there.
  // The renewal time may be negative or left out. A null definition is reported before the missing
  // members, because a member is read when it is met and absence is judged at the end.
  check_value_rows<KeyBudgetViewV1>({
      {budget_view, budget_view},
      {R"([["b1",3,"Team",["USD",100000000,null]],-5,1,0,2,9,null,2])", budget_view},
      {R"({"definition":)" + budget_definition +
           R"(,"balance_micros":0,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"next_renewal_at_ms":-1767225600000,"key_count":0})",
       R"({"definition":)" + budget_definition +
           R"(,"balance_micros":0,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"next_renewal_at_ms":-1767225600000,"key_count":0})"},
      {R"({"definition":)" + budget_definition +
           R"(,"balance_micros":-9223372036854775808,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"key_count":0})",
       R"({"definition":)" + budget_definition +
           R"(,"balance_micros":-9223372036854775808,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"next_renewal_at_ms":null,"key_count":0})"},
      {R"({"definition":)" + budget_definition +
           R"(,"balance_micros":0,"reserved_micros":-5,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"key_count":0})",
       "error: invalid value: integer `-5`, expected u64"},
      {R"({"definition":)" + budget_definition +
           R"(,"balance_micros":9223372036854775808,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0,"key_count":0})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"definition":null,"balance_micros":0})",
       "error: invalid type: null, expected struct KeyBudgetDefinitionV1"},
      {R"([["b1",3,"Team",["USD",1,null]],-5,1,0,2,9,null])",
       "error: invalid length 7, expected struct KeyBudgetViewV1 with 8 elements"},
      {R"([["b1",3,"Team",["USD",1,null]],-5,1,0,2,9,null,2,0])",
       "error: invalid length 9, expected fewer elements in array"},
  });
  // One bad element refuses the whole list, even between two good ones, and the message does not
  // say which element it was. An empty list is fine, but null is not taken for one.
  check_value_rows<std::vector<KeyBudgetViewV1>>({
      {"[]", "[]"},
      {"[" + budget_view + "," + budget_view + "]", "[" + budget_view + "," + budget_view + "]"},
      {"[" + budget_view + R"(,{"definition":)" + budget_definition +
           R"(,"balance_micros":0,"reserved_micros":0,"available_micros":0,"spent_micros":0,)"
           R"("lifetime_spent_micros":0},)" +
           budget_view + "]",
       "error: missing field `key_count`"},
      {"{}", "error: invalid type: map, expected a sequence"},
      {"null", "error: invalid type: null, expected a sequence"},
  });
}

// Expected output of a share assignment, used again inside an edit further down.
const std::string share_written = R"({"intent":"share","budget_id":"b1","expected_revision":3})";
// Expected output of a configure that gives no budget id and no initial amount: both are written
// as null, unlike a member that is dropped when absent.
const std::string bare_configure =
    R"({"intent":"configure","budget_id":null,"expected_revision":1,"display_name":"New","policy":)" +
    usd_policy + R"(,"initial_remaining_micros":null})";

// The intent selects the variant and with it the allowed members. Unlimited carries no data and
// ignores whatever else the object holds, even a budget_id of the wrong type; share and configure
// refuse members they do not know. The same strictness does not carry over between forms:
// ["unlimited",null] is an error although the object with extra members is not.
TEST(KeyBudgetAssignment, VariantsFormsAndErrorPrecedence) {
  // The tail shared by the messages for an unknown intent; the names are listed in the order the
  // variants are declared.
  const std::string variants = "expected one of `unlimited`, `share`, `configure`";
  // Members are judged in document order: with note ahead of a bad budget_id the unknown field is
  // reported, and the other way round the bad type is. An empty policy likewise fails before a
  // later x. In the array form the intent is taken off first and is not counted, so ["share","b1"]
  // has length 1, and the configure row that stops after its policy has length 4 of 5. An empty
  // array simply has no intent.
  check_value_rows<KeyBudgetAssignmentV1>({
      {R"({"intent":"unlimited"})", R"({"intent":"unlimited"})"},
      {R"({"intent":"unlimited","budget_id":"b1","expected_revision":3})", R"({"intent":"unlimited"})"},
      {R"({"budget_id":[1],"intent":"unlimited","note":null})", R"({"intent":"unlimited"})"},
      {R"({"budget_id":"b1","expected_revision":3,"intent":"share"})", share_written},
      {R"(["share","b1",3])", share_written},
      {R"(["unlimited"])", R"({"intent":"unlimited"})"},
      {R"({"intent":"share","budget_id":"b1","expected_revision":18446744073709551615})",
       R"({"intent":"share","budget_id":"b1","expected_revision":18446744073709551615})"},
      // "configure" always writes its six members.
      {R"({"intent":"configure","expected_revision":1,"display_name":"New","policy":{"currency":"USD",)"
       R"("amount_micros":100000000}})",
       bare_configure},
      {R"({"intent":"configure","budget_id":null,"expected_revision":1,"display_name":"New","policy":)" +
           usd_policy + "}",
       bare_configure},
      {R"(["configure",null,1,"New",["USD",100000000,null],null])", bare_configure},
      {R"(["configure","b2",1,"New",["USD",100000000,null],0])",
       R"({"intent":"configure","budget_id":"b2","expected_revision":1,"display_name":"New","policy":)" +
           usd_policy + R"(,"initial_remaining_micros":0})"},
      // The held-back policy takes a renewal period given as {"weekly":{}}.
      {R"({"intent":"configure","expected_revision":1,"display_name":"New","policy":{"currency":"USD",)"
       R"("amount_micros":1,"renewal":{"period":{"weekly":{}},"mode":{"reset":null},"anchor_local":"a",)"
       R"("timezone":"UTC"}}})",
       R"({"intent":"configure","budget_id":null,"expected_revision":1,"display_name":"New","policy":{"currency":)"
       R"("USD","amount_micros":1,"renewal":{"period":"weekly","mode":"reset","anchor_local":"a","timezone":"UTC",)"
       R"("balance_cap_micros":null}},"initial_remaining_micros":null})"},
      // Errors: the tag, unknown members in document order, then missing members in table order.
      {R"({"intent":"Share"})", "error: unknown variant `Share`, " + variants},
      {R"({"intent":"Unlimited"})", "error: unknown variant `Unlimited`, " + variants},
      {R"({"intent":null})", "error: invalid type: null, expected variant identifier"},
      {R"({"intent":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"budget_id":"b1"})", "error: missing field `intent`"},
      {R"({"intent":"share","budget_id":"b1","expected_revision":3,"display_name":"x"})",
       "error: unknown field `display_name`, expected `budget_id` or `expected_revision`"},
      {R"({"intent":"share","note":1,"budget_id":5})",
       "error: unknown field `note`, expected `budget_id` or `expected_revision`"},
      {R"({"intent":"share","budget_id":5,"note":1})", "error: invalid type: integer `5`, expected a string"},
      {R"({"intent":"configure","expected_revision":1,"display_name":"N","policy":{},"x":1})",
       "error: missing field `currency`"},
      {R"({"intent":"configure","display_name":"N","x":1,"policy":{}})",
       "error: unknown field `x`, expected one of `budget_id`, `expected_revision`, `display_name`, "
       "`policy`, "
       "`initial_remaining_micros`"},
      {R"({"intent":"configure","policy":)" + usd_policy + "}", "error: missing field `expected_revision`"},
      {R"({"intent":"configure","expected_revision":1})", "error: missing field `display_name`"},
      {R"({"intent":"configure","expected_revision":1,"display_name":"N"})", "error: missing field `policy`"},
      {R"({"intent":"share","expected_revision":3})", "error: missing field `budget_id`"},
      {R"({"intent":"share","budget_id":"b1"})", "error: missing field `expected_revision`"},
      {R"({"intent":"share","budget_id":null,"expected_revision":3})",
       "error: invalid type: null, expected a string"},
      {R"({"intent":"share","budget_id":"b1","expected_revision":"3"})",
       "error: invalid type: string \"3\", expected u64"},
      {R"({"intent":"share","budget_id":"b1","expected_revision":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"intent":"share","budget_id":"b1","expected_revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      // Array form: element errors come before a wrong length.
      {R"(["share","b1"])",
       "error: invalid length 1, expected struct variant KeyBudgetAssignmentV1::Share with 2 elements"},
      {R"(["share",5])", "error: invalid type: integer `5`, expected a string"},
      {R"(["share","b1",3,4])", "error: invalid length 3, expected 2 elements in sequence"},
      {R"(["unlimited",null])", "error: invalid length 1, expected 0 elements in sequence"},
      {"[]", "error: missing field `intent`"},
      {R"(["configure",null,1,"New",["USD",1,null]])",
       "error: invalid length 4, expected struct variant KeyBudgetAssignmentV1::Configure with 5 elements"},
      {R"(["configure",null,1,"New",["USD",1,null],null,null])",
       "error: invalid length 6, expected 5 elements in sequence"},
      {R"(["configure",null,1,"New",["USD"],null,null])",
       "error: invalid length 1, expected struct KeyBudgetPolicyV1 with 3 elements"},
      {R"("unlimited")",
       "error: invalid type: string \"unlimited\", expected internally tagged enum KeyBudgetAssignmentV1"},
      {"null", "error: invalid type: null, expected internally tagged enum KeyBudgetAssignmentV1"},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum KeyBudgetAssignmentV1"},
      {"0", "error: invalid type: integer `0`, expected internally tagged enum KeyBudgetAssignmentV1"},
  });
}

// Selectors follow the same tagged reading as assignments, but neither variant ignores extra
// members. The edit tables then combine both types, which shows how errors from the inside pass
// through an outer record.
TEST(KeyBudgetEdit, SelectorsEditsAndLists) {
  // The kind is settled before the other members are looked at: {"kind":"INPUT"} reports the
  // unknown variant and not the missing candidate_ref. A selector names its key by key_id or by
  // candidate_ref, and giving both is refused with the one that belongs to the chosen kind. An
  // empty key_id is accepted on reading. The array ["saved"] has length 0 because the kind is not
  // counted.
  check_value_rows<KeyBudgetSelectorV1>({
      {R"({"kind":"saved","key_id":"k1"})", R"({"kind":"saved","key_id":"k1"})"},
      {R"({"key_id":"k1","kind":"saved"})", R"({"kind":"saved","key_id":"k1"})"},
      {R"({"kind":"input","candidate_ref":"c1"})", R"({"kind":"input","candidate_ref":"c1"})"},
      {R"({"kind":"saved","key_id":""})", R"({"kind":"saved","key_id":""})"},
      {R"(["saved","k1"])", R"({"kind":"saved","key_id":"k1"})"},
      {R"(["input","c1"])", R"({"kind":"input","candidate_ref":"c1"})"},
      {R"({"kind":"saved","key_id":"k1","candidate_ref":"c1"})",
       "error: unknown field `candidate_ref`, expected `key_id`"},
      {R"({"kind":"input","candidate_ref":"c1","key_id":"k1"})",
       "error: unknown field `key_id`, expected `candidate_ref`"},
      {R"({"kind":"saved"})", "error: missing field `key_id`"},
      {R"({"key_id":"k1"})", "error: missing field `kind`"},
      {R"({"kind":"Saved","key_id":"k1"})", "error: unknown variant `Saved`, expected `saved` or `input`"},
      {R"({"kind":"INPUT"})", "error: unknown variant `INPUT`, expected `saved` or `input`"},
      {R"({"kind":0,"key_id":"k1"})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"({"kind":null})", "error: invalid type: null, expected variant identifier"},
      {R"({"kind":"saved","key_id":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":"saved","key_id":5})", "error: invalid type: integer `5`, expected a string"},
      {R"(["saved"])",
       "error: invalid length 0, expected struct variant KeyBudgetSelectorV1::Saved with 1 element"},
      {R"(["input"])",
       "error: invalid length 0, expected struct variant KeyBudgetSelectorV1::Input with 1 element"},
      {R"(["saved","k1","x"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["saved",5])", "error: invalid type: integer `5`, expected a string"},
      {"[]", "error: missing field `kind`"},
      {R"("saved")",
       "error: invalid type: string \"saved\", expected internally tagged enum KeyBudgetSelectorV1"},
      {"7", "error: invalid type: integer `7`, expected internally tagged enum KeyBudgetSelectorV1"},
  });
  // The plainest edit in written form, reused as the good element in the list rows below.
  const std::string edit = R"({"key":{"kind":"saved","key_id":"k1"},"assignment":{"intent":"unlimited"}})";
  // Inner errors come out unchanged, without naming the member they arose in, and they win over
  // faults of the outer record. [["saved"]] reports the selector's length 0 and not the edit's
  // length 1, and [["saved","k1"],["share","b1"],1] reports the incomplete share before the
  // surplus third element. An empty object names key, the first declared member.
  check_value_rows<KeyBudgetEditV1>({
      {edit, edit},
      {R"({"assignment":{"intent":"unlimited"},"key":{"key_id":"k1","kind":"saved"}})", edit},
      {R"([["saved","k1"],["unlimited"]])", edit},
      {R"({"key":{"kind":"saved","key_id":"k1"},"assignment":{"intent":"unlimited"},"note":1})",
       "error: unknown field `note`, expected `key` or `assignment`"},
      {"{}", "error: missing field `key`"},
      {R"({"key":{"kind":"saved","key_id":"k1"}})", "error: missing field `assignment`"},
      {R"({"assignment":{"intent":"share"},"key":{"kind":"saved","key_id":"k1"}})",
       "error: missing field `budget_id`"},
      {"[]", "error: invalid length 0, expected struct KeyBudgetEditV1 with 2 elements"},
      {R"([["saved","k1"]])", "error: invalid length 1, expected struct KeyBudgetEditV1 with 2 elements"},
      {R"([["saved"]])",
       "error: invalid length 0, expected struct variant KeyBudgetSelectorV1::Saved with 1 element"},
      {R"([["saved","k1"],["unlimited"],1])", "error: invalid length 3, expected fewer elements in array"},
      {R"([["saved","k1"],["share","b1"],1])",
       "error: invalid length 1, expected struct variant KeyBudgetAssignmentV1::Share with 2 elements"},
      {R"("saved")", "error: invalid type: string \"saved\", expected struct KeyBudgetEditV1"},
      {"null", "error: invalid type: null, expected struct KeyBudgetEditV1"},
  });
  // The other selector kind paired with the other sort of assignment, so that the list holds
  // elements of different variants.
  const std::string input_edit =
      R"({"key":{"kind":"input","candidate_ref":"c1"},"assignment":)" + share_written + "}";
  // The order of edits and their repeats are kept: the same edit at both ends is written twice. A
  // single edit without its key_id refuses the list.
  check_value_rows<std::vector<KeyBudgetEditV1>>({
      {"[]", "[]"},
      {"[" + edit + "," + input_edit + "," + edit + "]", "[" + edit + "," + input_edit + "," + edit + "]"},
      {"[" + edit + R"(,{"key":{"kind":"saved"},"assignment":{"intent":"unlimited"}}])",
       "error: missing field `key_id`"},
      {"null", "error: invalid type: null, expected a sequence"},
      {"{}", "error: invalid type: map, expected a sequence"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::management::key_budget

namespace norvane_domain::compute::management::key_spend {
namespace {

// Unlike a renewal period, a settlement does not take the object form: {"actual":null} is refused
// where {"weekly":null} is read. The two kinds of name are therefore not interchangeable when a
// type is changed from one to the other.
TEST(KeySpendSettlement, NamedByItsStringsOnly) {
  testing::check_value_rows<KeySpendSettlementV1>({
      {R"("actual")", R"("actual")"},
      {R"("estimate")", R"("estimate")"},
      {R"("released")", R"("released")"},
      {R"("Actual")", "error: unknown variant `Actual`, expected one of `actual`, `estimate`, `released`"},
      {R"({"actual":null})", "error: invalid type: map, expected a string"},
      {"0", "error: invalid type: integer `0`, expected a string"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::management::key_spend
