#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/stored_plan.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "standin_desktop.hpp"

// A stand-in resident whose catalogue holds the plans and drafts a test writes, and the desktop around it
// that previews plan changes and applies them through the confirm hub.
namespace norvane_product_session::testing {

// The native code of a failure, the daemon's code of a refusal, or "transport".
inline std::string failure_code(const failure::DesktopFailure& failure) {
  if (const auto* native = failure.native_code()) return *native;
  if (const auto* backend = std::get_if<failure::BackendFailure>(&failure)) {
    return std::string(norvane_domain::json::codec::Codec<norvane_application_api::protocol::ErrorCode>::text(
        backend->envelope.error->code));
  }
  return "transport";
}

inline std::string code_of(const session::Result<session::Confirmation>& result) {
  return result ? "confirmation" : failure_code(result.error());
}

inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The route digest the stand-in's content preview carries: that of its plan version's stored plan.
inline std::string route_of(std::size_t candidates) {
  return std::string(norvane_domain::testing::stored_classified_plan(candidates)
                         .build()
                         ->body()
                         .materialized_route_digest.text());
}

struct PlanEntry {
  std::string id = "plan-a";
  std::string name = "Slow lane";
  std::uint64_t head_revision = 4;
  std::string route = route_of(1);
  std::string schema = "norvane.plan-authoring/v2";
};

// The plan's desired authoring record: the sample plan under the entry's name and schema.
inline std::string desired_json(const PlanEntry& plan) {
  std::string desired = replaced(std::string(norvane_domain::testing::sample_plan_authoring),
                                 R"("display_name":"Plan")", R"("display_name":")" + plan.name + '"');
  return replaced(desired, R"("schema":"norvane.plan-authoring/v2")", R"("schema":")" + plan.schema + '"');
}

inline std::string status_json(const PlanEntry& plan) {
  return R"({"protocol_advice":{"supported":[],"native":[]},"agent_plan_id":")" + plan.id +
         R"(","desired":)" + desired_json(plan) +
         R"(,"head":{"reference":{"workspace_id":"personal/default","plan_id":")" + plan.id +
         R"(","content_revision":4,"content_digest":"sha256:c"},"head_revision":)" +
         std::to_string(plan.head_revision) +
         R"(,"model_alias":"plan-1","status":"enabled"},"editable_route_digest":")" + plan.route +
         R"(","agent_plan_revision":1,"model_alias":"plan-1","materialized_route_digest":")" + plan.route +
         R"(","publication":{"revision":1,"digest":"sha256:p"},"execution":"ready","revisions":{"target":1}})";
}

// A state whose catalogue holds `drafts` (written records) and `plans`, with `more` members after it.
inline std::string catalogue_state(const std::vector<PlanEntry>& plans,
                                   const std::vector<std::string>& drafts, std::string_view more = "") {
  std::string plan_list;
  for (const auto& plan : plans) plan_list += (plan_list.empty() ? "" : ",") + status_json(plan);
  std::string draft_list;
  for (const auto& draft : drafts) draft_list += (draft_list.empty() ? "" : ",") + draft;
  return R"({"catalog":{)" + (drafts.empty() ? std::string() : R"("drafts":[)" + draft_list + "],") +
         R"("plans":[)" + plan_list + "]}" + std::string(more) + "}";
}

inline std::string state_with(const std::vector<PlanEntry>& plans, std::string_view more = "") {
  return catalogue_state(plans, {}, more);
}

struct PlanDesktop : StandinChangeDesktop {
  using StandinChangeDesktop::StandinChangeDesktop;
  session::ProductSession& session() { return *desktop->session; }
  // The payloads of the requests of `operation` that reached the resident, in order.
  std::vector<norvane_domain::json::Value> payloads(std::string_view operation) const {
    std::vector<norvane_domain::json::Value> found;
    for (const auto& line : request_lines()) {
      auto request = norvane_domain::json::parse(line);
      if (!request || !request->is_object()) continue;
      const auto* name = request->get_object().if_contains("operation_id");
      if (name && name->is_string() && name->get_string() == operation) {
        found.push_back(request->get_object().at("payload"));
      }
    }
    return found;
  }
  std::size_t request_count() const { return request_lines().size(); }
  std::expected<commands::NativeOutcome, failure::DesktopFailure> apply(
      session::Confirmation confirmation, norvane_diagnostics::event::control::ActionOperation operation =
                                              norvane_diagnostics::event::control::ActionOperation::rename) {
    return desktop->run(std::make_unique<session::Confirmation>(std::move(confirmation)), operation);
  }
};

inline const std::string catalogue_failure =
    R"(,"replies":{"ListAgentPlanCatalog":[{"status":"unavailable","error":{"code":"SNAPSHOT_UNAVAILABLE",)"
    R"("category":"unavailable","message_key":"k","retryable":true,"details_schema":"none"}}]})";

}  // namespace norvane_product_session::testing
