#include "norvane/desktop/updates/updates.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "norvane/domain/json/parse.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/file_descriptor.hpp"

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_desktop::updates {

NORVANE_JSON_DEFINE(UpdatePhase);
NORVANE_JSON_DEFINE(UpdateRecovery);
NORVANE_JSON_DEFINE(UpdateView);

namespace fs = std::filesystem;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace desktop_package = norvane_host_runtime::desktop_package;

namespace {

// The tool's output as text: invalid UTF-8 becomes U+FFFD, and white space at either end goes.
std::string version_text(std::string_view output) {
  namespace text = norvane_domain::text;
  std::string decoded;
  std::size_t kept = 0;
  for (std::size_t offset = 0; offset < output.size();) {
    const text::Decoded scalar = text::decode_at(output, offset);
    if (!scalar.valid) {
      decoded += "\xEF\xBF\xBD";
      kept = decoded.size();
    } else if (!text::is_white_space(scalar.scalar) || !decoded.empty()) {
      decoded.append(output.substr(offset, scalar.size));
      if (!text::is_white_space(scalar.scalar)) kept = decoded.size();
    }
    offset += scalar.size;
  }
  decoded.resize(kept);
  return decoded;
}

host_tools::Places places_of_this_user() {
  host_tools::Places places;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') places.home = home;
  return places;
}

// The architecture the installed copy's record names, when it names one an update can have.
std::optional<std::string> recorded_architecture(const fs::path& bundle,
                                                 const host_tools::PlatformLayout& layout) {
  std::ifstream in(bundle / layout.installation_record(), std::ios::binary);
  std::string text;
  text.resize(desktop_package::record_limit + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > desktop_package::record_limit) return std::nullopt;
  const auto record = norvane_domain::json::parse(text);
  if (!record || !record->is_object()) return std::nullopt;
  const auto* architecture = record->as_object().if_contains("architecture");
  if (architecture == nullptr || !architecture->is_string()) return std::nullopt;
  const std::string named(architecture->as_string());
  if (named != "x86_64" && named != "arm64") return std::nullopt;
  return named;
}

// The names in an open directory but "." and ".."; none when it cannot be listed.
std::vector<std::string> entry_names(int directory) {
  std::vector<std::string> names;
  const int copy = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

// Nothing group- or other-writable, and owned by the effective user.
bool owned_alone(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string_view code_text(AppFolderRefusal refusal) {
  return refusal == AppFolderRefusal::read_only ? app_folder_read_only : app_folder_unsafe;
}

std::expected<void, AppFolderRefusal> check_app_folder(const fs::path& folder) {
  const auto read_only = std::unexpected(AppFolderRefusal::read_only);
  const auto unsafe = std::unexpected(AppFolderRefusal::unsafe);
  // Reached a name at a time: a link on the way that another user may have planted makes the folder unsafe.
  const auto opened = norvane_platform::durable::open_folder(folder);
  if (!opened && opened.error().kind() == norvane_platform::IoErrorKind::UntrustedLink) return unsafe;
  struct stat status {};
  if (!opened || ::fstat(opened->get(), &status) != 0 || !S_ISDIR(status.st_mode)) return read_only;
  if (status.st_uid != ::geteuid() || (status.st_mode & S_IWUSR) == 0) return read_only;
  if (!owned_alone(status)) return unsafe;
  return {};
}

Result<void> check_staged_tree(const fs::path& staging_folder) {
  struct stat status {};
  if (::lstat(staging_folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !owned_alone(status))
    return std::unexpected(staged_app_unsafe);
  std::error_code error;
  for (fs::recursive_directory_iterator entry(staging_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (::lstat(entry->path().c_str(), &status) != 0 || !owned_alone(status))
      return std::unexpected(staged_app_unsafe);
  }
  if (error) return std::unexpected(staged_app_unsafe);
  return {};
}

void prune_leftovers(Updates& state, const host_tools::PlatformLayout& layout) {
  namespace linux_package = norvane_desktop_host_effects::host_tools::linux_package;
  std::unique_lock staging(state.staging_mutex(), std::try_to_lock);
  if (!staging.owns_lock()) return;
  std::vector<fs::path> keep;
  static_cast<void>(state.locked([&](UpdateInner& inner) {
    if (!inner.prepared) return;
    keep.push_back(inner.prepared->staging_dir);
    keep.push_back(inner.prepared->staged_app.parent_path());
  }));
  const auto kept = [&](const fs::path& path) { return std::find(keep.begin(), keep.end(), path) != keep.end(); };
  if (state.data_root()) {
    // The staging directories are removed through the folder opened once, not through its path: a link in
    // its place, or a folder of another user's, is left as it is with whatever it holds.
    const fs::path updates = *state.data_root() / "updates";
    const norvane_platform::FileDescriptor folder(
        ::open(updates.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.valid() && ::fstat(folder.get(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::geteuid()) {
      for (const std::string& name : entry_names(folder.get())) {
        if (!kept(updates / name)) static_cast<void>(linux_package::remove_tree_at(folder.get(), name));
      }
    }
  }
  if (!state.app_bundle()) return;
  // The folder that holds the installed copy is opened once, a name at a time, and everything beside the copy
  // is removed through it: when it is another user's or others may write into it, nothing there is ours to
  // remove. The previous copies go newest first by their change time; the first stays. Only real directories
  // of the user's count: a link or another user's folder of that name is no copy of ours, and is left alone.
  const fs::path holder = state.app_bundle()->parent_path();
  const auto folder = norvane_platform::durable::open_folder(holder);
  struct stat status {};
  if (!folder || ::fstat(folder->get(), &status) != 0 || !owned_alone(status)) return;
  std::vector<std::pair<std::int64_t, std::string>> previous;
  for (const std::string& name : entry_names(folder->get())) {
    if (name.starts_with(layout.staging_folder_prefix())) {
      if (!kept(holder / name)) static_cast<void>(linux_package::remove_tree_at(folder->get(), name));
    } else if (name.starts_with(layout.previous_copy_prefix()) && name.ends_with(layout.previous_copy_suffix())) {
      struct stat copy {};
      if (::fstatat(folder->get(), name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(copy.st_mode) ||
          copy.st_uid != ::geteuid()) {
        continue;
      }
      previous.emplace_back(static_cast<std::int64_t>(copy.st_mtim.tv_sec) * 1'000'000'000 + copy.st_mtim.tv_nsec,
                            name);
    }
  }
  std::sort(previous.begin(), previous.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t index = 1; index < previous.size(); ++index)
    static_cast<void>(linux_package::remove_tree_at(folder->get(), previous[index].second));
}

bool is_busy(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::checking:
    case UpdatePhase::downloading:
    case UpdatePhase::verifying:
    case UpdatePhase::waiting:
    case UpdatePhase::installing:
      return true;
    default:
      return false;
  }
}

Updates::Updates(UpdateView view, std::optional<fs::path> app_bundle, std::optional<fs::path> data_root,
                 std::string architecture)
    : inner_{std::move(view), std::nullopt},
      app_bundle_(std::move(app_bundle)),
      data_root_(std::move(data_root)),
      architecture_(std::move(architecture)) {}

Result<UpdateView> Updates::begin(UpdatePhase phase) {
  auto begun = locked([&](UpdateInner& inner) -> Result<UpdateView> {
    if (is_busy(inner.view.phase)) return std::unexpected(busy);
    cancel_requested_ = false;
    inner.view.phase = phase;
    inner.view.error.reset();
    if (inner.view.recovery == UpdateRecovery::service_available) inner.view.recovery.reset();
    return inner.view;
  });
  if (!begun) return std::unexpected(begun.error());
  return std::move(*begun);
}

Result<UpdateView> Updates::view() {
  return locked([](UpdateInner& inner) { return inner.view; });
}

void Updates::fail(std::string_view code) {
  static_cast<void>(locked([&](UpdateInner& inner) {
    inner.view.phase = UpdatePhase::failed;
    inner.view.error = std::string(code);
  }));
}

Result<void> Updates::edit(const std::function<void(UpdateInner&)>& change) { return locked(change); }

void Updates::poison_for_testing() {
  std::lock_guard lock(mutex_);
  poisoned_ = true;
}

UpdateView Updates::view_ignoring_poison_for_testing() {
  std::lock_guard lock(mutex_);
  return inner_.view;
}

Result<void> PreparedUpdate::revalidate(desktop_package::VerificationHost host) const {
  // A "developer-id" package on macOS must carry the signing team this build was configured with.
  const auto team = host_tools::configured_signing_team();
  const auto current = desktop_package::verify_desktop_app(current_app, desktop_package::desktop_bundle_identifier,
                                                           std::nullopt, team, host);
  if (!current) return std::unexpected(current.error());
  if (*current != current_identity) return std::unexpected(package_changed);
  const auto staged = desktop_package::verify_desktop_app(staged_app, desktop_package::desktop_bundle_identifier,
                                                          release, team, host);
  if (!staged) return std::unexpected(staged.error());
  if (*staged != staged_identity) return std::unexpected(package_changed);
  if (host.layout.keeps_architecture() && staged->architecture != current->architecture)
    return std::unexpected(package_identity_mismatch);
  if (auto folder = check_app_folder(current_app.parent_path()); !folder) return std::unexpected(code_text(folder.error()));
  return check_staged_tree(staged_app.parent_path());
}

UpdateState UpdateState::create(std::string_view built_in_version, std::optional<fs::path> data_root) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable.clear();
  return start(built_in_version, std::move(data_root),
               {executable, host_tools::build_layout, host_tools::system_host_tools()});
}

UpdateState UpdateState::create_for_testing(std::string_view built_in_version, std::optional<fs::path> data_root,
                                            const RunningProgram& program) {
  return start(built_in_version, std::move(data_root), program);
}

UpdateState UpdateState::start(std::string_view built_in_version, std::optional<fs::path> data_root,
                               const RunningProgram& program) {
  std::optional<fs::path> bundle;
  if (!program.executable.empty()) bundle = program.layout.running_bundle(program.executable, places_of_this_user());
  UpdateView view;
  view.current_version = std::string(built_in_version);
  if (bundle) {
    if (const auto read = program.tools.read_property(*bundle, "CFBundleShortVersionString"))
      view.current_version = version_text(*read);
  }
  // A copy in a folder the user cannot write (installed for all users) is updated the way it was installed.
  if (bundle) {
    const auto folder = check_app_folder(bundle->parent_path());
    view.can_install = folder || folder.error() != AppFolderRefusal::read_only;
  }
  // On Linux the running copy's own architecture, as its record names it, else this build's.
  std::string architecture(program.layout.default_update_architecture());
  if (bundle && program.layout.keeps_architecture()) {
    if (auto recorded = recorded_architecture(*bundle, program.layout)) architecture = std::move(*recorded);
  }
  return UpdateState(std::make_shared<Updates>(std::move(view), std::move(bundle), std::move(data_root),
                                               std::move(architecture)));
}

}  // namespace norvane_desktop::updates
