#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/materialized_plan.hpp"
#include "norvane/domain/routing/ordering.hpp"
#include "norvane/domain/routing/stored.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(AttemptOwnedRouteV1);
NORVANE_JSON_DEFINE(MaterializedAgentPlanV1);
NORVANE_JSON_DEFINE(MaterializedRouteDigestInputV1);
NORVANE_JSON_DEFINE(CompiledAgentPlanBodyV1);

namespace {

using Kind = CompiledPlanError::Kind;
using Failure = std::unexpected<CompiledPlanError>;

Failure plan_failure(Kind kind) {
  return Failure(CompiledPlanError(kind));
}

constexpr std::uint64_t largest_signed_tokens =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// ----- Request groups -----

// The decision-service context a version-3 classifier carries, if that is what it holds.
const ResolvedDecisionContextV1* plan_service_context(const ComplexityClassifierModeV1& mode) {
  const auto* v3 = std::get_if<ServiceClassifier<DecisionServiceV3>>(&mode);
  if (!v3 || !v3->service->context) return nullptr;
  return &v3->service->context->resolved;
}

// A route's own check of its frozen judge protocol, run between the context agreement and the native
// service test.
template <class ProtocolCheck>
std::expected<void, CompiledPlanError> plan_classifier_admission(
    const std::optional<FrozenNativeProtocolV1>& protocol, const ComplexityClassifierV1& classifier,
    ProtocolCheck&& protocol_check) {
  const auto& mode = classifier.mode;
  const bool v3 = std::holds_alternative<ServiceClassifier<DecisionServiceV3>>(mode);
  const ResolvedDecisionContextV1* context = plan_service_context(mode);
  if (!protocol) {
    // Without a frozen protocol nothing would carry the resolved context to the judge.
    if (context) return plan_failure(Kind::classifier_invalid);
    if (!classifier.validate()) return plan_failure(Kind::classifier_invalid);
    return {};
  }
  const auto& budget = protocol->context_budget;
  const bool agree = v3 ? (!budget && !context) || (budget && context && *budget == *context) : !budget;
  if (!agree) return plan_failure(Kind::classifier_invalid);
  if (auto checked = protocol_check(*protocol); !checked) return checked;
  if (!mode.uses_native_service()) return plan_failure(Kind::classifier_invalid);
  if (!classifier.validate()) return plan_failure(Kind::classifier_invalid);
  return {};
}

// An extension judges by its own rules and takes no judgment; every other classifier needs a complete one.
bool plan_judgment_agrees(const ComplexityClassifierModeV1& mode,
                          const std::optional<JudgmentSettingsV1>& judgment) {
  if (mode.extension_identity()) return !judgment;
  return judgment && judgment->degree.validate() && judgment->competence.validate();
}

bool plan_keys_are(const MaterializedGroupMap& groups, const std::set<MaterializedGroupId>& expected) {
  return groups.size() == expected.size() &&
         std::ranges::all_of(expected, [&](const MaterializedGroupId& id) { return groups.contains(id); });
}

std::expected<void, CompiledPlanError> plan_free_attempts(const MaterializedGroupMap& groups) {
  const auto found = groups.find(FreeGroup{});
  if (found == groups.end()) return {};
  for (const auto& candidate : found->second->candidates) {
    if (candidate.billing_class != compute::registry::BillingClass::free)
      return plan_failure(Kind::strict_free_non_free_attempt);
  }
  return {};
}

std::expected<void, CompiledPlanError> plan_check_classified(const ClassifiedRoute& route,
                                                             const MaterializedGroupMap& groups) {
  auto admitted = plan_classifier_admission(
      route.native_protocol, route.classifier,
      [&](const FrozenNativeProtocolV1& protocol) -> std::expected<void, CompiledPlanError> {
        if (!route.judgment) return plan_failure(Kind::classifier_invalid);
        if (auto smart = protocol.validate_smart(*route.judgment); !smart)
          return Failure(CompiledPlanError::native_protocol(smart.error()));
        return {};
      });
  if (!admitted) return admitted;
  if (!plan_judgment_agrees(route.classifier.mode, route.judgment))
    return plan_failure(Kind::request_groups_not_closed);
  const std::vector<MaterializedGroupId> economy = {EconomyGroup{}};
  const std::vector<MaterializedGroupId> economy_primary = {EconomyGroup{}, PrimaryGroup{}};
  const std::vector<MaterializedGroupId> primary = {PrimaryGroup{}};
  if (route.simple_groups != economy && route.simple_groups != economy_primary)
    return plan_failure(Kind::request_groups_not_closed);
  if (route.complex_groups != primary) return plan_failure(Kind::request_groups_not_closed);
  if (!plan_keys_are(groups, {EconomyGroup{}, PrimaryGroup{}}))
    return plan_failure(Kind::request_groups_not_closed);
  return {};
}

std::expected<void, CompiledPlanError> plan_check_branches(const BranchesRoute& route,
                                                           const MaterializedGroupMap& groups) {
  auto admitted = plan_classifier_admission(
      route.native_protocol, route.classifier,
      [&](const FrozenNativeProtocolV1& protocol) -> std::expected<void, CompiledPlanError> {
        if (auto checked = protocol.validate_branches(route.branches, route.default_branch_id); !checked)
          return Failure(CompiledPlanError::native_protocol(checked.error()));
        return {};
      });
  if (!admitted) return admitted;
  const auto& branches = route.branches;
  if (branches.size() < 2 || branches.size() > 16) return plan_failure(Kind::request_groups_not_closed);
  std::set<std::string_view> ids;
  std::set<MaterializedGroupId> named;
  for (const auto& branch : branches) {
    if (!ids.insert(branch.id).second) return plan_failure(Kind::request_groups_not_closed);
    named.insert(branch.group);
    if (branch.primary_group) named.insert(*branch.primary_group);
  }
  if (!ids.contains(route.default_branch_id)) return plan_failure(Kind::request_groups_not_closed);
  if (!plan_keys_are(groups, named)) return plan_failure(Kind::request_groups_not_closed);
  for (const auto& branch : branches) {
    const bool sound = valid_task_category_id(branch.id) && !text::is_blank(branch.name) &&
                       !text::is_blank(branch.condition) && branch.name.size() <= 512 &&
                       plan_judgment_agrees(route.classifier.mode, branch.judgment);
    if (!sound) return plan_failure(Kind::request_groups_not_closed);
  }
  return {};
}

std::expected<void, CompiledPlanError> plan_check_ordered(const OrderedRoute& route,
                                                          const MaterializedGroupMap& groups) {
  const auto& ordered = route.ordered_groups;
  std::set<MaterializedGroupId> seen;
  for (const auto& id : ordered) {
    if (!groups.contains(id)) return plan_failure(Kind::request_groups_not_closed);
  }
  for (const auto& id : ordered) {
    if (!seen.insert(id).second) return plan_failure(Kind::request_groups_not_closed);
  }
  if (groups.size() != ordered.size()) return plan_failure(Kind::request_groups_not_closed);
  const std::vector<MaterializedGroupId> free = {FreeGroup{}};
  const std::vector<MaterializedGroupId> custom = {CustomGroup{}};
  const std::vector<MaterializedGroupId> free_primary = {FreeGroup{}, PrimaryGroup{}};
  if (route.cost_policy == MaterializedCostPolicyV1::strict_free) {
    if (ordered != free) return plan_failure(Kind::request_groups_not_closed);
    return plan_free_attempts(groups);
  }
  if (ordered == custom) return {};
  if (ordered == free_primary) return plan_free_attempts(groups);
  return plan_failure(Kind::request_groups_not_closed);
}

// ----- Context window -----

// The input a profile can take once its output and reasoning reservation are set aside.
std::expected<std::uint64_t, CompiledPlanError> plan_profile_input(
    const gateway_execution::GatewayCandidateProtocolProfileV1& profile,
    const reasoning::ExactNativeReasoningV1& exact_reasoning) {
  const auto& context = profile.capability.context;
  const std::uint64_t* max_input = context.max_input_tokens.value();
  const std::uint64_t* max_output = context.max_output_tokens.value();
  const std::optional<std::uint64_t>* max_total = context.max_total_tokens.value();
  if (!max_input || !max_output || !max_total) return plan_failure(Kind::limits_invalid);
  const auto* reasoning_profile = profile.reasoning_profile_for(exact_reasoning);
  if (!reasoning_profile) return plan_failure(Kind::candidate_not_closed);
  std::uint64_t reserved = 0;
  if (__builtin_add_overflow(*max_output, reasoning_profile->additional_reservation_tokens, &reserved))
    return plan_failure(Kind::limits_invalid);
  std::uint64_t input = *max_input;
  if (*max_total) {
    const std::uint64_t total = **max_total;
    input = std::min(input, total > reserved ? total - reserved : 0);
  }
  if (*max_output == 0 || input == 0 || input > largest_signed_tokens)
    return plan_failure(Kind::limits_invalid);
  return input;
}

}  // namespace

