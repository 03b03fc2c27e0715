#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/held.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"
#include "norvane/domain/routing/materialized.hpp"

// Deliberately minimal: the stored plan is held as its JSON, and `build` defers every check of the rebuild
// to the compiled-plan model, which will replace it without changing the road below: a plan version's
// "compiled" member is read as a stored plan, rebuilt, and a failed rebuild fails the whole read with the
// failure's displayed text.
namespace norvane_domain::routing {

// The connector facts of one stored protocol choice. The revision is text here, as in the connector
// profile it becomes; the stored candidate's number of the same name is never converted into it.
struct StoredConnectorFactsV1 {
  std::string provider_id;
  std::string endpoint_id;
  std::string entitlement_id;
  std::string connector_id;
  std::string connector_revision;
  compute::registry::UpstreamProtocol upstream_protocol{};
  std::string request_path;
  gateway_execution::GatewayCriticalFactV1<gateway_execution::GatewayAuthenticationSemanticsV1> authentication =
      gateway_execution::GatewayCriticalFactV1<gateway_execution::GatewayAuthenticationSemanticsV1>::unknown();
  std::string content_type;
  std::vector<std::tuple<std::string, std::string>> required_headers;  // (name, value), in order
  friend bool operator==(const StoredConnectorFactsV1&, const StoredConnectorFactsV1&) = default;
};
NORVANE_JSON_RECORD(StoredConnectorFactsV1, "StoredConnectorFactsV1", json::codec::strict,
                    json::codec::field("provider_id", &StoredConnectorFactsV1::provider_id),
                    json::codec::field("endpoint_id", &StoredConnectorFactsV1::endpoint_id),
                    json::codec::field("entitlement_id", &StoredConnectorFactsV1::entitlement_id),
                    json::codec::field("connector_id", &StoredConnectorFactsV1::connector_id),
                    json::codec::field("connector_revision", &StoredConnectorFactsV1::connector_revision),
                    json::codec::field("upstream_protocol", &StoredConnectorFactsV1::upstream_protocol),
                    json::codec::field("request_path", &StoredConnectorFactsV1::request_path),
                    json::codec::field("authentication", &StoredConnectorFactsV1::authentication),
                    json::codec::field("content_type", &StoredConnectorFactsV1::content_type),
                    json::codec::field("required_headers", &StoredConnectorFactsV1::required_headers));

struct StoredPlanV1 : json::codec::HeldRecord {
  static constexpr std::string_view record_name = "StoredPlanV1";
  static constexpr json::codec::HeldForm form = json::codec::HeldForm::object_or_array;

  // The sealed compiled plan rebuilt from this stored form.
  std::expected<CompiledAgentPlanV1, CompiledPlanError> build() const { return CompiledAgentPlanV1{value}; }
};

}  // namespace norvane_domain::routing

namespace norvane_domain::routing::plan_codec {

// Reads a stored plan and rebuilds it; a rebuild failure becomes a read failure with its displayed text.
template <class Node>
json::codec::Result<CompiledAgentPlanV1> deserialize(const Node& node, const json::codec::ReadContext& context) {
  auto stored = json::codec::Codec<StoredPlanV1>::read(node, context);
  if (!stored) return std::unexpected(std::move(stored).error());
  auto built = stored->build();
  if (!built) return std::unexpected(built.error().to_read_error());
  return std::move(*built);
}

}  // namespace norvane_domain::routing::plan_codec

// A compiled plan travels in its stored form.
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::CompiledAgentPlanV1> {
  template <class Node>
  static Result<routing::CompiledAgentPlanV1> read(const Node& node, const ReadContext& context) {
    return routing::plan_codec::deserialize(node, context);
  }
  template <class W>
  static void write(const routing::CompiledAgentPlanV1& plan, W& writer) {
    writer.value(plan.stored);
  }
};
