#include "norvane/desktop/updates/installer.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/random_id.hpp"
#include "norvane/desktop/updates/updates.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"
#include "norvane/host_runtime/update/upgrade_preflight.hpp"
#include "norvane/platform/file_descriptor.hpp"

namespace norvane_desktop::updates::installer {

NORVANE_JSON_DEFINE(Handoff);

namespace fs = std::filesystem;
using norvane_platform::FileDescriptor;

namespace {

bool is_utf8(std::string_view text) {
  return norvane_domain::text::for_each_scalar(text, [](char32_t) {});
}

bool write_all(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// To stable storage: on macOS only the full-flush request gets there; fsync is that on Linux.
bool full_sync(int descriptor) {
#if defined(__APPLE__)
  while (::fcntl(descriptor, F_FULLFSYNC) != 0) {
#else
  while (::fsync(descriptor) != 0) {
#endif
    if (errno != EINTR) return false;
  }
  return true;
}

// Never onto an existing name, even one that appeared after the existence test.
bool rename_without_replacing(int directory, const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  return ::renameatx_np(directory, from.c_str(), directory, to.c_str(), RENAME_EXCL) == 0;
#else
  return ::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0;
#endif
}

}  // namespace

Result<std::string> handoff_text(const Handoff& handoff) {
  for (const std::string* path : {&handoff.data_root, &handoff.current, &handoff.staged, &handoff.previous,
                                  &handoff.old_identity.app_path, &handoff.new_identity.app_path}) {
    if (!is_utf8(*path)) return std::unexpected(std::string(write_failed));
  }
  return codec::to_compact(handoff);
}

Result<void> write_private(const fs::path& target, std::string_view bytes) {
  const fs::path parent = target.parent_path();
  const std::string name = target.filename().native();
  struct stat status {};
  if (parent.empty() || name.empty() || ::lstat(target.c_str(), &status) == 0) {
    return std::unexpected(std::string(write_failed));
  }
  auto id = random_id();
  if (!id) return std::unexpected(id.error());
  const std::string temporary = ".marker-" + *id + ".tmp";

  FileDescriptor directory(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return std::unexpected(std::string(write_failed));
  FileDescriptor file(::openat(directory.get(), temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return std::unexpected(std::string(write_failed));
  if (write_all(file.get(), bytes) && full_sync(file.get()) &&
      rename_without_replacing(directory.get(), temporary, name) && full_sync(directory.get())) {
    return {};
  }
  file.reset();
  // After the rename this name is gone already; the target then stays in place.
  (void)::unlinkat(directory.get(), temporary.c_str(), 0);
  return std::unexpected(std::string(write_failed));
}

Result<fs::path> prepare(const fs::path& data_root, const PreparedUpdate& prepared,
                         const norvane_desktop_host_effects::host_tools::PlatformLayout& layout) {
  namespace upgrade_preflight = norvane_host_runtime::upgrade_preflight;
  auto accepted = upgrade_preflight::run_upgrade_preflight(layout.executable(prepared.staged_app, "norvaned"),
                                                           data_root / "storage", prepared.current_app);
  if (!accepted) return std::unexpected(std::string(accepted.error()));
  auto id = random_id();
  if (!id) return std::unexpected(id.error());
  const fs::path directory = prepared.staging_dir / (std::string(install_directory_prefix) + *id);
  if (auto made = bootstrap::private_dir(directory); !made) return std::unexpected(std::string(code_text(made.error())));
  if (!prepared.current_app.has_parent_path()) return std::unexpected(std::string(app_path_invalid));

  const Handoff handoff{
      .schema = std::string(handoff_schema),
      .parent_pid = static_cast<std::uint32_t>(::getpid()),
      .data_root = data_root.native(),
      .current = prepared.current_app.native(),
      .staged = prepared.staged_app.native(),
      .previous = (prepared.current_app.parent_path() /
                   layout.previous_copy_name(prepared.current_identity.revision, *id))
                      .native(),
      .release = prepared.release,
      .old_identity = prepared.current_identity,
      .new_identity = prepared.staged_identity,
  };
  auto text = handoff_text(handoff);
  if (!text) return std::unexpected(text.error());
  const fs::path target = directory / handoff_file;
  if (auto written = write_private(target, *text); !written) return std::unexpected(written.error());
  FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid() || !full_sync(opened.get())) return std::unexpected(std::string(write_failed));
  return target;
}

}  // namespace norvane_desktop::updates::installer
