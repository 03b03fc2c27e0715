#pragma once

#include <optional>
#include <string>

#include "norvane/application_api/held_record.hpp"
#include "norvane/domain/json/codec.hpp"

// Deliberately minimal: the query the client writes, and the snapshot carried whole until the compute read
// model arrives.
namespace norvane_application_api::compute_read_model {

namespace codec = norvane_domain::json::codec;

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

NORVANE_HELD_RECORD(ComputeManagementSnapshotV3, object_or_array);

}  // namespace norvane_application_api::compute_read_model
