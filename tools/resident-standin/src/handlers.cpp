#include "handlers.hpp"

#include "change_handlers.hpp"
#include "client_access_handlers.hpp"
#include "confirmation_handlers.hpp"
#include "subscription_handlers.hpp"

namespace norvane_standin {

namespace {

// Answers with its payload: the simplest round trip, used by tests and the benchmark.
protocol::MachineEnvelope echo(ProductState&, const protocol::LocalControlWireRequestV2& request) {
  return succeeded(request, request.payload);
}

// Always refuses, as a daemon does when a change meets a newer revision.
protocol::MachineEnvelope fail(ProductState&, const protocol::LocalControlWireRequestV2& request) {
  return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict, protocol::ErrorCategory::conflict);
}

}  // namespace

const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = [] {
    std::map<std::string, Handler, std::less<>> rows = {
        {"Echo", &echo},
        {"Fail", &fail},
    };
    // First: its result read replaces the plain one of the client-access rows.
    rows.insert(subscription_handlers().begin(), subscription_handlers().end());
    rows.insert(client_access_handlers().begin(), client_access_handlers().end());
    rows.insert(confirmation_handlers().begin(), confirmation_handlers().end());
    rows.insert(change_handlers().begin(), change_handlers().end());
    return rows;
  }();
  return table;
}

protocol::MachineEnvelope answer(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  if (auto scripted = scripted_reply(state, request)) return std::move(*scripted);
  auto found = handlers().find(request.operation_id);
  if (found == handlers().end()) {
    return error_envelope(request.request_id, protocol::ErrorCode::unknown_command, protocol::ErrorCategory::usage);
  }
  return found->second(state, request);
}

const json::Value* member(const json::Value& value, std::string_view name) {
  const auto* object = value.if_object();
  return object ? object->if_contains(name) : nullptr;
}

protocol::MachineEnvelope with_data(const protocol::LocalControlWireRequestV2& request, json::Value data) {
  protocol::MachineEnvelope envelope;
  envelope.schema_version = protocol::control_schema_version;
  envelope.request_id = request.request_id;
  envelope.data = std::move(data);
  return envelope;
}

protocol::MachineEnvelope succeeded(const protocol::LocalControlWireRequestV2& request, json::Value data) {
  auto envelope = with_data(request, std::move(data));
  if (envelope.data && envelope.data->is_null()) envelope.data.reset();
  return envelope;
}

protocol::MachineEnvelope error_envelope(std::optional<std::string> request_id, protocol::ErrorCode code,
                                         protocol::ErrorCategory category) {
  protocol::MachineEnvelope envelope;
  envelope.schema_version = protocol::control_schema_version;
  envelope.request_id = std::move(request_id);
  envelope.status = protocol::implied_status(code);
  protocol::ErrorV1 error;
  error.code = code;
  error.category = category;
  error.message_key = "standin." + std::string(norvane_domain::json::codec::Codec<protocol::ErrorCode>::text(code));
  envelope.error = std::move(error);
  return envelope;
}

bool well_formed_request_id(std::string_view request_id) {
  return request_id.size() == 64 &&
         request_id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

protocol::MachineEnvelope invalid_arguments(const protocol::LocalControlWireRequestV2& request) {
  return error_envelope(request.request_id, protocol::ErrorCode::invalid_arguments, protocol::ErrorCategory::usage);
}

}  // namespace norvane_standin
