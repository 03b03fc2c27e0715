#pragma once

#include <string>

#include "norvane/application_api/compute_change/candidate_ref.hpp"

namespace norvane_application_api::compute_change::test_support {

// The outcome of a shape check as a table cell: "ok" or the kind's name.
inline std::string shape_text(const ShapeChecked& checked) {
  if (checked) return "ok";
  switch (checked.error()) {
    case ComputeShapeError::wrong_schema:
      return "WrongSchema";
    case ComputeShapeError::invalid_shape:
      return "InvalidShape";
    case ComputeShapeError::invalid_validation:
      return "InvalidValidation";
  }
  return "?";
}

}  // namespace norvane_application_api::compute_change::test_support
