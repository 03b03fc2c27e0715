/*
 * Defines the JSON codecs for model connection check requests and turns a typed request into its
 * written form. Each written_check_request overload encodes its request with the codec and hands
 * the value to WrittenCheckRequest::of, which adds the digest.
 */
#include "norvane/application_api/compute_scan/check_requests.hpp"

#include <utility>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {

NORVANE_JSON_DEFINE(NativeModelConnectionBaseKindV1);
NORVANE_JSON_DEFINE(NativeUserFactBasisV1);
NORVANE_JSON_DEFINE(NativeUserFlagFactV1);
NORVANE_JSON_DEFINE(NativeUserCountFactV1);
NORVANE_JSON_DEFINE(NativeUserReasoningFactV1);
NORVANE_JSON_DEFINE(NativeUserCapabilityDeclarationV1);
NORVANE_JSON_DEFINE(NativeUserModelDeclarationV1);
NORVANE_JSON_DEFINE(NativeUserModelEndpointV1);
NORVANE_JSON_DEFINE(NativeUserModelConnectionDraftV1);
NORVANE_JSON_DEFINE(NativeModelConnectionCheckRequestV1);
NORVANE_JSON_DEFINE(RegisteredModelConnectionCheckRequestV1);
NORVANE_JSON_DEFINE(SavedModelConnectionCheckRequestV1);
NORVANE_JSON_DEFINE(NativeModelConnectionCancelRequestV1);

// Keeps payload and digest together, so the digest is taken from the very value that is kept.
WrittenCheckRequest WrittenCheckRequest::of(norvane_domain::json::Value payload) {
  // Must run before the return moves payload away; afterwards the digest would cover a moved-from
  // value.
  auto digest = CanonicalDigest::of(payload);
  return {std::move(payload), std::move(digest)};
}

// The digest covers the encoded JSON, so a change to the codec's output can change it too.
WrittenCheckRequest written_check_request(const NativeModelConnectionCheckRequestV1& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}
WrittenCheckRequest written_check_request(const RegisteredModelConnectionCheckRequestV1& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}
WrittenCheckRequest written_check_request(const SavedModelConnectionCheckRequestV1& request) {
  return WrittenCheckRequest::of(codec::to_value(request));
}

}  // namespace norvane_application_api::compute_scan
