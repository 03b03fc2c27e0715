#pragma once

#include <span>

namespace norvane_desktop::bridge {

// The decision API contract, the OpenAPI document of the HTTP service a user may run as an outside decision
// service: pretty-printed JSON with a final line break, built into the executable and saved as it is held.
std::span<const unsigned char> decision_api_contract_json();

}  // namespace norvane_desktop::bridge
