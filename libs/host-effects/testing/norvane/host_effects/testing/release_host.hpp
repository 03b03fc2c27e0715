#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A release host for tests: HTTPS on 127.0.0.1 only, with a certificate authority and a server certificate
// made when it starts (nothing is kept on disk but the authority's certificate, for clients to trust). It
// answers each GET by path as configured, and stops when dropped or when its lifetime runs out.
namespace norvane_desktop_host_effects::testing {

struct HostedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  // Content-Length: the body's true length, none, or this many bytes whatever the body holds.
  enum class Length { declared, absent, given } length = Length::declared;
  std::uint64_t given_length = 0;
  // The body: a file's contents, else `generated_size` bytes of a fixed pattern, else `body`.
  std::optional<std::filesystem::path> body_file{};
  std::optional<std::uint64_t> generated_size{};
  std::string body{};
  // Waits this long after the headers before the body, or until `end_stalls`.
  std::chrono::milliseconds stall{0};
  // Closes the connection after this many bytes of the body.
  std::optional<std::uint64_t> close_after{};
  // Sends the body a byte at a time, this long apart, until `end_stalls` (which sends the rest at once).
  std::optional<std::chrono::milliseconds> drip{};
};

class ReleaseHost {
 public:
  // Makes the certificates (the authority's is written into `directory`) and starts listening.
  explicit ReleaseHost(const std::filesystem::path& directory,
                       std::chrono::seconds lifetime = std::chrono::seconds(120));
  ~ReleaseHost();
  ReleaseHost(const ReleaseHost&) = delete;
  ReleaseHost& operator=(const ReleaseHost&) = delete;

  // The answer for a path ("/releases.json"); other paths answer 404.
  void serve(const std::string& path, HostedAnswer answer);
  // "https://127.0.0.1:PORT"
  std::string origin() const;
  std::uint16_t port() const;
  // The certificate authority's certificate (PEM) that the server's certificate chains to.
  const std::filesystem::path& ca_file() const;
  // The request lines received so far ("GET /releases.json").
  std::vector<std::string> requests() const;
  // Sends the bodies held back by a stall or a drip now, and holds none back from here on: a test gives an
  // answer a stall longer than its checks could take on a loaded machine, and ends it once they are done.
  void end_stalls();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The pattern byte at `offset` of a generated body.
inline char generated_byte(std::uint64_t offset) {
  return static_cast<char>('a' + offset % 26);
}

}  // namespace norvane_desktop_host_effects::testing
