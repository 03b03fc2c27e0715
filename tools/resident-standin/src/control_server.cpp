#include "control_server.hpp"

#include "change_handlers.hpp"
#include "client_access_handlers.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;

constexpr std::size_t frame_limit = 0xA00000;
constexpr norvane_domain::json::ParseOptions control_frame{.max_depth = norvane_domain::json::control_frame_depth};

// "2.0" as a schema version; anything else reads as 0.0, which no client accepts.
protocol::SchemaVersion version_from_text(std::string_view text) {
  protocol::SchemaVersion version;
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return version;
  std::from_chars(text.data(), text.data() + dot, version.major);
  std::from_chars(text.data() + dot + 1, text.data() + text.size(), version.minor);
  return version;
}

bool write_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads lines off a blocking socket. Frames may carry a grant, so what it held is wiped when done.
class LineReader {
 public:
  explicit LineReader(int socket) : socket_(socket) {}
  ~LineReader() { explicit_bzero(pending_.data(), pending_.capacity()); }

  // The next line without its line feed and one carriage return; none at the end of the stream or past
  // the frame limit.
  std::optional<std::string> read() {
    while (true) {
      std::size_t feed = pending_.find('\n');
      if (feed != std::string::npos) {
        std::string line = pending_.substr(0, feed);
        pending_.erase(0, feed + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (pending_.size() > frame_limit) return std::nullopt;
      char chunk[8192];
      ssize_t received = ::recv(socket_, chunk, sizeof chunk, 0);
      if (received < 0 && errno == EINTR) continue;
      if (received <= 0) return std::nullopt;
      pending_.append(chunk, static_cast<std::size_t>(received));
      // Only what the read wrote holds frame bytes.
      explicit_bzero(chunk, static_cast<std::size_t>(received));
    }
  }

  // Waits until the client closes its end.
  void drain() {
    char chunk[8192];
    while (::recv(socket_, chunk, sizeof chunk, 0) > 0) {
    }
  }

 private:
  int socket_;
  std::string pending_;
};

template <class Record>
std::string frame_of(const Record& record) {
  std::string frame = codec::to_compact(record);
  frame.push_back('\n');
  return frame;
}

// Where a frame's text goes as it is written: to the socket in pieces, so that the start of a long answer is
// on its way, and being read, while its end is still being written; the bytes are those frame_of holds. A
// socket that fails takes nothing more.
class SocketSink {
 public:
  explicit SocketSink(int socket) : socket_(socket) {}
  SocketSink(const SocketSink&) = delete;
  SocketSink& operator=(const SocketSink&) = delete;

  void append(const char* bytes, std::size_t count) {
    if (count > piece_.size() - size_) {
      flush();
      if (count >= piece_.size()) {
        sent_ = sent_ && write_all(socket_, {bytes, count});
        return;
      }
    }
    std::memcpy(piece_.data() + size_, bytes, count);
    size_ += count;
  }
  void push_back(char byte) {
    if (size_ == piece_.size()) flush();
    piece_[size_++] = byte;
  }
  // Sends what is left; whether every byte went.
  bool finish() {
    flush();
    return sent_;
  }

 private:
  void flush() {
    if (size_ == 0) return;
    sent_ = sent_ && write_all(socket_, {piece_.data(), size_});
    size_ = 0;
  }

  int socket_;
  bool sent_ = true;
  std::size_t size_ = 0;
  // Large enough that a long answer goes in few calls, small enough that its first piece leaves early.
  std::array<char, 65536> piece_;
};

// Writes the record's frame straight to the socket.
template <class Record>
bool send_frame(int socket, const Record& record) {
  SocketSink sink(socket);
  codec::write_compact(record, sink);
  sink.push_back('\n');
  return sink.finish();
}

// The client hello last read on this worker's thread, with the line it came as. A client sends the same
// hello on every connection, and the same bytes read as the same record: a line equal to the remembered one
// is not parsed again, and everything the record is checked for is still checked each time.
const protocol::ClientHelloV1* read_client_hello(const std::string& line) {
  struct Remembered {
    std::string line;
    protocol::ClientHelloV1 hello;
  };
  thread_local std::optional<Remembered> remembered;
  if (remembered && remembered->line == line) return &remembered->hello;
  auto client = codec::from_text<protocol::ClientHelloV1>(line, control_frame);
  if (!client) return nullptr;
  remembered.emplace(Remembered{line, std::move(*client)});
  return &remembered->hello;
}

std::string oversized_line() { return std::string(frame_limit + 1, 'a') + "\n"; }

class Connection {
 public:
  Connection(int socket, const Options& options, const std::string& hello_frame, ProductState& state,
             Journal& journal, const ProtectedChannel* protected_channel)
      : socket_(socket),
        options_(options),
        hello_frame_(hello_frame),
        state_(state),
        journal_(journal),
        protected_channel_(protected_channel),
        reader_(socket) {}
  ~Connection() { ::close(socket_); }

  void run() {
    auto hello_line = reader_.read();
    if (!hello_line) return;
    const protocol::ClientHelloV1* client = read_client_hello(*hello_line);
    if (!client) return refuse(protocol::ErrorCode::invalid_arguments);
    if (journal_.writing()) journal_.note("hello " + client->client_name + " " + client->client_version);
    if (client->api_version != protocol::control_schema_version) {
      return refuse(protocol::ErrorCode::schema_incompatible);
    }
    if (client->machine_schema_version != protocol::control_schema_version) {
      return refuse(protocol::ErrorCode::machine_schema_incompatible);
    }
    if (!send_hello()) return;
    if (options_.response == ResponseMode::hang_up) return;
    if (options_.response == ResponseMode::reset) {
      pollfd entry{.fd = socket_, .events = POLLIN, .revents = 0};
      ::poll(&entry, 1, -1);
      return;
    }

    auto request_line = reader_.read();
    if (!request_line) return;
    auto request = codec::from_text<protocol::LocalControlWireRequestV2>(*request_line, control_frame);
    if (!request) {
      explicit_bzero(request_line->data(), request_line->capacity());
      send(frame_of(error_envelope(std::nullopt, protocol::ErrorCode::invalid_arguments,
                                   protocol::ErrorCategory::usage)));
      return;
    }
    if (journal_.writing()) journal_.note("request " + request->operation_id + " " + request->request_id);
    send_response(*request, *request_line);
  }

 private:
  bool send(std::string_view bytes) { return write_all(socket_, bytes); }

  void refuse(protocol::ErrorCode code) {
    send(frame_of(error_envelope(std::nullopt, code, protocol::ErrorCategory::usage)));
  }

  // True when the conversation goes on to the request.
  bool send_hello() {
    switch (options_.hello) {
      case HelloMode::normal: return send(hello_frame_);
      case HelloMode::refuse: {
        auto code = codec::Codec<protocol::ErrorCode>::from_text(options_.refusal_code);
        auto refusal = error_envelope(std::nullopt, code.value_or(protocol::ErrorCode::internal),
                                      protocol::ErrorCategory::authorization);
        if (options_.refusal_with_data) refusal.data = norvane_domain::json::Object();
        send(frame_of(refusal));
        return false;
      }
      case HelloMode::close: return false;
      case HelloMode::partial: send("{"); return false;
      case HelloMode::empty: send("\n"); return false;
      case HelloMode::oversized: send(oversized_line()); return false;
      case HelloMode::extra_line: send(hello_frame_ + "{}\n"); return false;
      case HelloMode::garbage: send("not json\n"); return false;
      case HelloMode::stall: reader_.drain(); return false;
    }
    return false;
  }

  // `line` is the request as it came; it is logged once the answer is decided (so a test that sees it in the
  // log also sees its effect on the state) and wiped before the answer goes.
  void send_response(const protocol::LocalControlWireRequestV2& request, std::string& line) {
    auto logged = [&] {
      if (options_.request_log) record_request(*options_.request_log, line, request);
      explicit_bzero(line.data(), line.capacity());
    };
    // A daemon that checks request ids turns away any other form before it looks at the operation; the
    // stand-in does the same, so that a client drawing ids some other way fails here and not only there.
    // The one exception is the fixed id of the desktop's readiness probe, for its one operation.
    const bool readiness_probe =
        request.operation_id == "GetSystemStatus" && request.request_id == "update-recovery-readiness";
    auto refused = !readiness_probe && !well_formed_request_id(request.request_id)
                       ? std::optional(invalid_arguments(request))
                   : protected_channel_ ? protected_channel_->refusal(request)
                                        : std::nullopt;
    protocol::MachineEnvelope envelope = refused ? std::move(*refused) : answer(state_, request, logged);
    if (refused) logged();
    if (take_dropped_reply()) return;
    switch (options_.response) {
      case ResponseMode::normal: send_frame(socket_, envelope); return;
      case ResponseMode::close: return;
      case ResponseMode::partial: send("{"); return;
      case ResponseMode::stall: reader_.drain(); return;
      case ResponseMode::hang_up:
      case ResponseMode::reset: return;
      case ResponseMode::other_request_id:
        envelope.request_id = request.request_id + "-other";
        send(frame_of(envelope));
        return;
      case ResponseMode::no_request_id:
        envelope.request_id.reset();
        send(frame_of(envelope));
        return;
      case ResponseMode::duplicate_member: {
        // The same member twice at the top: written by hand, since no writer would produce it.
        std::string frame = frame_of(envelope);
        frame.insert(1, R"("status":"succeeded",)");
        send(frame);
        return;
      }
      case ResponseMode::newer_schema:
        envelope.schema_version = {2, 1};
        send(frame_of(envelope));
        return;
      case ResponseMode::extra_line: send(frame_of(envelope) + "{}\n"); return;
      case ResponseMode::oversized: send(oversized_line()); return;
      case ResponseMode::garbage: send("not json\n"); return;
    }
  }

  int socket_;
  const Options& options_;
  const std::string& hello_frame_;
  ProductState& state_;
  Journal& journal_;
  const ProtectedChannel* protected_channel_;
  LineReader reader_;
};

}  // namespace

// The hello depends on the options alone, which do not change once the server exists: written once.
std::string ControlServer::hello_frame_of(const Options& options) {
  protocol::ServerHelloV1 hello{.api_version = version_from_text(options.api_version),
                                .machine_schema_version = version_from_text(options.machine_schema_version),
                                .daemon_version = options.daemon_version,
                                .release_version = options.release_version,
                                .capabilities = options.capabilities};
  return frame_of(hello);
}

ControlServer::~ControlServer() {
  if (listener_ >= 0) ::close(listener_);
}

std::expected<void, std::string> ControlServer::bind() {
  const std::string& path = options_.control_socket.native();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::unexpected(std::string("control socket path too long"));
  std::memcpy(address.sun_path, path.data(), path.size());
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::unexpected(std::string("bind: ") + std::strerror(errno));
  }
  return {};
}

