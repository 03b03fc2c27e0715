#pragma once

#include <string_view>

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: why an observation read failed, carried whole by the error record. Its members and
// rules arrive with the observation read records.
namespace norvane_application_api::observation_read {

struct ObservationReadFailureV1 : HeldRecord {
  static constexpr std::string_view record_name = "ObservationReadFailureV1";
  static constexpr HeldForm form = HeldForm::object;
};

}  // namespace norvane_application_api::observation_read
