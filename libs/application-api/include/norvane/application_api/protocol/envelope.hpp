#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "norvane/application_api/protocol/error.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/application_api/protocol/warning.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"

// The daemon's reply to every control operation, over the type of its data: the wire form holds the data as
// any JSON (`MachineEnvelope`), a typed form holds a decoded result record. The reader relates no member to
// another; which combinations a caller accepts (an error with "succeeded", say) is the caller's rule.
namespace norvane_application_api::protocol {

namespace json = norvane_domain::json;
using norvane_domain::change::SchemaVersion;

template <class Data>
struct MachineEnvelopeV2 {
  SchemaVersion schema_version;
  std::optional<std::string> request_id;
  MachineStatus status = MachineStatus::succeeded;
  // A JSON null is no data, the same as a missing member.
  std::optional<Data> data;
  std::optional<OperationReferenceV1> operation;
  std::vector<WarningV1> warnings;
  std::vector<NextActionV1> next_actions;
  std::optional<ErrorV1> error;
};

// Unknown members are skipped; the writer always writes both lists and never writes a null at the top.
template <class Data>
constexpr auto norvane_json_shape(std::type_identity<MachineEnvelopeV2<Data>>) {
  using Envelope = MachineEnvelopeV2<Data>;
  return codec::record<Envelope>(
      "MachineEnvelopeV2", codec::lenient, codec::field("schema_version", &Envelope::schema_version),
      codec::field("request_id", &Envelope::request_id).omit_none(),
      codec::field("status", &Envelope::status),
      codec::field("data", &Envelope::data).omit_none().omissible_at_end(),
      codec::field("operation", &Envelope::operation).omit_none().omissible_at_end(),
      codec::field("warnings", &Envelope::warnings).or_default(),
      codec::field("next_actions", &Envelope::next_actions).or_default(),
      codec::field("error", &Envelope::error).omit_none().omissible_at_end());
}

// A template's code is generated where an instance is used; the wire form's once, in the module's source.
template <class Data>
const codec::RecordTable& norvane_json_codec(std::type_identity<MachineEnvelopeV2<Data>>) {
  static const codec::detail::Definition<MachineEnvelopeV2<Data>> definition;
  return definition.table;
}

// The wire form, as every reply is read from the control socket.
using MachineEnvelope = MachineEnvelopeV2<json::Value>;
extern template const codec::RecordTable& norvane_json_codec(std::type_identity<MachineEnvelope>);

// Reads a reply frame's body. A known member given twice (in the envelope, its error, warnings, next
// actions or operation reference) is refused; inside the data, and inside the error's detail records, a
// repeated member keeps its last value. Arrays and objects nest at most json::control_frame_depth levels,
// the envelope's own object counting as the first; only white space may follow the object.
codec::Result<MachineEnvelope> read_envelope(std::string_view body);

// The data of a reply read in one pass: its place in the parsed text, decoded only when the caller knows
// its record. Written as the value it holds.
struct ReplyData {
  const json::Document* document = nullptr;
  std::uint32_t node = 0;
};

}  // namespace norvane_application_api::protocol

template <>
struct norvane_domain::json::codec::Codec<norvane_application_api::protocol::ReplyData> {
  static Result<norvane_application_api::protocol::ReplyData> read(const Node& node, const ReadContext&) {
    if (node.document() == nullptr) return std::unexpected(invalid_type(node, "a parsed reply"));
    return norvane_application_api::protocol::ReplyData{node.document(), node.index()};
  }
  static void write(const norvane_application_api::protocol::ReplyData& data, Writer& writer) {
    writer.value(data.document->to_value(data.node));
  }
};

namespace norvane_application_api::protocol {

// Text held for a while that may be a secret a peer sent: its bytes are zeroed when it is let go, unless
// taken first.
class KeptText {
 public:
  // With room for one byte more: a receiver that ends the text with a terminator does not copy it.
  explicit KeptText(std::string_view text) {
    text_.reserve(text.size() + 1);
    text_.assign(text);
  }
  KeptText(KeptText&& other) noexcept : text_(std::move(other.text_)) {}
  KeptText& operator=(KeptText&& other) noexcept {
    wipe();
    text_ = std::move(other.text_);
    return *this;
  }
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;
  ~KeptText() { wipe(); }

  const std::string& text() const { return text_; }
  std::string take() && { return std::move(text_); }