// ----- The materialized plan -----

std::expected<void, CompiledPlanError> MaterializedAgentPlanV1::validate() const {
  if (fact_refs.inventory_revision == 0) return plan_failure(Kind::fact_reference_invalid);
  if (auto snapshot = fact_refs.validate_snapshot(); !snapshot) return snapshot;
  const auto& limits = attempt_owned.limits;
  if (limits.validate() != strategy::valid) return plan_failure(Kind::limits_invalid);
  const auto& groups = attempt_owned.groups;
  if (groups.empty() || groups.size() > max_plan_groups) return plan_failure(Kind::request_groups_not_closed);

  MaterializedGroupMap by_id;
  for (const auto& group : groups) {
    if (group.candidates.empty() || group.candidates.size() > max_group_candidates)
      return plan_failure(Kind::request_groups_not_closed);
    if (!by_id.emplace(group.group_id, &group).second) return plan_failure(Kind::request_groups_not_closed);
    // A binding may serve in several groups, but only once in each.
    std::set<std::string_view> bindings;
    for (const auto& candidate : group.candidates) {
      if (auto closed = candidate.validate(); !closed) return closed;
      if (!bindings.insert(candidate.binding_id).second) return plan_failure(Kind::duplicate_candidate);
    }
    if (auto ordered = ordering::validate_ordering_facts(group); !ordered) return ordered;
  }
  if (limits.context_window_tokens) {
    if (auto window = context_window_tokens(); !window) return Failure(window.error());
  }
  return validate_request_groups(request_owned, by_id);
}

