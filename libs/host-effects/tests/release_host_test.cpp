/*
 * Tests a local HTTPS server by making real TLS requests to it over the loopback address. Each
 * answer is set up per path with serve, then fetched on a new connection, and the raw response
 * text is compared, so headers, declared length and body are seen as sent. The client trusts
 * either the host's own authority file or the system's authorities, which is how the test tells
 * the two kinds of trust apart.
 */
#include "norvane/host_effects/testing/release_host.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "test_directory.hpp"

namespace norvane_desktop_host_effects::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A failed handshake gives the default value: not verified, with an empty response.
struct Fetched {
  bool verified = false;
  std::string response;
};

// One GET over TLS that trusts only `ca_file` (or the system's authorities when it is empty).
Fetched fetch(const ReleaseHost& host, const std::string& path, const std::filesystem::path& ca_file) {
  asio::io_context io;
  asio::ssl::context tls(asio::ssl::context::tls_client);
  if (ca_file.empty()) {
    tls.set_default_verify_paths();
  } else {
    tls.load_verify_file(ca_file.native());
  }
  tls.set_verify_mode(asio::ssl::verify_peer);
  asio::ssl::stream<tcp::socket> stream(io, tls);
  // Peer verification alone accepts a certificate for any name from a trusted authority; this also
  // ties it to the address. It must be set before the handshake.
  SSL_set1_host(stream.native_handle(), "127.0.0.1");
  stream.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), host.port()));
  boost::system::error_code error;
  stream.handshake(asio::ssl::stream_base::client, error);
  if (error) return {};
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  asio::write(stream, asio::buffer(request), error);
  std::string response;
  // Reads until the connection ends, so the end-of-stream error is expected and not looked at. The
  // request does not ask for a close, so this returns only because the host closes after its
  // answer.
  asio::read(stream, asio::dynamic_buffer(response), error);
  return {true, response};
}

TEST(ReleaseHost, ServesAFileTrustedThroughTheTestAuthorityOnly) {
  TestDirectory directory;
  write_file(directory / "feed.json", R"({"schema":"feed"})");
  ReleaseHost host(directory / "host");
  host.serve("/releases.json",
             {.headers = {{"Content-Type", "application/json"}}, .body_file = directory / "feed.json"});
  EXPECT_TRUE(host.origin().starts_with("https://127.0.0.1:"));

  const auto trusted = fetch(host, "/releases.json", host.ca_file());
  ASSERT_TRUE(trusted.verified);
  EXPECT_TRUE(trusted.response.starts_with("HTTP/1.1 200 OK\r\n")) << trusted.response;
  EXPECT_NE(trusted.response.find("Content-Type: application/json\r\n"), std::string::npos);
  // The body `{"schema":"feed"}` is 17 bytes long.
  EXPECT_NE(trusted.response.find("Content-Length: 17\r\n"), std::string::npos);
  EXPECT_TRUE(trusted.response.ends_with("\r\n\r\n{\"schema\":\"feed\"}"));

  EXPECT_FALSE(fetch(host, "/releases.json", "").verified);
  // The client that rejected the certificate sent no request, so one entry is recorded.
  EXPECT_EQ(host.requests(), std::vector<std::string>{"GET /releases.json"});
}

TEST(ReleaseHost, AnswersAsConfiguredPerPath) {
  TestDirectory directory;
  ReleaseHost host(directory / "host");
  // Generated bodies repeat the alphabet: 30 bytes are its 26 letters and then `abcd`.
  host.serve("/generated", {.generated_size = 30});
  host.serve("/absent", {.length = HostedAnswer::Length::absent, .body = "abc"});
  host.serve("/wrong", {.length = HostedAnswer::Length::given, .given_length = 99, .body = "abc"});
  // The header still announces 1000 bytes while ten, `abcdefghij`, are sent.
  host.serve("/cut", {.generated_size = 1000, .close_after = 10});
  host.serve("/stalled", {.body = "late", .stall = std::chrono::milliseconds(200)});
  host.serve("/moved", {.status = 302, .headers = {{"Location", "/elsewhere"}}});

  const auto generated = fetch(host, "/generated", host.ca_file()).response;
  EXPECT_TRUE(generated.ends_with("\r\n\r\nabcdefghijklmnopqrstuvwxyzabcd")) << generated;
  const auto absent = fetch(host, "/absent", host.ca_file()).response;
  EXPECT_EQ(absent.find("Content-Length"), std::string::npos);
  EXPECT_TRUE(absent.ends_with("\r\n\r\nabc"));
  EXPECT_NE(fetch(host, "/wrong", host.ca_file()).response.find("Content-Length: 99\r\n"), std::string::npos);
  const auto cut = fetch(host, "/cut", host.ca_file()).response;
  EXPECT_NE(cut.find("Content-Length: 1000\r\n"), std::string::npos);
  EXPECT_TRUE(cut.ends_with("\r\n\r\nabcdefghij")) << cut;
  EXPECT_TRUE(fetch(host, "/moved", host.ca_file())
                  .response.starts_with("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(fetch(host, "/stalled", host.ca_file()).response.ends_with("\r\n\r\nlate"));
  // Just a lower bound: connecting and the handshake count towards the time as well.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  // A path that was never set up gets a 404 answer, not a dropped connection.
  EXPECT_TRUE(fetch(host, "/nothing", host.ca_file()).response.starts_with("HTTP/1.1 404 Not Found\r\n"));
}

}  // namespace
}  // namespace norvane_desktop_host_effects::testing
