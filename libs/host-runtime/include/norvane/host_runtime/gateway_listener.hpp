#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/socket_address.hpp"
#include "norvane/platform/file_descriptor.hpp"

// The gateway's listen address as the desktop keeps it in "gateway-listener.json" in the data root: what
// the user wants, what the daemon last confirmed, and the one change in flight. The desktop, not the
// daemon, chooses the address: it binds it before each spawn so that the port is known and free.
namespace norvane_host_runtime::gateway_listener {

namespace codec = norvane_domain::json::codec;
using norvane_host_runtime::socket_address::SocketAddress;

inline constexpr std::string_view config_schema = "norvane.gateway-listener/v1";
inline constexpr char file_name[] = "gateway-listener.json";
inline constexpr std::size_t file_limit = 16384;

enum class GatewayPortModeV1 : std::uint8_t { automatic, fixed };
NORVANE_JSON_ENUM(GatewayPortModeV1, "GatewayPortModeV1", codec::strings_only,
                  {GatewayPortModeV1::automatic, "automatic"}, {GatewayPortModeV1::fixed, "fixed"});

enum class GatewayListenerOperationStateV1 : std::uint8_t { submitted, restarting, succeeded, failed };
NORVANE_JSON_ENUM(GatewayListenerOperationStateV1, "GatewayListenerOperationStateV1", codec::strings_only,
                  {GatewayListenerOperationStateV1::submitted, "submitted"},
                  {GatewayListenerOperationStateV1::restarting, "restarting"},
                  {GatewayListenerOperationStateV1::succeeded, "succeeded"},
                  {GatewayListenerOperationStateV1::failed, "failed"});

// The failures, each known by its text, which callers pass on as their code. A stored file the user's
// permissions keep Norvane from reading is `config_unreadable`, not invalid: resetting it would rewrite a
// file that is fine.
enum class GatewayListenerError : std::uint8_t {
  config_invalid,
  config_unavailable,
  address_unavailable,
  config_unreadable
};
std::string_view text(GatewayListenerError error);

template <class T>
using Result = std::expected<T, GatewayListenerError>;

struct GatewayListenerDesiredV1 {
  std::string address;
  GatewayPortModeV1 port_mode = GatewayPortModeV1::automatic;
  std::optional<std::uint16_t> port;

  // The address a start must bind: none for an automatic listener that has no port yet.
  Result<std::optional<SocketAddress>> selected_address() const;
  friend bool operator==(const GatewayListenerDesiredV1&, const GatewayListenerDesiredV1&) = default;
};
NORVANE_JSON_RECORD(GatewayListenerDesiredV1, "GatewayListenerDesiredV1", codec::strict,
                    codec::field("address", &GatewayListenerDesiredV1::address),
                    codec::field("port_mode", &GatewayListenerDesiredV1::port_mode),
                    codec::field("port", &GatewayListenerDesiredV1::port).omit_none());

struct GatewayListenerAppliedV1 {
  std::string address;
  std::uint16_t port = 0;
  std::uint64_t applied_at_unix = 0;
  friend bool operator==(const GatewayListenerAppliedV1&, const GatewayListenerAppliedV1&) = default;
};
NORVANE_JSON_RECORD(GatewayListenerAppliedV1, "GatewayListenerAppliedV1", codec::strict,
                    codec::field("address", &GatewayListenerAppliedV1::address),
                    codec::field("port", &GatewayListenerAppliedV1::port),
                    codec::field("applied_at_unix", &GatewayListenerAppliedV1::applied_at_unix));

struct GatewayListenerOperationV1 {
  std::string operation_id;
  GatewayListenerOperationStateV1 state = GatewayListenerOperationStateV1::submitted;
  GatewayListenerDesiredV1 desired;
  std::uint64_t submitted_at_unix = 0;
  std::optional<std::uint64_t> completed_at_unix;
  std::optional<std::string> error_code;
  friend bool operator==(const GatewayListenerOperationV1&, const GatewayListenerOperationV1&) = default;
};
NORVANE_JSON_RECORD(GatewayListenerOperationV1, "GatewayListenerOperationV1", codec::strict,
                    codec::field("operation_id", &GatewayListenerOperationV1::operation_id),
                    codec::field("state", &GatewayListenerOperationV1::state),
                    codec::field("desired", &GatewayListenerOperationV1::desired),
                    codec::field("submitted_at_unix", &GatewayListenerOperationV1::submitted_at_unix),
                    codec::field("completed_at_unix", &GatewayListenerOperationV1::completed_at_unix).omit_none(),
                    codec::field("error_code", &GatewayListenerOperationV1::error_code).omit_none());

struct GatewayListenerConfigV1 {
  std::string schema_version{config_schema};
  GatewayListenerDesiredV1 desired{.address = "127.0.0.1", .port_mode = GatewayPortModeV1::automatic, .port = {}};
  std::optional<GatewayListenerAppliedV1> applied;
  std::optional<GatewayListenerOperationV1> operation;

