/*
 * Applies the JSON codec macro to the upgrade action, launcher request and launcher status types.
 */
#include "norvane/host_runtime/upgrade.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_host_runtime::upgrade {
NORVANE_JSON_DEFINE(UpgradeAction);
NORVANE_JSON_DEFINE(LauncherUpgradeRequest);
NORVANE_JSON_DEFINE(LauncherUpgradeStatus);
}  // namespace norvane_host_runtime::upgrade
