/*
 * Keeps one listener setting in a private JSON file and turns it into a bound IPv4 socket for the
 * daemon to take over. configure() stores a wish as a submitted operation, reserve() binds its
 * port and marks it restarting, and mark_applied() or mark_failed() closes it; recover() submits a
 * fresh one from the last applied address or the default. The changing methods load the whole
 * config, edit the copy and save it, and both load() and save() run validate(), so an edit must
 * leave the desired, applied and operation parts in agreement. The caller calls release() on the
 * reservation, which closes the socket, before the daemon binds the address.
 */
#include "norvane/host_runtime/gateway_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/private_fs.hpp"
#include "norvane/platform/random_id.hpp"
#include "storage_recovery/bounded_read.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_host_runtime::gateway_listener {

namespace json = norvane_domain::json;
using norvane_platform::FileDescriptor;
using State = GatewayListenerOperationStateV1;

namespace {

constexpr auto invalid = GatewayListenerError::config_invalid;
constexpr auto unavailable = GatewayListenerError::config_unavailable;
constexpr auto address_unavailable = GatewayListenerError::address_unavailable;

std::unexpected<GatewayListenerError> fail(GatewayListenerError error) { return std::unexpected(error); }

// Writes the octets without leading zeros, the one spelling parse_ipv4() accepts for an address.
// That lets validate() compare the applied and desired addresses as plain strings.
std::string ipv4_text(const SocketAddress& address) {
  return std::to_string(address.address[0]) + "." + std::to_string(address.address[1]) + "." +
         std::to_string(address.address[2]) + "." + std::to_string(address.address[3]);
}

// Port 0 counts as no port. Automatic mode may go without one, because reserve() then chooses it
// and stores the choice.
bool fixed_without_port(const GatewayListenerDesiredV1& desired) {
  return desired.port_mode == GatewayPortModeV1::fixed && (!desired.port || *desired.port == 0);
}

bool desired_acceptable(const GatewayListenerDesiredV1& desired) {
  return parse_ipv4(desired.address, 0).has_value() && !fixed_without_port(desired);
}

// 1 to 128 bytes of upper-case ASCII letters, digits and "_": "PORT_IN_USE" passes, "port in use"
// does not. Both mark_failed() and validate() use it, so a code that was accepted can be loaded
// again.
bool error_code_valid(std::string_view code) {
  if (code.empty() || code.size() > 128) return false;
  for (char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A socket listening on `address` with `port` (0: one the system picks); invalid when either step fails.
FileDescriptor listening_socket(const SocketAddress& address, std::uint16_t port) {
  // Close-on-exec keeps a program started meanwhile from inheriting the socket, which would hold
  // the port even after release() has closed it here.
  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return socket;
  // The daemon binds the same port right after we close it; the old socket must not hold it in TIME_WAIT.
  const int reuse = 1;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in wanted{};
  wanted.sin_family = AF_INET;
  wanted.sin_port = htons(port);
  // The octets lie in memory first to last, which is already network byte order, so unlike the
  // port they need no conversion.
  std::memcpy(&wanted.sin_addr, address.address.data(), 4);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&wanted), sizeof wanted) != 0 ||
      ::listen(socket.get(), SOMAXCONN) != 0) {
    // An invalid descriptor is the only sign of failure; reserve() tests it to try another port or
    // give up.
    socket.reset();
  }
  return socket;
}

// 32 digits are the 16 random bytes of random_hex(), two digits for each byte.
bool hex_id(std::string_view id) {
  return id.size() == 32 && std::ranges::all_of(id, norvane_domain::text::is_hex_digit);
}

}  // namespace

std::string_view text(GatewayListenerError error) {
  switch (error) {
    case GatewayListenerError::config_invalid: return "GATEWAY_LISTENER_CONFIG_INVALID";
    case GatewayListenerError::config_unavailable: return "GATEWAY_LISTENER_CONFIG_UNAVAILABLE";
    case GatewayListenerError::address_unavailable: return "GATEWAY_LISTENER_ADDRESS_UNAVAILABLE";
    case GatewayListenerError::config_unreadable:
      return "GATEWAY_LISTENER_CONFIG_UNREADABLE";
  }
  // Reached only by a value outside the enumerators, which C++ allows an enum to hold; it reads as
  // an invalid config.
  return "GATEWAY_LISTENER_CONFIG_INVALID";
}

