/*
 * Defines the JSON codecs for the V2 connection check requests and their network evidence, and
 * puts each request into written form through WrittenCheckRequest::of.
 */
#include "norvane/application_api/native_network/connection_check.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::native_network {

NORVANE_JSON_DEFINE(NativeNetworkCheckEvidenceV1);
NORVANE_JSON_DEFINE(NativeModelConnectionCheckRequestV2);
NORVANE_JSON_DEFINE(RegisteredModelConnectionCheckRequestV2);
NORVANE_JSON_DEFINE(SavedModelConnectionCheckRequestV2);

// The whole V2 request is encoded before it is handed on, so the written payload follows this
// version's codec.
WrittenCheckRequest written_check_request(const NativeModelConnectionCheckRequestV2& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}
WrittenCheckRequest written_check_request(const RegisteredModelConnectionCheckRequestV2& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}
WrittenCheckRequest written_check_request(const SavedModelConnectionCheckRequestV2& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}

}  // namespace norvane_application_api::native_network
