#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// Protocol records handed to the page as a command's result, or read from the page as a command's
// argument. A result body is the record's own compact text and nothing else: the page reads the daemon's
// status, error and data itself. The record writers cannot fail, so a body is always produced.
namespace norvane_application_api::command_io {

namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;

// A daemon envelope exactly as received, its data decoded: absent members stay absent, both lists are
// always written.
template <class Data>
std::string result_body(const protocol::MachineEnvelopeV2<Data>& envelope) {
  return codec::to_compact(envelope);
}

// null when there is no view, never an empty object.
std::string result_body(const std::optional<client_access::ClientOperationViewV1>& view);
std::string result_body(const protocol::ApplyResultV1& result);

// A page may invoke a command with raw bytes instead of a JSON object of arguments.
struct RawBytesPayload {
  std::vector<unsigned char> bytes;
};
using CommandPayload = std::variant<json::Value, RawBytesPayload>;

// The rejection text when a command's argument does not read: "invalid args `KEY` for command `NAME`: "
// and the reason.
using ArgumentFailure = std::string;

// A required operation reference under `key`, read as an object by names or an array by position.
std::expected<protocol::OperationReferenceV1, ArgumentFailure> read_operation_argument(
    std::string_view command, std::string_view key, const CommandPayload& payload);

// The same, where a missing member or null means no reference.
std::expected<std::optional<protocol::OperationReferenceV1>, ArgumentFailure> read_optional_operation_argument(
    std::string_view command, std::string_view key, const CommandPayload& payload);

}  // namespace norvane_application_api::command_io
