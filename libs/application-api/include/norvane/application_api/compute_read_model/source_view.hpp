#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_read_model/key_view.hpp"
#include "norvane/application_api/compute_read_model/model_view.hpp"
#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/compute/source.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_execution.hpp"

// The daemon's view of one saved compute source, with its models, keys and the actions the user may take on
// it now. Every value is the daemon's; the front end offers a source's controls by its actions.
namespace norvane_application_api::compute_read_model {

using norvane_application_api::compute_change::ComputeCandidateProvenanceKindV2;
using norvane_application_api::compute_change::ComputeCandidateTargetV2;
using norvane_domain::compute::management::ComputeNativeEndpointV3;
using norvane_domain::compute::source::MaterializationState;
using norvane_domain::routing::gateway_execution::GatewayAuthenticationSemanticsV1;

// How a source is reached. A subscription source's sign-in mode is told by the snapshot's mode entries.
enum class ComputeConnectionAccessKindV1 : std::uint8_t { api, subscription, unknown };
NORVANE_JSON_ENUM(ComputeConnectionAccessKindV1, "ComputeConnectionAccessKindV1", codec::EnumOptions{},
                  {ComputeConnectionAccessKindV1::api, "api"},
                  {ComputeConnectionAccessKindV1::subscription, "subscription"},
                  {ComputeConnectionAccessKindV1::unknown, "unknown"});

// The actions the daemon may offer on a source, in their declared order.
enum class ComputeManagementActionV2 : std::uint8_t {
  edit,
  rename,
  append_models,
  remove_models,
  delete_source,  // "delete"
  add_key,
  recheck,
  reauthorize,
  enable,
  disable,
};
NORVANE_JSON_ENUM(ComputeManagementActionV2, "ComputeManagementActionV2", codec::EnumOptions{},
                  {ComputeManagementActionV2::edit, "edit"}, {ComputeManagementActionV2::rename, "rename"},
                  {ComputeManagementActionV2::append_models, "append_models"},
                  {ComputeManagementActionV2::remove_models, "remove_models"},
                  {ComputeManagementActionV2::delete_source, "delete"},
                  {ComputeManagementActionV2::add_key, "add_key"},
                  {ComputeManagementActionV2::recheck, "recheck"},
                  {ComputeManagementActionV2::reauthorize, "reauthorize"},
                  {ComputeManagementActionV2::enable, "enable"}, {ComputeManagementActionV2::disable, "disable"});

// How a source is reached, and the connection option and product label it was set up from.
struct ComputeConnectionIdentityV1 {
  ComputeConnectionAccessKindV1 access_kind{};
  std::optional<std::string> connection_option_id;
  std::optional<std::string> product_label;
  friend bool operator==(const ComputeConnectionIdentityV1&, const ComputeConnectionIdentityV1&) = default;
};
NORVANE_JSON_RECORD(ComputeConnectionIdentityV1, "ComputeConnectionIdentityV1", codec::object_only,
                    field("access_kind", &ComputeConnectionIdentityV1::access_kind),
                    field("connection_option_id", &ComputeConnectionIdentityV1::connection_option_id).omit_none(),
                    field("product_label", &ComputeConnectionIdentityV1::product_label).omit_none());

// One saved source. Written with twelve members at least: the two optional texts only when present, the
// further endpoints only when there are some; models, keys and actions always, also when empty.
struct ComputeManagedSourceViewV2 {
  std::optional<std::string> display_template_id;
  std::optional<std::string> inventory_path;
  std::string source_id;
  std::uint64_t revision = 0;
  std::string display_name;
  ComputeCandidateProvenanceKindV2 provenance{};
  ComputeConnectionIdentityV1 connection_identity;
  ComputeCandidateTargetV2 target;
  GatewayAuthenticationSemanticsV1 authentication;
  std::vector<ComputeNativeEndpointV3> additional_native_endpoints;
  MaterializationState state{};
  std::vector<ComputeManagedModelViewV2> models;
  std::vector<ComputeManagedKeyViewV2> keys;
  std::uint32_t ready_model_count = 0;
  std::vector<ComputeManagementActionV2> actions;
  friend bool operator==(const ComputeManagedSourceViewV2&, const ComputeManagedSourceViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagedSourceViewV2, "ComputeManagedSourceViewV2", codec::object_only,
                    field("display_template_id", &ComputeManagedSourceViewV2::display_template_id).omit_none(),
                    field("inventory_path", &ComputeManagedSourceViewV2::inventory_path).omit_none(),
                    field("source_id", &ComputeManagedSourceViewV2::source_id),
                    field("revision", &ComputeManagedSourceViewV2::revision),
                    field("display_name", &ComputeManagedSourceViewV2::display_name),
                    field("provenance", &ComputeManagedSourceViewV2::provenance),
                    field("connection_identity", &ComputeManagedSourceViewV2::connection_identity),
                    field("target", &ComputeManagedSourceViewV2::target),
                    field("authentication", &ComputeManagedSourceViewV2::authentication),
                    field("additional_native_endpoints", &ComputeManagedSourceViewV2::additional_native_endpoints)
                        .or_default()
                        .omit_empty(),
                    field("state", &ComputeManagedSourceViewV2::state),
                    field("models", &ComputeManagedSourceViewV2::models),
                    field("keys", &ComputeManagedSourceViewV2::keys),
                    field("ready_model_count", &ComputeManagedSourceViewV2::ready_model_count),
                    field("actions", &ComputeManagedSourceViewV2::actions));

}  // namespace norvane_application_api::compute_read_model
