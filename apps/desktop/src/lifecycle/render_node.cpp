/*
 * Looks for a GPU render node that this process can open and, when there is none, sets variables
 * that disable GL in GDK and give WebKit /dev/null as its render device. The Probe supplies both
 * the listing and the opening, and usable only combines them. The variables help only if apply
 * runs before the libraries read them.
 */
#include "norvane/desktop/lifecycle/render_node.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace norvane_desktop::lifecycle::render_node {
namespace {

constexpr char device_folder[] = "/dev/dri";
constexpr std::string_view node_prefix = "renderD";

std::vector<std::string> listed_nodes() {
  std::vector<std::string> nodes;
  DIR* folder = ::opendir(device_folder);
  if (folder == nullptr) return nodes;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    // For example renderD128 is taken and card0 is skipped.
    if (name.starts_with(node_prefix)) nodes.push_back(std::string(device_folder) + "/" + std::string(name));
  }
  ::closedir(folder);
  return nodes;
}

bool node_opens(const std::string& path) {
  // Opened for reading and writing, since a node can be listed and still refuse this user.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

}  // namespace

Probe system_probe() { return Probe{.nodes = &listed_nodes, .opens = &node_opens}; }

bool usable(const Probe& probe) {
  const std::vector<std::string> nodes = probe.nodes();
  return std::any_of(nodes.begin(), nodes.end(), [&](const std::string& node) { return probe.opens(node); });
}

std::vector<Setting> settings(bool render_node_usable) {
  if (render_node_usable) return {};
  return {{.name = "GDK_GL", .value = "disable"}, {.name = "WEBKIT_WEB_RENDER_DEVICE_FILE", .value = "/dev/null"}};
}

void apply(const Probe& probe) {
  // The last argument of setenv, 0, keeps a value that the environment already holds.
  for (const Setting& setting : settings(usable(probe))) {
    ::setenv(std::string(setting.name).c_str(), std::string(setting.value).c_str(), 0);
  }
}

}  // namespace norvane_desktop::lifecycle::render_node
