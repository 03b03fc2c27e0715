/*
 * Manages the autostart entry that starts the desktop at login, and recognises the installed tree
 * the program runs from. Host::current gathers the executable and the configuration folder;
 * status, register_item and unregister_item each refuse with not_bundled unless own_bundle accepts
 * that executable and the folder is known. The entry file on disk is the sole state, so each call
 * reads it anew. bring_up_to_date combines status and register_item to rewrite an entry that lacks
 * the background argument.
 */
#include "norvane/host_effects/login_item.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "desktop_entry.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/private_fs.hpp"

namespace norvane_desktop_host_effects::login_item {

namespace fs = std::filesystem;

namespace {

bool is_directory_here(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_regular_here(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, and 0 marks a byte that cannot start a character. For the
    // bytes c3 a9, c3 >> 5 is 6, so the length is 2, and a9 & c0 is 80 as a following byte
    // requires. A character cut off at the end is refused.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xe ? 3 : (byte >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::optional<fs::path> running_executable() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

// A missing key is neither false nor true, and the comparison is exact, so "False" does not count.
bool is_false(const std::map<std::string, std::string>& keys, const std::string& key) {
  auto found = keys.find(key);
  return found != keys.end() && found->second == "false";
}

bool is_true(const std::map<std::string, std::string>& keys, const std::string& key) {
  auto found = keys.find(key);
  return found != keys.end() && found->second == "true";
}

// A login start is marked by "--background", which the desktop takes as a start without its window: the
// session starts the service, and the window appears when the user opens the application.
std::optional<std::string> entry_text(const fs::path& executable) {
  // The path is quoted because Exec is split into arguments; a path that cannot be quoted gives no
  // entry at all.
  auto quoted = desktop_entry::quote_exec_argument(executable.native());
  if (!quoted) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Norvane\n"
         "Exec=" + *quoted + " --background\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

// "/opt/norvane/bin/norvane-desktop" gives "/opt/norvane" if the desktop file exists under
// share/applications there. Neither the program's name nor its existence is tested, and links in
// the path are not resolved; installed_tree does that before calling here.
std::optional<fs::path> own_bundle(const fs::path& executable) {
  if (executable.empty() || !executable.is_absolute() || !executable.has_filename()) return std::nullopt;
  fs::path bin = executable.parent_path();
  if (bin.filename() != "bin" || !is_directory_here(bin)) return std::nullopt;
  fs::path prefix = bin.parent_path();
  if (prefix.empty() || !valid_utf8(prefix.native())) return std::nullopt;
  fs::path entry = prefix / "share" / "applications" / (std::string(identifier) + ".desktop");
  if (!is_regular_here(entry)) return std::nullopt;
  return prefix;
}

std::optional<fs::path> installed_tree(const fs::path& executable, std::span<const fs::path> application_folders) {
  std::error_code error;
  const fs::path canonical = fs::canonical(executable, error);
  if (error || canonical.filename() != "norvane-desktop" || canonical.parent_path().filename() != "bin") {
    return std::nullopt;
  }
  const fs::path tree = canonical.parent_path().parent_path();
  if (tree.filename() != "norvane" || !own_bundle(canonical)) return std::nullopt;
  for (const auto& folder : application_folders) {
    // Both sides are canonical, so an application folder reached through a link still matches. A
    // folder that does not exist is passed over. The tree must be a direct child: with "/opt",
    // "/opt/norvane" matches and "/opt/x/norvane" does not.
    const fs::path canonical_folder = fs::canonical(folder, error);
    if (!error && canonical_folder == tree.parent_path()) return tree;
  }
  return std::nullopt;
}

std::optional<fs::path> own_bundle() {
  auto executable = running_executable();
  if (!executable) return std::nullopt;
  return own_bundle(*executable);
}

Host Host::current() {
  Host host;
  host.executable = running_executable().value_or(fs::path());
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME. If neither is absolute, config_home
  // stays empty, which the functions below answer with not_bundled.
  if (config != nullptr && config[0] == '/') {
    host.config_home = config;
  } else if (home != nullptr && home[0] == '/') {
    host.config_home = fs::path(home) / ".config";
  }
  return host;
}

fs::path Host::autostart_entry() const {
  return config_home / "autostart" / (std::string(identifier) + ".desktop");
}

std::expected<LoginItemStatus, LoginItemError> status(const Host& host) {
  if (!own_bundle(host.executable) || host.config_home.empty()) return std::unexpected(LoginItemError::not_bundled);
  fs::path entry = host.autostart_entry();
  struct stat link_status {};
  // lstat does not follow a link at the entry's place, so such a link is reported as unknown
  // below. ENOENT also covers a missing autostart folder.
  if (::lstat(entry.c_str(), &link_status) != 0) {
    return errno == ENOENT ? LoginItemStatus::not_registered : LoginItemStatus::unknown;
  }
  if (!S_ISREG(link_status.st_mode)) return LoginItemStatus::unknown;
  auto keys = desktop_entry::read(entry);
  if (!keys) return LoginItemStatus::unknown;
  // Either key can switch the entry off. An entry with neither key counts as enabled.
  if (is_true(*keys, "Hidden") || is_false(*keys, "X-GNOME-Autostart-enabled")) {
    return LoginItemStatus::requires_approval;
  }
  return LoginItemStatus::enabled;
}

std::expected<LoginItemStatus, LoginItemError> register_item(const Host& host) {
  if (!own_bundle(host.executable) || host.config_home.empty()) return std::unexpected(LoginItemError::not_bundled);
  auto text = entry_text(host.executable);
  if (!text) return std::unexpected(LoginItemError::register_failed);
  // The autostart folder is reached a name at a time (see `durable::resolve`) and the entry written relative
  // to the folder opened, so a link another user planted on the way sends the entry nowhere.
  namespace durable = norvane_platform::durable;
  const auto failed = std::unexpected(LoginItemError::register_failed);
  auto config = durable::open_folder(host.config_home);
  // The configuration folder is created just when it is missing; any other error ends the
  // registration.
  if (!config && config.error().os_error() == ENOENT) {
    if (!norvane_platform::private_fs::prepare_storage_directory(host.config_home)) return failed;
    config = durable::open_folder(host.config_home);
  }
  if (!config) return failed;
  const std::string directory = host.autostart_entry().parent_path().filename().native();
  // An existing name is accepted here whatever it is; the openat that follows refuses it if it is
  // a link or not a directory.
  if (::mkdirat(config->get(), directory.c_str(), 0700) != 0 && errno != EEXIST) return failed;
  const norvane_platform::FileDescriptor autostart(
      ::openat(config->get(), directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!autostart.valid()) return failed;
  if (!durable::write_at(autostart.get(), host.autostart_entry().filename().native(), *text, 0600))
    return failed;
  // Reads the entry back from disk, so the answer reflects what is there and not merely that the
  // write succeeded.
  return status(host);
}

std::expected<void, LoginItemError> unregister_item(const Host& host) {
  if (!own_bundle(host.executable) || host.config_home.empty()) return std::unexpected(LoginItemError::not_bundled);
  fs::path entry = host.autostart_entry();
  struct stat entry_status {};
  if (::lstat(entry.c_str(), &entry_status) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(LoginItemError::unregister_failed);
  }
  // unlink removes a link itself and leaves its target alone. A directory at this place is
  // reported as a failure, while a missing entry has already counted as success above.
  if (S_ISDIR(entry_status.st_mode) || ::unlink(entry.c_str()) != 0) {
    return std::unexpected(LoginItemError::unregister_failed);
  }
  return {};
}

// True means the entry was rewritten, false that it was left as it was.
std::expected<bool, LoginItemError> bring_up_to_date(const Host& host) {
  auto now = status(host);
  if (!now) return std::unexpected(now.error());
  // An entry that was switched off must stay so; the text register_item writes would enable it
  // again.
  if (*now != LoginItemStatus::enabled) return false;
  auto keys = desktop_entry::read(host.autostart_entry());
  if (!keys) return false;
  auto exec = keys->find("Exec");
  if (exec == keys->end()) return false;
  auto arguments = desktop_entry::split_exec(exec->second);
  // Matches an Exec with this executable and no arguments. "/opt/norvane/bin/norvane-desktop"
  // alone is rewritten; followed by "--background" it has two arguments and is left, so a second
  // run changes nothing. An entry for another path or with other arguments is left too.
  if (!arguments || arguments->size() != 1 || arguments->front() != host.executable.native()) return false;
  auto written = register_item(host);
  if (!written) return std::unexpected(written.error());
  return true;
}

}  // namespace norvane_desktop_host_effects::login_item

namespace norvane_desktop_host_effects {

std::expected<bool, login_item::LoginItemError> bring_main_app_login_item_up_to_date() {
  return login_item::bring_up_to_date(login_item::Host::current());
}

}  // namespace norvane_desktop_host_effects