std::expected<std::uint64_t, CompiledPlanError> MaterializedAgentPlanV1::context_window_upper_bound() const {
  std::optional<std::uint64_t> bound;
  for (const auto& group : attempt_owned.groups) {
    for (const auto& candidate : group.candidates) {
      if (candidate.protocol_profiles.empty()) return plan_failure(Kind::limits_invalid);
      for (const auto& profile : candidate.protocol_profiles) {
        auto input = plan_profile_input(profile, candidate.exact_reasoning);
        if (!input) return input;
        bound = bound ? std::min(*bound, *input) : *input;
      }
    }
  }
  if (!bound) return plan_failure(Kind::limits_invalid);
  return *bound;
}

std::expected<std::uint64_t, CompiledPlanError> MaterializedAgentPlanV1::context_window_tokens() const {
  auto bound = context_window_upper_bound();
  if (!bound) return bound;
  if (const auto& window = attempt_owned.limits.context_window_tokens) {
    if (*window == 0 || *window > *bound) return plan_failure(Kind::limits_invalid);
    return *window;
  }
  return std::min(*bound, default_context_window_cap);
}

MaterializedRouteDigestInputV1 MaterializedRouteDigestInputV1::of(const MaterializedAgentPlanV1& plan) {
  return {std::string(materialized_route_digest_schema), plan.fact_refs, plan.request_owned,
          plan.attempt_owned};
}

// Writing a value tree cannot fail, so neither digest ever reports canonical_encoding_failed.
std::expected<change::CanonicalDigest, CompiledPlanError> MaterializedAgentPlanV1::legacy_route_digest()
    const {
  if (auto valid = validate(); !valid) return Failure(valid.error());
  return change::CanonicalDigest::of(json::codec::to_value(MaterializedRouteDigestInputV1::of(*this)));
}

std::expected<change::CanonicalDigest, CompiledPlanError> MaterializedAgentPlanV1::route_digest() const {
  if (auto valid = validate(); !valid) return Failure(valid.error());
  return route_digest_for_sealing();
}

