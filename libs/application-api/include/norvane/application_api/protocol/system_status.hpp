#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec.hpp"

namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;

// The daemon's report of its overall state ("GetSystemStatus"). Read only. The texts are the daemon's;
// the desktop compares only two of them.
struct SystemStatusV1 {
  std::string schema;
  std::string daemon;
  std::string local_control;
  std::string control_store;
  std::string observation_store;
  std::string discovery;
  std::string gateway;
  std::uint64_t setup_revision = 0;
  std::uint64_t recoverable_operations = 0;
};
NORVANE_JSON_RECORD(SystemStatusV1, "SystemStatusV1", codec::strict,
                    codec::field("schema", &SystemStatusV1::schema),
                    codec::field("daemon", &SystemStatusV1::daemon),
                    codec::field("local_control", &SystemStatusV1::local_control),
                    codec::field("control_store", &SystemStatusV1::control_store),
                    codec::field("observation_store", &SystemStatusV1::observation_store),
                    codec::field("discovery", &SystemStatusV1::discovery),
                    codec::field("gateway", &SystemStatusV1::gateway),
                    codec::field("setup_revision", &SystemStatusV1::setup_revision),
                    codec::field("recoverable_operations", &SystemStatusV1::recoverable_operations));

// The self-update's recovery goes ahead only against a daemon running every role with its gateway ready;
// both texts compared exactly.
inline bool ready_for_recovery(const SystemStatusV1& status) {
  return status.daemon == "role_all" && status.gateway == "ready";
}

// The reporting period of the observation value views. Where it is optional, null is no period and no
// period is written as null.
enum class ValuePeriodV1 : unsigned char { today, seven_days, thirty_days };
NORVANE_JSON_ENUM(ValuePeriodV1, "ValuePeriodV1", codec::EnumOptions{}, {ValuePeriodV1::today, "today"},
                  {ValuePeriodV1::seven_days, "seven_days"}, {ValuePeriodV1::thirty_days, "thirty_days"});

}  // namespace norvane_application_api::protocol
