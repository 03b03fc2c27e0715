/*
 * Defines the JSON codecs for the system status and the value period.
 */
#include "norvane/application_api/protocol/system_status.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(SystemStatusV1);
NORVANE_JSON_DEFINE(ValuePeriodV1);
}  // namespace norvane_application_api::protocol
