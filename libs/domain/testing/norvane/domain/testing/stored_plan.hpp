#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/routing/materialized_plan.hpp"
#include "norvane/domain/routing/stored.hpp"
#include "norvane/domain/routing/stored_plan.hpp"

// Sound stored candidates and stored plans that the tests of the stored forms, the materialized plan and
// the plan codec build on; each test changes the one thing it is about.
namespace norvane_domain::testing {

namespace gw = routing::gateway_execution;
namespace sc = routing::stored_capability;
namespace reasoning = routing::reasoning;
using compute::registry::BillingClass;
using compute::registry::UpstreamProtocol;
using AuthFact = gw::GatewayCriticalFactV1<gw::GatewayAuthenticationSemanticsV1>;

inline const std::string stored_endpoint = "https://api.example.com/v1/responses";

inline change::CanonicalDigest stored_digest(std::string_view content) {
  return change::CanonicalDigest::of_bytes(content);
}

// A protocol choice whose profile closes against `stored_sample()`: responses in and out, a budget control
// of 8192 tokens, bearer authentication.
inline routing::StoredProtocolChoiceV1 stored_choice() {
  routing::StoredProtocolChoiceV1 choice;
  choice.ingress_protocol = UpstreamProtocol::responses;
  auto& capability = choice.capability;
  capability.capability_id = "cap";
  capability.capability_revision = "7";
  capability.model_configuration_id = "cfg";
  capability.native_model = "model-1";
  capability.native_streaming = gw::GatewayCriticalFactV1<bool>::exact(true);
  capability.reasoning_profiles = {{"budget-8192", gw::GatewayReasoningControlKindV1::budget,
                                    sc::Budget{UpstreamProtocol::responses, {}, {"x"}, 8192, 1, 99999, 1}}};
  capability.selected_reasoning_profile_id = "budget-8192";
  choice.connector = {"provider",
                      "endpoint",
                      "entitlement",
                      "conn",
                      "3",
                      UpstreamProtocol::responses,
                      "/v1/responses",
                      AuthFact::exact(gw::Bearer{}),
                      "application/json",
                      {}};
  return choice;
}

inline routing::StoredCandidateV1 stored_sample() {
  routing::StoredCandidateV1 stored;
  stored.binding_id = "binding-1";
  stored.binding_revision = 1;
  stored.binding_digest = stored_digest("binding");
  stored.source_id = "source-1";
  stored.source_revision = 2;
  stored.source_identity_digest = stored_digest("source");
  stored.connection_option_id = "option-1";
  stored.offer_ref = "offer/1";
  stored.offer_revision = 3;
  stored.offer_evidence_digest = stored_digest("offer");
  stored.billing_class = BillingClass::paid;
  stored.model_configuration_id = "cfg";
  stored.model_configuration_revision = 4;
  stored.upstream_model_id = "model-1";
  stored.native_transport_model = "model-1";
  stored.capability_id = "cap";
  stored.capability_revision = 7;
  stored.capability_evidence_digest = stored_digest("capability");
  stored.connector_id = "conn";
  stored.connector_revision = 3;
  stored.endpoint_profile_id = "endpoint-profile";
  stored.endpoint_profile_revision = 5;
  stored.protocol_endpoint_id = "protocol-endpoint";
  stored.endpoint = stored_endpoint;
  stored.connector_runtime = compute::registry::ConnectorRuntimeKind::builtin_native;
  stored.operational_target = gw::UserConfiguredNative{stored_endpoint};
  stored.upstream_protocol = UpstreamProtocol::responses;
  stored.credential_refs = {"credential/a"};
  stored.credential_pool_id = "pool-1";
  stored.exact_reasoning =
      reasoning::BudgetControl{"budget_tokens", 8192, reasoning::ReasoningRenderModeV1::explicit_native};
  stored.protocols = {stored_choice()};
  return stored;
}

// The sample candidate under another binding id.
inline routing::StoredCandidateV1 stored_candidate(std::string binding_id) {
  auto candidate = stored_sample();
  candidate.binding_id = std::move(binding_id);
  return candidate;
}

// A group of `count` sample candidates in explicit order, bound as "<prefix>-1", "<prefix>-2", ...
inline routing::StoredGroupV1 stored_group(routing::MaterializedGroupId id, std::size_t count,
                                           std::string_view prefix) {
  routing::StoredGroupV1 group{id, routing::ExplicitOrder{}, {}, {}};
  for (std::size_t i = 1; i <= count; ++i)
    group.candidates.push_back(stored_candidate(std::string(prefix) + "-" + std::to_string(i)));
  return group;
}

inline routing::AgentPlanFactRefsV1 stored_fact_refs() {
  return {"registry/1",
          stored_digest("registry"),
          "models/1",
          stored_digest("models"),
          "capabilities/1",
          stored_digest("capabilities"),
          "ratings/1",
          stored_digest("ratings"),
          "free-offers/1",
          stored_digest("free-offers"),
          7,
          stored_digest("inventory"),
          routing::PriceTrackingMode::follow_latest};
}

// Short judgment texts, so that a plan's written form stays readable.
inline routing::JudgmentSettingsV1 stored_judgment() {
  return {{800, "Rate how hard the request is.", "A quick answer.", "Careful work."},
          {std::nullopt, 500, "Rate the answer.", {"Wrong.", "Partly right.", "Right."}}};
}

inline routing::ComplexityClassifierV1 stored_local_classifier() {
  return {std::string(routing::complexity_classifier_revision), routing::LocalRulesClassifier{}, {}};
}

// A sound stored plan without groups or route: the members every shape shares.
inline routing::StoredPlanV1 stored_plan_base() {
  routing::StoredPlanV1 plan;
  plan.schema = std::string(routing::stored_plan_schema);
  plan.identity = {agent_plan::AgentPlanId::from_unchecked_text("plan-1"),
                   agent_plan::ModelAlias::from_unchecked_text("coder"),
                   agent_plan::AgentPlanDisplayName::from_unchecked_text("Coder"),
                   agent_plan::AgentPlanPurpose::from_unchecked_text("")};
  plan.revision = 3;
  plan.fact_refs = stored_fact_refs();
  plan.limits.maximum_attempts = 3;
  plan.limits.request_timeout_ms = 60'000;
  plan.limits.attempt_timeout_ms = 30'000;
  return plan;
}

// Simple requests try the economy group then the primary one, complex requests the primary one; local
// rules classify with a judgment.
inline routing::StoredPlanV1 stored_classified_plan(std::size_t candidates_per_group) {
  auto plan = stored_plan_base();
  routing::ClassifiedRoute route;
  route.classifier = stored_local_classifier();
  route.judgment = stored_judgment();
  route.simple_groups = {routing::EconomyGroup{}, routing::PrimaryGroup{}};
  route.complex_groups = {routing::PrimaryGroup{}};
  plan.request = route;
  plan.groups = {stored_group(routing::EconomyGroup{}, candidates_per_group, "economy"),
                 stored_group(routing::PrimaryGroup{}, candidates_per_group, "primary")};
  return plan;
}

// `branch_count` branches, each with a group and a primary group of its own.
inline routing::StoredPlanV1 stored_branches_plan(std::uint16_t branch_count,
                                                  std::size_t candidates_per_group) {
  auto plan = stored_plan_base();
  routing::BranchesRoute route;
  route.classifier = stored_local_classifier();
  for (std::uint16_t i = 0; i < branch_count; ++i) {
    const std::string id = "task-" + std::to_string(i);
    route.branches.push_back({id, "Task " + std::to_string(i), "When the task is number " + std::to_string(i),
                              routing::BranchGroup{i}, routing::BranchPrimaryGroup{i}, stored_judgment()});
    plan.groups.push_back(stored_group(routing::BranchGroup{i}, candidates_per_group, id));
    plan.groups.push_back(
        stored_group(routing::BranchPrimaryGroup{i}, candidates_per_group, id + "-primary"));
  }
  route.default_branch_id = "task-0";
  plan.request = route;
  return plan;
}

// The one custom group, in order, under API-equivalent costs.
inline routing::StoredPlanV1 stored_custom_plan(std::size_t candidates) {
  auto plan = stored_plan_base();
  plan.request =
      routing::OrderedRoute{routing::MaterializedCostPolicyV1::api_equivalent, {routing::CustomGroup{}}};
  plan.groups = {stored_group(routing::CustomGroup{}, candidates, "custom")};
  return plan;
}

}  // namespace norvane_domain::testing

namespace norvane_domain::testing {

// The materialized plan a stored plan assembles, its groups built; nothing is checked.
inline routing::MaterializedAgentPlanV1 materialized_plan_of(const routing::StoredPlanV1& stored) {
  routing::MaterializedAgentPlanV1 plan{stored.fact_refs, stored.request, {stored.limits, {}}};
  for (const auto& group : stored.groups) {
    auto built = group.build();
    if (built) plan.attempt_owned.groups.push_back(std::move(*built));
  }
  return plan;
}

}  // namespace norvane_domain::testing
