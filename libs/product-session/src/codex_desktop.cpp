/*
 * Reads one agent's installation and model settings through the session client and turns them into
 * a launch target for Codex Desktop. read_launch_entries scans a single context and attaches its
 * status; launch_target then judges those entries without any query and yields either a target or
 * an error code. require_current_service compares two service readings taken by the caller.
 * Nothing is stored here, so the caller carries entries and readings from one step to the next.
 */
#include "norvane/product_session/codex_desktop.hpp"

#include <algorithm>
#include <utility>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/product_session/agent_discovery.hpp"

namespace norvane_product_session::codex_desktop {

namespace {

namespace agent_settings = norvane_application_api::agent_settings;
using norvane_application_api::agent_settings::AgentModelSettingsStateV2;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;
using session::DesktopFailure;

bool installed(const AgentEntry& entry, std::string_view context_id) {
  // A status_error outweighs a listed surface: an entry that offers codex_desktop but carries an
  // error still counts as not installed.
  return entry.agent_id == codex_desktop_agent_id && entry.context_id == context_id && !entry.status_error &&
         std::ranges::find(entry.available_surfaces, AgentModelSurfaceV2::codex_desktop) !=
             entry.available_surfaces.end();
}

}  // namespace

Result<std::vector<AgentEntry>> read_launch_entries(const session::Client& client,
                                                    const std::string& context_id) {
  // Tested before the scan, so an invalid id sends no query.
  if (!session::agents::valid_context_id(context_id)) {
    return std::unexpected(DesktopFailure::from(session::agents::agent_input_invalid));
  }
  auto scanned = session::query<session::agents::Scan>(
      client, "ScanAgents", agent_settings::AgentScanRequestV1{context_id, std::nullopt});
  if (!scanned) return std::unexpected(std::move(scanned).error());
  auto& entries = scanned->agents;
  // One context was asked for, so no entry, two entries, or one entry with another id are all
  // refused. The size test comes first because front() on an empty vector is undefined.
  if (entries.size() != 1 || entries.front().context_id != context_id) {
    return std::unexpected(DesktopFailure::from(agent_status_unverified));
  }
  // Asks for the model projection because launch_target reads the status through
  // settings->model().
  agent_settings::AgentSettingsStatusRequestV2 request{
      .projection = agent_settings::AgentSettingsStatusProjectionV2::model,
      .include_skills = false,
      .native_target = std::nullopt,
      .schema_version = {2, 0},
      .context_id = context_id,
      .effective = std::nullopt};
  auto status =
      session::query<agent_settings::AgentSettingsStatusV2>(client, "GetAgentConnectionStatus", request);
  if (!status) return std::unexpected(std::move(status).error());
  entries.front().settings = std::move(*status);
  // entries is a reference into scanned, so a plain return would copy the vector.
  return std::move(entries);
}

std::expected<LaunchTarget, std::string_view> launch_target(const std::vector<AgentEntry>& entries,
                                                            std::string_view context_id, bool native_ready) {
  if (!session::agents::valid_context_id(context_id)) {
    return std::unexpected(session::agents::agent_input_invalid);
  }
  if (!native_ready || entries.size() != 1) return std::unexpected(agent_status_unverified);
  const AgentEntry& entry = entries.front();
  if (!installed(entry, context_id)) return std::unexpected(codex_desktop_not_installed);
  // Missing settings and settings without a model status both end as null, which the next test
  // refuses.
  const auto* status = entry.settings ? entry.settings->model() : nullptr;
  if (status == nullptr || status->context_id != context_id ||
      status->state != AgentModelSettingsStateV2::configured || status->operation_state != "succeeded" ||
      !status->current_selection) {
    return std::unexpected(agent_status_unverified);
  }
  // Both optionals are dereferenced below, so a configured, succeeded status without an operation
  // id is still unverified.
  if (!entry.codex_desktop || !status->operation_id) return std::unexpected(agent_status_unverified);
  return LaunchTarget{*entry.codex_desktop, *status->operation_id};
}

std::expected<void, std::string_view> require_current_service(const session::ClientServiceStatusV1& before,
                                                              const session::ClientServiceStatusV1& after) {
  if (!norvane_application_api::client_access::fit_for_launch(before, after)) {
    return std::unexpected(agent_status_unverified);
  }
  return {};
}

}  // namespace norvane_product_session::codex_desktop
