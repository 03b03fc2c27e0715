#pragma once

#include <cstdint>
#include <optional>

#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/native_network/route.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"

// Model connection checks that run under a network policy: each request is the first-version check request
// of its kind, embedded whole, with the network edit to check with. The desktop validates and changes
// nothing: it writes the request once, registers the digest of that tree and sends the same tree.
namespace norvane_application_api::native_network {

using compute_scan::WrittenCheckRequest;

// What the network did during a check: the policy and network revision it ran under (the two facts of an
// edit, in the other order) and the route the daemon resolved.
struct NativeNetworkCheckEvidenceV1 {
  NativeNetworkPolicyV1 policy;
  std::uint64_t expected_network_revision = 0;
  NativeNetworkRouteViewV1 route;
};
NORVANE_JSON_RECORD(NativeNetworkCheckEvidenceV1, "NativeNetworkCheckEvidenceV1", codec::strict,
                    field("policy", &NativeNetworkCheckEvidenceV1::policy),
                    field("expected_network_revision", &NativeNetworkCheckEvidenceV1::expected_network_revision),
                    field("route", &NativeNetworkCheckEvidenceV1::route));

// "CheckNativeModelConnectionV2": a connection declared by hand; the edit is required, null refuses it.
struct NativeModelConnectionCheckRequestV2 {
  compute_scan::NativeModelConnectionCheckRequestV1 request;
  NativeNetworkEditV1 network_edit;
  friend bool operator==(const NativeModelConnectionCheckRequestV2&,
                         const NativeModelConnectionCheckRequestV2&) = default;
};
NORVANE_JSON_RECORD(NativeModelConnectionCheckRequestV2, "NativeModelConnectionCheckRequestV2", codec::strict,
                    field("request", &NativeModelConnectionCheckRequestV2::request),
                    field("network_edit", &NativeModelConnectionCheckRequestV2::network_edit));

// "CheckRegisteredModelConnectionV2": a catalogue connection option; the edit is required as well.
struct RegisteredModelConnectionCheckRequestV2 {
  compute_scan::RegisteredModelConnectionCheckRequestV1 request;
  NativeNetworkEditV1 network_edit;
  friend bool operator==(const RegisteredModelConnectionCheckRequestV2&,
                         const RegisteredModelConnectionCheckRequestV2&) = default;
};
NORVANE_JSON_RECORD(RegisteredModelConnectionCheckRequestV2, "RegisteredModelConnectionCheckRequestV2",
                    codec::strict, field("request", &RegisteredModelConnectionCheckRequestV2::request),
                    field("network_edit", &RegisteredModelConnectionCheckRequestV2::network_edit));

// "CheckSavedModelConnectionV2": a saved source may be re-checked under the policy it has, so the edit is
// optional. None is written as null, which makes absent and null one digest.
struct SavedModelConnectionCheckRequestV2 {
  compute_scan::SavedModelConnectionCheckRequestV1 request;
  std::optional<NativeNetworkEditV1> network_edit;
  friend bool operator==(const SavedModelConnectionCheckRequestV2&,
                         const SavedModelConnectionCheckRequestV2&) = default;
};
NORVANE_JSON_RECORD(SavedModelConnectionCheckRequestV2, "SavedModelConnectionCheckRequestV2", codec::strict,
                    field("request", &SavedModelConnectionCheckRequestV2::request),
                    field("network_edit", &SavedModelConnectionCheckRequestV2::network_edit).write_null());

// The payload of each request and the digest registered for it, from one written tree.
WrittenCheckRequest written_check_request(const NativeModelConnectionCheckRequestV2& request);
WrittenCheckRequest written_check_request(const RegisteredModelConnectionCheckRequestV2& request);
WrittenCheckRequest written_check_request(const SavedModelConnectionCheckRequestV2& request);

}  // namespace norvane_application_api::native_network