std::expected<change::CanonicalDigest, CompiledPlanError> MaterializedAgentPlanV1::route_digest_for_sealing()
    const {
  const auto& groups = attempt_owned.groups;
  for (const auto& group : groups) {
    if (!std::holds_alternative<ExplicitOrder>(group.ordering_evidence) || !group.pinned_ratings.empty())
      return plan_failure(Kind::ordering_unjustified);
  }
  json::Array stored_groups;
  stored_groups.reserve(groups.size());
  for (const auto& group : groups) {
    auto frozen = StoredGroupV1::freeze(group);
    if (!frozen) return Failure(std::move(frozen).error());
    stored_groups.push_back(json::codec::to_value(*frozen));
  }
  json::Array input;
  input.reserve(4);
  input.emplace_back(stable_route_schema);
  input.push_back(json::codec::to_value(request_owned));
  input.push_back(json::codec::to_value(attempt_owned.limits));
  input.emplace_back(std::move(stored_groups));
  return change::CanonicalDigest::of(json::Value(std::move(input)));
}

std::expected<void, CompiledPlanError> validate_request_groups(const RequestOwnedRouteV1& route,
                                                               const MaterializedGroupMap& groups) {
  return std::visit(
      [&](const auto& strategy) -> std::expected<void, CompiledPlanError> {
        using Strategy = std::decay_t<decltype(strategy)>;
        if constexpr (std::is_same_v<Strategy, ClassifiedRoute>) {
          return plan_check_classified(strategy, groups);
        } else if constexpr (std::is_same_v<Strategy, BranchesRoute>) {
          return plan_check_branches(strategy, groups);
        } else {
          return plan_check_ordered(strategy, groups);
        }
      },
      static_cast<const RequestOwnedRouteV1::variant&>(route));
}

// ----- The compiled body and its seal -----

namespace {

// The body check in its order; `digest_known` skips only the recomputation of a current body's route
// digest.
std::expected<void, CompiledPlanError> check_body(const CompiledAgentPlanBodyV1& body, bool digest_known) {
  const bool v1 = body.schema == compiled_plan_schema_v1;
  if (!v1 && body.schema != compiled_plan_schema_v3) return plan_failure(Kind::schema_unsupported);
  if (body.compiler_revision != (v1 ? plan_compiler_revision_v1 : plan_compiler_revision_v3))
    return plan_failure(Kind::compiler_revision_unsupported);
  if (!body.identity.validate() || body.agent_plan_revision == 0) return plan_failure(Kind::identity_invalid);
  if (digest_known && !v1) return body.materialized.validate();
  auto digest = v1 ? body.materialized.legacy_route_digest() : body.materialized.route_digest();
  if (!digest) return Failure(std::move(digest).error());
  if (digest->text() != body.materialized_route_digest.text())
    return plan_failure(Kind::route_digest_mismatch);
  return {};
}

std::expected<CompiledAgentPlanV1, CompiledPlanError> seal_body(CompiledAgentPlanBodyV1 body,
                                                                bool digest_known) {
  if (body.schema != compiled_plan_schema_v3) return plan_failure(Kind::schema_unsupported);
  if (auto valid = check_body(body, digest_known); !valid) return Failure(valid.error());
  auto digest = change::CanonicalDigest::of(json::codec::to_value(body));
  return CompiledAgentPlanV1::from_validated(std::move(body), std::move(digest));
}

}  // namespace

std::expected<void, CompiledPlanError> validate_body(const CompiledAgentPlanBodyV1& body) {
  return check_body(body, false);
}

std::expected<CompiledAgentPlanV1, CompiledPlanError> CompiledAgentPlanV1::seal_current(
    CompiledAgentPlanBodyV1 body) {
  return seal_body(std::move(body), false);
}

std::expected<CompiledAgentPlanV1, CompiledPlanError> CompiledAgentPlanV1::seal_rebuilt(
    CompiledAgentPlanBodyV1 body) {
  return seal_body(std::move(body), true);
}

CompiledAgentPlanV1 CompiledAgentPlanV1::from_validated(CompiledAgentPlanBodyV1 body,
                                                        change::CanonicalDigest digest) {
  return CompiledAgentPlanV1(std::move(digest),
                             std::make_shared<const CompiledAgentPlanBodyV1>(std::move(body)));
}

}  // namespace norvane_domain::routing
