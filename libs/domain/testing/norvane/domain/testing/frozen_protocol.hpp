#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/assessment.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"
#include "norvane/domain/testing/records.hpp"

// Judge protocols frozen as the daemon freezes them, for the tests of the protocol and of the routes that
// carry one.
namespace norvane_domain::testing {

// A budget sealed as the daemon seals one (request 32768, per question 8192, fallback sources).
inline routing::ResolvedDecisionContextV1 frozen_budget() {
  auto budget = json::codec::from_value<routing::ResolvedDecisionContextV1>(parsed(
      R"({"request_window_tokens":32768,"per_question_window_tokens":8192,"request_source":"fallback",)"
      R"("per_question_source":"fallback","catalog_revision":7,"catalog_digest":"sha256:)" +
      repeated("ab", 32) +
      R"(","metadata":null,"corvatel_long_context_header":false,"accounting_algorithm":"escaped-utf8-v1",)"
      R"("reserve_policy":"five-percent-min-1024-v1",)"
      R"("context_digest":"sha256:09af6656ff4974a40f354d1bb69b60a7411460386af0fdf22dea6f00473a2053"})"));
  return budget ? *budget : routing::ResolvedDecisionContextV1{};
}

// The current protocol frozen with this decision, one assessment scope per named judgment and the budget.
inline routing::FrozenNativeProtocolV1 frozen_for(
    routing::DecisionDefinitionV1 decision,
    std::vector<std::pair<std::string, routing::JudgmentSettingsV1>> judgments,
    std::optional<routing::ResolvedDecisionContextV1> budget = std::nullopt) {
  routing::FrozenNativeProtocolV1 record;
  record.protocol = *routing::NativeProtocolSelectionV1{"norvane.kestrion-c/v4", 8}.resolve();
  record.context_layout = "norvane.partitioned-history/v1";
  record.decision = std::move(decision);
  for (const auto& [name, judgment] : judgments) {
    record.scopes.insert_or_assign(name, routing::FrozenAssessmentScopeV1::of(record.protocol, judgment));
  }
  return *routing::FrozenNativeProtocolV1::with_context(std::move(record), budget);
}

// What a smart-saving route with this judgment freezes.
inline routing::FrozenNativeProtocolV1 frozen_smart(
    const routing::JudgmentSettingsV1& judgment,
    std::optional<routing::ResolvedDecisionContextV1> budget = std::nullopt) {
  return frozen_for(routing::DecisionDefinitionV1::from(judgment.degree.definition()),
                    {{"smart_saving", judgment}}, std::move(budget));
}

}  // namespace norvane_domain::testing
