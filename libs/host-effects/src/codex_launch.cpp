#include "norvane/host_effects/codex_launch.hpp"

#include <sys/stat.h>

#include "norvane/host_effects/codex_instance.hpp"

namespace norvane_desktop_host_effects::codex_instance {

std::expected<void, std::string_view> launch_bundle(const std::filesystem::path& codex_home,
                                                    const std::filesystem::path& user_data,
                                                    const workspace::Lookup& lookup,
                                                    host_tools::HostTools& tools) {
  const auto bundle = workspace::codex_desktop_bundle(lookup);
  if (!bundle || !bundle->is_absolute()) return std::unexpected(not_installed);
  struct stat engine {};
  if (::stat((*bundle / bundle_engine).c_str(), &engine) != 0 || !S_ISREG(engine.st_mode)) {
    return std::unexpected(not_installed);
  }
  if (!tools.launch_codex({*bundle, codex_home, user_data})) return std::unexpected(launch_failed);
  return {};
}

}  // namespace norvane_desktop_host_effects::codex_instance
