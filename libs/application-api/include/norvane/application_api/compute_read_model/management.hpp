#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_read_model/source_view.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/management/api_link.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The query of the compute management read model and the snapshot the daemon answers with. The desktop
// never builds or changes a snapshot: it decodes one, hands it on, and looks up a few of its members.
namespace norvane_application_api::compute_read_model {

using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::management::api_link::ComputeSubscriptionApiLinkV1;

// The query of the compute-management read model: one source, or all of them.
struct ComputeManagementQueryV2 {
  std::optional<std::string> source_id;
  bool include_subscription_api_links = false;
  friend bool operator==(const ComputeManagementQueryV2&, const ComputeManagementQueryV2&) = default;
};
NORVANE_JSON_RECORD(
    ComputeManagementQueryV2, "ComputeManagementQueryV2", codec::strict,
    codec::field("source_id", &ComputeManagementQueryV2::source_id).omit_none().omissible_at_end(),
    codec::field("include_subscription_api_links", &ComputeManagementQueryV2::include_subscription_api_links)
        .or_default()
        .omit_false());

// Whether the daemon could read every runtime status when it built the view. Under "partial", a status it
// could not confirm is reported as unknown and is not to be taken as available.
enum class ComputeManagementRuntimeReadStateV2 : std::uint8_t { complete, partial };
NORVANE_JSON_ENUM(ComputeManagementRuntimeReadStateV2, "ComputeManagementRuntimeReadStateV2", codec::EnumOptions{},
                  {ComputeManagementRuntimeReadStateV2::complete, "complete"},
                  {ComputeManagementRuntimeReadStateV2::partial, "partial"});

// How a subscription source holds its sign-in: borrowed from the agent's native client, or its own, kept by
// the subscription sidecar.
enum class ComputeSubscriptionModeV1 : std::uint8_t { native_borrowed, cpa_managed };
NORVANE_JSON_ENUM(ComputeSubscriptionModeV1, "ComputeSubscriptionModeV1", codec::EnumOptions{},
                  {ComputeSubscriptionModeV1::native_borrowed, "native_borrowed"},
                  {ComputeSubscriptionModeV1::cpa_managed, "cpa_managed"});

// The sign-in mode of one subscription source at one of its revisions.
struct ComputeSubscriptionModeViewV1 {
  std::string source_id;
  std::uint64_t source_revision = 0;
  ComputeSubscriptionModeV1 mode{};
  friend bool operator==(const ComputeSubscriptionModeViewV1&, const ComputeSubscriptionModeViewV1&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionModeViewV1, "ComputeSubscriptionModeViewV1", codec::object_only,
                    field("source_id", &ComputeSubscriptionModeViewV1::source_id),
                    field("source_revision", &ComputeSubscriptionModeViewV1::source_revision),
                    field("mode", &ComputeSubscriptionModeViewV1::mode));

// The saved sources at one revision set. The links are none unless asked for; a present empty list stays
// present and is written back.
struct ComputeManagementSnapshotV3 {
  std::string schema;  // any text, compared with nothing
  RevisionSetV1 revisions;
  ComputeManagementRuntimeReadStateV2 runtime_state{};
  std::vector<ComputeManagedSourceViewV2> sources;
  std::vector<ComputeSubscriptionModeViewV1> subscription_modes;
  std::optional<std::vector<ComputeSubscriptionApiLinkV1>> subscription_api_links;

  // The first source of this id, or none.
  const ComputeManagedSourceViewV2* source(std::string_view source_id) const;
  // The mode of the first entry that describes the source at its current revision; an entry left from
  // another revision is stale, and a source without an applying entry has no known mode.
  std::optional<ComputeSubscriptionModeV1> subscription_mode(const ComputeManagedSourceViewV2& source) const;
};
NORVANE_JSON_RECORD(ComputeManagementSnapshotV3, "ComputeManagementSnapshotV3", codec::object_only,
                    field("schema", &ComputeManagementSnapshotV3::schema),
                    field("revisions", &ComputeManagementSnapshotV3::revisions),
                    field("runtime_state", &ComputeManagementSnapshotV3::runtime_state),
                    field("sources", &ComputeManagementSnapshotV3::sources),
                    field("subscription_modes", &ComputeManagementSnapshotV3::subscription_modes),
                    field("subscription_api_links", &ComputeManagementSnapshotV3::subscription_api_links)
                        .omit_none());

}  // namespace norvane_application_api::compute_read_model
