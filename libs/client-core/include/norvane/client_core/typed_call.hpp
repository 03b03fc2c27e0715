#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/domain/json/codec.hpp"

// Calls whose reply data is decoded into the caller's record. They add nothing to the conversation and
// judge nothing: an envelope with an error or a failed status comes back like any other, as long as its
// data is absent or reads as the record.
namespace norvane_client_core {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::MachineEnvelopeV2;

template <class T>
using TypedReply = std::expected<MachineEnvelopeV2<T>, ClientFailure>;

// The payload of operations without arguments: an empty JSON object.
struct ClientEmptyRequestV1 {};
NORVANE_JSON_RECORD(ClientEmptyRequestV1, "ClientEmptyRequestV1", codec::strict);

// Sends a request the caller built. Data that does not read as T drops the envelope, error and all: the
// daemon has seen the request, so the failure says it may have reached it.
// The data is decoded straight from the reply's parsed text, with the rules of a decode from its value.
template <class T>
TypedReply<T> call_typed(const Client& client, LocalControlWireRequestV2 request) {
  if constexpr (std::is_same_v<T, norvane_domain::json::Value>) {
    return client.call_wire(std::move(request));
  } else {
    auto reply = client.call(std::move(request));
    if (!reply) return std::unexpected(reply.error());
    auto typed = std::visit(
        [](auto&& answer) { return norvane_application_api::protocol::to_typed<T>(std::move(answer)); },
        std::move(*reply));
    if (!typed) {
      return std::unexpected(ClientFailure{norvane_application_api::protocol::FailureCode::frame_invalid,
                                           norvane_application_api::protocol::SubmissionState::may_have_reached_server});
    }
    return std::move(*typed);
  }
}

// The request of a call without a grant.
template <class Req>
LocalControlWireRequestV2 build_request(std::string_view request_id, std::string_view operation, const Req& payload) {
  LocalControlWireRequestV2 request;
  request.request_id = std::string(request_id);
  request.operation_id = std::string(operation);
  if constexpr (std::is_same_v<Req, norvane_domain::json::Value>) {
    request.payload = payload;
  } else {
    request.payload = codec::to_value(payload);
  }
  return request;
}

// Builds the request from its parts (never with a grant) and performs the typed call.
template <class Req, class Resp>
TypedReply<Resp> query(const Client& client, std::string_view request_id, std::string_view operation,
                       const Req& payload) {
  return call_typed<Resp>(client, build_request(request_id, operation, payload));
}

}  // namespace norvane_client_core
