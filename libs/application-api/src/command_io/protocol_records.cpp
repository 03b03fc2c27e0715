#include "norvane/application_api/command_io/protocol_records.hpp"

namespace norvane_application_api::command_io {

namespace {

ArgumentFailure argument_failure(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The member under `key`; none when the payload has no such member or is no object. A raw payload is a
// failure of its own.
std::expected<const json::Value*, ArgumentFailure> member_of(std::string_view command, std::string_view key,
                                                            const CommandPayload& payload) {
  if (std::holds_alternative<RawBytesPayload>(payload)) {
    return std::unexpected(argument_failure(
        command, key,
        "command " + std::string(command) + " expected a value for key " + std::string(key) +
            " but the IPC call used a bytes payload"));
  }
  const json::Value& value = std::get<json::Value>(payload);
  if (!value.is_object()) return nullptr;
  return value.get_object().if_contains(key);
}

std::expected<protocol::OperationReferenceV1, ArgumentFailure> read_reference(std::string_view command,
                                                                              std::string_view key,
                                                                              const json::Value& value) {
  auto reference = codec::from_value<protocol::OperationReferenceV1>(value);
  if (!reference) return std::unexpected(argument_failure(command, key, reference.error().message));
  return std::move(*reference);
}

}  // namespace

std::string result_body(const std::optional<client_access::ClientOperationViewV1>& view) {
  if (!view) return "null";
  return codec::to_compact(*view);
}

std::string result_body(const protocol::ApplyResultV1& result) { return codec::to_compact(result); }

std::expected<protocol::OperationReferenceV1, ArgumentFailure> read_operation_argument(
    std::string_view command, std::string_view key, const CommandPayload& payload) {
  auto member = member_of(command, key, payload);
  if (!member) return std::unexpected(std::move(member).error());
  if (*member == nullptr) {
    return std::unexpected(argument_failure(
        command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  return read_reference(command, key, **member);
}

std::expected<std::optional<protocol::OperationReferenceV1>, ArgumentFailure> read_optional_operation_argument(
    std::string_view command, std::string_view key, const CommandPayload& payload) {
  auto member = member_of(command, key, payload);
  if (!member) return std::unexpected(std::move(member).error());
  if (*member == nullptr || (*member)->is_null()) return std::optional<protocol::OperationReferenceV1>();
  auto reference = read_reference(command, key, **member);
  if (!reference) return std::unexpected(std::move(reference).error());
  return std::optional<protocol::OperationReferenceV1>(std::move(*reference));
}

}  // namespace norvane_application_api::command_io
