#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// Why a read of the daemon's observations failed and when to try again. It rides in the error record
// ("observation_read"); the desktop passes it on and never acts on it. Strict inside the lenient error
// record: a member it does not know makes the whole error unreadable.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;

enum class ObservationReadFailureReasonV1 : unsigned char {
  timeout,
  reader_busy,
  index_unavailable,
  storage_unavailable
};
NORVANE_JSON_ENUM(ObservationReadFailureReasonV1, "ObservationReadFailureReasonV1", codec::EnumOptions{},
                  {ObservationReadFailureReasonV1::timeout, "timeout"},
                  {ObservationReadFailureReasonV1::reader_busy, "reader_busy"},
                  {ObservationReadFailureReasonV1::index_unavailable, "index_unavailable"},
                  {ObservationReadFailureReasonV1::storage_unavailable, "storage_unavailable"});

struct ObservationReadFailureV1 {
  ObservationReadFailureReasonV1 reason{};
  std::uint32_t retry_after_ms = 0;
  std::string action;  // the daemon's own text
  friend bool operator==(const ObservationReadFailureV1&, const ObservationReadFailureV1&) = default;
};
NORVANE_JSON_RECORD(ObservationReadFailureV1, "ObservationReadFailureV1", codec::strict,
                    codec::field("reason", &ObservationReadFailureV1::reason),
                    codec::field("retry_after_ms", &ObservationReadFailureV1::retry_after_ms),
                    codec::field("action", &ObservationReadFailureV1::action));

}  // namespace norvane_application_api::observation_read
