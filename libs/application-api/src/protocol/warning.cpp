/*
 * Defines the JSON codecs for warnings and suggested next actions.
 */
#include "norvane/application_api/protocol/warning.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(WarningV1);
NORVANE_JSON_DEFINE(NextActionV1);
}  // namespace norvane_application_api::protocol
