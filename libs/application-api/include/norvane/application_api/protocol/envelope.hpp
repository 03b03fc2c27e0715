#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "norvane/application_api/protocol/error.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/application_api/protocol/warning.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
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

// The typed form: the data decoded as `Data` (from a value, so repeats there were already collapsed); every
// other member carried over unchanged. A reply without data gives a typed envelope without data.
template <class Data>
codec::Result<MachineEnvelopeV2<Data>> to_typed(MachineEnvelope envelope) {
  MachineEnvelopeV2<Data> typed{std::move(envelope.schema_version),
                                std::move(envelope.request_id),
                                envelope.status,
                                std::nullopt,
                                std::move(envelope.operation),
                                std::move(envelope.warnings),
                                std::move(envelope.next_actions),
                                std::move(envelope.error)};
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
  MachineEnvelope generic{std::move(envelope.schema_version),
                          std::move(envelope.request_id),
                          envelope.status,
                          std::nullopt,
                          std::move(envelope.operation),
                          std::move(envelope.warnings),
                          std::move(envelope.next_actions),
                          std::move(envelope.error)};
  if (envelope.data) {
    json::Value value = codec::to_value(*envelope.data);
    if (!value.is_null()) generic.data = std::move(value);
  }
  return generic;
}

}  // namespace norvane_application_api::protocol
