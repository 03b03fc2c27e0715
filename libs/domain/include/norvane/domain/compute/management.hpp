#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_execution.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// How the daemon manages a saved compute source: where a native source is reached, the further endpoints
// it offers and the capability facts of its models. The desktop reads these from the daemon and writes
// them on to the front end; the only logic here is the target's validation and the credential destination
// derived from it, which the daemon derives the same way.
namespace norvane_domain::compute::management {

namespace codec = json::codec;
using codec::field;

// ----- Endpoint target -----

// One network endpoint of a native source. Reading never validates: any JSON-valid combination is held and
// written back unchanged, and only credential_destination refuses an invalid target.
struct ComputeManagementTargetV2 {
  std::string scheme;
  std::string authority;  // host only; an IPv6 address without brackets
  std::uint16_t port = 0;
  std::string request_path;
  registry::UpstreamProtocol upstream_protocol = registry::UpstreamProtocol::responses;
  std::string protocol_profile_id;
  std::uint64_t protocol_profile_revision = 0;

  // 255 when every rule holds, else 3, whichever rule failed.
  std::uint8_t validate() const;
  // "compute-target/" and the first 32 hex digits of the digest of the target's identifying array, with
  // scheme and host in ASCII lower case so that equal endpoints name one destination. Fails with the
  // validation kind (3) of an invalid target, before anything is digested.
  std::expected<std::string, std::uint8_t> credential_destination() const;

