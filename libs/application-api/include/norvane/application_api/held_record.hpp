#pragma once

// A record the protocol carries that this library passes on without reading its fields is a held record of
// the codec: kept as the JSON it came in and written back unchanged.
#include "norvane/domain/json/codec/held.hpp"

namespace norvane_application_api {
using norvane_domain::json::codec::HeldForm;
using norvane_domain::json::codec::HeldRecord;
}  // namespace norvane_application_api
