/*
 * Validates a compute management target and derives stable identifiers for targets and managed
 * keys. An identifier is a fixed prefix followed by leading hex digits of the canonical digest of
 * a JSON array. The array starts with a label of its own kind, which keeps target inputs and key
 * inputs apart. The order, types and spelling of the array's elements all enter the digest, so
 * changing any of them changes the identifiers.
 */
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/compute/managed_identity.hpp"
#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::compute {
namespace {

// "compute-target/" or "credential/managed-" and the first `digits` hex digits of an array's digest.
std::string derived_identifier(std::string_view prefix, const json::Value& array, std::size_t digits) {
  const change::CanonicalDigest digest = change::CanonicalDigest::of(array);
  return std::string(prefix) + digest.text().substr(std::string_view("sha256:").size(), digits);
}

}  // namespace
}  // namespace norvane_domain::compute

namespace norvane_domain::compute::management {

NORVANE_JSON_DEFINE(ComputeManagementTargetV2);
NORVANE_JSON_DEFINE(ComputeNativeRecheckDescriptorV2);
NORVANE_JSON_DEFINE(ComputeNativeEndpointV3);
NORVANE_JSON_DEFINE(ComputeManagementFactBasisV2);
NORVANE_JSON_DEFINE(ComputeFlagFactV2);
NORVANE_JSON_DEFINE(ComputeCountFactV2);
NORVANE_JSON_DEFINE(ComputeReasoningFactV2);
NORVANE_JSON_DEFINE(ComputeManagedCapabilitiesV2);

namespace {

// Only ASCII letters are lowered, whatever the locale, so the derived identifiers don't depend on
// the machine's settings.
std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = text_rules::ascii_lower(c);
  return lowered;
}

}  // namespace

// Accepts 1 to 2048 bytes that start with '/'. Line breaks, a query and a fragment are refused, so
// "/v1?x=1" fails.
bool valid_request_path(std::string_view path) {
  return !path.empty() && path.size() <= 2048 && path.front() == '/' &&
         path.find_first_of(std::string_view("\r\n?#")) == std::string_view::npos;
}

std::uint8_t ComputeManagementTargetV2::validate() const {
  const std::string lowered_scheme = ascii_lowered(scheme);
  if (lowered_scheme != "http" && lowered_scheme != "https") return target_invalid;
  if (port == 0) return target_invalid;
  if (authority.empty() || authority.size() > 253) return target_invalid;
  // The authority is the host alone: user information and path parts are refused, and the port has
  // its own field. A ':' is let through, which leaves room for IPv6 text such as "::1".
  if (authority.find_first_of("@/?#") != std::string::npos) return target_invalid;
  if (text_rules::holds_white_space(authority)) return target_invalid;
  if (!valid_request_path(request_path)) return target_invalid;
  if (common::validate_identifier(protocol_profile_id) != common::valid) return target_invalid;
  if (protocol_profile_revision == 0) return target_invalid;
  return target_valid;
}

std::expected<std::string, std::uint8_t> ComputeManagementTargetV2::credential_destination() const {
  // Validation comes first, so no identifier is derived from a target that fails it. Scheme and
  // authority are then lowered but the path is not: "HTTPS" and "https" give one identifier, "/V1"
  // and "/v1" give two.
  if (const std::uint8_t kind = validate(); kind != target_valid) return std::unexpected(kind);
  const json::Array input{
      "norvane.compute-management-target/v2",
      ascii_lowered(scheme),
      ascii_lowered(authority),
      port,
      request_path,
      codec::Codec<registry::UpstreamProtocol>::text(upstream_protocol),
      protocol_profile_id,
      protocol_profile_revision,
  };
  return derived_identifier("compute-target/", input, 32);
}

}  // namespace norvane_domain::compute::management

namespace norvane_domain::compute::managed_identity {

std::expected<std::string, change::CanonicalDigestError> managed_key_id(std::string_view source_id,
                                                                        std::string_view input_id) {
  // A tree of texts always has a canonical form, so the digest cannot fail here.
  const json::Array input{"norvane.compute-management-key/v2", source_id, input_id};
  return derived_identifier("credential/managed-", input, 24);
}

}  // namespace norvane_domain::compute::managed_identity
