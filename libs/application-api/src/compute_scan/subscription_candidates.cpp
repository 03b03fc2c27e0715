/*
 * Defines the JSON codecs for subscription candidates and related save and check requests, and
 * builds a candidates query from optional arguments.
 */
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {

NORVANE_JSON_DEFINE(ComputeSavedSubscriptionSourceV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionCandidatesQueryV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionDiscoveryStateV2);
NORVANE_JSON_DEFINE(ComputeSubscriptionCandidatesV2);
NORVANE_JSON_DEFINE(ComputeSavePreviewRequestV2);
NORVANE_JSON_DEFINE(ComputeSaveResultQueryV2);
NORVANE_JSON_DEFINE(ComputeSubscriptionCheckPreviewRequestV2);

// A returned nullopt means the arguments clash, not that no source was named. Source "s1" with
// revision 3 gives a saved-source query; "s1" alone, or the pair with native_only true, is
// refused.
std::optional<ComputeSubscriptionCandidatesQueryV1> ComputeSubscriptionCandidatesQueryV1::from_arguments(
    std::optional<std::string> source_id, std::optional<std::uint64_t> expected_source_revision,
    std::optional<bool> native_only) {
  const bool native = native_only.value_or(false);
  // With neither argument the query names no source, and only here can native be true.
  if (!source_id && !expected_source_revision) return ComputeSubscriptionCandidatesQueryV1{std::nullopt, native};
  if (!source_id || !expected_source_revision || native) return std::nullopt;
  return ComputeSubscriptionCandidatesQueryV1{
      ComputeSavedSubscriptionSourceV1{std::move(*source_id), *expected_source_revision}, false};
}

}  // namespace norvane_application_api::compute_scan
