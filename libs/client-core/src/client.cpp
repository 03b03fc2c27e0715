#include "norvane/client_core/client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "norvane/client_core/frame.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/platform/file_descriptor.hpp"

namespace norvane_client_core {

namespace {

namespace protocol = norvane_application_api::protocol;
namespace control = norvane_diagnostics::event::control;
using norvane_diagnostics::error::EventErrorCode;
using Clock = std::chrono::steady_clock;
using control::ControlStageKind;

std::uint64_t elapsed_milliseconds(Clock::time_point since) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
  return elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
}

EventErrorCode event_error(FailureCode code) {
  switch (code) {
    case FailureCode::locator_unavailable: return EventErrorCode::locator_unavailable;
    case FailureCode::transport_unavailable: return EventErrorCode::transport_unavailable;
    case FailureCode::deadline: return EventErrorCode::deadline;
    case FailureCode::peer_rejected: return EventErrorCode::peer_rejected;
    case FailureCode::schema_incompatible: return EventErrorCode::schema_incompatible;
    case FailureCode::frame_invalid: return EventErrorCode::frame_invalid;
    case FailureCode::frame_too_large: return EventErrorCode::frame_too_large;
    case FailureCode::response_mismatch: return EventErrorCode::response_mismatch;
    case FailureCode::protected_input_unavailable: return EventErrorCode::protected_input_unavailable;
    case FailureCode::observation_stopped: return EventErrorCode::observation_stopped;
    case FailureCode::unsupported_platform: return EventErrorCode::unsupported_platform;
  }
  return EventErrorCode::internal;
}

EventErrorCode event_error(protocol::ErrorCategory category) {
  switch (category) {
    case protocol::ErrorCategory::usage: return EventErrorCode::usage;
    case protocol::ErrorCategory::conflict: return EventErrorCode::conflict;
    case protocol::ErrorCategory::authorization: return EventErrorCode::authorization;
    case protocol::ErrorCategory::not_found: return EventErrorCode::not_found;
    case protocol::ErrorCategory::unavailable: return EventErrorCode::unavailable;
    case protocol::ErrorCategory::action_required: return EventErrorCode::action_required;
    case protocol::ErrorCategory::recovery: return EventErrorCode::recovery;
    case protocol::ErrorCategory::internal: return EventErrorCode::internal;
  }
  return EventErrorCode::internal;
}

const std::optional<protocol::ErrorV1>& envelope_error(const CallReply& reply) {
  if (const auto* parsed = std::get_if<protocol::ParsedReply>(&reply)) return parsed->envelope.error;
  return std::get<MachineEnvelope>(reply).error;
}

// What one call writes to the diagnostic log. Without a span nothing is written.
class CallReport {
 public:
  CallReport(const std::optional<DiagnosticContext>& diagnostics, const LocalControlWireRequestV2& request) {
    if (!diagnostics) return;
    operation_ = control::operation_from_wire(request.operation_id);
    span_ = diagnostics->call_span();
    token_ = diagnostics->token(norvane_diagnostics::correlation::CorrelationKind::control_request,
                                request.request_id);
  }

  // Whether anything is written: without a span, a call's steps are not timed.
  bool active() const { return span_.has_value(); }

  void stage(ControlStageKind kind, bool ok, Clock::time_point began, bool sent) const {
    if (!span_) return;
    span_->emit(control::ControlStage{.stage = kind, .ok = ok, .elapsed_ms = elapsed_milliseconds(began), .sent = sent});
  }

  void end(const std::expected<CallReply, ClientFailure>& result, bool dispatched, Clock::time_point started) const {
    if (!span_) return;
    control::ControlCallEnd end{.client_name = std::nullopt,
                                .operation = operation_,
                                .request_token = token_,
                                .submission = control::SubmissionState::sent,
                                .error = std::nullopt,
                                .elapsed_ms = 0};
    if (dispatched) end.client_name = control::ControlClientName::console;
    if (!result) {
      end.submission = result.error().submission == protocol::SubmissionState::not_sent
                           ? control::SubmissionState::not_sent
                           : control::SubmissionState::unknown;
      end.error = event_error(result.error().code);
    } else if (const auto& error = envelope_error(*result)) {
      end.error = event_error(error->category);
    }
    end.elapsed_ms = elapsed_milliseconds(started);
    span_->emit(std::move(end));
  }