  static GatewayListenerConfigV1 default_config() { return {}; }
  Result<void> validate() const;
  Result<std::optional<SocketAddress>> applied_address() const;
  friend bool operator==(const GatewayListenerConfigV1&, const GatewayListenerConfigV1&) = default;
};
NORVANE_JSON_RECORD(GatewayListenerConfigV1, "GatewayListenerConfigV1", codec::strict,
                    codec::field("schema_version", &GatewayListenerConfigV1::schema_version),
                    codec::field("desired", &GatewayListenerConfigV1::desired),
                    codec::field("applied", &GatewayListenerConfigV1::applied).omit_none(),
                    codec::field("operation", &GatewayListenerConfigV1::operation).omit_none());

// The file's bytes: pretty, two-space indentation, no final newline.
std::string file_text(const GatewayListenerConfigV1& config);

// Dotted-decimal IPv4 without leading zeros; nothing else is an address here.
std::optional<SocketAddress> parse_ipv4(std::string_view text, std::uint16_t port);

// 32 lower-case hex digits from 16 bytes of the system's entropy.
std::expected<std::string, std::error_code> random_hex();

// The ports the kernel hands out by itself: to a socket bound to port 0 and as the local end of an outgoing
// connection. An automatic gateway port is chosen outside them, so that between the desktop's check and
// the daemon's bind neither of those can be given the port.
struct PortRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  friend bool operator==(const PortRange&, const PortRange&) = default;
};
inline constexpr char ephemeral_range_file[] = "/proc/sys/net/ipv4/ip_local_port_range";
// The lowest port a process without privileges may bind.
inline constexpr std::uint16_t first_unprivileged_port = 1024;

// Two decimal ports, the first not above the second and neither 0, separated by blanks and optionally
// followed by blanks and a line end, as the kernel writes the range; anything else gives none.
std::optional<PortRange> parse_port_range(std::string_view text);
// The range `file` holds; none when it cannot be read or holds no range.
std::optional<PortRange> read_port_range(const std::filesystem::path& file = ephemeral_range_file);
// One of the unprivileged ports outside `ephemeral`: the `pick`-th in ascending order (counted round when
// `pick` is beyond their number) of those above the range, where no service has a registered port, or,
// when none lies above it, of those below it. None when the range leaves no unprivileged port outside it.
std::optional<std::uint16_t> port_outside(PortRange ephemeral, std::uint64_t pick);

// A bound listening socket that holds the chosen port until the daemon is about to take it over.
class GatewayListenerReservation {
 public:
  GatewayListenerReservation(GatewayListenerConfigV1 config, SocketAddress address,
                             norvane_platform::FileDescriptor socket, bool port_chosen = false)
      : config_(std::move(config)), address_(address), socket_(std::move(socket)), port_chosen_(port_chosen) {}

  const GatewayListenerConfigV1& config() const { return config_; }
  const SocketAddress& address() const { return address_; }
  bool holds_socket() const { return socket_.valid(); }
  // Whether this reservation chose the port itself: the listener is automatic and had no port before.
  bool port_chosen() const { return port_chosen_; }
  // Closes the socket and hands back the address it held.
  SocketAddress release() &&;

 private:
  GatewayListenerConfigV1 config_;
  SocketAddress address_;
  norvane_platform::FileDescriptor socket_;
  bool port_chosen_ = false;
};

// Seconds since the epoch; none when the clock is before it. Tests replace it.
using WallSeconds = std::function<std::optional<std::uint64_t>()>;
WallSeconds system_wall_seconds();

// Every call reads the file, changes the configuration and writes it back whole; nothing is kept between
// calls and making a store touches no file.
class GatewayListenerStore {
 public:
  explicit GatewayListenerStore(std::filesystem::path root, WallSeconds now = system_wall_seconds())
      : root_(std::move(root)), now_(std::move(now)) {}

  std::filesystem::path path() const { return root_ / file_name; }

  Result<std::optional<GatewayListenerConfigV1>> load() const;
  Result<GatewayListenerConfigV1> load_or_default() const;
  Result<void> save(const GatewayListenerConfigV1& config) const;
  Result<GatewayListenerConfigV1> configure(GatewayListenerDesiredV1 desired) const;
  // An automatic listener without a port is given one outside the kernel's ephemeral range when the
  // range is known and one of the ports tried there is free; otherwise the system picks it.
  Result<GatewayListenerReservation> reserve() const;
  // An automatic listener whose desired port is `port` has it no longer (nor has a pending operation's
  // desired listener), so that the next reservation chooses another; anything else is left as it is and
  // nothing is written.
  Result<GatewayListenerConfigV1> forget_port(std::uint16_t port) const;
  Result<GatewayListenerConfigV1> mark_applied(const SocketAddress& address) const;
  Result<GatewayListenerConfigV1> mark_failed(std::string_view error_code) const;
  Result<GatewayListenerConfigV1> recover() const;

 private:
  Result<std::uint64_t> timestamp() const;
  Result<GatewayListenerOperationV1> submitted_operation(const GatewayListenerDesiredV1& desired) const;

  std::filesystem::path root_;
  WallSeconds now_;
};

}  // namespace norvane_host_runtime::gateway_listener