 private:
  void wipe() noexcept { wipe_whole(text_); }
  std::string text_;
};

// A reply frame's body read in one pass: the envelope's own members decoded with every rule of
// read_envelope, the data left in the parsed text it points into.
struct ParsedReply {
  std::unique_ptr<const json::Document> document;
  MachineEnvelopeV2<ReplyData> envelope;
  // The data's compact text as the reply itself held it, when keep_data_source found it there.
  std::optional<KeptText> data_source;
  // When non-zero, the data was only checked where it lay in the text, not parsed: it is data_source, of so
  // many nodes, and `document` holds the envelope with a stand-in value in its place. Its tree is read from
  // data_source when asked for (expand_data).
  std::uint32_t skimmed_nodes = 0;
};
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<ReplyData>>);

// How read_reply takes a long data: parsed into the tree, or, for a caller that hands such a data on as its
// text, checked where it lies and parsed only if asked for after all (expand_data).
enum class LongData { parsed, handed_on };

codec::Result<ParsedReply> read_reply(std::string_view body, LongData long_data = LongData::parsed);

// Parses the data of a reply whose data read_reply only checked, so that `document` and the data's node
// hold it as for any other reply; a reply whose data was parsed is left as it is.
void expand_data(ParsedReply& reply);

// The wire form of a parsed reply: its data collapsed into a value (a repeated member keeps its last value).
MachineEnvelope to_wire(ParsedReply reply);

// Whether the reply has data of thousands of nodes, the size whose tree to_wire builds in an arena of its
// own.
bool has_large_data(const ParsedReply& reply);

// The compact text of the reply's data, which it must have: the same text as json::to_compact of
// to_wire(reply).data, written straight from the parsed text without the value tree in between. It is UTF-8,
// as the reader takes no other text (nor a lone surrogate's escape).
std::string data_text(const ParsedReply& reply);
// The same text, moved out of the reply when it keeps it.
std::string data_text(ParsedReply&& reply);

// Keeps a copy of the bytes of `body`, the text the reply was read from, that hold its data, which it must
// have, when they are already the text data_text gives (json::compact_source): a long list sent compact is
// then handed on as it came, not written again. Otherwise the reply is left as it is.
void keep_data_source(ParsedReply& reply, std::string_view body);

namespace envelope_detail {
// Every member but the data, moved into an envelope of another data type.
template <class Data>
MachineEnvelopeV2<Data> without_data(auto&& envelope) {
  return MachineEnvelopeV2<Data>{std::move(envelope.schema_version),
                                 std::move(envelope.request_id),
                                 envelope.status,
                                 std::nullopt,
                                 std::move(envelope.operation),
                                 std::move(envelope.warnings),
                                 std::move(envelope.next_actions),
                                 std::move(envelope.error)};
}
}  // namespace envelope_detail

// The typed form straight from the parsed text: the same result as to_typed of its wire form, without the
// value tree in between.
template <class Data>
codec::Result<MachineEnvelopeV2<Data>> to_typed(ParsedReply reply) {
  expand_data(reply);
  auto typed = envelope_detail::without_data<Data>(std::move(reply.envelope));
  if (reply.envelope.data) {
    auto data = codec::from_collapsed<Data>(*reply.document, reply.envelope.data->node);
    if (!data) return std::unexpected(std::move(data).error());
    typed.data = std::move(*data);
  }
  return typed;
}

// The typed form: the data decoded as `Data` (from a value, so repeats there were already collapsed); every
// other member carried over unchanged. A reply without data gives a typed envelope without data.
template <class Data>
codec::Result<MachineEnvelopeV2<Data>> to_typed(MachineEnvelope envelope) {
  auto typed = envelope_detail::without_data<Data>(std::move(envelope));
  if (envelope.data) {
    auto data = codec::from_value<Data>(*envelope.data);
    if (!data) return std::unexpected(std::move(data).error());
    typed.data = std::move(*data);
  }
  return typed;
}

// The wire form of a typed envelope, the data becoming its JSON. Data whose writer gives null becomes no
// data, exactly as reading the written envelope back would give.
template <class Data>
MachineEnvelope to_generic(MachineEnvelopeV2<Data> envelope) {
  auto generic = envelope_detail::without_data<json::Value>(std::move(envelope));
  if (envelope.data) {
    json::Value value = codec::to_value(*envelope.data);
    if (!value.is_null()) generic.data = std::move(value);
  }
  return generic;
}

}  // namespace norvane_application_api::protocol