 private:
  std::optional<DiagnosticContext> span_;
  control::ControlOperation operation_ = control::ControlOperation::other;
  std::optional<norvane_diagnostics::identity::CorrelationToken> token_;
};

bool requires_client_access(std::string_view operation) {
  static constexpr std::array<std::string_view, 4> operations = {
      "GetAgentPlanStatus", "ListAgentPlanCatalog", "GetClientServiceStatus", "FindOperationByIdempotency"};
  return std::ranges::find(operations, operation) != operations.end();
}

bool is_discovery_scan(const LocalControlWireRequestV2& request) {
  if (request.operation_id != "ScanCompute" || !request.payload.is_object()) return false;
  const auto* schema = request.payload.get_object().if_contains("schema");
  return schema && schema->is_string() && schema->get_string() == "norvane.compute-scan-request/v2";
}

// The server hello last read on this thread, with the line it was read from. A daemon answers every
// connection with the same hello, and a line equal to that one byte for byte reads as the same record, every
// rule of the reader having been applied to those bytes: only the parse is saved, never a check of the record.
// Kept per thread, so that clients and calls on different threads still share nothing that changes.
struct RememberedHello {
  std::string line;
  protocol::ServerHelloV1 hello;
};

// The record a server hello line reads as; none when it is not one.
const protocol::ServerHelloV1* read_hello(std::string_view line) {
  thread_local std::optional<RememberedHello> remembered;
  if (remembered && remembered->line == line) return &remembered->hello;
  auto server = protocol::read_server_hello(line);
  if (!server) return nullptr;
  if (remembered) {
    remembered->line.assign(line);
    remembered->hello = std::move(*server);
  } else {
    remembered.emplace(RememberedHello{std::string(line), std::move(*server)});
  }
  return &remembered->hello;
}

bool offers(const protocol::ServerHelloV1& hello, std::string_view capability) {
  return std::ranges::find(hello.capabilities, capability) != hello.capabilities.end();
}

// The daemon this client can talk to for this request: the same protocol, the same release, and every
// capability the request needs.
bool hello_accepted(const protocol::ServerHelloV1& hello, const LocalControlWireRequestV2& request) {
  if (hello.api_version != protocol::control_schema_version) return false;
  if (hello.machine_schema_version != protocol::control_schema_version) return false;
  if (hello.daemon_version != release_version || hello.release_version != release_version) return false;
  if (!offers(hello, local_control_capability)) return false;
  bool needs_discovery = is_discovery_scan(request) ||
                         (request.operation_id == "PrepareDiscoveredModelConnection" && !request.protected_grant);
  if (needs_discovery && !offers(hello, compute_discovery_capability)) return false;
  if (requires_client_access(request.operation_id) && !offers(hello, client_access_capability)) return false;
  return true;
}

// The daemon may refuse the client in place of its hello; anything else that is not a hello is broken.
bool is_hello_refusal(const MachineEnvelope& envelope) {
  if (envelope.schema_version != protocol::control_schema_version) return false;
  if (envelope.data || envelope.operation || !envelope.error) return false;
  switch (envelope.error->code) {
    case protocol::ErrorCode::invalid_arguments:
    case protocol::ErrorCode::schema_incompatible:
    case protocol::ErrorCode::machine_schema_incompatible:
    case protocol::ErrorCode::capability_denied:
      return protocol::consistent(*envelope.error, envelope.status);
    default:
      return false;
  }
}

std::expected<norvane_platform::FileDescriptor, FailureCode> connect_socket(const std::filesystem::path& path,
                                                                           Deadline deadline) {
  const std::string& native = path.native();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address needs room for its terminating zero.
  if (native.size() >= sizeof address.sun_path || native.find('\0') != std::string::npos) {
    return std::unexpected(FailureCode::transport_unavailable);
  }
  std::memcpy(address.sun_path, native.data(), native.size());
  norvane_platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::unexpected(FailureCode::transport_unavailable);
  // A local connect mostly completes at once; only one still in progress is waited for and its outcome read.
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
  if (errno != EINPROGRESS && errno != EINTR) return std::unexpected(FailureCode::transport_unavailable);
  NORVANE_TRY_VOID(wait_ready(socket.get(), POLLOUT, deadline));
  int pending = 0;
  socklen_t length = sizeof pending;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
    return std::unexpected(FailureCode::transport_unavailable);
  }
  return socket;
}

// One conversation over the control socket. `sent` turns true once, when the request frame exists.
class LocalConversation {
 public:
  LocalConversation(const Client& client, const LocalEndpoint& endpoint, const LocalControlWireRequestV2& request,
                    Deadline deadline, const CallReport& report)
      : client_(client), endpoint_(endpoint), request_(request), deadline_(deadline), report_(report) {}

