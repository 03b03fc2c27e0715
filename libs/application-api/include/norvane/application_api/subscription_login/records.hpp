#pragma once

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: carried whole until the subscription login records arrive. The client neither
// validates nor changes the request.
namespace norvane_application_api::subscription_login {

// Tagged by "action".
NORVANE_HELD_RECORD(ComputeSubscriptionLoginRequestV1, object);
NORVANE_HELD_RECORD(ComputeSubscriptionLoginResultV1, object_or_array);

}  // namespace norvane_application_api::subscription_login
