/*
 * Defines the JSON codecs for catalog provenance and discovery references, and prepares a model
 * connection request from a discovery. The prepare id is derived from a reference that has passed
 * valid(), and digest() covers the finished request.
 */
#include "norvane/application_api/compute_scan/provenance.hpp"

#include <algorithm>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_application_api::compute_scan {

NORVANE_JSON_DEFINE(ComputeCatalogProvenanceViewV1);
NORVANE_JSON_DEFINE(ComputeDiscoveryRefV1);
NORVANE_JSON_DEFINE(PrepareDiscoveredModelConnectionRequestV1);

namespace {
constexpr std::size_t discovery_digits = 64;
}  // namespace

// Accepts the prefix followed by exactly 64 lowercase hex digits, with a nonzero revision;
// uppercase digits are refused.
bool ComputeDiscoveryRefV1::valid() const {
  const std::string_view text = discovery_ref;
  if (!text.starts_with(discovery_ref_prefix)) return false;
  if (text.size() != discovery_ref_prefix.size() + discovery_digits) return false;
  const auto digits = text.substr(discovery_ref_prefix.size());
  return std::ranges::all_of(digits, norvane_domain::text::is_lower_hex_digit) && discovery_revision != 0;
}

std::optional<PrepareDiscoveredModelConnectionRequestV1> PrepareDiscoveredModelConnectionRequestV1::prepare(
    ComputeDiscoveryRefV1 discovery) {
  if (!discovery.valid()) return std::nullopt;
  // Swaps the prefix and keeps the 64 digits, so the same reference gives the same id. The
  // revision plays no part in it.
  std::string prepare_id(prepare_id_prefix);
  // Copies the digits before discovery is moved from below.
  prepare_id += std::string_view(discovery.discovery_ref).substr(discovery_ref_prefix.size());
  return PrepareDiscoveredModelConnectionRequestV1{std::move(discovery), std::move(prepare_id)};
}

CanonicalDigest PrepareDiscoveredModelConnectionRequestV1::digest() const {
  return CanonicalDigest::of(codec::to_value(*this));
}

}  // namespace norvane_application_api::compute_scan
