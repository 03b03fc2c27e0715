#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"

// The value summary of the requests recorded in a time range ("value" view). Every member is always written,
// a none as null: the written form is digested with the read request.
namespace norvane_domain::observation::value_summary {

namespace codec = json::codec;
using codec::field;

struct ObservationValueQueryV2 {
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::optional<identity::SessionId> session_id;
  std::optional<std::string> plan_id;
  std::optional<std::string> currency;  // none leaves the currency to the daemon
  friend bool operator==(const ObservationValueQueryV2&, const ObservationValueQueryV2&) = default;
};
NORVANE_JSON_RECORD(ObservationValueQueryV2, "ObservationValueQueryV2", codec::strict,
                    field("from_ms", &ObservationValueQueryV2::from_ms),
                    field("to_ms", &ObservationValueQueryV2::to_ms),
                    field("session_id", &ObservationValueQueryV2::session_id).write_null(),
                    field("plan_id", &ObservationValueQueryV2::plan_id).write_null(),
                    field("currency", &ObservationValueQueryV2::currency).write_null());

}  // namespace norvane_domain::observation::value_summary