  std::expected<CallReply, FailureCode> run() {
    NORVANE_TRY_VOID(stage(ControlStageKind::endpoint_validate, [&] { return endpoint_.validate_path(); }));
    auto socket = NORVANE_TRY(stage(ControlStageKind::peer_verify, [&] { return connect_to_peer(); }));
    FrameReader reader(socket.get(), deadline_);
    // The request's frame is made while the daemon reads the hello and answers it, so that the time it
    // takes is not added to the call's; it is written only once the hello has been accepted.
    std::expected<Frame, FailureCode> request_frame = std::unexpected(FailureCode::frame_too_large);
    auto refusal = NORVANE_TRY(
        stage(ControlStageKind::hello, [&] { return exchange_hellos(socket.get(), reader, request_frame); }));
    if (refusal) return std::move(*refusal);
    NORVANE_TRY_VOID(
        stage(ControlStageKind::request_write, [&] { return write_request(socket.get(), request_frame); }));
    return stage(ControlStageKind::response_read, [&] { return read_response(reader); });
  }

  bool sent() const { return sent_; }

 private:
  // Runs one step and reports it. A step cut short by the deadline is abandoned, not reported: the call's
  // end reports the deadline.
  template <class Step>
  auto stage(ControlStageKind kind, Step step) -> decltype(step()) {
    if (!report_.active()) return step();
    Clock::time_point began = Clock::now();
    auto result = step();
    if (result || result.error() != FailureCode::deadline) report_.stage(kind, result.has_value(), began, sent_);
    return result;
  }

  std::expected<norvane_platform::FileDescriptor, FailureCode> connect_to_peer() {
    // A grant for the desktop itself goes only to a daemon whose process this desktop knows.
    const auto& grant = request_.protected_grant;
    if (grant && grant->principal_kind == protocol::PrincipalKind::desktop && !endpoint_.expected_peer_pid()) {
      return std::unexpected(FailureCode::peer_rejected);
    }
    auto socket = NORVANE_TRY(connect_socket(endpoint_.socket_path(), deadline_));
    NORVANE_TRY_VOID(endpoint_.validate_peer(socket.get()));
    return socket;
  }

  // None when the daemon accepted the client; its refusal envelope otherwise.
  // The request's frame (or why it cannot be made) is left in `request_frame` once the hello is written.
  std::expected<std::optional<MachineEnvelope>, FailureCode> exchange_hellos(
      int socket, FrameReader& reader, std::expected<Frame, FailureCode>& request_frame) {
    const std::string* hello = client_.hello_frame();
    if (hello == nullptr) return std::unexpected(FailureCode::frame_too_large);
    NORVANE_TRY_VOID(write_bytes(socket, *hello, deadline_));
    request_frame = encode(request_);
    auto line = NORVANE_TRY(reader.read(hello_limit));
    if (const protocol::ServerHelloV1* server = read_hello(line.view())) {
      if (!hello_accepted(*server, request_)) return std::unexpected(FailureCode::schema_incompatible);
      // The daemon may speak only after it has read the request.
      if (reader.has_unread()) return std::unexpected(FailureCode::frame_invalid);
      return std::nullopt;
    }
    auto refusal = protocol::read_envelope(line.view());
    if (!refusal || !is_hello_refusal(*refusal)) return std::unexpected(FailureCode::frame_invalid);
    return std::optional<MachineEnvelope>(std::move(*refusal));
  }

  std::expected<void, FailureCode> write_request(int socket, const std::expected<Frame, FailureCode>& request_frame) {
    if (!request_frame) return std::unexpected(request_frame.error());
    const Frame& frame = *request_frame;
    // From here on the daemon may receive the request, even if writing fails part way.
    sent_ = true;
    return write_frame(socket, frame, deadline_);
  }

  // The reply is parsed once; its data stays in the parsed text for the caller to decode.
  std::expected<CallReply, FailureCode> read_response(FrameReader& reader) {
    auto line = NORVANE_TRY(reader.read());
    if (reader.has_unread()) return std::unexpected(FailureCode::frame_invalid);
    auto reply = protocol::read_reply(line.view(), client_.long_data_handed_on() ? protocol::LongData::handed_on
                                                                                  : protocol::LongData::parsed);
    if (!reply) return std::unexpected(FailureCode::frame_invalid);
    if (reply->envelope.schema_version != protocol::control_schema_version) {
      return std::unexpected(FailureCode::schema_incompatible);
    }
    if (reply->envelope.request_id != request_.request_id) return std::unexpected(FailureCode::response_mismatch);
    // A long data's bytes are kept while the line is at hand: sent compact, they are its answer's text as
    // they stand.
    if (!reply->envelope.error && protocol::has_large_data(*reply)) protocol::keep_data_source(*reply, line.view());
    return std::move(*reply);
  }

