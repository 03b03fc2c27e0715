#pragma once

// Records of later subsystems that the protocol carries before their own models exist are held records of
// the codec.
#include "norvane/domain/json/codec/held.hpp"

namespace norvane_application_api {
using norvane_domain::json::codec::HeldForm;
using norvane_domain::json::codec::HeldRecord;
}  // namespace norvane_application_api
