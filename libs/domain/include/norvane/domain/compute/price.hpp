#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// The schedule under which a price applies. The daemon computes and applies schedules; the desktop carries
// them from its replies to the front end and never evaluates one, so no relation between the members is
// checked (an end before its start is carried as it came).
namespace norvane_domain::compute::price {

namespace codec = json::codec;

struct PriceScheduleV1 {
  std::string timezone_id;
  std::string timezone_data_revision;
  std::string schedule_compile_version;
  std::int64_t effective_from = 0;
  std::int64_t effective_until = 0;
  std::int16_t utc_offset_minutes = 0;
  std::set<std::uint8_t> weekdays;  // read in any order with repeats, written ascending once each
  std::uint16_t start_minute = 0;
  std::uint16_t end_minute = 0;
};
NORVANE_JSON_RECORD(PriceScheduleV1, "PriceScheduleV1", codec::object_only,
                    codec::field("timezone_id", &PriceScheduleV1::timezone_id),
                    codec::field("timezone_data_revision", &PriceScheduleV1::timezone_data_revision),
                    codec::field("schedule_compile_version", &PriceScheduleV1::schedule_compile_version),
                    codec::field("effective_from", &PriceScheduleV1::effective_from),
                    codec::field("effective_until", &PriceScheduleV1::effective_until),
                    codec::field("utc_offset_minutes", &PriceScheduleV1::utc_offset_minutes),
                    codec::field("weekdays", &PriceScheduleV1::weekdays),
                    codec::field("start_minute", &PriceScheduleV1::start_minute),
                    codec::field("end_minute", &PriceScheduleV1::end_minute));

}  // namespace norvane_domain::compute::price
