// norvaned, the stand-in: serves the control socket from an in-memory product state and reports ready on
// its standard output, as the resident daemon does.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client_access_handlers.hpp"
#include "control_server.hpp"
#include "daemon_start.hpp"
#include "following.hpp"
#include "options.hpp"
#include "protected_channel.hpp"
#include "shared_log.hpp"
#include "startup_channel.hpp"
#include "upgrade_preflight.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "norvaned: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace norvane_standin;
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (auto status = run_upgrade_preflight_if_asked(argv[0], arguments)) return *status;
  auto daemon = take_daemon_arguments(arguments);
  if (!daemon) return fail(daemon.error());
  const bool gateway_bound = *daemon && take_gateway(**daemon);
  const std::string control_flag = *daemon ? "--control-socket=" + (*daemon)->control_socket().string() : "";
  if (*daemon) {
    if (auto prepared = prepare_runtime(**daemon); !prepared) return fail(prepared.error());
    arguments.push_back(control_flag);
    watch_shutdown(**daemon);
  }
  // What the hello offers, for a daemon spawned without flags: a comma-separated list, empty for none.
  const char* offered = *daemon ? std::getenv("NORVANE_STANDIN_CAPABILITIES") : nullptr;
  const std::string capabilities_flag = offered != nullptr ? "--capabilities=" + std::string(offered) : "";
  if (offered != nullptr) arguments.push_back(capabilities_flag);
  auto options = parse_options(arguments);
  if (!options) return fail(options.error());
  if (*daemon) options->gateway_listen = (*daemon)->listen;
  // A client that hangs up mid-frame must not end the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  if (options->exit_with_parent) ::prctl(PR_SET_PDEATHSIG, SIGTERM);

  // Spawned as the daemon, the stand-in takes no flags of its own: tests hand it what the flags would say
  // through the environment. The state file is read before the inline state, which can so override parts of it.
  if (*daemon) {
    if (const char* file = std::getenv("NORVANE_STANDIN_STATE_FILE"); file != nullptr) options->state_file = file;
    if (const char* text = std::getenv("NORVANE_STANDIN_STATE"); text != nullptr) options->state_text = text;
    if (const char* journal = std::getenv("NORVANE_STANDIN_JOURNAL"); journal != nullptr) options->journal = journal;
    if (const char* log = std::getenv("NORVANE_STANDIN_REQUEST_LOG"); log != nullptr) options->request_log = log;
  }
  ProductState state;
  // Started again from the same state, the stand-in goes on from what it followed before, kept in its
  // storage root as the daemon keeps its data.
  bool resumed = false;
  if (*daemon) {
    std::string beginning;
    if (options->state_file) {
      std::ifstream in(*options->state_file, std::ios::binary);
      beginning.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    beginning += '\n';
    if (options->state_text) beginning += *options->state_text;
    auto resuming = resume_followed_state((*daemon)->storage_root, beginning, state);
    if (!resuming) return fail(resuming.error());
    resumed = *resuming;
  }
  if (options->state_file && !resumed) {
    if (auto loaded = load_state(*options->state_file, state); !loaded) return fail(loaded.error());
  }
  if (options->state_text && !resumed) {
    if (auto loaded = load_state_text(*options->state_text, state); !loaded) return fail(loaded.error());
  }
  if (auto prepared = prepare_following(state); !prepared) return fail(prepared.error());
  if (options->shared_log_root) {
    if (auto written = write_shared_log(*options->shared_log_root); !written) return fail(written.error());
  }
  Journal journal(*options);
  ControlServer server(*options, state, journal);
  if (auto bound = server.bind(); !bound) return fail(bound.error());
  if (options->run_as_uid) {
    if (::setgid(*options->run_as_uid) != 0 || ::setuid(*options->run_as_uid) != 0) return fail("cannot change user");
  }
  if (auto listening = server.listen(); !listening) return fail(listening.error());

  if (*daemon) {
    // Served before the ready frame, so that the first grant after it finds a reader.
    static ProtectedChannel channel((*daemon)->capability_fd, (*daemon)->capability_ack_fd, journal);
    server.check_grants_with(channel);
    channel.serve();
    if (!report_start(**daemon, options->gateway_listen, gateway_bound)) return 1;
    server.serve();
  }
  ReadyFrame ready{.control_endpoint = options->control_socket.string(),
                   .gateway_listen = options->gateway_listen,
                   .process_id = static_cast<std::uint32_t>(::getpid())};
  if (!write_startup_frame(codec::to_compact(ready))) return fail("cannot write the ready frame");
  server.serve();
}
