#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"

// The product operations the stand-in answers, from a state it keeps in memory.
namespace norvane_standin {

namespace protocol = norvane_application_api::protocol;
namespace json = norvane_domain::json;

// What the operations read and change. One per process, shared by every connection.
struct ProductState {
  std::mutex mutex;
  json::Object values;
};

using Handler = protocol::MachineEnvelope (*)(ProductState& state, const protocol::LocalControlWireRequestV2& request);

// Every operation the stand-in knows, by the daemon's operation name. Later command groups add their rows.
const std::map<std::string, Handler, std::less<>>& handlers();

// The answer to one request, the first of: a scripted reply, its handler's, the state's data for the operation,
// the operation's reply data file; "UNKNOWN_COMMAND" when there is none of these. An operation the state's
// "delays" name is answered that many milliseconds late, whatever the answer; one the state's "holds" name
// ({"<operation>": "<file>"}) is answered once that file exists, so that a test releases it when its checks
// of the meantime are done. `decided` runs once the answer is decided and before any delay or hold, so that
// what it records is already the state's.
protocol::MachineEnvelope answer(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                 const std::function<void()>& decided = {});

// The reply data file named after an operation ("<operation>.json" among the fixtures, or
// "<operation>.<variant>.json" for one of an operation's several replies), read as JSON; none when there is
// no such file, it is not JSON, or either name is not a plain word.
std::optional<json::Value> reply_data_file(std::string_view operation, std::string_view variant = {});

// The member of that name when the value is an object; null otherwise.
const json::Value* member(const json::Value& value, std::string_view name);

// A succeeded envelope that answers the request with `data`, which it carries even when null.
protocol::MachineEnvelope with_data(const protocol::LocalControlWireRequestV2& request, json::Value data);

// The same, except that a null `data` leaves the envelope without data.
protocol::MachineEnvelope succeeded(const protocol::LocalControlWireRequestV2& request, json::Value data);

// An envelope that carries only an error, with the status its code implies.
protocol::MachineEnvelope error_envelope(std::optional<std::string> request_id, protocol::ErrorCode code,
                                         protocol::ErrorCategory category);

// Whether a request id has the one form every client draws: 64 lower-case hexadecimal digits.
bool well_formed_request_id(std::string_view request_id);

// The refusal of a request whose payload lacks what the operation needs, or whose request id is malformed.
protocol::MachineEnvelope invalid_arguments(const protocol::LocalControlWireRequestV2& request);

}  // namespace norvane_standin
