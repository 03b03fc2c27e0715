#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/compute_scan/check_view.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/application_api/compute_scan/scan.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/client_core/typed_call.hpp"

// The named calls of the model connection form: the connection checks and their cancellation, the scan of the
// agents' configurations and the preparation of a connection it found. Each sends its record unchanged; data
// that does not read as the answer's record is the client's "frame_invalid". A grant given is carried as the
// request's protected grant and wiped with the request once its one call is made.
namespace norvane_client_core {

// "CheckNativeModelConnection", "CheckRegisteredModelConnection" and "CheckSavedModelConnection". The
// payload is the request's written tree (written_check_request), the very one whose digest was registered.
TypedReply<norvane_application_api::compute_scan::ModelConnectionCheckViewV1> check_native_model_connection(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::NativeModelConnectionCheckRequestV1& request,
    norvane_application_api::protocol::ProtectedClientGrantV2 grant);
TypedReply<norvane_application_api::compute_scan::ModelConnectionCheckViewV1>
check_registered_model_connection(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::RegisteredModelConnectionCheckRequestV1& request,
    norvane_application_api::protocol::ProtectedClientGrantV2 grant);
TypedReply<norvane_application_api::compute_scan::ModelConnectionCheckViewV1> check_saved_model_connection(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::SavedModelConnectionCheckRequestV1& request,
    norvane_application_api::protocol::ProtectedClientGrantV2 grant);

// "CancelNativeModelConnectionCheck" for any check id, without a grant. Its result is empty: data absent or
// null reads, any other data is "frame_invalid".
TypedReply<std::monostate> cancel_native_model_connection_check(const Client& client,
                                                                std::string_view request_id,
                                                                std::string check_id);

// "ScanCompute". The client sends a version 2 scan only to a daemon that offers its discovery points.
TypedReply<norvane_application_api::compute_scan::ComputeScanResultV2> scan_compute_points(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::ComputeScanRequestV2& request);

// "PrepareDiscoveredModelConnection" under the grant registered for exactly this request.
TypedReply<norvane_application_api::compute_change::ComputeCandidateViewV2>
prepare_discovered_model_connection(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::PrepareDiscoveredModelConnectionRequestV1& request,
    norvane_application_api::protocol::ProtectedClientGrantV2 grant);

}  // namespace norvane_client_core
