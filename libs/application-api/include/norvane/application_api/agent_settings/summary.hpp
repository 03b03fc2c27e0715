#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The home page's summary of the three settings facets of several agent contexts. The daemon computes every
// value; the desktop only checks that the summary answers what it asked, coherently, before it shows it.
namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class AgentSettingsSummaryStateV1 : std::uint8_t {
  absent,
  recorded,
  pending,
  needs_attention,
  unavailable,
  not_ready,
};
NORVANE_JSON_ENUM(AgentSettingsSummaryStateV1, "AgentSettingsSummaryStateV1", codec::EnumOptions{},
                  {AgentSettingsSummaryStateV1::absent, "absent"},
                  {AgentSettingsSummaryStateV1::recorded, "recorded"},
                  {AgentSettingsSummaryStateV1::pending, "pending"},
                  {AgentSettingsSummaryStateV1::needs_attention, "needs_attention"},
                  {AgentSettingsSummaryStateV1::unavailable, "unavailable"},
                  {AgentSettingsSummaryStateV1::not_ready, "not_ready"});

enum class AgentSettingsSummaryCoverageV1 : std::uint8_t { complete, unavailable, not_ready };
NORVANE_JSON_ENUM(AgentSettingsSummaryCoverageV1, "AgentSettingsSummaryCoverageV1", codec::EnumOptions{},
                  {AgentSettingsSummaryCoverageV1::complete, "complete"},
                  {AgentSettingsSummaryCoverageV1::unavailable, "unavailable"},
                  {AgentSettingsSummaryCoverageV1::not_ready, "not_ready"});

// The kind of change on record for a facet: the two changes a facet intent can ask for.
enum class AgentSettingsRecordedActionV1 : std::uint8_t { configure, restore };
NORVANE_JSON_ENUM(AgentSettingsRecordedActionV1, "AgentSettingsRecordedActionV1", codec::EnumOptions{},
                  {AgentSettingsRecordedActionV1::configure, "configure"},
                  {AgentSettingsRecordedActionV1::restore, "restore"});

// Every member is written, `action` as null when none; the array form needs all four elements.
struct AgentSettingsFacetSummaryV1 {
  AgentSettingsSummaryStateV1 state = AgentSettingsSummaryStateV1::absent;
  AgentSettingsSummaryCoverageV1 coverage = AgentSettingsSummaryCoverageV1::complete;
  std::optional<AgentSettingsRecordedActionV1> action;
  bool native_checked = false;
};
NORVANE_JSON_RECORD(AgentSettingsFacetSummaryV1, "AgentSettingsFacetSummaryV1", codec::strict,
                    field("state", &AgentSettingsFacetSummaryV1::state),
                    field("coverage", &AgentSettingsFacetSummaryV1::coverage),
                    field("action", &AgentSettingsFacetSummaryV1::action).write_null(),
                    field("native_checked", &AgentSettingsFacetSummaryV1::native_checked));

struct AgentSettingsSummaryEntryV1 {
  std::string context_id;
  AgentSettingsFacetSummaryV1 model;
  AgentSettingsFacetSummaryV1 collaboration;
  AgentSettingsFacetSummaryV1 management_skill;
};
NORVANE_JSON_RECORD(AgentSettingsSummaryEntryV1, "AgentSettingsSummaryEntryV1", codec::strict,
                    field("context_id", &AgentSettingsSummaryEntryV1::context_id),
                    field("model", &AgentSettingsSummaryEntryV1::model),
                    field("collaboration", &AgentSettingsSummaryEntryV1::collaboration),
                    field("management_skill", &AgentSettingsSummaryEntryV1::management_skill));

// The reply data of "GetAgentSettingsSummary"; read only. The reader bounds nothing: the request does.
struct AgentSettingsSummaryV1 {
  std::vector<AgentSettingsSummaryEntryV1> entries;
};
NORVANE_JSON_RECORD(AgentSettingsSummaryV1, "AgentSettingsSummaryV1", codec::strict,
                    field("entries", &AgentSettingsSummaryV1::entries));

inline constexpr std::string_view agent_input_invalid_code = "AGENT_INPUT_INVALID";
inline constexpr std::string_view agent_status_unavailable_code = "AGENT_STATUS_UNAVAILABLE";

// The payload of "GetAgentSettingsSummary". Reading it bounds nothing; `valid` is asked before it is sent.
struct AgentSettingsSummaryRequestV1 {
  std::vector<std::string> context_ids;
};
NORVANE_JSON_RECORD(AgentSettingsSummaryRequestV1, "AgentSettingsSummaryRequestV1", codec::strict,
                    field("context_ids", &AgentSettingsSummaryRequestV1::context_ids));

inline constexpr std::size_t summary_request_max_contexts = 128;
inline constexpr std::size_t summary_request_max_context_bytes = 256;

// At most 128 context ids, each 1 to 256 bytes, no two equal byte for byte. An invalid request fails the
// home summary with "AGENT_INPUT_INVALID" before anything is sent.
bool valid(const AgentSettingsSummaryRequestV1& request);

// The coherence table of a facet summary: its state, coverage and action agree, and it does not rest on a
// native check.
bool coherent(const AgentSettingsFacetSummaryV1& facet);

// The accepted entries by context id, or the code "AGENT_STATUS_UNAVAILABLE" when the summary answers a
// context that was not asked, one twice, not every one, or carries an incoherent facet. No partial summary.
using AcceptedSummaryEntries = std::map<std::string, AgentSettingsSummaryEntryV1>;
std::expected<AcceptedSummaryEntries, std::string_view> accept_summary(const AgentSettingsSummaryRequestV1& request, const AgentSettingsSummaryV1& summary);

}  // namespace norvane_application_api::agent_settings
