/*
 * Defines the JSON codecs for the management query and snapshot, and answers two lookups on a
 * snapshot: a source by its id, and the subscription mode recorded for a source.
 */
#include "norvane/application_api/compute_read_model/management.hpp"

#include <algorithm>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {

NORVANE_JSON_DEFINE(ComputeManagementQueryV2);
NORVANE_JSON_DEFINE(ComputeManagementRuntimeReadStateV2);
NORVANE_JSON_DEFINE(ComputeSubscriptionModeV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionModeViewV1);
NORVANE_JSON_DEFINE(ComputeManagementSnapshotV3);

// Returns null for an unknown id; otherwise the pointer aims into this snapshot's sources and must
// not outlive it.
const ComputeManagedSourceViewV2* ComputeManagementSnapshotV3::source(std::string_view source_id) const {
  const auto found = std::ranges::find(sources, source_id, &ComputeManagedSourceViewV2::source_id);
  return found == sources.end() ? nullptr : &*found;
}

std::optional<ComputeSubscriptionModeV1> ComputeManagementSnapshotV3::subscription_mode(
    const ComputeManagedSourceViewV2& source) const {
  // The revision must match too: a mode recorded at revision 4 says nothing about the source at
  // revision 5, which yields nullopt.
  const auto applies = [&](const ComputeSubscriptionModeViewV1& entry) {
    return entry.source_id == source.source_id && entry.source_revision == source.revision;
  };
  const auto found = std::ranges::find_if(subscription_modes, applies);
  if (found == subscription_modes.end()) return std::nullopt;
  return found->mode;
}

}  // namespace norvane_application_api::compute_read_model
