#pragma once

#include <cstddef>
#include <expected>
#include <mutex>
#include <string>

#include "handlers.hpp"
#include "journal.hpp"
#include "options.hpp"
#include "protected_channel.hpp"

// The control socket: a server hello, then one request and one reply per connection, each connection on
// a thread of its own. The options decide how well the stand-in behaves.
namespace norvane_standin {

class ControlServer {
 public:
  ControlServer(const Options& options, ProductState& state, Journal& journal)
      : options_(options), hello_frame_(hello_frame_of(options)), state_(state), journal_(journal) {}
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Binds and listens in two steps, so that the process can change user in between: the peer's
  // credentials a client sees are those of the listening call.
  std::expected<void, std::string> bind();
  std::expected<void, std::string> listen();
  [[noreturn]] void serve();
  // A request carrying a grant is answered only when this channel registered the grant.
  void check_grants_with(const ProtectedChannel& channel) { protected_channel_ = &channel; }

 private:
  static std::string hello_frame_of(const Options& options);

  const Options& options_;
  const std::string hello_frame_;
  ProductState& state_;
  Journal& journal_;
  const ProtectedChannel* protected_channel_ = nullptr;
  int listener_ = -1;

  // Accepts and serves connections on the calling thread until enough other workers are idle.
  void work();

  static constexpr std::size_t idle_workers_wanted = 4;
  std::mutex accept_mutex_;
  std::mutex workers_mutex_;
  std::size_t idle_workers_ = 0;
};

}  // namespace norvane_standin
