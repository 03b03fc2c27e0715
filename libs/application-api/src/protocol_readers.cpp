/*
 * Reads server hellos and reply envelopes from JSON text under one shared nesting limit.
 */
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_application_api::protocol {

namespace {
constexpr json::ParseOptions control_frame{.max_depth = json::control_frame_depth};
}  // namespace

codec::Result<ServerHelloV1> read_server_hello(std::string_view line) {
  return codec::from_text<ServerHelloV1>(line, control_frame);
}

codec::Result<MachineEnvelope> read_envelope(std::string_view body) {
  return codec::from_text<MachineEnvelope>(body, control_frame);
}

// The explicit instantiation emits the envelope's codec table function in this translation unit,
// where code that only sees its declaration can link to it.
template const codec::RecordTable& norvane_json_codec(std::type_identity<MachineEnvelope>);

}  // namespace norvane_application_api::protocol
