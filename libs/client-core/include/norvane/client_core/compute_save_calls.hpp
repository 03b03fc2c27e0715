#pragma once

#include <string_view>

#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/client_core/typed_call.hpp"

// The compute save's two named reads: its preview and the result of its applied operation. Each sends its
// record unchanged; data that does not read as the answer's record is the client's "frame_invalid".
namespace norvane_client_core {

// "PreviewComputeSave".
TypedReply<norvane_application_api::compute_change::ComputeSavePreviewV2> preview_compute_save(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::ComputeSavePreviewRequestV2& request);

// "GetComputeSaveResult" for the operation the query names.
TypedReply<norvane_application_api::compute_change::ComputeSaveResultV2> get_compute_save_result(
    const Client& client, std::string_view request_id,
    const norvane_application_api::compute_scan::ComputeSaveResultQueryV2& query);

}  // namespace norvane_client_core
