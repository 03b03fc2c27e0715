#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "decision_service_id.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

// Internal to the domain library: the checks that changes of every decision-service version share.
namespace norvane_domain::routing {

// A saved service replaces exactly the expected revision, and its revision is the next one; a change that
// expects the last revision can carry no service, since the next one does not exist. A deletion names an
// existing revision. Source identifiers are compared byte for byte: two that differ only in case are two
// sources.
template <class Service>
bool valid_service_change(std::string_view id, std::uint64_t expected_revision, const std::optional<Service>& service,
                          const std::vector<DecisionExpectedSourceRevisionV1>& sources) {
  if (!valid_decision_service_id(id)) return false;
  if (service) {
    if (!service->validate() || service->id != id) return false;
    if (expected_revision == std::numeric_limits<std::uint64_t>::max()) return false;
    if (service->revision != expected_revision + 1) return false;
  } else if (expected_revision == 0) {
    return false;
  }
  std::set<std::string_view> seen;
  for (const auto& source : sources) {
    if (!valid_decision_service_id(source.source_id) || source.revision == 0) return false;
    if (!seen.insert(source.source_id).second) return false;
  }
  return true;
}

}  // namespace norvane_domain::routing
