#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"
#include "norvane/host_runtime/update/releases.hpp"

// The process's one update state: what the desktop knows of its own update (the running version, the
// newest applicable release, the progress of a download or an installation, the last failure) and the
// prepared update an installation consumes. Nothing of it is kept on disk: every process starts "idle".
namespace norvane_desktop::updates {

namespace codec = norvane_domain::json::codec;
using norvane_host_runtime::desktop_package::DesktopPackageIdentity;
using norvane_host_runtime::releases::DesktopRelease;

inline constexpr std::string_view state_unavailable = "UPGRADE_STATE_UNAVAILABLE";
inline constexpr std::string_view busy = "UPGRADE_BUSY";
inline constexpr std::string_view cancel_unavailable = "UPGRADE_CANCEL_UNAVAILABLE";
inline constexpr std::string_view package_changed = "UPGRADE_PACKAGE_CHANGED";
inline constexpr std::string_view package_identity_mismatch =
    norvane_host_runtime::desktop_package::package_identity_mismatch;
// The folder of the installed copy is not the user's to write (a copy installed for all users).
inline constexpr std::string_view app_folder_read_only = "UPGRADE_APP_FOLDER_READ_ONLY";
// The folder of the installed copy is writable by others than the user.
inline constexpr std::string_view app_folder_unsafe = "UPGRADE_APP_FOLDER_UNSAFE";
// The staged copy is not the user's own, or others may write it.
inline constexpr std::string_view staged_app_unsafe = "UPGRADE_STAGED_APP_UNSAFE";

template <class T>
using Result = std::expected<T, std::string_view>;

enum class UpdatePhase { idle, checking, current, available, downloading, verifying, ready, waiting, installing, failed };
NORVANE_JSON_ENUM(UpdatePhase, "UpdatePhase", codec::EnumOptions{}, {UpdatePhase::idle, "idle"},
                  {UpdatePhase::checking, "checking"}, {UpdatePhase::current, "current"},
                  {UpdatePhase::available, "available"}, {UpdatePhase::downloading, "downloading"},
                  {UpdatePhase::verifying, "verifying"}, {UpdatePhase::ready, "ready"},
                  {UpdatePhase::waiting, "waiting"}, {UpdatePhase::installing, "installing"},
                  {UpdatePhase::failed, "failed"});

// A check cannot start during these, nor anything else that begins through `Updates::begin`.
bool is_busy(UpdatePhase phase);

// What a failed installation left the daemon in.
enum class UpdateRecovery { service_available, stop_pending, restart_required };
NORVANE_JSON_ENUM(UpdateRecovery, "UpdateRecovery", codec::EnumOptions{},
                  {UpdateRecovery::service_available, "service_available"},
                  {UpdateRecovery::stop_pending, "stop_pending"},
                  {UpdateRecovery::restart_required, "restart_required"});

// The answer of every update command: all ten members, in this order, null for an absent value.
struct UpdateView {
  std::string current_version;
  UpdatePhase phase = UpdatePhase::idle;
  std::optional<DesktopRelease> available;
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t active_calls = 0;
  std::uint64_t active_tasks = 0;
  std::optional<std::string> error;
  bool can_install = false;
  bool package_ready = false;
  std::optional<UpdateRecovery> recovery;
  friend bool operator==(const UpdateView&, const UpdateView&) = default;
};
NORVANE_JSON_RECORD(UpdateView, "UpdateView", codec::strict,
                    codec::field("current_version", &UpdateView::current_version),
                    codec::field("phase", &UpdateView::phase),
                    codec::field("available", &UpdateView::available).write_null(),
                    codec::field("downloaded_bytes", &UpdateView::downloaded_bytes),
                    codec::field("active_calls", &UpdateView::active_calls),
                    codec::field("active_tasks", &UpdateView::active_tasks),
                    codec::field("error", &UpdateView::error).write_null(),
                    codec::field("can_install", &UpdateView::can_install),
                    codec::field("package_ready", &UpdateView::package_ready),
                    codec::field("recovery", &UpdateView::recovery).write_null());

// A downloaded, verified and staged update.
struct PreparedUpdate {
  DesktopRelease release;
  // The installed copy that will be replaced (the one the application runs from) and the staged new one.
  std::filesystem::path current_app;
  std::filesystem::path staged_app;
  // The download's own directory in the data root's updates directory.
  std::filesystem::path staging_dir;
  // Both copies as verified when the update was prepared.
  DesktopPackageIdentity current_identity;
  DesktopPackageIdentity staged_identity;

  // Both copies verify again (the staged one against the release) and are still what they were, the staged
  // one keeps the current one's architecture where the platform needs it, and the application folder and
  // the staged copy are still the user's alone.
  Result<void> revalidate(norvane_host_runtime::desktop_package::VerificationHost host =
                              norvane_host_runtime::desktop_package::system_verification_host()) const;

