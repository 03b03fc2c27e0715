#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "norvane/domain/json/codec.hpp"

// The largest number of bytes the observation store may keep active, or no limit. The page must say which:
// "max_active_bytes" is required, and null is how it lifts the limit.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;

// None is no limit; a limit is never 0. Its own member type, because it is required and yet takes null,
// which an optional member cannot say.
struct ObservationCapacityLimit {
  std::optional<std::uint64_t> bytes;
  friend bool operator==(const ObservationCapacityLimit&, const ObservationCapacityLimit&) = default;
};

inline constexpr std::string_view capacity_not_positive = "capacity must be positive or null";

struct ObservationCapacityUpdateV1 {
  ObservationCapacityLimit max_active_bytes;
  friend bool operator==(const ObservationCapacityUpdateV1&, const ObservationCapacityUpdateV1&) = default;
};
NORVANE_JSON_RECORD(ObservationCapacityUpdateV1, "ObservationCapacityUpdateV1", codec::strict,
                    codec::field("max_active_bytes", &ObservationCapacityUpdateV1::max_active_bytes));

}  // namespace norvane_application_api::observation_read

namespace norvane_domain::json::codec {

// Null is no limit; 0 is refused with its own text; anything else reads as a u64 does (a negative number an
// invalid value, a fraction, an exponent or another type a type error). Written as the number or null.
template <>
struct Codec<norvane_application_api::observation_read::ObservationCapacityLimit> {
  using Limit = norvane_application_api::observation_read::ObservationCapacityLimit;
  static Result<Limit> read(const Node& node, const ReadContext& context);
  static void write(const Limit& value, Writer& writer);
};

}  // namespace norvane_domain::json::codec
