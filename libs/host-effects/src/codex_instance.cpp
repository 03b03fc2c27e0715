#include "norvane/host_effects/codex_instance.hpp"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/host_effects/codex_launch.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/platform/directory_link.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/private_fs.hpp"

namespace norvane_desktop_host_effects::codex_instance {

namespace fs = std::filesystem;
using norvane_platform::IoError;
using norvane_platform::IoErrorKind;

InstancePaths instance_paths(const norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1& view) {
  return InstancePaths{view.codex_home, view.user_data, view.source_codex_home, view.shared_skills};
}

namespace {

using Manifest = std::map<std::string, std::string>;

std::mutex preparation;

std::unexpected<IoError> invalid_input(std::string message) {
  return std::unexpected(IoError::with_message(IoErrorKind::InvalidInput, std::move(message)));
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char first = at(i);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first == 0xe0) low = 0xa0;
    if (first == 0xed) high = 0x9f;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first == 0xf0) low = 0x90;
    if (first == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((at(i + k) & 0xc0) != 0x80) return 0;
  }
  return length;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8_sequence(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8_sequence(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// Paths come from the daemon: a path with an empty, "." or ".." component, or a trailing "/", could name
// the same place in two spellings and slip past the comparisons below. A control character (a newline
// among them) would reach the Codex app's environment and its argument line as written.
bool plain_spelling(const fs::path& path) {
  const std::string& text = path.native();
  if (text.empty() || (text.size() > 1 && text.back() == '/')) return false;
  if (std::ranges::any_of(text, [](unsigned char byte) { return byte < 0x20 || byte == 0x7f; })) return false;
  std::size_t start = text.front() == '/' ? 1 : 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string_view component(text.data() + start, end - start);
    if (component.empty() && !(start == 1 && text == "/")) return false;
    if (component == "." || component == "..") return false;
    start = end + 1;
  }
  return true;
}

// The real path of the deepest existing ancestor, followed by the rest as written.
fs::path resolved(const fs::path& path) {
  fs::path absolute = fs::absolute(path);
  fs::path existing = absolute;
  fs::path rest;
  std::error_code error;
  while (!fs::exists(existing, error) && existing.has_relative_path()) {
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  fs::path real = fs::canonical(existing, error);
  if (error) real = existing;
  return rest.empty() ? real : real / rest;
}

bool inside_or_same(const fs::path& inner, const fs::path& outer) {
  auto inner_part = inner.begin();
  for (auto outer_part = outer.begin(); outer_part != outer.end(); ++outer_part, ++inner_part) {
    if (inner_part == inner.end() || *inner_part != *outer_part) return false;
  }
  return true;
}

std::expected<void, IoError> check_layout(const InstancePaths& paths) {
  for (const fs::path* path : {&paths.codex_home, &paths.user_data, &paths.source_codex_home, &paths.shared_skills}) {
    if (!plain_spelling(*path)) return invalid_input("instance path is not plainly spelled");
  }
  fs::path root = paths.codex_home.parent_path();
  std::error_code error;
  if (root.empty() || !root.is_absolute() || !fs::exists(root, error)) return invalid_input("instance root missing");
  if (paths.codex_home == paths.source_codex_home) return invalid_input("instance home is the source home");
  if (paths.codex_home.filename() != "codex") return invalid_input("instance home is not named codex");
  if (paths.user_data != root / "desktop") return invalid_input("instance user data misplaced");
  fs::path home = resolved(paths.codex_home);
  fs::path source = resolved(paths.source_codex_home);
  if (inside_or_same(home, source) || inside_or_same(source, home)) {
    return invalid_input("instance home overlaps the source home");
  }
  return {};
}

std::expected<void, IoError> prepare_directory(const fs::path& path) {
  auto prepared = norvane_platform::private_fs::prepare_storage_directory(path);
  if (prepared) return {};
  if (prepared.error().io_error()) return std::unexpected(*prepared.error().io_error());
  return std::unexpected(IoError::with_message(IoErrorKind::Other, prepared.error().text()));
}

std::expected<Manifest, IoError> load_manifest(const fs::path& path) {
  auto file = norvane_platform::private_fs::open_private_file(path);
  if (!file) {
    if (file.error().kind() == IoErrorKind::NotFound) return Manifest{};
    return std::unexpected(file.error());
  }
  std::string text;
  char buffer[65536];
  while (text.size() <= manifest_limit) {
    ssize_t got = ::read(file->get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(IoError::from_errno(errno));
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > manifest_limit) return std::unexpected(IoError::with_message(IoErrorKind::Other, "manifest too large"));
  auto manifest = norvane_domain::json::codec::from_text<Manifest>(text);
  if (!manifest) return std::unexpected(IoError::with_message(IoErrorKind::Other, manifest.error().text()));
  return std::move(*manifest);
}

bool directory_at(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool regular_at(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool entry_exists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::optional<fs::path> real_path(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

}  // namespace

std::expected<SharedCodexSkills, IoError> prepare_codex_instance(const InstancePaths& paths) {
  std::lock_guard lock(preparation);
  NORVANE_TRY_VOID(check_layout(paths));
  fs::path root = paths.codex_home.parent_path();
  fs::path links = paths.codex_home / "skills";
  for (const fs::path& directory : {root, paths.codex_home, paths.user_data, links}) {
    NORVANE_TRY_VOID(prepare_directory(directory));
  }
  fs::path manifest_path = root / "shared-skills.json";
  Manifest manifest = NORVANE_TRY(load_manifest(manifest_path));

  fs::path source_skills = paths.source_codex_home / "skills";
  struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
  };
  std::unique_ptr<DIR, CloseDirectory> listing(::opendir(source_skills.c_str()));
  if (!listing) {
    if (errno == ENOENT) return SharedCodexSkills{};
    return std::unexpected(IoError::from_errno(errno));
  }
  SharedCodexSkills counts;
  while (true) {
    errno = 0;
    dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(IoError::from_errno(errno));
      break;
    }
    std::string name = entry->d_name;
    if (name.empty() || name.front() == '.' || !valid_utf8(name)) continue;
    fs::path skill = source_skills / name;
    if (!directory_at(skill) || !regular_at(skill / "SKILL.md")) continue;
    if (entry_exists(paths.shared_skills / name)) continue;
    fs::path link = links / name;
    auto created = norvane_platform::directory_link::create(skill, link);
    if (created) {
      manifest.insert_or_assign(name, lossy_utf8(skill.native()));
      ++counts.linked;
      continue;
    }
    if (created.error().kind() != IoErrorKind::AlreadyExists) return std::unexpected(created.error());
    auto at_link = real_path(link);
    auto at_skill = real_path(skill);
    if ((at_link || at_skill) && at_link != at_skill) ++counts.conflicts;
  }
  if (counts.linked == 0) return counts;
  NORVANE_TRY_VOID(norvane_platform::durable::write_private_atomic(
      manifest_path, norvane_domain::json::codec::to_compact(manifest)));
  return counts;
}

child_process::Command launch_command(const fs::path& executable, const fs::path& codex_home,
                                      const fs::path& user_data) {
  return child_process::Command{
      .program = executable,
      .arguments = {"--user-data-dir=" + user_data.native()},
      .environment = {{"CODEX_HOME", codex_home.native()},
                      {"CODEX_SQLITE_HOME", codex_home.native()},
                      {"CODEX_ELECTRON_USER_DATA_PATH", user_data.native()}},
      .detached = true,
  };
}

std::expected<void, std::string_view> launch(const fs::path& codex_home, const fs::path& user_data,
                                             const workspace::Lookup& lookup, const child_process::Limits& limits) {
  auto entry = workspace::find_application(workspace::codex_identifier, lookup);
  if (!entry) return std::unexpected(not_installed);
  fs::path bundle = entry->executable.parent_path();
  if (!bundle.is_absolute() || !regular_at(bundle / "resources/codex-cli/bin/codex")) {
    return std::unexpected(not_installed);
  }
  auto status = child_process::run(launch_command(entry->executable, codex_home, user_data), limits);
  if (!status || *status != 0) return std::unexpected(launch_failed);
  return {};
}

std::optional<fs::path> codex_desktop_engine(const workspace::Lookup& lookup) {
  if (lookup.codex_engine) return lookup.codex_engine;
  auto bundle = workspace::codex_desktop_bundle(lookup);
  if (!bundle) return std::nullopt;
  return *bundle / "resources/codex-cli/bin/codex";
}

}  // namespace norvane_desktop_host_effects::codex_instance

namespace norvane_desktop_host_effects {

std::expected<void, std::string_view> launch_codex_instance(const std::filesystem::path& codex_home,
                                                            const std::filesystem::path& user_data) {
  if constexpr (host_tools::build_platform == host_tools::Platform::macos) {
    return codex_instance::launch_bundle(codex_home, user_data, workspace::Lookup::from_environment(),
                                         *host_tools::macos_backend());
  } else {
    return codex_instance::launch(codex_home, user_data, workspace::Lookup::from_environment());
  }
}

std::optional<std::filesystem::path> codex_desktop_engine() {
  return codex_instance::codex_desktop_engine(workspace::Lookup::from_environment());
}

}  // namespace norvane_desktop_host_effects