std::expected<void, std::string> ControlServer::listen() {
  if (::listen(listener_, 128) != 0) return std::unexpected(std::string("listen: ") + std::strerror(errno));
  return {};
}

void ControlServer::serve() {
  {
    std::lock_guard lock(workers_mutex_);
    idle_workers_ = idle_workers_wanted;
  }
  for (std::size_t worker = 0; worker < idle_workers_wanted; ++worker) std::thread([this] { work(); }).detach();
  while (true) ::pause();
}

// Workers wait ready before the first connection, and the one that accepts a connection serves it: a thread
// started per connection, or a connection handed from the accepting thread to another, costs a scheduling
// delay on a busy machine that would dwarf the conversation itself. A worker that takes the last idle place
// starts another, so that a stalled connection never keeps the next one waiting; a worker that finds enough
// others idle when it is done ends.
void ControlServer::work() {
  while (true) {
    int socket = -1;
    if (journal_.writing()) {
      // One worker accepts at a time, and notes the connection in accept order, so that a journal read
      // after a later call has seen every earlier one.
      std::lock_guard accepting(accept_mutex_);
      socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (socket >= 0) journal_.note("connection");
    } else {
      // With nothing to keep in order, idle workers wait in accept side by side and the kernel wakes one
      // per connection: no worker has to wake the next when it takes a connection.
      socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (socket < 0) {
      // Out of descriptors: give the open connections time to end rather than spin.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    bool none_idle = false;
    {
      std::lock_guard lock(workers_mutex_);
      none_idle = --idle_workers_ == 0;
      if (none_idle) ++idle_workers_;
    }
    if (none_idle) std::thread([this] { work(); }).detach();
    Connection(socket, options_, hello_frame_, state_, journal_, protected_channel_).run();
    std::lock_guard lock(workers_mutex_);
    if (idle_workers_ >= idle_workers_wanted) return;
    ++idle_workers_;
  }
}

}  // namespace norvane_standin
