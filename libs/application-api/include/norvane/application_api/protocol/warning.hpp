#pragma once

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// The two lists every reply carries beside its data. The desktop never interprets them: it reads them with
// the envelope and writes them on where the envelope goes on.
namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;

struct WarningV1 {
  std::string code;
  // Names the schema of the warning's details; the details themselves do not travel.
  std::string details_schema;
  friend bool operator==(const WarningV1&, const WarningV1&) = default;
};
NORVANE_JSON_RECORD(WarningV1, "WarningV1", codec::lenient, codec::field("code", &WarningV1::code),
                    codec::field("details_schema", &WarningV1::details_schema));

struct NextActionV1 {
  std::string command_id;
  // Any JSON, null included; kept as read, members in their read order.
  norvane_domain::json::Value input;
  std::string reason_code;
  friend bool operator==(const NextActionV1& a, const NextActionV1& b) {
    return a.command_id == b.command_id && norvane_domain::json::equal(a.input, b.input) &&
           a.reason_code == b.reason_code;
  }
};
NORVANE_JSON_RECORD(NextActionV1, "NextActionV1", codec::lenient,
                    codec::field("command_id", &NextActionV1::command_id),
                    codec::field("input", &NextActionV1::input),
                    codec::field("reason_code", &NextActionV1::reason_code));

}  // namespace norvane_application_api::protocol
