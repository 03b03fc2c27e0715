#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <utility>

namespace norvane_application_api::protocol {

namespace {
constexpr json::ParseOptions control_frame{.max_depth = json::control_frame_depth};
constexpr std::uint32_t large_data_nodes = 4096;
}  // namespace

codec::Result<ServerHelloV1> read_server_hello(std::string_view line) {
  return codec::from_text<ServerHelloV1>(line, control_frame);
}

codec::Result<ParsedReply> read_reply(std::string_view body) {
  auto document = json::parse_document(body, control_frame);
  if (!document) return std::unexpected(std::move(document).error());
  ParsedReply reply{std::make_unique<const json::Document>(std::move(*document)), {}, std::nullopt};
  auto envelope = codec::from_parsed<MachineEnvelopeV2<ReplyData>>(*reply.document, body);
  if (!envelope) return std::unexpected(std::move(envelope).error());
  reply.envelope = std::move(*envelope);
  return reply;
}

bool has_large_data(const ParsedReply& reply) {
  if (!reply.envelope.data) return false;
  const std::uint32_t node = reply.envelope.data->node;
  return reply.document->node(node).end - node >= large_data_nodes;
}

MachineEnvelope to_wire(ParsedReply reply) {
  // A large data's tree is built in an arena of its own and let go as a whole: a reply of thousands of records
  // otherwise spends as long in the allocator as in the building. A small one, which a caller may keep and
  // change for a long time, is built as any other value.
  const bool large = has_large_data(reply);
  auto wire = envelope_detail::without_data<json::Value>(std::move(reply.envelope));
  if (!reply.envelope.data) return wire;
  wire.data = reply.document->to_value(
      reply.envelope.data->node,
      large ? boost::json::make_shared_resource<boost::json::monotonic_resource>() : boost::json::storage_ptr());
  return wire;
}

std::string data_text(const ParsedReply& reply) {
  if (reply.data_source) return reply.data_source->text();
  std::string text;
  json::write_compact(text, *reply.document, reply.envelope.data->node);
  return text;
}

std::string data_text(ParsedReply&& reply) {
  if (reply.data_source) return std::move(*reply.data_source).take();
  return data_text(std::as_const(reply));
}

void keep_data_source(ParsedReply& reply, std::string_view body) {
  if (auto source = json::compact_source(body, *reply.document, reply.envelope.data->node))
    reply.data_source.emplace(*source);
}

codec::Result<MachineEnvelope> read_envelope(std::string_view body) {
  auto reply = read_reply(body);
  if (!reply) return std::unexpected(std::move(reply).error());
  return to_wire(std::move(*reply));
}

template const codec::RecordTable& norvane_json_codec(std::type_identity<MachineEnvelope>);
template const codec::RecordTable& norvane_json_codec(std::type_identity<MachineEnvelopeV2<ReplyData>>);

}  // namespace norvane_application_api::protocol
