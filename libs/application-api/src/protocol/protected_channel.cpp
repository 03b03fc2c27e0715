/*
 * Defines the JSON codecs for the frames of the protected channel, their acknowledgement, and the
 * launcher's upgrade action, request and status.
 */
#include "norvane/application_api/protocol/protected_channel.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(GrantFrame);
NORVANE_JSON_DEFINE(ProtectedInputFrame);
NORVANE_JSON_DEFINE(ReleaseFrame);
NORVANE_JSON_DEFINE(Ack);
NORVANE_JSON_DEFINE(UpgradeAction);
NORVANE_JSON_DEFINE(LauncherUpgradeRequest);
NORVANE_JSON_DEFINE(LauncherUpgradeStatus);
}  // namespace norvane_application_api::protocol
