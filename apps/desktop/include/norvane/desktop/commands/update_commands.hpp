#pragma once

#include <functional>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/desktop/updates/download.hpp"
#include "norvane/desktop/updates/install.hpp"
#include "norvane/desktop/updates/updates.hpp"

// The page's update commands. Each answers the update view, or fails with its code as a bare JSON string; a
// started operation that fails is no command failure but the view's phase "failed" with its code.
namespace norvane_desktop::commands {

struct UpdateServices {
  updates::UpdateState state;
  // The release host a check asks, looked up at each check.
  std::function<updates::download::ReleaseEndpoint()> endpoint = updates::download::built_in_endpoint;
  // What a download stages with, and the pool its staging runs on (none: on the command's own task).
  std::function<updates::download::StagingHost()> staging = updates::download::system_staging_host;
  lifecycle::startup::BlockingRunner blocking{};
  updates::download::ClientLimits limits{};
  // What an installation acts on (its blocking work goes to `blocking` unless it names a pool of its own),
  // and where its task runs: the command pool (none: a thread of its own).
  updates::install::InstallHost install{};
  bridge::TaskRunner tasks{};
  // Whether the application is quitting, which a download honours as a cancel and a check gives up at;
  // none: never.
  std::function<bool()> quitting{};
};

// "update_status": the view.
bridge::Answer update_status(const UpdateServices& services, const bridge::CommandCall& call);
// "update_cancel": asks a download or a waiting installation to give up.
bridge::Answer update_cancel(const UpdateServices& services, const bridge::CommandCall& call);
// "update_check": fetches the release feed and records what it offers.
bridge::Answer update_check(const UpdateServices& services, const bridge::CommandCall& call);

// "update_download": fetches, checks and stages the release the last check found.
bridge::Answer update_download(const UpdateServices& services, const bridge::CommandCall& call);

// "update_install": starts the installation of the prepared update and answers the view showing "waiting".
bridge::Answer update_install(const UpdateServices& services, const bridge::CommandCall& call);

// Binds the five bodies above.
void bind_update_commands(bridge::Dispatcher& dispatcher, UpdateServices services);

}  // namespace norvane_desktop::commands
