#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

// The upgrade control records exchanged with a spawned daemon over its protected channel: the desktop asks
// it to pause for a bundle swap, reads its state, or withdraws the request.
namespace norvane_host_runtime::upgrade {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view upgrade_request_schema = "norvane.launcher-upgrade/v1";
inline constexpr std::string_view upgrade_status_schema = "norvane.launcher-upgrade-status/v1";

enum class UpgradeAction : unsigned char { prepare, status, cancel };
NORVANE_JSON_ENUM(UpgradeAction, "UpgradeAction", codec::EnumOptions{}, {UpgradeAction::prepare, "prepare"},
                  {UpgradeAction::status, "status"}, {UpgradeAction::cancel, "cancel"});

// Written only.
struct LauncherUpgradeRequest {
  std::string schema{upgrade_request_schema};
  std::string registration_id;
  UpgradeAction action{};
};
NORVANE_JSON_RECORD(LauncherUpgradeRequest, "LauncherUpgradeRequest", codec::strict,
                    codec::field("schema", &LauncherUpgradeRequest::schema),
                    codec::field("registration_id", &LauncherUpgradeRequest::registration_id),
                    codec::field("action", &LauncherUpgradeRequest::action));

// Read only. Idle when paused with neither calls nor tasks active.
struct LauncherUpgradeStatus {
  std::string schema;
  std::string registration_id;
  bool paused = false;
  std::uint64_t active_calls = 0;
  std::uint64_t active_tasks = 0;

  bool idle() const { return paused && active_calls == 0 && active_tasks == 0; }
  friend bool operator==(const LauncherUpgradeStatus&, const LauncherUpgradeStatus&) = default;
};
NORVANE_JSON_RECORD(LauncherUpgradeStatus, "LauncherUpgradeStatus", codec::strict,
                    codec::field("schema", &LauncherUpgradeStatus::schema),
                    codec::field("registration_id", &LauncherUpgradeStatus::registration_id),
                    codec::field("paused", &LauncherUpgradeStatus::paused),
                    codec::field("active_calls", &LauncherUpgradeStatus::active_calls),
                    codec::field("active_tasks", &LauncherUpgradeStatus::active_tasks));

}  // namespace norvane_host_runtime::upgrade
