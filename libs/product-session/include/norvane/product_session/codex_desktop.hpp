#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/session.hpp"

// Whether one agent context is a Codex Desktop installation the daemon configured successfully, and where
// that separate instance keeps its files. The launch reads the service status before and after the entry,
// and launches only what it read while nothing changed.
namespace norvane_product_session::codex_desktop {

using session::Result;
using session::agents::AgentEntry;
using session::agents::CodexDesktopInstanceViewV1;

inline constexpr std::string_view agent_status_unverified = "AGENT_STATUS_UNVERIFIED";
inline constexpr std::string_view codex_desktop_not_installed = "CODEX_DESKTOP_NOT_INSTALLED";
inline constexpr std::string_view codex_desktop_agent_id = "agent_codex_desktop";

// The instance to launch and the operation that configured it.
struct LaunchTarget {
  CodexDesktopInstanceViewV1 instance;
  std::string operation_id;
};

// The scanned entry of the context (exactly one) with its model status. Unlike the agent page's read, a
// status that cannot be had ends the read.
Result<std::vector<AgentEntry>> read_launch_entries(const session::Client& client,
                                                    const std::string& context_id);

// The checks in order: the context id, the native connection and the one entry, the installation, then the
// configuration the daemon reports for it.
std::expected<LaunchTarget, std::string_view> launch_target(const std::vector<AgentEntry>& entries,
                                                            std::string_view context_id, bool native_ready);

// The service read before the entries and the one read after must both be open for changes and name the
// same revisions and publication.
std::expected<void, std::string_view> require_current_service(const session::ClientServiceStatusV1& before,
                                                              const session::ClientServiceStatusV1& after);

}  // namespace norvane_product_session::codex_desktop