  friend bool operator==(const ComputeManagementTargetV2&, const ComputeManagementTargetV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagementTargetV2, "ComputeManagementTargetV2", codec::strict,
                    field("scheme", &ComputeManagementTargetV2::scheme),
                    field("authority", &ComputeManagementTargetV2::authority),
                    field("port", &ComputeManagementTargetV2::port),
                    field("request_path", &ComputeManagementTargetV2::request_path),
                    field("upstream_protocol", &ComputeManagementTargetV2::upstream_protocol),
                    field("protocol_profile_id", &ComputeManagementTargetV2::protocol_profile_id),
                    field("protocol_profile_revision",
                          &ComputeManagementTargetV2::protocol_profile_revision));

inline constexpr std::uint8_t target_valid = 255;
inline constexpr std::uint8_t target_invalid = 3;

// 1 to 2048 bytes, starting with "/", without CR, LF, "?" or "#". Anything else a path may hold (spaces,
// percent signs, other controls, non-ASCII text) is the daemon's to encode.
bool valid_request_path(std::string_view path);

// ----- Native endpoints -----

struct ComputeNativeRecheckDescriptorV2 {
  std::optional<std::string> display_template_id;  // an empty text is a text, not none
  std::optional<std::string> inventory_path;
  routing::gateway_execution::GatewayHeaderSemanticsV1 protocol_header_semantics;
  friend bool operator==(const ComputeNativeRecheckDescriptorV2&,
                         const ComputeNativeRecheckDescriptorV2&) = default;
};
NORVANE_JSON_RECORD(
    ComputeNativeRecheckDescriptorV2, "ComputeNativeRecheckDescriptorV2", codec::strict,
    field("display_template_id", &ComputeNativeRecheckDescriptorV2::display_template_id).omit_none(),
    field("inventory_path", &ComputeNativeRecheckDescriptorV2::inventory_path).write_null(),
    field("protocol_header_semantics", &ComputeNativeRecheckDescriptorV2::protocol_header_semantics));

// A further endpoint of a saved source; `recheck` is none when the endpoint cannot be checked again.
struct ComputeNativeEndpointV3 {
  ComputeManagementTargetV2 target;
  routing::gateway_execution::GatewayAuthenticationSemanticsV1 authentication;
  std::optional<ComputeNativeRecheckDescriptorV2> recheck;
  friend bool operator==(const ComputeNativeEndpointV3&, const ComputeNativeEndpointV3&) = default;
};
NORVANE_JSON_RECORD(ComputeNativeEndpointV3, "ComputeNativeEndpointV3", codec::strict,
                    field("target", &ComputeNativeEndpointV3::target),
                    field("authentication", &ComputeNativeEndpointV3::authentication),
                    field("recheck", &ComputeNativeEndpointV3::recheck).write_null());

// ----- Capability facts -----

enum class ComputeManagementFactBasisV2 : std::uint8_t {
  registered_catalog,
  runtime_fallback,
  observed,
  user_declared,
  connector_verified,
  unknown,
};
NORVANE_JSON_ENUM(ComputeManagementFactBasisV2, "ComputeManagementFactBasisV2", codec::EnumOptions{},
                  {ComputeManagementFactBasisV2::registered_catalog, "registered_catalog"},
                  {ComputeManagementFactBasisV2::runtime_fallback, "runtime_fallback"},
                  {ComputeManagementFactBasisV2::observed, "observed"},
                  {ComputeManagementFactBasisV2::user_declared, "user_declared"},
                  {ComputeManagementFactBasisV2::connector_verified, "connector_verified"},
                  {ComputeManagementFactBasisV2::unknown, "unknown"});

// One fact: a value when one is known, and what it rests on. A fact without a value is written with its
// basis alone; the array form always gives both elements.
template <class V>
struct ComputeManagementFactValueV2 {
  std::optional<V> value;
  ComputeManagementFactBasisV2 basis = ComputeManagementFactBasisV2::unknown;
  friend bool operator==(const ComputeManagementFactValueV2&, const ComputeManagementFactValueV2&) = default;
};

template <class V>
constexpr auto norvane_json_shape(std::type_identity<ComputeManagementFactValueV2<V>>) {
  using Fact = ComputeManagementFactValueV2<V>;
  return codec::record<Fact>("ComputeManagementFactValueV2", codec::strict,
                             field("value", &Fact::value).omit_none(), field("basis", &Fact::basis));
}
// The three value types a fact occurs with; their code is generated once, in the module's source.
const codec::RecordTable& norvane_json_codec(std::type_identity<ComputeManagementFactValueV2<bool>>);
const codec::RecordTable& norvane_json_codec(std::type_identity<ComputeManagementFactValueV2<std::uint64_t>>);
const codec::RecordTable& norvane_json_codec(
    std::type_identity<ComputeManagementFactValueV2<routing::reasoning::NativeReasoningCapabilityV1>>);

using ComputeFlagFactV2 = ComputeManagementFactValueV2<bool>;
using ComputeCountFactV2 = ComputeManagementFactValueV2<std::uint64_t>;
using ComputeReasoningFactV2 = ComputeManagementFactValueV2<routing::reasoning::NativeReasoningCapabilityV1>;

// The six facts of one managed model, named and ordered as the per-model default fields.
struct ComputeManagedCapabilitiesV2 {
  ComputeFlagFactV2 tool;
  ComputeFlagFactV2 vision;
  ComputeFlagFactV2 streaming;
  ComputeCountFactV2 context_tokens;
  ComputeCountFactV2 max_output_tokens;
  ComputeReasoningFactV2 native_reasoning;
  friend bool operator==(const ComputeManagedCapabilitiesV2&, const ComputeManagedCapabilitiesV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagedCapabilitiesV2, "ComputeManagedCapabilitiesV2", codec::strict,
                    field("tool", &ComputeManagedCapabilitiesV2::tool),
                    field("vision", &ComputeManagedCapabilitiesV2::vision),
                    field("streaming", &ComputeManagedCapabilitiesV2::streaming),
                    field("context_tokens", &ComputeManagedCapabilitiesV2::context_tokens),
                    field("max_output_tokens", &ComputeManagedCapabilitiesV2::max_output_tokens),
                    field("native_reasoning", &ComputeManagedCapabilitiesV2::native_reasoning));

}  // namespace norvane_domain::compute::management
