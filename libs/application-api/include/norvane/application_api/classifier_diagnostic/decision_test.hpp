#pragma once

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: carried whole until the plan authoring records arrive. The trusted authority only
// digests it.
namespace norvane_application_api::classifier_diagnostic {

// The request to test a classifier decision.
NORVANE_HELD_RECORD(ClassifierDecisionTestRequestV1, object);

}  // namespace norvane_application_api::classifier_diagnostic
