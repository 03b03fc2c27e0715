/*
 * Runs an HTTPS server on the loopback address inside the test process and answers each path with
 * what a test registered for it. The constructor makes an authority and a server certificate,
 * writes the authority to a PEM file for clients, binds a free port and starts a thread for the
 * io_context. That thread accepts connections and gives each its own thread, which reads one
 * request with blocking calls, records it and responds. Answers, recorded requests and connection
 * threads share one mutex, while two atomic flags cut waits short. Shutdown joins the accepting
 * thread before the connection threads.
 */
#include "norvane/host_effects/testing/release_host.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace norvane_desktop_host_effects::testing {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool done, const char* what) {
  if (!done) throw std::runtime_error(std::string("release host: ") + what);
}

// A failed generation gives an empty Key, which the constructor checks before it uses either key.
Key new_key() {
  return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // The context lets values depend on the certificates: "hash" is worked out from the subject's
  // public key, so the key must be set before this is called.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// A certificate for `name`, signed by the issuer's key (itself when there is no issuer).
Certificate make_certificate(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuer_key,
                             long serial) {
  Certificate certificate(X509_new(), &X509_free);
  require(certificate != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 v3, the version that may carry extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Valid from an hour ago until 24 hours ahead, so a clock slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                             -1, 0);
  // Without an issuer the certificate names itself, so its subject has to be filled in before it
  // is copied as the issuer name.
  X509* signer = issuer != nullptr ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    // Clients match the host against these names, and origin() uses the numeric address, so the IP
    // entry is needed as well as the DNS one.
    add_extension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers every field above. The call returns the
  // signature's length, so success is any value above zero.
  require(X509_sign(certificate.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return certificate;
}

// The word is only for show in the status line: an unlisted 503 goes out as "503 Status".
std::string reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

// Handlers and threads keep a raw pointer to this object, so it must stay in place until they have
// all been joined. The io_context is declared before the acceptor and the timer, which are built
// on it and must be destroyed first.
struct ReleaseHost::State {
  fs::path ca_file;
  std::uint16_t port = 0;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  asio::steady_timer lifetime{io};
  std::thread server;
  std::atomic<bool> stopping{false};
  // Unlike stopping, this only ends waits: the rest of the body is still sent.
  std::atomic<bool> stalls_ended{false};
  mutable std::mutex mutex;
  std::map<std::string, HostedAnswer> answers;
  std::vector<std::string> requests;
  std::vector<std::thread> connections;

  void accept() {
    acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
      // Not accepting again leaves the io_context without accept work, so run() can return once
      // the timer is done too.
      if (error || stopping) return;
      // A client that sends nothing is given up on after a while.
      timeval timeout{5, 0};
      ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      std::lock_guard lock(mutex);
      connections.emplace_back([this, socket = std::move(socket)]() mutable { handle(std::move(socket)); });
      // Called with the mutex held, which cannot deadlock because async_accept never runs its
      // handler inside the call.
      accept();
    });
  }

  void handle(tcp::socket socket) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    boost::system::error_code error;
    stream.handshake(asio::ssl::stream_base::server, error);
    // A client that rejects the certificate ends here, so it leaves no entry in requests().
    if (error) return;
    asio::streambuf request;
    asio::read_until(stream, request, "\r\n\r\n", error);
    if (error) return;
    std::istream lines(&request);
    std::string method;
    std::string path;
    // Takes the first two words of the request line: "GET /a HTTP/1.1" gives "GET" and "/a".
    // Nothing past them is used.
    lines >> method >> path;
    HostedAnswer answer{.status = 404, .body = "not found"};
    {
      std::lock_guard lock(mutex);
      requests.push_back(method + " " + path);
      // The answer is copied under the lock and sent after it is released, so a stalled answer
      // holds up neither serve() nor other connections.
      if (auto found = answers.find(path); found != answers.end()) answer = found->second;
    }
    respond(stream, answer);
    stream.shutdown(error);
  }

  std::string body_of(const HostedAnswer& answer) const {
    if (answer.body_file) {
      // Read in one piece: a large artifact read byte by byte keeps the first byte back for longer than a
      // client's read guard waits.
      std::ifstream in(*answer.body_file, std::ios::binary | std::ios::ate);
      // The file is opened at its end, so tellg() is its size. It is -1 for a file that did not
      // open, which becomes an empty body.
      std::string body(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
      in.seekg(0);
      in.read(body.data(), static_cast<std::streamsize>(body.size()));
      body.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
      return body;
    }
    if (answer.generated_size) {
      std::string body(*answer.generated_size, '\0');
      for (std::uint64_t offset = 0; offset < body.size(); ++offset) body[offset] = generated_byte(offset);
      return body;
    }
    return answer.body;
  }

  void respond(asio::ssl::stream<tcp::socket>& stream, const HostedAnswer& answer) {
    const std::string body = body_of(answer);
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason_of(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    // A declared length is the body's full size even if close_after cuts the body: 100 bytes
    // closed after 10 still announce 100. A given length may be any number.
    if (answer.length == HostedAnswer::Length::declared)
      head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (answer.length == HostedAnswer::Length::given)
      head += "Content-Length: " + std::to_string(answer.given_length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    boost::system::error_code error;
    asio::write(stream, asio::buffer(head), error);
    // The head is already out, so the client sees headers and then silence. Waiting in steps of 10
    // ms lets the flags end it early; a 25 ms stall takes three steps.
    for (auto waited = std::chrono::milliseconds(0); waited < answer.stall && !stopping && !stalls_ended;
         waited += std::chrono::milliseconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (error || stopping) return;
    const std::size_t sent =
        answer.close_after ? std::min<std::size_t>(*answer.close_after, body.size()) : body.size();
    std::size_t dripped = 0;
    if (answer.drip) {
      // One byte goes out per write. If the stalls end after 30 of 100 bytes, dripped is 30 and
      // the write below sends the other 70 at once.
      for (; dripped < sent && !error && !stopping && !stalls_ended; ++dripped) {
        asio::write(stream, asio::buffer(body.data() + dripped, 1), error);
        for (auto waited = std::chrono::milliseconds(0); waited < *answer.drip && !stopping && !stalls_ended;
             waited += std::chrono::milliseconds(10)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      if (error || stopping) return;
    }
    asio::write(stream, asio::buffer(body.data() + dripped, sent - dripped), error);
    if (answer.close_after) {
      // Closed under the client without the TLS close: the body ends early.
      stream.next_layer().close(error);
    }
  }
};

ReleaseHost::ReleaseHost(const fs::path& directory, std::chrono::seconds lifetime)
    : state_(std::make_unique<State>()) {
  const Key ca_key = new_key();
  const Key server_key = new_key();
  require(ca_key && server_key, "keys");
  const Certificate ca = make_certificate(ca_key.get(), "Norvane Test CA", nullptr, ca_key.get(), 1);
  const Certificate server = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2);
  fs::create_directories(directory);
  state_->ca_file = directory / "release-host-ca.pem";
  std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(state_->ca_file.c_str(), "w"), &std::fclose);
  require(out && PEM_write_X509(out.get(), ca.get()) == 1, "writing the authority");
  // Closes the file now, so the PEM is flushed to disk before a client can be pointed at it.
  out.reset();
  // The TLS context takes its own references to certificate and key, so the local owners may free
  // theirs when the constructor ends.
  SSL_CTX* tls = state_->tls.native_handle();
  require(
      SSL_CTX_use_certificate(tls, server.get()) == 1 && SSL_CTX_use_PrivateKey(tls, server_key.get()) == 1,
      "server certificate");

  // Port 0 lets the system pick a free one, which is read back after binding.
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(loopback.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(loopback);
  state_->acceptor.listen();
  state_->port = state_->acceptor.local_endpoint().port();
  state_->lifetime.expires_after(lifetime);
  state_->lifetime.async_wait([state = state_.get()](const boost::system::error_code& error) {
    // Closing the acceptor aborts the pending accept, so the server thread runs out of work and
    // ends. A cancelled timer arrives with an error and does nothing.
    if (!error) state->acceptor.close();
  });
  state_->accept();
  // Started only after the timer and the first accept are queued, because run() returns as soon as
  // it has no work.
  state_->server = std::thread([state = state_.get()] { state->io.run(); });
}

ReleaseHost::~ReleaseHost() {
  state_->stopping = true;
  // The acceptor and the timer are not made for use from two threads, so they are closed on the
  // server thread. If that thread has already ended, the handler just stays queued and the join
  // returns at once.
  asio::post(state_->io, [state = state_.get()] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    state->lifetime.cancel();
  });
  state_->server.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(state_->mutex);
    // Joined outside the lock, since a connection thread may still need the mutex to finish its
    // request.
    connections.swap(state_->connections);
  }
  for (auto& connection : connections) connection.join();
}

void ReleaseHost::serve(const std::string& path, HostedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answers[path] = std::move(answer);
}

std::uint16_t ReleaseHost::port() const {
  return state_->port;
}

std::string ReleaseHost::origin() const {
  return "https://127.0.0.1:" + std::to_string(port());
}

const fs::path& ReleaseHost::ca_file() const {
  return state_->ca_file;
}

std::vector<std::string> ReleaseHost::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

void ReleaseHost::end_stalls() {
  state_->stalls_ended = true;
}

}  // namespace norvane_desktop_host_effects::testing