  const Client& client_;
  const LocalEndpoint& endpoint_;
  const LocalControlWireRequestV2& request_;
  Deadline deadline_;
  const CallReport& report_;
  bool sent_ = false;
};

// The dispatcher's answer, handed from its thread to the waiting call; a call that gave up leaves it behind.
struct DispatchOutcome {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::expected<MachineEnvelope, DispatchFailed>> result;
};

std::expected<MachineEnvelope, FailureCode> dispatch_with_deadline(std::shared_ptr<ControlDispatch> dispatcher,
                                                                    LocalControlWireRequestV2 copy, Deadline deadline) {
  auto outcome = std::make_shared<DispatchOutcome>();
  try {
    std::thread([dispatcher = std::move(dispatcher), outcome, copy = std::move(copy)]() mutable {
      std::expected<MachineEnvelope, DispatchFailed> result = std::unexpected(DispatchFailed{});
      try {
        result = dispatcher->dispatch(std::move(copy));
      } catch (...) {
        // A dispatcher that throws did not complete; the call reports that, not the exception.
      }
      std::lock_guard lock(outcome->mutex);
      outcome->result = std::move(result);
      outcome->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::unexpected(FailureCode::transport_unavailable);
  }
  std::unique_lock lock(outcome->mutex);
  if (!outcome->done.wait_until(lock, deadline, [&] { return outcome->result.has_value(); })) {
    return std::unexpected(FailureCode::deadline);
  }
  if (!*outcome->result) return std::unexpected(FailureCode::transport_unavailable);
  return std::move(**outcome->result);
}

ClientFailure failure(FailureCode code, bool sent) {
  return {code, sent ? protocol::SubmissionState::may_have_reached_server : protocol::SubmissionState::not_sent};
}

}  // namespace

Client::Client(std::string name, Transport transport) : name_(std::move(name)), transport_(std::move(transport)) {
  // The hello says only who the client is, so it is the same on every connection: made once.
  protocol::ClientHelloV1 hello{.client_name = name_, .client_version = std::string(release_version)};
  if (auto frame = encode(hello)) hello_frame_ = std::make_shared<const std::string>(frame->view());
}

Client Client::with_diagnostics(DiagnosticContext diagnostics) && {
  diagnostics_ = std::move(diagnostics);
  return std::move(*this);
}

Client Client::with_timeout_for_testing(std::chrono::nanoseconds timeout) && {
  timeout_ = timeout;
  return std::move(*this);
}

Client Client::with_deadline(std::chrono::nanoseconds deadline) const& {
  Client copy = *this;
  copy.timeout_ = deadline;
  return copy;
}

Client Client::with_long_data_handed_on() const& {
  Client copy = *this;
  copy.long_data_handed_on_ = true;
  return copy;
}

std::expected<MachineEnvelope, ClientFailure> Client::call_wire(LocalControlWireRequestV2 request) const {
  auto reply = call(std::move(request));
  if (!reply) return std::unexpected(reply.error());
  return wire_of(std::move(*reply));
}

MachineEnvelope wire_of(CallReply reply) {
  if (auto* parsed = std::get_if<protocol::ParsedReply>(&reply)) return protocol::to_wire(std::move(*parsed));
  return std::move(std::get<MachineEnvelope>(reply));
}

std::expected<CallReply, ClientFailure> Client::call(LocalControlWireRequestV2 request) const {
  Clock::time_point started = Clock::now();
  CallReport report(diagnostics_, request);
  PrivateRequest held(std::move(request));
  auto timeout = std::chrono::duration_cast<Clock::duration>(timeout_);
  if (timeout > Clock::time_point::max() - started) return std::unexpected(failure(FailureCode::deadline, false));
  Deadline deadline = started + timeout;

  std::expected<CallReply, ClientFailure> result;
  const bool dispatched = std::holds_alternative<std::shared_ptr<ControlDispatch>>(transport_);
  if (dispatched) {
    // The copy is what the dispatcher may act on: from here on the request may have reached it.
    auto answer = dispatch_with_deadline(std::get<std::shared_ptr<ControlDispatch>>(transport_), held.get(), deadline);
    if (answer) {
      result = std::move(*answer);
    } else {
      result = std::unexpected(failure(answer.error(), true));
    }
  } else {
    LocalConversation conversation(*this, std::get<LocalEndpoint>(transport_), held.get(), deadline, report);
    auto answer = conversation.run();
    if (answer) {
      result = std::move(*answer);
    } else {
      result = std::unexpected(failure(answer.error(), conversation.sent()));
    }
  }
  report.end(result, dispatched, started);
  return result;
}

}  // namespace norvane_client_core
