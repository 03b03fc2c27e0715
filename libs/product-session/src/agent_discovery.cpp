#include "norvane/product_session/agent_discovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "norvane/application_api/agent_settings/requests.hpp"

namespace norvane_product_session::session::agents {

namespace {

namespace agent_settings = norvane_application_api::agent_settings;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;

constexpr std::uint8_t valid_target = 255;

bool valid(const AgentNativeTargetV1& target) {
  return target.validate() == valid_target;
}

// What a look at one path found, links followed. Only a path that is not there is "missing": any other
// error (a component that is not a directory, a loop, a denied search) is unreadable.
enum class PathKind { missing, unreadable, directory, regular_file, other };

PathKind kind_of(const std::string& path) {
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return errno == ENOENT ? PathKind::missing : PathKind::unreadable;
  if (S_ISDIR(metadata.st_mode)) return PathKind::directory;
  if (S_ISREG(metadata.st_mode)) return PathKind::regular_file;
  return PathKind::other;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

HermesProfile profile_at(std::string root, bool explicit_search) {
  AgentNativeTargetV1 target(AgentNativeTargetV1::Hermes{std::move(root)});
  // The target rule also refuses text that is not UTF-8.
  if (!valid(target)) return HermesProfileUnavailable{std::nullopt, agent_profile_path_invalid};
  const std::string& path = std::get<AgentNativeTargetV1::Hermes>(target).config_root;
  auto unavailable = [&target](std::string_view code) -> HermesProfile {
    return HermesProfileUnavailable{target, code};
  };
  switch (kind_of(path)) {
    case PathKind::unreadable:
      return unavailable(agent_profile_unreadable);
    case PathKind::missing:
      return explicit_search ? unavailable(agent_profile_not_found) : HermesProfile(HermesProfileNone{});
    case PathKind::directory:
      break;
    case PathKind::regular_file:
    case PathKind::other:
      return unavailable(agent_profile_path_invalid);
  }
  const std::string config = path.ends_with('/') ? path + "config.yaml" : path + "/config.yaml";
  switch (kind_of(config)) {
    case PathKind::unreadable:
      return unavailable(agent_profile_unreadable);
    case PathKind::missing:
      return explicit_search ? unavailable(agent_profile_config_missing) : HermesProfile(HermesProfileNone{});
    case PathKind::regular_file:
      return HermesProfileFound{std::move(target)};
    case PathKind::directory:
    case PathKind::other:
      break;
  }
  return unavailable(agent_profile_path_invalid);
}

Result<std::vector<AgentEntry>> scan(const Client& client, std::optional<std::string> context_id,
                                     std::optional<AgentNativeTargetV1> target) {
  auto scanned = query<Scan>(client, "ScanAgents",
                             agent_settings::AgentScanRequestV1{std::move(context_id), std::move(target)});
  if (!scanned) return std::unexpected(std::move(scanned).error());
  return std::move(scanned->agents);
}

// Every Hermes target is scanned; a scan that fails in any way stands as the unavailable entry.
void merge_hermes_scans(const Client& client, std::vector<AgentEntry>& entries,
                        const std::vector<AgentNativeTargetV1>& targets) {
  for (const auto& target : targets) {
    auto scanned = scan(client, std::nullopt, target);
    if (!scanned) {
      merge_entry(entries, unavailable_hermes_entry(target, agent_status_unavailable));
      continue;
    }
    for (auto& entry : *scanned) merge_entry(entries, std::move(entry));
  }
}

// The entry's full status, skills included; its failure only marks the entry.
void fill_settings(const Client& client, AgentEntry& entry) {
  agent_settings::AgentSettingsStatusRequestV2 request{
      .projection = agent_settings::AgentSettingsStatusProjectionV2::full,
      .include_skills = true,
      .native_target = entry.native_target,
      .schema_version = {2, 0},
      .context_id = *entry.context_id,
      .effective = std::nullopt};
  auto status = query<AgentSettingsStatusV2>(client, "GetAgentConnectionStatus", request);
  if (!status) {
    entry.status_error = std::string(agent_status_unavailable);
    return;
  }
  entry.settings = std::move(*status);
}

Result<std::vector<AgentEntry>> entries_to_read(const Client& client,
                                                const std::vector<AgentNativeTargetV1>& targets,
                                                const std::optional<std::string>& context_id) {
  if (!context_id) return discover_agent_entries(client, targets);
  if (!valid_context_id(*context_id) || targets.size() > 1 || !std::ranges::all_of(targets, valid)) {
    return std::unexpected(DesktopFailure::from(agent_input_invalid));
  }
  std::optional<AgentNativeTargetV1> target;
  if (!targets.empty()) target = targets.front();
  auto scanned = scan(client, context_id, std::move(target));
  if (!scanned) return std::unexpected(std::move(scanned).error());
  if (scanned->size() != 1 || scanned->front().context_id != context_id) {
    return std::unexpected(DesktopFailure::from(agent_status_unavailable));
  }
  return std::move(*scanned);
}

}  // namespace

bool valid_context_id(std::string_view context_id) {
  return !context_id.empty() && context_id.size() <= max_context_id_bytes;
}

HermesProfile default_hermes_profile() {
  if (auto explicit_root = environment("HERMES_HOME"); explicit_root && !explicit_root->empty()) {
    return profile_at(std::move(*explicit_root), true);
  }
  auto home = environment("HOME");
  if (!home) return HermesProfileNone{};
  // Joined as a path is: a home that ends in "/" gets no second one, an empty home leaves a relative path.
  std::string root = home->empty() || home->ends_with('/') ? *home + ".hermes" : *home + "/.hermes";
  return profile_at(std::move(root), false);
}

AgentEntry unavailable_hermes_entry(std::optional<AgentNativeTargetV1> target, std::string_view code) {
  AgentEntry entry;
  entry.native_target = std::move(target);
  entry.agent_id = std::string(hermes_agent_id);
  entry.configuration_state = "profile_unavailable";
  entry.available_surfaces = {AgentModelSurfaceV2::hermes_cli};
  entry.status_error = std::string(code);
  return entry;
}

void merge_entry(std::vector<AgentEntry>& entries, AgentEntry entry) {
  std::erase_if(entries, [&entry](const AgentEntry& held) {
    if (held.agent_id != entry.agent_id) return false;
    const bool same_context = held.context_id && entry.context_id && *held.context_id == *entry.context_id;
    const bool same_target =
        held.native_target && entry.native_target && *held.native_target == *entry.native_target;
    return same_context || same_target;
  });
  entries.push_back(std::move(entry));
}

Result<std::vector<AgentEntry>> discover_agent_entries(const Client& client,
                                                       const std::vector<AgentNativeTargetV1>& targets) {
  if (targets.size() > max_native_targets || !std::ranges::all_of(targets, valid)) {
    return std::unexpected(DesktopFailure::from(agent_input_invalid));
  }
  auto listed = query<Scan>(client, "ListAgents", ClientEmptyRequestV1{});
  if (!listed) return std::unexpected(std::move(listed).error());
  std::vector<AgentEntry> entries = std::move(listed->agents);

  if (!targets.empty()) {
    merge_hermes_scans(client, entries, targets);
    return entries;
  }
  auto profile = default_hermes_profile();
  if (auto* found = std::get_if<HermesProfileFound>(&profile)) {
    merge_hermes_scans(client, entries, {found->target});
  } else if (auto* unavailable = std::get_if<HermesProfileUnavailable>(&profile)) {
    merge_entry(entries, unavailable_hermes_entry(std::move(unavailable->target), unavailable->code));
  }
  return entries;
}

Result<std::vector<AgentEntry>> read_agent_entries_for_context(
    const Client& client, const std::vector<AgentNativeTargetV1>& targets,
    const std::optional<std::string>& context_id) {
  auto entries = entries_to_read(client, targets, context_id);
  if (!entries) return entries;
  for (auto& entry : *entries) {
    if (entry.context_id) fill_settings(client, entry);
  }
  return entries;
}

}  // namespace norvane_product_session::session::agents
