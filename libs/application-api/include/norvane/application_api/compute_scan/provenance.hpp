#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// What ties the front end's choice back to what the daemon reported: the catalogue release a result was
// computed from, and the reference of a connection point a scan found. Both are read from objects only.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;

// The release of the connection catalogue behind a scan or a list of connection options. The desktop compares
// nothing in it: the digests are carried as read, unchecked, so that the release the front end was shown goes
// back to the daemon byte for byte.
struct ComputeCatalogProvenanceViewV1 {
  std::string product_release;
  std::string catalog_binding_id;
  std::uint64_t release_sequence = 0;
  CanonicalDigest connector_registry_digest;
  CanonicalDigest model_data_digest;
  CanonicalDigest cross_reference_digest;
  friend bool operator==(const ComputeCatalogProvenanceViewV1&, const ComputeCatalogProvenanceViewV1&) = default;
};
NORVANE_JSON_RECORD(ComputeCatalogProvenanceViewV1, "ComputeCatalogProvenanceViewV1", codec::object_only,
                    codec::field("product_release", &ComputeCatalogProvenanceViewV1::product_release),
                    codec::field("catalog_binding_id", &ComputeCatalogProvenanceViewV1::catalog_binding_id),
                    codec::field("release_sequence", &ComputeCatalogProvenanceViewV1::release_sequence),
                    codec::field("connector_registry_digest",
                                 &ComputeCatalogProvenanceViewV1::connector_registry_digest),
                    codec::field("model_data_digest", &ComputeCatalogProvenanceViewV1::model_data_digest),
                    codec::field("cross_reference_digest", &ComputeCatalogProvenanceViewV1::cross_reference_digest));

inline constexpr std::string_view discovery_ref_prefix = "discovery/";
inline constexpr std::string_view prepare_id_prefix = "desktop/";

// One connection point a scan found, at the revision of the discovery that found it. Read from the daemon in
// any form; only a reference the front end sends back for preparation must be `valid`.
struct ComputeDiscoveryRefV1 {
  std::string discovery_ref;
  std::uint64_t discovery_revision = 0;

  // "discovery/" and 64 lower-case hexadecimal digits, at a revision other than 0. The digits are not decoded
  // and the revision has no upper bound.
  bool valid() const;
  friend bool operator==(const ComputeDiscoveryRefV1&, const ComputeDiscoveryRefV1&) = default;
};
NORVANE_JSON_RECORD(ComputeDiscoveryRefV1, "ComputeDiscoveryRefV1", codec::object_only,
                    codec::field("discovery_ref", &ComputeDiscoveryRefV1::discovery_ref),
                    codec::field("discovery_revision", &ComputeDiscoveryRefV1::discovery_revision));

// Asks the daemon to turn a discovered connection point into a compute candidate. Only written; the host
// authority registers the operation under the canonical digest of exactly this written form.
struct PrepareDiscoveredModelConnectionRequestV1 {
  ComputeDiscoveryRefV1 discovery;
  // "desktop/" and the 64 digits of the reference.
  std::string prepare_id;

  // The request for a valid reference; none for any other, which must never reach the daemon.
  static std::optional<PrepareDiscoveredModelConnectionRequestV1> prepare(ComputeDiscoveryRefV1 discovery);
  // The canonical digest of the written request, under which the operation is registered.
  CanonicalDigest digest() const;
  friend bool operator==(const PrepareDiscoveredModelConnectionRequestV1&,
                         const PrepareDiscoveredModelConnectionRequestV1&) = default;
};
NORVANE_JSON_RECORD(PrepareDiscoveredModelConnectionRequestV1, "PrepareDiscoveredModelConnectionRequestV1",
                    codec::object_only,
                    codec::field("discovery", &PrepareDiscoveredModelConnectionRequestV1::discovery),
                    codec::field("prepare_id", &PrepareDiscoveredModelConnectionRequestV1::prepare_id));

}  // namespace norvane_application_api::compute_scan
