#pragma once

#include <cstdint>
#include <string>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/native_network/source_view.hpp"
#include "norvane/domain/json/value.hpp"

// A change of a source's network policy: previewed on its own for a saved source, or saved together with a
// compute change inside the version 4 envelope. Revisions and policies go to the daemon as the front end
// sent them; every judgement of staleness is the daemon's.
namespace norvane_application_api::native_network {

using compute_change::ComputeSavePreviewV2;

// The new policy and the network revision (the view's `network_revision`) it was made against.
struct NativeNetworkEditV1 {
  std::uint64_t expected_network_revision = 0;
  NativeNetworkPolicyV1 policy;
  friend bool operator==(const NativeNetworkEditV1&, const NativeNetworkEditV1&) = default;
};
NORVANE_JSON_RECORD(NativeNetworkEditV1, "NativeNetworkEditV1", codec::strict,
                    field("expected_network_revision", &NativeNetworkEditV1::expected_network_revision),
                    field("policy", &NativeNetworkEditV1::policy));

// The payload of "PreviewNativeSourceNetworkV1". The edit is required: null refuses the request.
struct NativeSourceNetworkPreviewV1 {
  std::string source_id;
  std::uint64_t expected_source_revision = 0;
  NativeNetworkEditV1 network_edit;
  friend bool operator==(const NativeSourceNetworkPreviewV1&, const NativeSourceNetworkPreviewV1&) = default;
};
NORVANE_JSON_RECORD(NativeSourceNetworkPreviewV1, "NativeSourceNetworkPreviewV1", codec::strict,
                    field("source_id", &NativeSourceNetworkPreviewV1::source_id),
                    field("expected_source_revision", &NativeSourceNetworkPreviewV1::expected_source_revision),
                    field("network_edit", &NativeSourceNetworkPreviewV1::network_edit));

// The daemon's answer to that request: the compute save preview the user accepts (its `spec`, digest and
// revisions are what the apply carries), the network view before the save and the policy after it.
struct NativeNetworkSavePreviewV1 {
  ComputeSavePreviewV2 preview;
  NativeSourceNetworkViewV1 before;
  NativeNetworkPolicyV1 after;
};
NORVANE_JSON_RECORD(NativeNetworkSavePreviewV1, "NativeNetworkSavePreviewV1", codec::strict,
                    field("preview", &NativeNetworkSavePreviewV1::preview),
                    field("before", &NativeNetworkSavePreviewV1::before),
                    field("after", &NativeNetworkSavePreviewV1::after));

// A compute change saved together with a network edit, the payload of "PreviewComputeSaveV4". The wrapped
// change is held as the value tree already written, so the envelope does not depend on its record. Written
// only, always with all three members.
struct ComputeManagementChangeV4 {
  std::string schema;
  norvane_domain::json::Value change;
  NativeNetworkEditV1 network_edit;

  // The envelope around a version 3 change, as a compute save with network settings sends it.
  static ComputeManagementChangeV4 around(const compute_change::ComputeManagementChangeV3& change,
                                          NativeNetworkEditV1 network_edit);
};
NORVANE_JSON_RECORD(ComputeManagementChangeV4, "ComputeManagementChangeV4", codec::object_only,
                    field("schema", &ComputeManagementChangeV4::schema),
                    field("change", &ComputeManagementChangeV4::change),
                    field("network_edit", &ComputeManagementChangeV4::network_edit));

}  // namespace norvane_application_api::native_network
