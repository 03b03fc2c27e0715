#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"
#include "norvane/domain/routing/materialized.hpp"

// The request-owned half of a materialized route: which groups serve a request, by name only. The desktop
// reads it from a stored plan and writes it only into the plan's digests, so the members it leaves out
// (never null) decide whether two routes digest alike. It checks nothing itself: the materialized plan's
// validation does.
namespace norvane_domain::routing {

enum class MaterializedCostPolicyV1 : std::uint8_t { api_equivalent, strict_free };
NORVANE_JSON_ENUM(MaterializedCostPolicyV1, "MaterializedCostPolicyV1", json::codec::EnumOptions{},
                  {MaterializedCostPolicyV1::api_equivalent, "api_equivalent"},
                  {MaterializedCostPolicyV1::strict_free, "strict_free"});

// A choice among custom branches; each branch carries its own judgment settings.
struct BranchesRoute {
  std::optional<FrozenNativeProtocolV1> native_protocol;
  ComplexityClassifierV1 classifier;
  std::vector<MaterializedBranchV1> branches;
  std::string default_branch_id;
  bool reselect_on_user_message = false;
  friend bool operator==(const BranchesRoute&, const BranchesRoute&) = default;
};
// One ordered list of groups for simple requests and one for complex ones.
struct ClassifiedRoute {
  std::optional<FrozenNativeProtocolV1> native_protocol;
  ComplexityClassifierV1 classifier;
  std::optional<JudgmentSettingsV1> judgment;
  bool reselect_on_user_message = false;
  std::vector<MaterializedGroupId> simple_groups;
  std::vector<MaterializedGroupId> complex_groups;
  friend bool operator==(const ClassifiedRoute&, const ClassifiedRoute&) = default;
};
// One fixed order of groups under a cost policy.
struct OrderedRoute {
  MaterializedCostPolicyV1 cost_policy{};
  std::vector<MaterializedGroupId> ordered_groups;
  friend bool operator==(const OrderedRoute&, const OrderedRoute&) = default;
};

struct RequestOwnedRouteV1 : std::variant<BranchesRoute, ClassifiedRoute, OrderedRoute> {
  using variant::variant;
  using Branches = BranchesRoute;
  using Classified = ClassifiedRoute;
  using Ordered = OrderedRoute;
};
NORVANE_JSON_UNION(
    RequestOwnedRouteV1, "RequestOwnedRouteV1", json::codec::internally_tagged("strategy"),
    json::codec::fields<BranchesRoute>(
        "branches", json::codec::field("native_protocol", &BranchesRoute::native_protocol).omit_none(),
        json::codec::field("classifier", &BranchesRoute::classifier),
        json::codec::field("branches", &BranchesRoute::branches),
        json::codec::field("default_branch_id", &BranchesRoute::default_branch_id),
        json::codec::field("reselect_on_user_message", &BranchesRoute::reselect_on_user_message)),
    json::codec::fields<ClassifiedRoute>(
        "classified", json::codec::field("native_protocol", &ClassifiedRoute::native_protocol).omit_none(),
        json::codec::field("classifier", &ClassifiedRoute::classifier),
        json::codec::field("judgment", &ClassifiedRoute::judgment).omit_none(),
        json::codec::field("reselect_on_user_message", &ClassifiedRoute::reselect_on_user_message),
        json::codec::field("simple_groups", &ClassifiedRoute::simple_groups),
        json::codec::field("complex_groups", &ClassifiedRoute::complex_groups)),
    json::codec::fields<OrderedRoute>("ordered", json::codec::field("cost_policy", &OrderedRoute::cost_policy),
                                      json::codec::field("ordered_groups", &OrderedRoute::ordered_groups)));

}  // namespace norvane_domain::routing
