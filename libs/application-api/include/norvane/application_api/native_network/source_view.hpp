#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/native_network/route.hpp"
#include "norvane/application_api/protocol/operation.hpp"

// The network policy of one saved compute source as the daemon reports it, with what a change of it
// affects. The desktop reads the view into its record and writes the same record for the front end; it
// relates none of the revisions and checks none of the identifiers.
namespace norvane_application_api::native_network {

using protocol::OperationReferenceV1;

// The payload of "GetNativeSourceNetworkV1".
struct NativeSourceNetworkQueryV1 {
  std::string source_id;
  friend bool operator==(const NativeSourceNetworkQueryV1&, const NativeSourceNetworkQueryV1&) = default;
};
NORVANE_JSON_RECORD(NativeSourceNetworkQueryV1, "NativeSourceNetworkQueryV1", codec::strict,
                    field("source_id", &NativeSourceNetworkQueryV1::source_id));

// How far the saved policy is in effect: applied (at `applied_revision`), still being applied by a daemon
// operation, or impossible to apply until the user reviews it.
enum class NativeNetworkApplicationStateV1 : std::uint8_t { applied, pending, unavailable };
NORVANE_JSON_ENUM(NativeNetworkApplicationStateV1, "NativeNetworkApplicationStateV1", codec::EnumOptions{},
                  {NativeNetworkApplicationStateV1::applied, "applied"},
                  {NativeNetworkApplicationStateV1::pending, "pending"},
                  {NativeNetworkApplicationStateV1::unavailable, "unavailable"});

// A model of the source, which the source's policy governs.
struct NativeNetworkAffectedModelV1 {
  std::string binding_id;
  std::string display_name;
  friend bool operator==(const NativeNetworkAffectedModelV1&, const NativeNetworkAffectedModelV1&) = default;
};
NORVANE_JSON_RECORD(NativeNetworkAffectedModelV1, "NativeNetworkAffectedModelV1", codec::strict,
                    field("binding_id", &NativeNetworkAffectedModelV1::binding_id),
                    field("display_name", &NativeNetworkAffectedModelV1::display_name));

// A decision-service configuration that uses the source; the id and the revision together tell entries
// apart, so one service may stand twice.
struct NativeNetworkAffectedDecisionV1 {
  std::string service_id;
  std::uint64_t revision = 0;
  std::string display_name;
  std::string model;
  friend bool operator==(const NativeNetworkAffectedDecisionV1&, const NativeNetworkAffectedDecisionV1&) = default;
};
NORVANE_JSON_RECORD(NativeNetworkAffectedDecisionV1, "NativeNetworkAffectedDecisionV1", codec::strict,
                    field("service_id", &NativeNetworkAffectedDecisionV1::service_id),
                    field("revision", &NativeNetworkAffectedDecisionV1::revision),
                    field("display_name", &NativeNetworkAffectedDecisionV1::display_name),
                    field("model", &NativeNetworkAffectedDecisionV1::model));

// The answer of "GetNativeSourceNetworkV1", and the state before a network save. The front end names
// `source_revision` and `network_revision` as the revisions its edit expects. Every member is written, the
// empty lists as [] and a missing applied revision or operation as null.
struct NativeSourceNetworkViewV1 {
  std::string source_id;
  std::uint64_t source_revision = 0;
  std::uint64_t network_revision = 0;
  NativeNetworkPolicyV1 policy;
  std::optional<std::uint64_t> applied_revision;
  NativeNetworkApplicationStateV1 application_state{};
  std::optional<OperationReferenceV1> operation;
  std::vector<NativeNetworkRouteViewV1> routes;  // in the daemon's order
  std::vector<NativeNetworkAffectedModelV1> models;
  std::vector<NativeNetworkAffectedDecisionV1> decisions;
};
NORVANE_JSON_RECORD(NativeSourceNetworkViewV1, "NativeSourceNetworkViewV1", codec::strict,
                    field("source_id", &NativeSourceNetworkViewV1::source_id),
                    field("source_revision", &NativeSourceNetworkViewV1::source_revision),
                    field("network_revision", &NativeSourceNetworkViewV1::network_revision),
                    field("policy", &NativeSourceNetworkViewV1::policy),
                    field("applied_revision", &NativeSourceNetworkViewV1::applied_revision).write_null(),
                    field("application_state", &NativeSourceNetworkViewV1::application_state),
                    field("operation", &NativeSourceNetworkViewV1::operation).write_null(),
                    field("routes", &NativeSourceNetworkViewV1::routes),
                    field("models", &NativeSourceNetworkViewV1::models),
                    field("decisions", &NativeSourceNetworkViewV1::decisions));

}  // namespace norvane_application_api::native_network
