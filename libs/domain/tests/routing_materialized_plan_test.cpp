/*
 * Checks how a materialized agent plan validates, computes its context window and derives its
 * route digests. Tests start from a sound stored plan, change one part of it and compare the
 * outcome, turned into text, with an expected error text, a number or "ok". Most tables run on the
 * classified plan; the tests for branches, ordered routes and count bounds build other plans and
 * call validate themselves. Where a changed plan breaks several rules, the expected text shows
 * which check comes first, so the order of checks is part of what is pinned here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized_plan.hpp"
#include "norvane/domain/testing/frozen_protocol.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

namespace norvane_domain::routing {
namespace {

using Plan = MaterializedAgentPlanV1;
using PlanChange = std::function<void(Plan&)>;
using compute::registry::BillingClass;
using U64Fact = gateway_execution::GatewayCriticalFactV1<std::uint64_t>;
using TotalFact = gateway_execution::GatewayCriticalFactV1<std::optional<std::uint64_t>>;

// These texts must equal what CompiledPlanError::display returns, since the tests compare whole
// strings and not error kinds.
const std::string plan_ok = "ok";
const std::string plan_facts = "compiled AgentPlan fact reference is invalid";
const std::string plan_limits = "compiled AgentPlan limits are invalid";
const std::string plan_groups = "compiled AgentPlan request groups are not closed";
const std::string plan_duplicate = "compiled AgentPlan contains a duplicate candidate";
const std::string plan_not_closed = "compiled AgentPlan candidate is not closed";
const std::string plan_ordering = "compiled AgentPlan ordering facts do not justify the materialized order";
const std::string plan_classifier = "compiled AgentPlan classifier is invalid";
const std::string plan_non_free = "strict-free compiled route contains a non-free attempt";

// Puts both outcomes into one string, so a table column can hold either an error text or a
// success. A window of 190000 becomes "190000"; a success of another type becomes "ok".
template <class T>
std::string plan_outcome(const std::expected<T, CompiledPlanError>& result) {
  if (!result) return result.error().display();
  // The choice has to be made at compile time, because std::to_string would not compile for result
  // types that are not numbers.
  if constexpr (std::is_same_v<T, std::uint64_t>) {
    return std::to_string(*result);
  } else {
    return plan_ok;
  }
}

// The plan carries an economy group first and a primary group second, local rules as classifier
// and a judgment. Rows that index groups[0] and groups[1] rely on that order.
Plan classified_plan() {
  return testing::materialized_plan_of(testing::stored_classified_plan(1));
}

// Returns a reference into the plan, so edits through it change the plan itself. std::get throws
// std::bad_variant_access if the plan holds another kind of route.
ClassifiedRoute& classified_of(Plan& plan) {
  return std::get<ClassifiedRoute>(plan.request_owned);
}
BranchesRoute& branches_of(Plan& plan) {
  return std::get<BranchesRoute>(plan.request_owned);
}

// The built result is dereferenced without looking at a failure, so the arguments must describe a
// group that builds.
MaterializedModelGroupV1 built_group(MaterializedGroupId id, std::size_t count, std::string_view prefix) {
  return *testing::stored_group(id, count, prefix).build();
}

// A free candidate that passes its own check.
void make_free(AttemptOwnedCandidateV1& candidate) {
  // Billing class and free offer belong together: the mixed group further down undoes both to turn
  // a free candidate back into a paid one.
  candidate.billing_class = BillingClass::free;
  // The free offer repeats the candidate's own offer_ref, so call this only once offer_ref has its
  // final value.
  candidate.free_offer =
      MaterializedFreeOfferRefV1{"free-1", 1, candidate.offer_ref, compute::registry::FreeAccess::direct,
                                 testing::stored_digest("free")};
}

// Sets every profile's context limits and the reservation of its reasoning profile, and the digest that
// covers them.
void set_context(Plan& plan, U64Fact input, U64Fact output, TotalFact total, std::uint64_t reservation) {
  // Groups, candidates and profiles get the same numbers, so the smallest window over the plan is
  // the window of any one profile.
  for (auto& group : plan.attempt_owned.groups) {
    for (auto& candidate : group.candidates) {
      for (auto& profile : candidate.protocol_profiles) {
        profile.capability.context.max_input_tokens = input;
        profile.capability.context.max_output_tokens = output;
        profile.capability.context.max_total_tokens = total;
        for (auto& reasoning : profile.capability.reasoning_profiles)
          reasoning.additional_reservation_tokens = reservation;
      }
      // Has to follow the profile loop, because the digest is taken over the changed profiles.
      // Computed earlier, it would still describe the old limits.
      candidate.protocol_profile_digest =
          change::CanonicalDigest::of(json::codec::to_value(candidate.protocol_profiles));
    }
  }
}

// The total decides here: 230000 less 32000 output and 8000 reservation leaves 190000, which is
// below the input limit of 200000.
void standard_context(Plan& plan) {
  set_context(plan, U64Fact::exact(200'000), U64Fact::exact(32'000), TotalFact::exact(230'000), 8'000);
}

// One change to a fresh classified plan and the text plan_outcome should give for it. The name
// only labels a failure.
struct PlanRow {
  const char* name;
  PlanChange change;
  std::string expected;
};

void check_plan_rows(const std::vector<PlanRow>& rows, const std::function<std::string(const Plan&)>& run) {
  for (const auto& row : rows) {
    // Built anew for each row, so a change cannot leak into the next one and the rows can stand in
    // any order.
    Plan plan = classified_plan();
    row.change(plan);
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    EXPECT_EQ(run(plan), row.expected) << row.name;
  }
}

// The number that starts a row's name is the validation step it aims at. Swapping steps in
// validate would change which error a plan with several faults reports.
TEST(MaterializedPlan, ValidationRunsItsStepsInOrder) {
  const auto broken_limits = [](Plan& p) { p.attempt_owned.limits.maximum_attempts = 0; };
  check_plan_rows(
      {
          {"sound", [](Plan&) {}, plan_ok},
          {"1 inventory revision 0 before everything else",
           [&](Plan& p) {
             // Three faults at once: revision 0, zero attempts and no groups. Only the fact error
             // is expected, so facts are checked before limits and groups.
             p.fact_refs.inventory_revision = 0;
             broken_limits(p);
             p.attempt_owned.groups.clear();
           },
           plan_facts},
          {"2 snapshot digest malformed",
           [](Plan& p) {
             // from_unchecked_text skips the format check, which is how a malformed digest gets
             // into the plan at all.
             p.fact_refs.ratings_slice_digest = change::CanonicalDigest::from_unchecked_text("x");
           },
           plan_facts},
          {"3 attempt budget equal to the request budget",
           [](Plan& p) { p.attempt_owned.limits.attempt_timeout_ms = 60'000; }, plan_ok},
          {"3 attempt budget 999", [](Plan& p) { p.attempt_owned.limits.attempt_timeout_ms = 999; },
           plan_limits},
          {"3 65 attempts", [](Plan& p) { p.attempt_owned.limits.maximum_attempts = 65; }, plan_limits},
          {"4 no group", [](Plan& p) { p.attempt_owned.groups.clear(); }, plan_groups},
          {"5.1 an empty group", [](Plan& p) { p.attempt_owned.groups[1].candidates.clear(); }, plan_groups},
          {"5.2 a group id twice, before the second group's candidates",
           [](Plan& p) {
             // The second group now repeats the economy id and also holds a broken candidate. The
             // group error wins, so a group's id is compared before its candidates are looked at.
             p.attempt_owned.groups[1].group_id = EconomyGroup{};
             p.attempt_owned.groups[1].candidates[0].binding_revision = 0;
           },
           plan_groups},
          {"5.3 a candidate that is not closed",
           [](Plan& p) { p.attempt_owned.groups[0].candidates[0].binding_revision = 0; }, plan_not_closed},
          {"5.3 one binding in two groups",
           [](Plan& p) { p.attempt_owned.groups[1].candidates[0].binding_id = "economy-1"; }, plan_ok},
          {"5.3 one binding twice in a group",
           [](Plan& p) {
             // Appending an element of the same vector is well defined, even if push_back has to
             // reallocate. The copy is closed in itself, so the repeated binding is what gets
             // reported.
             auto& candidates = p.attempt_owned.groups[0].candidates;
             candidates.push_back(candidates[0]);
           },
           plan_duplicate},
          {"5.4 evidence that proves nothing",
           [](Plan& p) { p.attempt_owned.groups[0].ordering_evidence = QualityFirst{}; }, plan_ordering},
          {"6 no window in the limits never reads the profiles' limits",
           [](Plan& p) { set_context(p, U64Fact::unknown(), U64Fact::unknown(), TotalFact::unknown(), 0); },
           plan_ok},
          {"6 a window one above the bound",
           [](Plan& p) {
             standard_context(p);
             // The profiles allow 230000 - 32000 - 8000 = 190000 tokens, so 190001 is refused and
             // the next row's 190000 is still accepted.
             p.attempt_owned.limits.context_window_tokens = 190'001;
           },
           plan_limits},
          {"6 a window at the bound",
           [](Plan& p) {
             standard_context(p);
             p.attempt_owned.limits.context_window_tokens = 190'000;
           },
           plan_ok},
          {"7 request groups last", [](Plan& p) { classified_of(p).complex_groups.clear(); }, plan_groups},
      },
      [](const Plan& plan) { return plan_outcome(plan.validate()); });
}

// Both ends of the ranges: a group holds 1 to 128 candidates, and a plan has room for the groups
// of 16 branches but not for one more.
TEST(MaterializedPlan, GroupAndCandidateCountBounds) {
  const struct {
    std::size_t candidates;
    const std::string& expected;
  } candidate_rows[] = {{128, plan_ok}, {129, plan_groups}, {0, plan_groups}};
  for (const auto& row : candidate_rows) {
    auto plan = testing::materialized_plan_of(testing::stored_custom_plan(row.candidates));
    EXPECT_EQ(plan_outcome(plan.validate()), row.expected) << row.candidates;
  }
  auto largest = testing::materialized_plan_of(testing::stored_branches_plan(16, 1));
  EXPECT_EQ(plan_outcome(largest.validate()), plan_ok);
  // The added group is properly built, so it is not refused for its candidates.
  largest.attempt_owned.groups.push_back(built_group(BranchGroup{16}, 1, "extra"));
  EXPECT_EQ(plan_outcome(largest.validate()), plan_groups);
}

// Calls context_window_tokens directly, without validate. A plan with no groups therefore gives
// the limits error here, while validate reports the groups.
TEST(MaterializedPlan, ContextWindow) {
  check_plan_rows(
      {
          {"reservation set aside from the total", standard_context, "190000"},
          {"a total below the reservation",
           [](Plan& p) {
             standard_context(p);
             // Overwrites everything standard_context set. Output and reservation need 32000 +
             // 8000 = 40000, more than the total of 30000, so an unsigned subtraction would wrap
             // around.
             set_context(p, U64Fact::exact(200'000), U64Fact::exact(32'000), TotalFact::exact(30'000), 8'000);
           },
           plan_limits},
          {"no total: the input, capped",
           [](Plan& p) {
             // An exact nullopt says that there is known to be no total limit, which is different
             // from an unknown total. The window then comes from the input limit, and 1000000 is
             // cut to 400000.
             set_context(p, U64Fact::exact(1'000'000), U64Fact::exact(32'000), TotalFact::exact(std::nullopt),
                         0);
           },
           "400000"},
          {"below the cap",
           [](Plan& p) {
             set_context(p, U64Fact::exact(100'000), U64Fact::exact(32'000), TotalFact::exact(std::nullopt),
                         0);
           },
           "100000"},
          {"the limits' window",
           [](Plan& p) {
             standard_context(p);
             // A window named in the limits is returned as it stands when it fits: 1 is below the
             // 190000 that the profiles allow.
             p.attempt_owned.limits.context_window_tokens = 1;
           },
           "1"},
          {"the smallest profile decides",
           [](Plan& p) {
             standard_context(p);
             // Only one profile of the second group drops to 50000, and it sets the result for the
             // whole plan. The profile digest is left stale, which this call does not check.
             p.attempt_owned.groups[1]
                 .candidates[0]
                 .protocol_profiles[0]
                 .capability.context.max_input_tokens = U64Fact::exact(50'000);
           },
           "50000"},
          {"output unknown",
           [](Plan& p) {
             // The output limit must be known even though there is no total to subtract it from.
             set_context(p, U64Fact::exact(1), U64Fact::unknown(), TotalFact::exact(std::nullopt), 0);
           },
           plan_limits},
          {"total unknown",
           [](Plan& p) { set_context(p, U64Fact::exact(1), U64Fact::exact(1), TotalFact::unknown(), 0); },
           plan_limits},
          {"no output",
           [](Plan& p) {
             // Zero is an exact value, yet a profile that can produce no output gives no usable
             // window.
             set_context(p, U64Fact::exact(1), U64Fact::exact(0), TotalFact::exact(std::nullopt), 0);
           },
           plan_limits},
          {"reservation overflows",
           [](Plan& p) {
             // The largest 64-bit value plus 1 would wrap to 0. The sum is checked even though no
             // total exists to take it from.
             set_context(p, U64Fact::exact(1), U64Fact::exact(std::numeric_limits<std::uint64_t>::max()),
                         TotalFact::exact(std::nullopt), 1);
           },
           plan_limits},
          {"input beyond a signed 64-bit value",
           [](Plan& p) {
             // 2^63 is one more than a signed 64-bit integer can hold. It is refused rather than
             // cut to the 400000 cap.
             set_context(p, U64Fact::exact(std::uint64_t{1} << 63), U64Fact::exact(1),
                         TotalFact::exact(std::nullopt), 0);
             // Even a tiny window in the limits does not save the plan, so the profiles' facts are
             // checked in this case too.
             p.attempt_owned.limits.context_window_tokens = 1;
           },
           plan_limits},
          {"two reasoning profiles match",
           [](Plan& p) {
             standard_context(p);
             auto& profiles =
                 p.attempt_owned.groups[0].candidates[0].protocol_profiles[0].capability.reasoning_profiles;
             // With the entry doubled, the candidate's reasoning no longer picks out a single
             // profile. That is reported as a candidate that is not closed, not as a limits error.
             profiles.push_back(profiles[0]);
           },
           plan_not_closed},
          {"a candidate without profiles",
           [](Plan& p) { p.attempt_owned.groups[0].candidates[0].protocol_profiles.clear(); }, plan_limits},
          {"no candidate at all", [](Plan& p) { p.attempt_owned.groups.clear(); }, plan_limits},
      },
      [](const Plan& plan) { return plan_outcome(plan.context_window_tokens()); });
}

// The groups named by the simple and complex lists must match the groups the plan holds, in both
// directions. Whether a judgment is required depends on the classifier.
TEST(MaterializedPlan, ClassifiedRequestGroups) {
  auto extension = json::codec::from_value<ComplexityClassifierModeV1>(
      testing::parsed(std::string(testing::sample_extension_classifier)));
  // Stops the test here, because the rows below dereference the parsed value.
  ASSERT_TRUE(extension) << extension.error().message;
  check_plan_rows(
      {
          {"simple groups in the other order",
           [](Plan& p) {
             // The same two groups in reverse are refused, so the list is an order and not a set.
             classified_of(p).simple_groups = {PrimaryGroup{}, EconomyGroup{}};
           },
           plan_groups},
          {"economy alone for simple requests, both groups held",
           [](Plan& p) { classified_of(p).simple_groups = {EconomyGroup{}}; }, plan_ok},
          {"economy alone and only the economy group held",
           [](Plan& p) {
             // The complex list still names the primary group. Once pop_back has removed it, the
             // plan refers to a group it does not hold; in the row above it was still there.
             classified_of(p).simple_groups = {EconomyGroup{}};
             p.attempt_owned.groups.pop_back();
           },
           plan_groups},
          {"complex requests on economy", [](Plan& p) { classified_of(p).complex_groups = {EconomyGroup{}}; },
           plan_groups},
          {"a group no list names",
           [](Plan& p) { p.attempt_owned.groups.push_back(built_group(FreeGroup{}, 1, "free")); },
           plan_groups},
          {"local rules without a judgment", [](Plan& p) { classified_of(p).judgment.reset(); }, plan_groups},
          {"a judgment with a blank text", [](Plan& p) { classified_of(p).judgment->degree.simple = " "; },
           plan_groups},
          {"a classifier of another revision", [](Plan& p) { classified_of(p).classifier.revision = "x"; },
           plan_classifier},
          {"a frozen protocol without a judgment",
           [](Plan& p) {
             // A frozen protocol turns the missing judgment into a classifier error. Without a
             // protocol, the row that only resets the judgment gets the groups error.
             classified_of(p).native_protocol = FrozenNativeProtocolV1{};
             classified_of(p).judgment.reset();
           },
           plan_classifier},
          {"an extension with a judgment", [&](Plan& p) { classified_of(p).classifier.mode = *extension; },
           plan_groups},
          {"an extension without one",
           [&](Plan& p) {
             classified_of(p).classifier.mode = *extension;
             classified_of(p).judgment.reset();
           },
           plan_ok},
      },
      [](const Plan& plan) { return plan_outcome(plan.validate()); });
}

// A frozen protocol is accepted only next to a native service classifier, and its content must
// agree with both that classifier and the plan's judgment.
TEST(MaterializedPlan, ClassifierAdmissionWithAFrozenProtocol) {
  auto native = json::codec::from_value<ComplexityClassifierModeV1>(
      testing::parsed(std::string(testing::sample_native_classifier)));
  auto extension = json::codec::from_value<ComplexityClassifierModeV1>(
      testing::parsed(std::string(testing::sample_extension_classifier)));
  ASSERT_TRUE(native && extension);
  const auto judgment = testing::stored_judgment();
  const auto frozen = testing::frozen_smart(judgment);
  auto broken = frozen;
  // Changed after freezing, so the content no longer matches the digest stored with it.
  broken.context_layout = "x";
  const auto judged_by = [&](ComplexityClassifierModeV1 mode, FrozenNativeProtocolV1 protocol) {
    // Captures by copy, because mode and protocol are parameters of judged_by and are gone by the
    // time a row runs the returned function.
    return [=](Plan& p) {
      classified_of(p).classifier.mode = mode;
      classified_of(p).native_protocol = protocol;
    };
  };
  check_plan_rows(
      {
          {"a native service", judged_by(*native, frozen), plan_ok},
          {"a budget the classifier does not carry",
           judged_by(*native, testing::frozen_smart(judgment, testing::frozen_budget())), plan_classifier},
          {"the protocol's own failure first", judged_by(LocalRulesClassifier{}, broken),
           "native protocol digest does not match frozen content"},
          {"a protocol frozen for another judgment",
           [&](Plan& p) {
             judged_by(*native, frozen)(p);
             // Only the plan's copy of the judgment moves to 700. The protocol stays intact, so
             // its digest matches, but it was frozen from other content.
             classified_of(p).judgment->degree.simple_threshold_millis = 700;
           },
           "native protocol frozen content differs from effective authoring"},
          {"local rules", judged_by(LocalRulesClassifier{}, frozen), plan_classifier},
          {"an extension", judged_by(*extension, frozen), plan_classifier},
          {"a native service of another revision",
           [&](Plan& p) {
             judged_by(*native, frozen)(p);
             classified_of(p).classifier.revision = "x";
           },
           plan_classifier},
      },
      [](const Plan& plan) { return plan_outcome(plan.validate()); });
}

// A third-version native service carries the context its judge was resolved for; the frozen protocol must
// carry the same one, and without a protocol nothing may.
TEST(MaterializedPlan, ClassifierContextAgreesWithTheFrozenProtocol) {
  const ResolvedDecisionContextV1 budget = testing::frozen_budget();
  // The budget sits in the service's context configuration, which is where the classifier side of
  // the comparison comes from.
  DecisionServiceV3 service{
      DecisionServiceSchemaV3::v3,
      "judge",
      1,
      "Judge",
      NativeConnectionV2{"Corvatel", DecisionWireProtocolV2::kestrion, "judge-model",
                         "https://judge.example/v1/kestrion", 5000,
                         SharedSourceAuthenticationV2{"source-1", testing::stored_digest("l")}},
      DecisionContextConfigurationV1{{}, budget}};
  // Makes sure the service is valid alone, so a refusal below comes from the comparison with the
  // protocol.
  ASSERT_TRUE(service.validate());
  const ComplexityClassifierModeV1 v3 = ServiceClassifier<DecisionServiceV3>{service};
  ResolvedDecisionContextV1 other_budget = budget;
  other_budget.request_window_tokens = 16384;
  // The digest covers the window, so it is renewed after the change. The other budget is then
  // consistent in itself and differs only from the one in the service.
  other_budget.context_digest = *other_budget.calculate_digest();
  const auto judgment = testing::stored_judgment();
  const auto with = [&](std::optional<FrozenNativeProtocolV1> protocol) {
    // Copies the optional protocol into the returned function, as judged_by does above, since the
    // parameter does not outlive the call.
    return [=](Plan& p) {
      classified_of(p).classifier.mode = v3;
      classified_of(p).native_protocol = protocol;
    };
  };
  check_plan_rows(
      {
          {"the same context", with(testing::frozen_smart(judgment, budget)), plan_ok},
          {"no context in the protocol", with(testing::frozen_smart(judgment)), plan_classifier},
          {"another context", with(testing::frozen_smart(judgment, other_budget)), plan_classifier},
          {"no protocol to carry it", with(std::nullopt), plan_classifier},
      },
      [](const Plan& plan) { return plan_outcome(plan.validate()); });
}

TEST(MaterializedPlan, BranchRequestGroups) {
  // Starts from a branches plan, so check_plan_rows, which builds a classified plan, cannot be
  // used here.
  const auto run = [](const std::function<void(Plan&)>& change) {
    auto plan = testing::materialized_plan_of(testing::stored_branches_plan(2, 1));
    change(plan);
    return plan_outcome(plan.validate());
  };
  // The unchanged plan must pass; otherwise the refusals below would prove nothing about their own
  // change.
  EXPECT_EQ(run([](Plan&) {}), plan_ok);
  const struct {
    const char* name;
    std::function<void(Plan&)> change;
    const std::string& expected;
  } rows[] = {
      {"one branch",
       [](Plan& p) {
         branches_of(p).branches.pop_back();
         // The group list shrinks with the branches, because a leftover group that no branch names
         // would be refused with the same text.
         p.attempt_owned.groups.resize(2);
       },
       plan_groups},
      {"two branches with one id", [](Plan& p) { branches_of(p).branches[1].id = "task-0"; }, plan_groups},
      {"a default that names no branch", [](Plan& p) { branches_of(p).default_branch_id = "task-9"; },
       plan_groups},
      {"a name of blanks", [](Plan& p) { branches_of(p).branches[1].name = " \t"; }, plan_groups},
      {"a name of 512 bytes", [](Plan& p) { branches_of(p).branches[1].name = std::string(512, 'n'); },
       plan_ok},
      {"a name of 513 bytes", [](Plan& p) { branches_of(p).branches[1].name = std::string(513, 'n'); },
       plan_groups},
      {"an empty condition", [](Plan& p) { branches_of(p).branches[0].condition = ""; }, plan_groups},
      {"a reserved id", [](Plan& p) { branches_of(p).branches[1].id = "smart_saving"; }, plan_groups},
      {"a branch without a judgment", [](Plan& p) { branches_of(p).branches[0].judgment.reset(); },
       plan_groups},
      {"a group the plan does not hold", [](Plan& p) { branches_of(p).branches[1].group = BranchGroup{7}; },
       plan_groups},
      {"a group no branch names", [](Plan& p) { branches_of(p).branches[1].primary_group.reset(); },
       plan_groups},
  };
  for (const auto& row : rows) EXPECT_EQ(run(row.change), row.expected) << row.name;
  // 17 branches are one too many; GroupAndCandidateCountBounds shows that 16 pass.
  EXPECT_EQ(plan_outcome(testing::materialized_plan_of(testing::stored_branches_plan(17, 1)).validate()),
            plan_groups);
}

TEST(MaterializedPlan, OrderedRequestGroupsAndFreeAttempts) {
  // Replaces both halves of the plan, the order that requests follow and the groups that attempts
  // draw on, so a case can make them disagree.
  const auto ordered = [](MaterializedCostPolicyV1 policy, std::vector<MaterializedGroupId> order,
                          std::vector<MaterializedModelGroupV1> groups) {
    auto plan = testing::materialized_plan_of(testing::stored_custom_plan(1));
    plan.request_owned = OrderedRoute{policy, std::move(order)};
    plan.attempt_owned.groups = std::move(groups);
    return plan_outcome(plan.validate());
  };
  auto free_group = built_group(FreeGroup{}, 2, "free");
  for (auto& candidate : free_group.candidates) make_free(candidate);
  auto mixed_group = free_group;
  // One paid candidate among two is enough to spoil the group. The offer is removed too, so the
  // candidate is closed as a paid one.
  mixed_group.candidates[1].billing_class = BillingClass::subscription;
  mixed_group.candidates[1].free_offer.reset();
  const auto primary = built_group(PrimaryGroup{}, 1, "primary");
  auto paid_custom = built_group(CustomGroup{}, 1, "custom");
  using enum MaterializedCostPolicyV1;
  EXPECT_EQ(ordered(strict_free, {FreeGroup{}}, {free_group}), plan_ok);
  EXPECT_EQ(ordered(strict_free, {FreeGroup{}}, {mixed_group}), plan_non_free);
  EXPECT_EQ(ordered(api_equivalent, {FreeGroup{}, PrimaryGroup{}}, {free_group, primary}), plan_ok);
  // The cost policy here is not strict_free, yet the free group must still hold only free
  // candidates, and the error text is the same.
  EXPECT_EQ(ordered(api_equivalent, {FreeGroup{}, PrimaryGroup{}}, {mixed_group, primary}), plan_non_free);
  EXPECT_EQ(ordered(api_equivalent, {CustomGroup{}}, {paid_custom}), plan_ok);
  // The group alone is fine, as the line above shows. Under strict_free a custom order is refused
  // as a groups error, before free billing comes up.
  EXPECT_EQ(ordered(strict_free, {CustomGroup{}}, {paid_custom}), plan_groups);
  // The free group has to come before the primary one; the order of the held groups does not make
  // up for it.
  EXPECT_EQ(ordered(api_equivalent, {PrimaryGroup{}, FreeGroup{}}, {free_group, primary}), plan_groups);
  EXPECT_EQ(ordered(api_equivalent, {CustomGroup{}, CustomGroup{}}, {paid_custom}), plan_groups);
  EXPECT_EQ(ordered(api_equivalent, {PrimaryGroup{}}, {paid_custom}), plan_groups);
  EXPECT_EQ(ordered(api_equivalent, {}, {paid_custom}), plan_groups);
}

// The legacy digest covers fact references and route, the newer one the route only. A refresh of
// facts therefore changes the first and leaves the second alone.
TEST(MaterializedPlan, RouteDigests) {
  const Plan plan = classified_plan();
  const auto legacy = plan.legacy_route_digest();
  const auto stable = plan.route_digest();
  ASSERT_TRUE(legacy && stable);
  EXPECT_NE(legacy->text(), stable->text());
  // For a valid plan, sealing gives the same digest as route_digest; the two differ only in
  // whether the plan is validated first.
  EXPECT_EQ(plan.route_digest_for_sealing()->text(), stable->text());
  // The legacy input spreads the fact references out between its schema and the route.
  const json::Value legacy_input = json::codec::to_value(MaterializedRouteDigestInputV1::of(plan));
  std::string legacy_members;
  // Joins the member names with a space after each one, which is why the expected text ends in a
  // space.
  for (const auto& member : legacy_input.as_object()) legacy_members += std::string(member.key()) + " ";
  EXPECT_EQ(legacy_members,
            "schema connector_registry_version connector_registry_digest model_data_bundle_version "
            "model_data_digest capability_slice_version capability_slice_digest ratings_slice_version "
            "ratings_slice_digest free_offers_slice_version free_offers_slice_digest inventory_revision "
            "inventory_digest price_tracking request_owned attempt_owned ");
  EXPECT_EQ(legacy_input.as_object().at("schema").as_string(), "norvane.materialized-route-digest/v1");
  // Ties the digest to the input listed above: adding, dropping or renaming a member would change
  // the legacy digest of existing plans.
  EXPECT_EQ(*legacy, change::CanonicalDigest::of(legacy_input));

  // The fact references are in the legacy digest only.
  Plan newer_facts = plan;
  newer_facts.fact_refs.ratings_slice_version = "ratings/2";
  EXPECT_NE(newer_facts.legacy_route_digest()->text(), legacy->text());
  EXPECT_EQ(newer_facts.route_digest()->text(), stable->text());
  // The route is in both.
  Plan other_route = plan;
  // Economy alone for simple requests still validates, which both digests need before they return
  // a value to compare.
  classified_of(other_route).simple_groups = {EconomyGroup{}};
  EXPECT_NE(other_route.legacy_route_digest()->text(), legacy->text());
  EXPECT_NE(other_route.route_digest()->text(), stable->text());

  // Either digest validates first; only the sealing one does not.
  Plan invalid = plan;
  // Revision 0 fails validation but lies among the fact references, outside the newer digest. So
  // the sealing call still returns the stable value.
  invalid.fact_refs.inventory_revision = 0;
  EXPECT_EQ(plan_outcome(invalid.legacy_route_digest()), plan_facts);
  EXPECT_EQ(plan_outcome(invalid.route_digest()), plan_facts);
  EXPECT_EQ(invalid.route_digest_for_sealing()->text(), stable->text());

  // Rated evidence validates, yet the stored form cannot carry it.
  Plan rated = plan;
  auto& group = rated.attempt_owned.groups[0];
  group.ordering_evidence = QualityFirst{};
  // The pinned rating backs the quality order of the group's candidate, so validate accepts the
  // evidence.
  group.pinned_ratings["economy-1"] = MaterializedRatingFactV1{"cfg", 40, 1};
  EXPECT_EQ(plan_outcome(rated.validate()), plan_ok);
  EXPECT_EQ(plan_outcome(rated.route_digest()), plan_ordering);
  // The evidence is back to an explicit order, but the pinned rating is still in the group. That
  // alone keeps the plan from being encoded, even without validation.
  rated.attempt_owned.groups[0].ordering_evidence = ExplicitOrder{};
  EXPECT_EQ(plan_outcome(rated.route_digest_for_sealing()), plan_ordering);
}

}  // namespace
}  // namespace norvane_domain::routing
