#pragma once

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: carried whole until the decision-service connection records arrive.
namespace norvane_application_api::decision_connection {

// The model-connection check with network evidence; the client touches no member.
NORVANE_HELD_RECORD(ModelConnectionCheckViewV2, object_or_array);

}  // namespace norvane_application_api::decision_connection
