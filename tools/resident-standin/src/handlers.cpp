#include "handlers.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "agent_handlers.hpp"
#include "change_handlers.hpp"
#include "client_access_handlers.hpp"
#include "compute_preview_handlers.hpp"
#include "confirmation_handlers.hpp"
#include "model_catalog_handlers.hpp"
#include "model_connection_handlers.hpp"
#include "decision_handlers.hpp"
#include "following.hpp"
#include "price_handlers.hpp"
#include "observation_handlers.hpp"
#include "subscription_handlers.hpp"
#include "worker_handlers.hpp"
#include "norvane/domain/json/parse.hpp"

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
    rows.insert(price_handlers().begin(), price_handlers().end());
    rows.insert(agent_handlers().begin(), agent_handlers().end());
    rows.insert(observation_handlers().begin(), observation_handlers().end());
    rows.insert(model_catalog_handlers().begin(), model_catalog_handlers().end());
    rows.insert(decision_handlers().begin(), decision_handlers().end());
    rows.insert(model_connection_handlers().begin(), model_connection_handlers().end());
    rows.insert(compute_preview_handlers().begin(), compute_preview_handlers().end());
    rows.insert(worker_handlers().begin(), worker_handlers().end());
    return rows;
  }();
  return table;
}

namespace {

// Operation names are words of letters and digits; anything else never names a file.
bool plain_operation_name(std::string_view operation) {
  return !operation.empty() && operation.size() <= 128 &&
         std::all_of(operation.begin(), operation.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Operations whose answers (followed or not) only read the state, unless a scripted reply stands in for them:
// after them the kept state is not written out again. For a state of thousands of sessions that would cost
// more than the read, and hold the state from every other connection meanwhile.
bool reads_only(std::string_view operation) {
  return operation == "ListSessions" || operation == "GetSession" || operation == "GetClientServiceStatus" ||
         operation == "ListModelMetadata";
}

// `only_read` is set when the answer decided changed nothing in the state.
protocol::MachineEnvelope decide(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                 bool& only_read) {
  only_read = false;
  if (auto scripted = scripted_reply(state, request)) return std::move(*scripted);
  only_read = reads_only(request.operation_id);
  if (auto followed = followed_answer(state, request)) return std::move(*followed);
  if (auto found = handlers().find(request.operation_id); found != handlers().end()) {
    return found->second(state, request);
  }
  {
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) {
      return succeeded(request, *given);
    }
  }
  if (auto data = reply_data_file(request.operation_id)) return succeeded(request, std::move(*data));
  return error_envelope(request.request_id, protocol::ErrorCode::unknown_command, protocol::ErrorCategory::usage);
}

// How long the state says to hold the operation's answer.
std::chrono::milliseconds delay_of(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* delays = state.values.if_contains("delays");
  const json::Value* delay = delays ? member(*delays, operation) : nullptr;
  if (delay == nullptr) return std::chrono::milliseconds(0);
  if (delay->is_uint64()) return std::chrono::milliseconds(delay->get_uint64());
  if (delay->is_int64() && delay->get_int64() > 0) return std::chrono::milliseconds(delay->get_int64());
  return std::chrono::milliseconds(0);
}

// The file whose appearance the state says releases the operation's answer.
std::optional<std::string> hold_of(ProductState& state, std::string_view operation) {
  std::lock_guard lock(state.mutex);
  const json::Value* holds = state.values.if_contains("holds");
  const json::Value* hold = holds ? member(*holds, operation) : nullptr;
  if (hold == nullptr || !hold->is_string()) return std::nullopt;
  return std::string(hold->get_string());
}

}  // namespace

protocol::MachineEnvelope answer(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                 const std::function<void()>& decided) {
  bool only_read = false;
  auto envelope = decide(state, request, only_read);
  follow_answered(state, request, envelope);
  keep_followed_state(state, only_read);
  if (decided) decided();
  // Whatever was decided stands; only the answer is late, and the state is free meanwhile.
  if (const auto delay = delay_of(state, request.operation_id); delay.count() > 0) std::this_thread::sleep_for(delay);
  // A held answer waits for its release however long the test takes to get there, but not for ever: two minutes
  // without one, and it is sent anyway.
  if (const auto hold = hold_of(state, request.operation_id)) {
    std::error_code ignored;
    for (int turn = 0; turn < 24'000 && !std::filesystem::exists(*hold, ignored); ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return envelope;
}

std::optional<json::Value> reply_data_file(std::string_view operation, std::string_view variant) {
  if (!plain_operation_name(operation) || (!variant.empty() && !plain_operation_name(variant))) return std::nullopt;
  std::string name = std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(operation);
  if (!variant.empty()) name += "." + std::string(variant);
  std::ifstream input(name + ".json", std::ios::binary);
  if (!input) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  return std::move(*value);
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
  return request_id.size() == 64 && std::all_of(request_id.begin(), request_id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

protocol::MachineEnvelope invalid_arguments(const protocol::LocalControlWireRequestV2& request) {
  return error_envelope(request.request_id, protocol::ErrorCode::invalid_arguments, protocol::ErrorCategory::usage);
}

}  // namespace norvane_standin
