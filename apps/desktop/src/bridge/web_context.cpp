#include "web_context.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>

#include "norvane/desktop/bridge/software_rendering_probe.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/files.hpp"

namespace norvane_desktop::bridge::gtk {
namespace {

// Where the engine looks for its sandbox's helpers.
constexpr char bubblewrap[] = "/usr/bin/bwrap";
constexpr char dbus_proxy[] = "/usr/bin/xdg-dbus-proxy";
// The discard port of the loopback address: nothing listens there, so a connection through it fails at once.
constexpr char unreachable_proxy[] = "http://127.0.0.1:9";

// The engine's renderer that hands its frames over as DMA-BUF buffers: where OpenGL is drawn by the processor
// it routes every frame through Mesa's software rasteriser, and setting it up loads that driver into this
// process before the first page can start (a sixth of a start here). The engine's shared-memory renderer
// draws the same page. The switch is read when the engine sets itself up, so it is set before the first
// context is made; a value the user set stays.
constexpr char dmabuf_renderer_switch[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Takes the group and other bits from everything below the open folder, never following a link: what the
// engine wrote in an earlier run becomes owner-only as well.
void tighten_tree(int folder, int depth = 0) {
  if (depth > 32) return;
  const int listed = ::dup(folder);
  if (listed < 0) return;
  DIR* stream = ::fdopendir(listed);
  if (stream == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    norvane_platform::FileDescriptor opened(
        ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!opened.valid() || ::fstat(opened.get(), &status) != 0) continue;
    if ((status.st_mode & 077) != 0) (void)::fchmod(opened.get(), status.st_mode & 0700);
    if (S_ISDIR(status.st_mode)) tighten_tree(opened.get(), depth + 1);
  }
  ::closedir(stream);
}

// The web context's own folders under the storage folder, each private to us (0700), as is whatever the
// engine left in them before: files owner-only, folders owner-only. None when they cannot be made private.
struct WebFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

std::optional<WebFolders> private_web_folders(const std::filesystem::path& storage) {
  auto base = norvane_platform::files::PrivateDir::open_directory(storage, true);
  if (!base) return std::nullopt;
  auto data = base->child_dir("data");
  auto cache = base->child_dir("cache");
  if (!data || !cache) return std::nullopt;
  tighten_tree(data->native_handle());
  tighten_tree(cache->native_handle());
  return WebFolders{data->path(), cache->path()};
}

// Whether the engine's process sandbox can run here: its bubblewrap and D-Bus proxy are installed and
// bubblewrap may make the namespaces it needs (a container may forbid them). Without it the engine would
// fail to start its web process, so the view runs unsandboxed instead.
bool sandbox_available() {
  namespace child_process = norvane_desktop_host_effects::child_process;
  if (::access(bubblewrap, X_OK) != 0 || ::access(dbus_proxy, X_OK) != 0) return false;
  // The sandbox binds the accessibility bus's socket, beneath the runtime folder, by the path as the bus
  // address writes it, where a byte outside D-Bus's plain set stands escaped ("+" as "%2b"): such a folder
  // gives a path that does not exist, and the web process could not start.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    const std::string_view folder(runtime);
    const bool plain = std::all_of(folder.begin(), folder.end(), [](char byte) {
      return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
             std::string_view("-_/\\*.").find(byte) != std::string_view::npos;
    });
    if (!plain) {
      std::fprintf(stderr,
                   "norvane-desktop: the page runs without the web engine's sandbox: the runtime folder "
                   "XDG_RUNTIME_DIR (%s) holds characters the sandbox cannot pass on\n",
                   runtime);
      return false;
    }
  }
  const auto probe = child_process::run(
      child_process::Command{.program = bubblewrap,
                             .arguments = {"--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "--", "/bin/true"},
                             .environment = {}},
      child_process::Limits{.timeout = std::chrono::seconds(10), .poll = std::chrono::milliseconds(5)});
  return probe && *probe == 0;
}

// The sandbox probe starts a process and waits for it, so it runs on a thread of its own while the engine
// sets itself up; it runs once per process.
const std::shared_future<bool>& sandbox_probe() {
  static const std::shared_future<bool> probe = std::async(std::launch::async, &sandbox_available).share();
  return probe;
}

}  // namespace

bool software_rendering() {
  static const bool software = probe_software_rendering();
  return software;
}

void prepare_web_engine() {
  static const bool prepared = [] {
    // Set before the probe's thread starts: the environment is changed while no thread of ours reads it.
    if (software_rendering()) g_setenv(dmabuf_renderer_switch, "1", FALSE);
    static_cast<void>(sandbox_probe());
    return true;
  }();
  static_cast<void>(prepared);
}

WebKitWebContext* new_web_context(const std::optional<std::filesystem::path>& storage) {
  prepare_web_engine();
  const std::shared_future<bool>& sandboxed = sandbox_probe();
  const auto folders = storage ? private_web_folders(*storage) : std::nullopt;
  WebKitWebsiteDataManager* manager =
      folders ? webkit_website_data_manager_new("base-data-directory", folders->data.c_str(), "base-cache-directory",
                                                folders->cache.c_str(), nullptr)
              : webkit_website_data_manager_new_ephemeral();
  // The page is local and reaches the desktop without the network, but the engine resolves names and opens
  // connections for hints (a preconnect link) and clicks that no content policy covers. Every such
  // connection goes to a proxy on a port where nothing listens, so no name is looked up and no host reached.
  WebKitNetworkProxySettings* nowhere = webkit_network_proxy_settings_new(unreachable_proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, nowhere);
  webkit_network_proxy_settings_free(nowhere);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (sandboxed.get()) webkit_web_context_set_sandbox_enabled(context, TRUE);
  lifecycle::start_trace::mark("web context");
  return context;
}

}  // namespace norvane_desktop::bridge::gtk
