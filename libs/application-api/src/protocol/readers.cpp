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

namespace {

// A reply this long is first looked at for a data of thousands of nodes in the compact writer's form.
constexpr std::size_t skimmed_reply_bytes = 64 * 1024;

// A long reply whose data is as the compact writer writes it, read without parsing the data into a tree:
// the walk that finds it checks all of the text (the form parse_document takes, and more), and the envelope
// is read with every rule from the same text with a stand-in for the data. None when the reply is not of
// that kind, its envelope is refused, or it is an error: read_reply then reads it as any other, and that
// read gives the verdict and its account.
std::optional<ParsedReply> read_skimmed(std::string_view body) {
  if (body.size() < skimmed_reply_bytes) return std::nullopt;
  const auto data = json::compact_member(body, "data", json::control_frame_depth);
  if (!data || data->nodes < large_data_nodes) return std::nullopt;
  const auto begin = static_cast<std::size_t>(data->text.data() - body.data());
  std::string rest;
  rest.reserve(body.size() - data->text.size() + 1);
  rest.append(body.substr(0, begin));
  rest.push_back('0');
  rest.append(body.substr(begin + data->text.size()));
  std::optional<ParsedReply> reply;
  if (auto document = json::parse_document(rest, control_frame)) {
    ParsedReply read{std::make_unique<const json::Document>(std::move(*document)), {}, std::nullopt};
    auto envelope = codec::from_parsed<MachineEnvelopeV2<ReplyData>>(*read.document, rest);
    if (envelope && !envelope->error && envelope->data) {
      read.envelope = std::move(*envelope);
      read.data_source.emplace(data->text);
      read.skimmed_nodes = data->nodes;
      reply.emplace(std::move(read));
    }
  }
  wipe_whole(rest);
  return reply;
}

}  // namespace

codec::Result<ParsedReply> read_reply(std::string_view body, LongData long_data) {
  if (long_data == LongData::handed_on) {
    if (auto skimmed = read_skimmed(body)) return std::move(*skimmed);
  }
  auto document = json::parse_document(body, control_frame);
  if (!document) return std::unexpected(std::move(document).error());
  ParsedReply reply{std::make_unique<const json::Document>(std::move(*document)), {}, std::nullopt};
  auto envelope = codec::from_parsed<MachineEnvelopeV2<ReplyData>>(*reply.document, body);
  if (!envelope) return std::unexpected(std::move(envelope).error());
  reply.envelope = std::move(*envelope);
  return reply;
}

void expand_data(ParsedReply& reply) {
  if (reply.skimmed_nodes == 0) return;
  // The walk took the text, so it parses: its depth is within the envelope's, a level below it.
  auto document = json::parse_document(reply.data_source->text(), control_frame);
  if (!document) return;
  reply.document = std::make_unique<const json::Document>(std::move(*document));
  reply.envelope.data = ReplyData{reply.document.get(), 0};
  reply.skimmed_nodes = 0;
}

bool has_large_data(const ParsedReply& reply) {
  if (!reply.envelope.data) return false;
  if (reply.skimmed_nodes != 0) return reply.skimmed_nodes >= large_data_nodes;
  const std::uint32_t node = reply.envelope.data->node;
  return reply.document->node(node).end - node >= large_data_nodes;
}

MachineEnvelope to_wire(ParsedReply reply) {
  // A large data's tree is built in an arena of its own and let go as a whole: a reply of thousands of records
  // otherwise spends as long in the allocator as in the building. A small one, which a caller may keep and
  // change for a long time, is built as any other value.
  expand_data(reply);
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
  if (reply.skimmed_nodes != 0) return;  // data_source is the data already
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
