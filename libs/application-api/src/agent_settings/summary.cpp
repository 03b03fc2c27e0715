#include "norvane/application_api/agent_settings/summary.hpp"

#include <algorithm>
#include <set>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentSettingsSummaryStateV1);
NORVANE_JSON_DEFINE(AgentSettingsSummaryCoverageV1);
NORVANE_JSON_DEFINE(AgentSettingsRecordedActionV1);
NORVANE_JSON_DEFINE(AgentSettingsFacetSummaryV1);
NORVANE_JSON_DEFINE(AgentSettingsSummaryEntryV1);
NORVANE_JSON_DEFINE(AgentSettingsSummaryV1);
NORVANE_JSON_DEFINE(AgentSettingsSummaryRequestV1);

bool valid(const AgentSettingsSummaryRequestV1& request) {
  if (request.context_ids.size() > summary_request_max_contexts) return false;
  std::set<std::string_view> seen;
  return std::ranges::all_of(request.context_ids, [&](const std::string& id) {
    return !id.empty() && id.size() <= summary_request_max_context_bytes && seen.insert(id).second;
  });
}

bool coherent(const AgentSettingsFacetSummaryV1& facet) {
  if (facet.native_checked) return false;
  using State = AgentSettingsSummaryStateV1;
  using Coverage = AgentSettingsSummaryCoverageV1;
  switch (facet.state) {
    case State::recorded:
      return facet.coverage == Coverage::complete && facet.action.has_value();
    case State::absent:
    case State::pending:
    case State::needs_attention:
      return facet.coverage == Coverage::complete && !facet.action;
    case State::unavailable:
      return facet.coverage == Coverage::unavailable && !facet.action;
    case State::not_ready:
      return facet.coverage == Coverage::not_ready && !facet.action;
  }
  return false;
}

std::expected<AcceptedSummaryEntries, std::string_view> accept_summary(const AgentSettingsSummaryRequestV1& request,
                                                                       const AgentSettingsSummaryV1& summary) {
  const std::set<std::string_view> asked(request.context_ids.begin(), request.context_ids.end());
  AcceptedSummaryEntries accepted;
  for (const auto& entry : summary.entries) {
    const bool answers_asked = asked.contains(entry.context_id);
    const bool facets_coherent =
        coherent(entry.model) && coherent(entry.collaboration) && coherent(entry.management_skill);
    if (!answers_asked || !facets_coherent || !accepted.emplace(entry.context_id, entry).second) {
      return std::unexpected(agent_status_unavailable_code);
    }
  }
  // Each accepted entry answers a distinct asked context, so as many entries as asked ids answer them all.
  if (accepted.size() != request.context_ids.size()) return std::unexpected(agent_status_unavailable_code);
  return accepted;
}

}  // namespace norvane_application_api::agent_settings
