#pragma once

#include <string_view>

#include "norvane/domain/publication/projection.hpp"

// Internal to the domain library.
namespace norvane_domain::routing {

// A decision service is named like a publication reference, but within 128 bytes.
inline bool valid_decision_service_id(std::string_view id) {
  return publication::valid_reference(id) && id.size() <= 128;
}

}  // namespace norvane_domain::routing
