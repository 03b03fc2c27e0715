#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_execution.hpp"

// The closed word lists of the compute source registry and the protocol endpoint that names one way to
// reach a provider. The daemon decides every value; the desktop reads, carries and writes them unchanged.
namespace norvane_domain::compute::registry {

namespace codec = json::codec;

// The API dialect of a model endpoint, on either side of the gateway. Declaration order is the order used
// where protocols are collected into an ordered set.
enum class UpstreamProtocol : std::uint8_t { responses, chat_completions, messages };
NORVANE_JSON_ENUM(UpstreamProtocol, "UpstreamProtocol", codec::EnumOptions{},
                  {UpstreamProtocol::responses, "responses"},
                  {UpstreamProtocol::chat_completions, "chat_completions"},
                  {UpstreamProtocol::messages, "messages"});

enum class BillingClass : std::uint8_t { free, subscription, paid, unknown };
NORVANE_JSON_ENUM(BillingClass, "BillingClass", codec::EnumOptions{}, {BillingClass::free, "free"},
                  {BillingClass::subscription, "subscription"}, {BillingClass::paid, "paid"},
                  {BillingClass::unknown, "unknown"});

enum class ConnectionOrigin : std::uint8_t { native_api, agent_subscription, free_catalog };
NORVANE_JSON_ENUM(ConnectionOrigin, "ConnectionOrigin", codec::EnumOptions{},
                  {ConnectionOrigin::native_api, "native_api"},
                  {ConnectionOrigin::agent_subscription, "agent_subscription"},
                  {ConnectionOrigin::free_catalog, "free_catalog"});

enum class ConnectorRuntimeKind : std::uint8_t { builtin_native, cpa_bridge };
NORVANE_JSON_ENUM(ConnectorRuntimeKind, "ConnectorRuntimeKind", codec::EnumOptions{},
                  {ConnectorRuntimeKind::builtin_native, "builtin_native"},
                  {ConnectorRuntimeKind::cpa_bridge, "cpa_bridge"});

enum class FreeAccess : std::uint8_t { direct, api_key_required };
NORVANE_JSON_ENUM(FreeAccess, "FreeAccess", codec::EnumOptions{}, {FreeAccess::direct, "direct"},
                  {FreeAccess::api_key_required, "api_key_required"});

// A header every request carries, travelling as the two-string array [name, value].
using RequiredHeader = std::tuple<std::string, std::string>;

// One way to reach a provider in one dialect. Its texts are free; the desktop neither orders endpoints nor
// builds addresses from them.
struct ProtocolEndpointV1 {
  std::string protocol_endpoint_id;
  UpstreamProtocol protocol{};
  std::string base_url;
  std::string request_path;
  std::string adapter_ref;
  std::uint64_t adapter_revision = 0;
  std::uint16_t stable_preference = 0;
  std::optional<std::string> inventory_path;
  std::optional<routing::gateway_execution::GatewayAuthenticationSemanticsV1> authentication_semantics;
  std::vector<RequiredHeader> required_headers;
};
NORVANE_JSON_RECORD(
    ProtocolEndpointV1, "ProtocolEndpointV1", codec::object_only,
    codec::field("protocol_endpoint_id", &ProtocolEndpointV1::protocol_endpoint_id),
    codec::field("protocol", &ProtocolEndpointV1::protocol),
    codec::field("base_url", &ProtocolEndpointV1::base_url),
    codec::field("request_path", &ProtocolEndpointV1::request_path),
    codec::field("adapter_ref", &ProtocolEndpointV1::adapter_ref),
    codec::field("adapter_revision", &ProtocolEndpointV1::adapter_revision),
    codec::field("stable_preference", &ProtocolEndpointV1::stable_preference),
    codec::field("inventory_path", &ProtocolEndpointV1::inventory_path).omit_none(),
    codec::field("authentication_semantics", &ProtocolEndpointV1::authentication_semantics).omit_none(),
    codec::field("required_headers", &ProtocolEndpointV1::required_headers).or_default().omit_empty());

}  // namespace norvane_domain::compute::registry
