#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/application_api/protocol/client_failure.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/client_core/endpoint.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/platform/version.hpp"

namespace norvane_client_core {

using norvane_application_api::protocol::ClientFailure;
using norvane_application_api::protocol::LocalControlWireRequestV2;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_diagnostics::context::DiagnosticContext;

// The release this desktop belongs to: sent in its hello and required of the daemon, byte for byte.
inline constexpr std::string_view release_version = norvane_platform::application_version;

// Capability words a server hello may offer.
inline constexpr std::string_view local_control_capability = "local-control-v2";
inline constexpr std::string_view client_access_capability = "client-access-v1";
inline constexpr std::string_view compute_discovery_capability = "compute-discovery-points-v2";

inline constexpr std::chrono::seconds call_timeout{30};

using CallReply = std::variant<norvane_application_api::protocol::ParsedReply, MachineEnvelope>;

// A call's reply in its wire form: a parsed reply's data collapsed into a value, an envelope as it is.
MachineEnvelope wire_of(CallReply reply);

// The dispatcher did not produce an envelope.
struct DispatchFailed {};

// An in-process answerer of requests, without a socket or frames. The desktop never uses one.
class ControlDispatch {
 public:
  virtual ~ControlDispatch() = default;
  // May block: the client runs it on a thread of its own and stops waiting at the call's deadline.
  virtual std::expected<MachineEnvelope, DispatchFailed> dispatch(LocalControlWireRequestV2 request) = 0;
};

using Transport = std::variant<LocalEndpoint, std::shared_ptr<ControlDispatch>>;

// The one client of the daemon's control socket. Each call opens its own connection, so copies share
// nothing that changes and calls may run side by side on any threads. Nothing is pooled or retried.
class Client {
 public:
  Client(std::string name, Transport transport);

  // Reports every call's stages and end under a span of its own below `diagnostics`.
  Client with_diagnostics(DiagnosticContext diagnostics) &&;
  // Replaces the 30-second deadline of every call.
  Client with_timeout_for_testing(std::chrono::nanoseconds timeout) &&;
  // A copy with a deadline of its own, for a call the daemon is asked to hold open longer than the ordinary
  // deadline allows. This client keeps its deadline.
  Client with_deadline(std::chrono::nanoseconds deadline) const&;
  // A copy for calls whose caller hands a long reply's data on as its text: such a data is checked where it
  // lies in the reply rather than parsed. A caller that decodes it gains nothing from that.
  Client with_long_data_handed_on() const&;

  // One request and its reply, blocking the calling thread for at most the timeout. An envelope that
  // carries an error is the daemon's answer and comes back like any other; a transport failure says
  // whether the daemon may have seen the request.
  std::expected<MachineEnvelope, ClientFailure> call_wire(LocalControlWireRequestV2 request) const;
  // The same call, its reply as it came: one read off the socket with its data left in the parsed text,
  // or an envelope (a dispatcher's answer, or the daemon's refusal of the hello).
  std::expected<CallReply, ClientFailure> call(LocalControlWireRequestV2 request) const;

  const std::string& name() const { return name_; }
  const Transport& transport() const { return transport_; }
  std::chrono::nanoseconds timeout() const { return timeout_; }
  bool long_data_handed_on() const { return long_data_handed_on_; }
  // The client hello's frame, line feed included; none when the name is too long for a frame.
  const std::string* hello_frame() const { return hello_frame_.get(); }

 private:
  std::string name_;
  Transport transport_;
  std::shared_ptr<const std::string> hello_frame_;
  std::chrono::nanoseconds timeout_ = call_timeout;
  bool long_data_handed_on_ = false;
  std::optional<DiagnosticContext> diagnostics_;
};

}  // namespace norvane_client_core
