#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "norvane/application_api/client_access/plan_status.hpp"
#include "norvane/domain/agent_plan/draft.hpp"

// The paged catalog of the user's agent plans and stored drafts.
namespace norvane_application_api::client_access {

inline constexpr std::string_view agent_plan_catalog_schema = "norvane.agent-plan-catalog/v2";
// Both bounds of one merged read: items asked for per page, and pages per read.
inline constexpr std::uint64_t catalog_page_limit = 128;
inline constexpr std::size_t catalog_page_count_limit = 128;

struct AgentPlanCatalogCursorV2 {
  // Names the snapshot being paged; kept byte for byte, since pages of one read must repeat it exactly.
  CanonicalDigest snapshot_digest;
  std::uint64_t offset = 0;
  friend bool operator==(const AgentPlanCatalogCursorV2&, const AgentPlanCatalogCursorV2&) = default;
};
NORVANE_JSON_RECORD(AgentPlanCatalogCursorV2, "AgentPlanCatalogCursorV2", codec::strict,
                    codec::field("snapshot_digest", &AgentPlanCatalogCursorV2::snapshot_digest),
                    codec::field("offset", &AgentPlanCatalogCursorV2::offset));

// The request of one page. Written only.
struct AgentPlanCatalogQueryV2 {
  std::uint64_t limit = catalog_page_limit;
  std::optional<AgentPlanCatalogCursorV2> cursor;
};
NORVANE_JSON_RECORD(AgentPlanCatalogQueryV2, "AgentPlanCatalogQueryV2", codec::strict,
                    codec::field("limit", &AgentPlanCatalogQueryV2::limit),
                    codec::field("cursor", &AgentPlanCatalogQueryV2::cursor).write_null());

// One page, or the merged catalog (which has no next cursor).
struct AgentPlanCatalogViewV2 {
  std::optional<AgentPlanCatalogCursorV2> next_cursor;
  std::string schema{agent_plan_catalog_schema};
  std::vector<norvane_domain::agent_plan::PlanDraftV1> drafts;
  std::vector<AgentPlanStatusV2> plans;
};
NORVANE_JSON_RECORD(AgentPlanCatalogViewV2, "AgentPlanCatalogViewV2", codec::strict,
                    codec::field("next_cursor", &AgentPlanCatalogViewV2::next_cursor).omit_none(),
                    codec::field("schema", &AgentPlanCatalogViewV2::schema),
                    codec::field("drafts", &AgentPlanCatalogViewV2::drafts).or_default(),
                    codec::field("plans", &AgentPlanCatalogViewV2::plans));

}  // namespace norvane_application_api::client_access