  friend bool operator==(const PreparedUpdate&, const PreparedUpdate&) = default;
};

struct UpdateInner {
  UpdateView view;
  std::optional<PreparedUpdate> prepared;
};

// The state behind one lock. Every operation holds it only to read or write fields and copy values. A
// section that ends abnormally (an exception) poisons the lock for the rest of the process: from then on
// the operations answer state_unavailable, and `fail` does nothing.
class Updates {
 public:
  Updates(UpdateView view, std::optional<std::filesystem::path> app_bundle,
          std::optional<std::filesystem::path> data_root, std::string architecture);

  // busy while the phase is busy, changing nothing; otherwise clears the cancel request and the error, drops
  // a "service_available" recovery, and enters `phase`.
  Result<UpdateView> begin(UpdatePhase phase);
  Result<UpdateView> view();
  // Enters "failed" with `code`; nothing else changes.
  void fail(std::string_view code);
  // Applies `change` under the lock.
  Result<void> edit(const std::function<void(UpdateInner&)>& change);
  // Runs `section` under the lock and answers its result; the way for an operation to read and write in
  // one section.
  template <class Section>
  auto locked(Section&& section) -> Result<decltype(section(std::declval<UpdateInner&>()))>;

  const std::optional<std::filesystem::path>& app_bundle() const { return app_bundle_; }
  const std::optional<std::filesystem::path>& data_root() const { return data_root_; }
  // The architecture updates are chosen for.
  const std::string& architecture() const { return architecture_; }
  // Held by a download from before its folders are made to its end, and by the pruning of leftovers, so
  // that the pruning never meets a download's folders half made.
  std::mutex& staging_mutex() { return staging_mutex_; }
  // Asks a running download or a waiting installation to give up; read without the lock.
  std::atomic<bool>& cancel_requested() { return cancel_requested_; }

  void poison_for_testing();
  // The view as it is, poisoned or not.
  UpdateView view_ignoring_poison_for_testing();

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  UpdateInner inner_;
  const std::optional<std::filesystem::path> app_bundle_;
  const std::optional<std::filesystem::path> data_root_;
  const std::string architecture_;
  std::mutex staging_mutex_;
  std::atomic<bool> cancel_requested_ = false;
};

template <class Section>
auto Updates::locked(Section&& section) -> Result<decltype(section(std::declval<UpdateInner&>()))> {
  std::lock_guard lock(mutex_);
  if (poisoned_) return std::unexpected(state_unavailable);
  try {
    if constexpr (std::is_void_v<decltype(section(inner_))>) {
      section(inner_);
      return {};
    } else {
      return section(inner_);
    }
  } catch (...) {
    poisoned_ = true;
    return std::unexpected(state_unavailable);
  }
}

// Why the folder holding the installed copy may not take a staged copy and the previous one.
enum class AppFolderRefusal {
  read_only,  // app_folder_read_only: not the user's to write (a copy installed for all users)
  unsafe,     // app_folder_unsafe: writable by others than the user, or reached through their link
};
std::string_view code_text(AppFolderRefusal refusal);

// Nothing when the folder is the user's own (the effective user owns it and may write it) and no one else
// may write it; otherwise why not.
std::expected<void, AppFolderRefusal> check_app_folder(const std::filesystem::path& folder);

// The staging folder and everything beneath it belong to the effective user and are writable by no one
// else; otherwise staged_app_unsafe.
Result<void> check_staged_tree(const std::filesystem::path& staging_folder);

// Removes what earlier updates left: every staging directory in the data root and every staging folder
// beside the installed copy, except the prepared update's, and every previous copy but the newest. The data
// root's "updates" folder is worked on only when it is the user's own directory, not a link; only the user's
// own real directories count as previous copies. Skipped while a download runs. Removal failures are passed
// over.
void prune_leftovers(Updates& state, const norvane_desktop_host_effects::host_tools::PlatformLayout& layout);

// Where the running executable is and how its installed copy is read.
struct RunningProgram {
  std::filesystem::path executable;
  const norvane_desktop_host_effects::host_tools::PlatformLayout& layout;
  norvane_desktop_host_effects::host_tools::HostTools& tools;
};

// The shell-managed handle: every command and the tasks they start share the one `Updates`.
class UpdateState {
 public:
  // The state of this process: the running version is the installed copy's own when the executable runs
  // from one and its metadata reads, else `built_in_version`.
  static UpdateState create(std::string_view built_in_version, std::optional<std::filesystem::path> data_root);
  static UpdateState create_for_testing(std::string_view built_in_version,
                                        std::optional<std::filesystem::path> data_root,
                                        const RunningProgram& program);

  Updates& operator*() const { return *updates_; }
  Updates* operator->() const { return updates_.get(); }

 private:
  explicit UpdateState(std::shared_ptr<Updates> updates) : updates_(std::move(updates)) {}
  static UpdateState start(std::string_view built_in_version, std::optional<std::filesystem::path> data_root,
                           const RunningProgram& program);
  std::shared_ptr<Updates> updates_;
};

}  // namespace norvane_desktop::updates
