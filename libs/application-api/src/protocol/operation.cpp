/*
 * Defines the JSON codecs for operation references and for both sides of an apply: the request and
 * its result.
 */
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(OperationReferenceV1);
NORVANE_JSON_DEFINE(ApplyResultV1);
}  // namespace norvane_application_api::protocol

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(ApplyRequestV1);
}  // namespace norvane_application_api::protocol