std::optional<SocketAddress> parse_ipv4(std::string_view text, std::uint16_t port) {
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t index = 0; index < 4; ++index) {
    if (index > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    // Reading up to four digits, one more than allowed, lets "1234" be refused for its length
    // while the value stays at most 9999 and cannot overflow.
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
    octets[index] = static_cast<std::uint8_t>(value);
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return SocketAddress::ipv4(octets, port);
}

std::string file_text(const GatewayListenerConfigV1& config) {
  return json::to_pretty(json::codec::to_value(config));
}

std::expected<std::string, std::error_code> random_hex() {
  std::array<unsigned char, 16> bytes{};
  // errno is read at once, before another call can change it.
  if (::getentropy(bytes.data(), bytes.size()) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return norvane_platform::lower_hex(bytes);
}

WallSeconds system_wall_seconds() {
  return []() -> std::optional<std::uint64_t> {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 has no unsigned value. A store using this clock then reports
    // config_unavailable from timestamp() instead of saving a huge number.
    if (since.count() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  };
}

// An empty result is a success: an automatic listener that has no port yet. Only an unreadable
// address, or fixed mode without a port, is an error.
Result<std::optional<SocketAddress>> GatewayListenerDesiredV1::selected_address() const {
  auto parsed = parse_ipv4(address, 0);
  if (!parsed) return fail(invalid);
  const bool has_port = port && *port != 0;
  if (port_mode == GatewayPortModeV1::fixed && !has_port) return fail(invalid);
  if (!has_port) return std::optional<SocketAddress>();
  parsed->port = *port;
  return std::optional<SocketAddress>(*parsed);
}

// Empty when nothing has been applied yet; an applied record with port 0 or a bad address is an
// error rather than an absence.
Result<std::optional<SocketAddress>> GatewayListenerConfigV1::applied_address() const {
  if (!applied) return std::optional<SocketAddress>();
  if (applied->port == 0) return fail(invalid);
  auto parsed = parse_ipv4(applied->address, applied->port);
  if (!parsed) return fail(invalid);
  return std::optional<SocketAddress>(*parsed);
}

// The gate for reading and writing alike: load() refuses a file that fails here and save() refuses
// to write one. A new state or field therefore needs its rule here as well as in the methods that
// set it.
Result<void> GatewayListenerConfigV1::validate() const {
  if (schema_version != config_schema) return fail(invalid);
  if (!parse_ipv4(desired.address, 0)) return fail(invalid);
  if (fixed_without_port(desired)) return fail(invalid);
  if (applied && (applied->port == 0 || !parse_ipv4(applied->address, 0) || applied->applied_at_unix == 0)) {
    return fail(invalid);
  }
  if (!operation) return {};
  const GatewayListenerOperationV1& op = *operation;
  if (!desired_acceptable(op.desired)) return fail(invalid);
  if (!hex_id(op.operation_id)) return fail(invalid);
  if (op.submitted_at_unix == 0) return fail(invalid);
  if (op.error_code && !error_code_valid(*op.error_code)) return fail(invalid);
  // The state decides which closing fields exist: an open operation has neither, a succeeded one
  // has only its completion time, a failed one has both time and code. Methods that change the
  // state must set or clear these fields in the same edit.
  switch (op.state) {
    case State::submitted:
    case State::restarting:
      if (op.completed_at_unix || op.error_code) return fail(invalid);
      break;
    case State::succeeded:
      if (!op.completed_at_unix || op.error_code) return fail(invalid);
      break;
    case State::failed:
      if (!op.completed_at_unix || !op.error_code) return fail(invalid);
      break;
  }
  // The operation carries its own copy of the wish, so whoever changes the desired port must
  // change it in both places, as reserve() does.
  if (!(op.desired == desired)) return fail(invalid);
  // Success means that the wish is what runs: with an applied record, address and port must both
  // match it. Without one, success is only consistent while no port is desired.
  if (op.state == State::succeeded) {
    if (applied) {
      if (!desired.port || applied->address != desired.address || applied->port != *desired.port) return fail(invalid);
    } else if (desired.port) {
      return fail(invalid);
    }
  }
  return {};
}

// Two numbers of 1 to 65535 separated by spaces or tabs, the first not above the second, with
// trailing blanks and one newline allowed. "32768\t60999\n" gives 32768 to 60999; "60999 32768"
// and "32768" give nothing.
std::optional<PortRange> parse_port_range(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto number = [&](std::string_view& rest) -> std::optional<std::uint16_t> {
    std::size_t digits = 0;
    unsigned value = 0;
    // Stopping at six digits keeps the value below 1000000, so it cannot overflow, and still shows
    // a number that is longer than five digits.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6) {
      value = value * 10 + static_cast<unsigned>(rest[digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 5 || value == 0 || value > 65535) return std::nullopt;
    rest.remove_prefix(digits);
    return static_cast<std::uint16_t>(value);
  };
  auto first = number(text);
  if (!first || text.empty() || !blank(text.front())) return std::nullopt;
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  auto last = number(text);
  if (!last || *first > *last) return std::nullopt;
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  if (text == "\n") text.remove_prefix(1);
  if (!text.empty()) return std::nullopt;
  return PortRange{.first = *first, .last = *last};
}

std::optional<PortRange> read_port_range(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  // The kernel's text is a line of two numbers; anything much longer is not the range.
  std::string text(64, '\0');
  // A short text ends this read early and sets the stream's fail bit, which is expected; only
  // bad() signals a real read error, and gcount() gives the length that arrived.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A full buffer may have cut the text off, so it is refused rather than parsed in part.
  if (text.size() == 64) return std::nullopt;
  return parse_port_range(text);
}

// Maps a random number to a port the kernel does not hand out by itself. For 32768 to 60999 the
// upper part starts at 61000 and holds 65535 - 61000 + 1 = 4536 ports, so a pick of 5000 gives
// 61000 + 464 = 61464. Ports below the range are used only when none remain above it; there is no
// result when both parts are empty.
std::optional<std::uint16_t> port_outside(PortRange ephemeral, std::uint64_t pick) {
  constexpr std::uint32_t low = first_unprivileged_port;
  constexpr std::uint32_t high = 65535;
  // (last, high] first, then [low, first); either possibly empty.
  const std::uint32_t above_start = std::max<std::uint32_t>(ephemeral.last + 1u, low);
  // A range ending at 65535 makes above_start 65536, which the 32-bit type holds without wrapping
  // to 0, so the upper part counts as empty.
  const std::uint32_t above = above_start <= high ? high - above_start + 1 : 0;
  const std::uint32_t below = ephemeral.first > low ? ephemeral.first - low : 0;
  const std::uint32_t start = above > 0 ? above_start : low;
  const std::uint32_t count = above > 0 ? above : below;
  if (count == 0) return std::nullopt;
  return static_cast<std::uint16_t>(start + pick % count);
}

// Callable only on an rvalue, since it uses the reservation up. Closing the socket frees the port
// for the daemon, so call it right before the daemon binds: from here on nothing holds the
// address.
SocketAddress GatewayListenerReservation::release() && {
  socket_.reset();
  config_ = {};
  return address_;
}

// ----- The store -----

namespace {

// Absent when the file does not exist; unreadable when its permissions keep us out; every other trouble
// makes the file invalid.
Result<std::optional<std::string>> read_file(const std::filesystem::path& path) {
  auto file = norvane_platform::private_fs::open_private_file(path);
  if (!file) {
    if (file.error().kind() == norvane_platform::IoErrorKind::NotFound) return std::optional<std::string>();
    // Lack of permission is kept apart from damage, so that a caller can tell a file it may not
    // read from one with bad content.
    const auto reason = file.error().os_error();
    if (reason == EACCES || reason == EPERM) return fail(GatewayListenerError::config_unreadable);
    return fail(invalid);
  }
  struct stat status {};
  if (::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > static_cast<off_t>(file_limit)) {
    return fail(invalid);
  }
  // The size was checked above, but the file may have grown since; asking for one byte more than
  // the limit reveals that.
  auto bytes = storage_recovery::detail::read_at_most(file->get(), file_limit + 1);
  if (!bytes || bytes->size() > file_limit) return fail(invalid);
  return std::optional<std::string>(std::move(*bytes));
}

}  // namespace

// A missing file is a success without a value. Text that does not decode and a config that breaks
// validate() both come back as config_invalid.
Result<std::optional<GatewayListenerConfigV1>> GatewayListenerStore::load() const {
  auto bytes = read_file(path());
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<GatewayListenerConfigV1>();
  auto config = json::codec::from_text<GatewayListenerConfigV1>(**bytes);
  if (!config || !config->validate()) return fail(invalid);
  return std::optional<GatewayListenerConfigV1>(std::move(*config));
}

// The default stands in only for a missing file. A damaged or unreadable one stays an error, so
// that an ordinary change does not overwrite it; recover() is the method that does.
Result<GatewayListenerConfigV1> GatewayListenerStore::load_or_default() const {
  auto loaded = load();
  if (!loaded) return std::unexpected(loaded.error());
  return *loaded ? std::move(**loaded) : GatewayListenerConfigV1::default_config();
}

Result<void> GatewayListenerStore::save(const GatewayListenerConfigV1& config) const {
  // Checked before the disk is touched, so a refused config leaves the previous file as it was.
  if (!config.validate()) return fail(invalid);
  struct stat status {};
  // The root directory must already exist and is not created here. lstat describes a link itself,
  // so a symbolic link in its place is refused.
  if (::lstat(root_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return fail(unavailable);
  if (!norvane_platform::durable::write_private_atomic(path(), file_text(config))) return fail(unavailable);
  return {};
}

Result<std::uint64_t> GatewayListenerStore::timestamp() const {
  auto seconds = now_();
  if (!seconds) return fail(unavailable);
  // validate() refuses a time of 0 as unset, so a clock standing exactly at the epoch is recorded
  // as 1.
  return *seconds == 0 ? 1 : *seconds;
}

// Builds the operation without storing it; configure() and recover() put it into the config
// together with the same desired value, as validate() demands.
Result<GatewayListenerOperationV1> GatewayListenerStore::submitted_operation(
    const GatewayListenerDesiredV1& desired) const {
  auto id = random_hex();
  if (!id) return fail(unavailable);
  auto now = timestamp();
  if (!now) return std::unexpected(now.error());
  return GatewayListenerOperationV1{.operation_id = std::move(*id),
                                    .state = State::submitted,
                                    .desired = desired,
                                    .submitted_at_unix = *now,
                                    .completed_at_unix = std::nullopt,
                                    .error_code = std::nullopt};
}

// Only records the wish: no socket is opened, so a port that is already taken shows up later, in
// reserve(). A new operation replaces the previous one whatever its state, while the applied
// record stays and still tells what ran last.
Result<GatewayListenerConfigV1> GatewayListenerStore::configure(GatewayListenerDesiredV1 desired) const {
  if (!desired_acceptable(desired)) return fail(invalid);
  auto config = load_or_default();
  if (!config) return config;
  if (desired.port_mode == GatewayPortModeV1::automatic && !desired.port) {
    // An automatic listener keeps the port it was once given when only its address changes.
    if (config->desired.port) {
      desired.port = config->desired.port;
    } else if (config->applied) {
      // The applied port is the second choice, for a config whose desired port is absent although
      // a listener has already run.
      desired.port = config->applied->port;
    }
  }
  config->desired = desired;
  auto operation = submitted_operation(desired);
  if (!operation) return std::unexpected(operation.error());
  config->operation = std::move(*operation);
  if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
  return config;
}

// Binds the desired address and returns the open socket with the stored config. A port that is
// already set is tried once, without a substitute, and fails with address_unavailable when taken;
// only a missing port is chosen freely. The chosen port is saved before the reservation is
// returned, so a later call asks for the same one.
Result<GatewayListenerReservation> GatewayListenerStore::reserve() const {
  auto config = load_or_default();
  if (!config) return std::unexpected(config.error());
  auto parsed = parse_ipv4(config->desired.address, 0);
  if (!parsed) return fail(invalid);
  std::uint16_t port = 0;
  if (config->desired.port_mode == GatewayPortModeV1::fixed) {
    if (!config->desired.port || *config->desired.port == 0) return fail(invalid);
    port = *config->desired.port;
  } else if (config->desired.port) {
    port = *config->desired.port;
  }

  const bool choose = port == 0;
  FileDescriptor socket;
  if (choose) {
    // Ports the kernel never hands out by itself cannot be taken by another program's bind to port 0 or
    // outgoing connection while the daemon starts. Taken ones are skipped; when the range is unknown, or
    // every port tried is taken, the system picks one as before.
    if (auto ephemeral = read_port_range()) {
      for (int attempt = 0; attempt < 32 && !socket.valid(); ++attempt) {
        std::uint64_t pick = 0;
        // Without random bytes the loop ends, and the system picks a port below.
        if (::getentropy(&pick, sizeof pick) != 0) break;
        auto candidate = port_outside(*ephemeral, pick);
        if (!candidate) break;
        socket = listening_socket(*parsed, *candidate);
      }
    }
  }
  // For a set port this is the first and only attempt. For a free choice it runs when no candidate
  // could be bound, and port 0 then asks the system.
  if (!socket.valid()) socket = listening_socket(*parsed, port);
  if (!socket.valid()) return fail(address_unavailable);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Asks the socket for its real address, since after binding to port 0 only the system knows the
  // port.
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0 || bound.ss_family != AF_INET) {
    return fail(address_unavailable);
  }
  const auto& bound_v4 = reinterpret_cast<const sockaddr_in&>(bound);
  const std::uint16_t bound_port = ntohs(bound_v4.sin_port);
  if (bound_port == 0) return fail(address_unavailable);
  std::array<std::uint8_t, 4> octets{};
  std::memcpy(octets.data(), &bound_v4.sin_addr, 4);
  const SocketAddress address = SocketAddress::ipv4(octets, bound_port);

  // True for a port that was set beforehand. A freshly chosen one differs from the stored value,
  // which is absent or 0, and takes the other branch to be saved.
  const bool same_port = config->desired.port && *config->desired.port == bound_port;
  if (same_port) {
    // Only a submitted operation moves on to restarting. One that is already restarting or
    // finished keeps its state, so reserving again for an ordinary start does not reopen it.
    if (config->operation && config->operation->state == State::submitted) {
      config->operation->state = State::restarting;
      if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
    } else {
      // The first reservation leaves the file behind, so that the chosen port is kept from then on.
      auto existing = read_file(path());
      if (!existing) return std::unexpected(existing.error());
      if (!*existing) {
        if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
      }
    }
  } else {
    config->desired.port = bound_port;
    if (config->operation) {
      // Both copies of the wish receive the port, because validate() requires them to be equal and
      // save() would otherwise refuse the config.
      config->operation->desired.port = bound_port;
      if (config->operation->state == State::submitted) config->operation->state = State::restarting;
    }
    if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
  }
  // The last argument tells the caller whether the port was chosen in this call rather than taken
  // from the config.
  return GatewayListenerReservation(std::move(*config), address, std::move(socket), choose);
}

Result<GatewayListenerConfigV1> GatewayListenerStore::forget_port(std::uint16_t port) const {
  auto config = load_or_default();
  if (!config) return config;
  // Acts only while automatic mode still holds exactly this port. A fixed port, or one replaced in
  // the meantime, is returned unchanged and nothing is written.
  if (config->desired.port_mode != GatewayPortModeV1::automatic || config->desired.port != port) return config;
  config->desired.port.reset();
  if (config->operation && config->operation->desired.port_mode == GatewayPortModeV1::automatic &&
      config->operation->desired.port == port) {
    config->operation->desired.port.reset();
  }
  if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
  return config;
}

// Expects the port that reserve() stored: the address must equal the desired one in octets and
// port, otherwise nothing is recorded. A listener still running on an older setting therefore
// cannot complete a newer operation.
Result<GatewayListenerConfigV1> GatewayListenerStore::mark_applied(const SocketAddress& address) const {
  if (address.family != socket_address::Family::ipv4 || address.port == 0) return fail(invalid);
  auto config = load_or_default();
  if (!config) return config;
  auto desired = parse_ipv4(config->desired.address, address.port);
  if (!desired || !config->desired.port || *config->desired.port != address.port || !(*desired == address)) {
    return fail(invalid);
  }
  auto now = timestamp();
  if (!now) return std::unexpected(now.error());
  config->applied = GatewayListenerAppliedV1{.address = ipv4_text(address), .port = address.port, .applied_at_unix = *now};
  // An operation that has already finished keeps its result, so a failed one stays failed although
  // the applied record is renewed.
  if (config->operation && (config->operation->state == State::submitted || config->operation->state == State::restarting)) {
    config->operation->state = State::succeeded;
    config->operation->completed_at_unix = *now;
    config->operation->error_code.reset();
  }
  if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
  return config;
}

Result<GatewayListenerConfigV1> GatewayListenerStore::mark_failed(std::string_view error_code) const {
  if (!error_code_valid(error_code)) return fail(invalid);
  auto config = load_or_default();
  if (!config) return config;
  // With no open operation there is nothing to fail: the config comes back as it is, without a
  // write, and a success or an earlier failure code is not overwritten.
  if (!config->operation || config->operation->state == State::succeeded || config->operation->state == State::failed) {
    return config;
  }
  auto now = timestamp();
  if (!now) return std::unexpected(now.error());
  config->operation->state = State::failed;
  config->operation->completed_at_unix = *now;
  config->operation->error_code = std::string(error_code);
  if (auto saved = save(*config); !saved) return std::unexpected(saved.error());
  return config;
}

Result<GatewayListenerConfigV1> GatewayListenerStore::recover() const {
  // A damaged or unreadable file is replaced.
  auto loaded = load();
  // Any load error leads to the default config, so the applied record of a file that could not be
  // loaded is lost along with the rest.
  GatewayListenerConfigV1 config = loaded && *loaded ? std::move(**loaded) : GatewayListenerConfigV1::default_config();
  GatewayListenerDesiredV1 desired = GatewayListenerConfigV1::default_config().desired;
  if (config.applied) {
    if (config.applied->port == 0) return fail(invalid);
    auto applied = parse_ipv4(config.applied->address, config.applied->port);
    if (!applied) return fail(invalid);
    desired = {.address = ipv4_text(*applied), .port_mode = GatewayPortModeV1::fixed, .port = config.applied->port};
  }
  if (!desired_acceptable(desired)) return fail(invalid);
  // Set afresh together with the wish and the operation, so that save() judges values written
  // here.
  config.schema_version = std::string(config_schema);
  config.desired = desired;
  auto operation = submitted_operation(desired);
  if (!operation) return std::unexpected(operation.error());
  config.operation = std::move(*operation);
  if (auto saved = save(config); !saved) return std::unexpected(saved.error());
  return config;
}

}  // namespace norvane_host_runtime::gateway_listener

namespace norvane_host_runtime::gateway_listener {
// load() and file_text() convert GatewayListenerConfigV1 as a whole, so the enums and records
// nested in it appear here with it.
NORVANE_JSON_DEFINE(GatewayPortModeV1);
NORVANE_JSON_DEFINE(GatewayListenerOperationStateV1);
NORVANE_JSON_DEFINE(GatewayListenerDesiredV1);
NORVANE_JSON_DEFINE(GatewayListenerAppliedV1);
NORVANE_JSON_DEFINE(GatewayListenerOperationV1);
NORVANE_JSON_DEFINE(GatewayListenerConfigV1);
}  // namespace norvane_host_runtime::gateway_listener
