#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/host_effects/codex_instance.hpp"
#include "norvane/platform/io_error.hpp"
#include "norvane/product_session/codex_desktop.hpp"

// The agent page's launch of the Codex desktop app as a separate instance that runs through the router.
//
// "launch_codex_desktop" ("contextId"): reads the launch target, prepares the instance on the blocking pool,
// reads the target again and launches only when all five texts are byte-equal, the first target's folders
// being the ones launched. Answers {"preserved_skills": N}. A failure after the preparation leaves what it
// made in place; the command holds the session slot only inside each read.
namespace norvane_desktop::commands {

using norvane_product_session::codex_desktop::LaunchTarget;

// The two blocking steps, replaceable so that tests can observe them.
struct CodexLaunchSteps {
  lifecycle::startup::BlockingRunner blocking;
  std::function<std::expected<norvane_desktop_host_effects::codex_instance::SharedCodexSkills,
                              norvane_platform::IoError>(
      const norvane_desktop_host_effects::codex_instance::InstancePaths&)>
      prepare = &norvane_desktop_host_effects::codex_instance::prepare_codex_instance;
  std::function<std::expected<void, std::string_view>(const std::filesystem::path& codex_home,
                                                      const std::filesystem::path& user_data)>
      launch = &norvane_desktop_host_effects::launch_codex_instance;
};

// Which Codex desktop instance the daemon set up for the context, proven against one session, one native
// connection status and one service state, read on both sides of the daemon's scan.
Result<LaunchTarget> read_launch_target(const CommandFrame& frame, std::string_view label,
                                        const std::string& context_id);

bridge::Answer launch_codex_desktop(const CommandFrame& frame, const CodexLaunchSteps& steps,
                                    const bridge::CommandCall& call);

void bind_codex_desktop_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame,
                                 CodexLaunchSteps steps);

}  // namespace norvane_desktop::commands
