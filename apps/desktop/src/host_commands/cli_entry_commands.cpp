// The command-line link's three commands: all file work on the command's own task, then the slot's lock
// only to see whether a session is in it.

#include <expected>
#include <string>

#include "host_commands_internal.hpp"
#include "norvane/desktop/cli_entry.hpp"
#include "norvane/desktop/commands/frame.hpp"

namespace norvane_desktop::host_commands {
namespace {

using bridge::Answer;
using bridge::CommandCall;
using cli_entry::CliEntryStatus;

Answer cli_view(const HostServices& services, const CommandCall& call) {
  auto status = cli_entry::inspect_current();
  if (!status) return commands::failure_answer(call, status.error());
  bool daemon_available = false;
  {
    const lifecycle::startup::SlotLock lock(*services.desktop->session);
    daemon_available = services.desktop->session->session != nullptr;
  }
  return commands::record_answer(cli_entry::view_of(std::move(*status), daemon_available));
}

// The change's own status is dropped: the answer is a fresh inspection.
Answer changed(const HostServices& services, const CommandCall& call,
               std::expected<CliEntryStatus, std::string> (*change)()) {
  if (auto refused = commands::refuse_other_windows(call)) return *refused;
  if (auto done = change(); !done) return commands::failure_answer(call, done.error());
  return cli_view(services, call);
}

}  // namespace

Answer cli_entry_status(const HostServices& services, const CommandCall& call) {
  if (auto refused = commands::refuse_other_windows(call)) return *refused;
  return cli_view(services, call);
}

Answer cli_entry_install(const HostServices& services, const CommandCall& call) {
  return changed(services, call, &cli_entry::install_current);
}

Answer cli_entry_remove(const HostServices& services, const CommandCall& call) {
  return changed(services, call, &cli_entry::remove_current);
}

}  // namespace norvane_desktop::host_commands
