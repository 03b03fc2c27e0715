#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/session.hpp"

// The agents the page shows: the daemon's list, completed by the Hermes profile found on this disk and
// scanned by the daemon; and the entries of one agent context with their connection status.
namespace norvane_product_session::session::agents {

inline constexpr std::string_view agent_status_unavailable = "AGENT_STATUS_UNAVAILABLE";
inline constexpr std::string_view agent_profile_path_invalid = "AGENT_PROFILE_PATH_INVALID";
inline constexpr std::string_view agent_profile_not_found = "AGENT_PROFILE_NOT_FOUND";
inline constexpr std::string_view agent_profile_config_missing = "AGENT_PROFILE_CONFIG_MISSING";
inline constexpr std::string_view agent_profile_unreadable = "AGENT_PROFILE_UNREADABLE";
inline constexpr std::string_view hermes_agent_id = "agent_hermes_default";

// At most this many native targets per discovery.
inline constexpr std::size_t max_native_targets = 128;
// An agent context id is 1 to this many bytes.
inline constexpr std::size_t max_context_id_bytes = 256;

// What the local disk says about the Hermes profile: nothing to show, a profile to scan, or one that is
// there in name only (with its directory when the path itself was usable).
struct HermesProfileNone {
  friend bool operator==(const HermesProfileNone&, const HermesProfileNone&) = default;
};
struct HermesProfileFound {
  AgentNativeTargetV1 target;
  friend bool operator==(const HermesProfileFound&, const HermesProfileFound&) = default;
};
struct HermesProfileUnavailable {
  std::optional<AgentNativeTargetV1> target;
  std::string_view code;
  friend bool operator==(const HermesProfileUnavailable&, const HermesProfileUnavailable&) = default;
};
using HermesProfile = std::variant<HermesProfileNone, HermesProfileFound, HermesProfileUnavailable>;

// HERMES_HOME when set and not empty (a missing profile is then reported), else HOME joined with ".hermes"
// (a missing profile is then simply not shown). The path is checked before the disk is touched; links are
// followed.
HermesProfile default_hermes_profile();

// The entry shown for a Hermes profile that cannot be used, with `code` as its status error.
AgentEntry unavailable_hermes_entry(std::optional<AgentNativeTargetV1> target, std::string_view code);

// Drops every entry of the same agent for the same context or the same native target, then appends `entry`.
void merge_entry(std::vector<AgentEntry>& entries, AgentEntry entry);

// The listed agents, each Hermes target (the given ones, else the local profile's) scanned and merged in.
// Only bad targets and a failed list fail it; a Hermes profile or scan that fails becomes an entry.
Result<std::vector<AgentEntry>> discover_agent_entries(const Client& client,
                                                       const std::vector<AgentNativeTargetV1>& targets);

// The scanned entry of `context_id` (at most one target), or without a context the discovered entries; then
// each entry with a context gets its full status, skills included. A status that cannot be had marks only
// its entry.
Result<std::vector<AgentEntry>> read_agent_entries_for_context(
    const Client& client, const std::vector<AgentNativeTargetV1>& targets,
    const std::optional<std::string>& context_id);

// 1 to 256 bytes.
bool valid_context_id(std::string_view context_id);

}  // namespace norvane_product_session::session::agents
