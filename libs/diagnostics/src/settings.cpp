/*
 * Keeps the diagnostics level with a revision number, and a correlation key, as small files in one
 * private directory. Writers hold an flock on a lock file, write under a temporary name, flush,
 * and only then give the file its final name, so load needs no lock. A save must name the revision
 * it last saw, which turns a lost race into a conflict. File errors go through from_file_error,
 * and two more mappings turn the result into codes for reporting.
 */
#include "norvane/diagnostics/settings.hpp"

#include <sys/file.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::settings {

namespace {

using norvane_platform::files::FileSafetyError;
using Variant = FileSafetyError::Variant;

constexpr std::string_view settings_name = "settings.json";
constexpr std::string_view temporary_name = "settings.tmp";
constexpr std::string_view lock_name = "settings.lock";
constexpr std::string_view key_name = "correlation.key";

std::unexpected<SettingsError> fail(SettingsError error) { return std::unexpected(error); }
std::unexpected<SettingsError> fail(const FileSafetyError& error) { return std::unexpected(from_file_error(error)); }

std::expected<correlation::CorrelationKey, SettingsError> read_key(const VerifiedFile& file) {
  if (file.length() != correlation::CorrelationKey::size) return fail(SettingsError::invalid);
  auto bytes = file.read_prefix(correlation::CorrelationKey::size);
  if (!bytes) return fail(bytes.error());
  // The file can shrink between the length check and the read, so the bytes received are counted
  // again before the loop indexes them.
  if (bytes->size() != correlation::CorrelationKey::size) return fail(SettingsError::invalid);
  correlation::CorrelationKey::Bytes key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>((*bytes)[i]);
  std::fill(bytes->begin(), bytes->end(), '\0');
  return correlation::CorrelationKey(key);
}

// Moves `from` to `to` only when nothing is at `to` yet; false when something is.
std::expected<bool, SettingsError> publish_without_replacing(int directory, const std::string& from,
                                                             std::string_view to) {
  std::string target(to);
  if (::renameat2(directory, from.c_str(), directory, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EEXIST) return false;
  // Only EINVAL and ENOSYS, the answers for an unsupported flag or call, go on to the hard link;
  // other errors are final.
  if (error != EINVAL && error != ENOSYS) return fail(FileSafetyError::from_errno(error));
  // A file system without the no-replace rename: a hard link refuses an existing name just the same.
  if (::linkat(directory, from.c_str(), directory, target.c_str(), 0) != 0) {
    if (errno == EEXIST) return false;
    return fail(FileSafetyError::from_errno(errno));
  }
  ::unlinkat(directory, from.c_str(), 0);
  // After linkat both names lead to the same file, so removing the temporary one leaves the
  // content under `to`.
  return true;
}

}  // namespace

SettingsError from_file_error(const FileSafetyError& error) {
  switch (error.variant()) {
    case Variant::UnsafePath: return SettingsError::path_unsafe;
    case Variant::UnsafeEntry:
    case Variant::IdentityChanged: return SettingsError::file_unsafe;
    case Variant::Unsupported: return SettingsError::unsupported_platform;
    case Variant::Io:
    case Variant::NotFound:
    case Variant::AlreadyExists: return SettingsError::storage_error;
  }
  return SettingsError::storage_error;
}

// An exhausted revision is reported as invalid settings and both write failures as unwritable,
// while conflict and busy keep codes of their own.
error::StableErrorCode stable_code(SettingsError error) {
  using error::StableErrorCode;
  switch (error) {
    case SettingsError::path_unsafe: return StableErrorCode::path_unsafe;
    case SettingsError::file_unsafe: return StableErrorCode::settings_file_unsafe;
    case SettingsError::invalid:
    case SettingsError::revision_exhausted: return StableErrorCode::settings_invalid;
    case SettingsError::conflict: return StableErrorCode::settings_conflict;
    case SettingsError::busy: return StableErrorCode::settings_busy;
    case SettingsError::write_failed:
    case SettingsError::storage_error: return StableErrorCode::settings_unwritable;
    case SettingsError::unsupported_platform: return StableErrorCode::unsupported_platform;
  }
  return StableErrorCode::settings_unwritable;
}

// Looks at the same errors from the reading side: storage_error is settings_unreadable here but
// settings_unwritable in stable_code, and busy joins it.
error::SubsystemReason subsystem_reason(SettingsError error) {
  using error::SubsystemReason;
  switch (error) {
    case SettingsError::path_unsafe: return SubsystemReason::path_unsafe;
    case SettingsError::file_unsafe: return SubsystemReason::settings_file_unsafe;
    case SettingsError::invalid:
    case SettingsError::conflict:
    case SettingsError::revision_exhausted: return SubsystemReason::settings_invalid;
    case SettingsError::busy:
    case SettingsError::write_failed:
    case SettingsError::storage_error: return SubsystemReason::settings_unreadable;
    case SettingsError::unsupported_platform: return SubsystemReason::unsupported_platform;
  }
  return SubsystemReason::settings_unreadable;
}

// An flock belongs to the open file, so the returned VerifiedFile has to live as long as the
// caller needs the lock. At least one try is made, even with a deadline of zero. With a deadline
// of 100 ms and a retry of 30 ms, tries fall at about 0, 30, 60, 90 and 120 ms, and the last one
// returns busy.
std::expected<VerifiedFile, SettingsError> SettingsStore::acquire_lock() const {
  auto file = directory_.open_lock(lock_name);
  if (!file) return fail(file.error());
  auto deadline = clock_->monotonic() + timing_.lock_deadline;
  while (true) {
    if (::flock(file->native_handle(), LOCK_EX | LOCK_NB) == 0) return std::move(*file);
    if (errno != EWOULDBLOCK) return fail(SettingsError::storage_error);
    if (clock_->monotonic() >= deadline) return fail(SettingsError::busy);
    clock_->sleep(timing_.lock_retry);
  }
}

std::expected<DiagnosticSettingsV1, SettingsError> SettingsStore::read_settings(const VerifiedFile& file) {
  // Refusing an oversized file first keeps the bounded read below from parsing only its front
  // part.
  if (file.length() > max_settings_bytes) return fail(SettingsError::invalid);
  auto text = file.read_prefix(max_settings_bytes);
  if (!text) return fail(text.error());
  auto settings = codec::from_text<DiagnosticSettingsV1>(*text);
  if (!settings) return fail(SettingsError::invalid);
  return *settings;
}

// Problems come back inside the result, as revision 0, level info and the error. `present` is
// false with an error when the open itself failed, and true when a file was opened but its
// contents could not be used.
LoadedSettings SettingsStore::load() const {
  auto file = directory_.open_read(settings_name);
  if (!file) return LoadedSettings{.revision = 0, .level = level::DiagnosticLevel::info, .error = from_file_error(file.error()), .present = false};
  if (!*file) return LoadedSettings{};
  auto settings = read_settings(**file);
  if (!settings) return LoadedSettings{.revision = 0, .level = level::DiagnosticLevel::info, .error = settings.error(), .present = true};
  return LoadedSettings{.revision = settings->revision, .level = settings->level, .error = std::nullopt, .present = true};
}

// With revision 4 stored, an expected_revision of 4 writes revision 5, while 3 returns conflict
// and changes nothing. With no file, only 0 is accepted and the first revision is 1.
std::expected<SavedSettings, SettingsError> SettingsStore::save(std::uint64_t expected_revision,
                                                                level::DiagnosticLevel level) const {
  // Held until return, so no other save can change the revision between the comparison and the
  // rename.
  auto lock = acquire_lock();
  if (!lock) return fail(lock.error());

  std::uint64_t revision = 0;
  {
    auto existing = directory_.open_read(settings_name);
    if (!existing) return fail(existing.error());
    if (!*existing) {
      if (expected_revision != 0) return fail(SettingsError::conflict);
      revision = 1;
    } else {
      auto stored = read_settings(**existing);
      if (!stored) {
        // A damaged file would otherwise block every later save for good: a caller that saw no valid
        // settings (revision 0) may replace it.
        if (stored.error() != SettingsError::invalid || expected_revision != 0) return fail(stored.error());
        revision = 1;
      } else {
        if (stored->revision != expected_revision) return fail(SettingsError::conflict);
        // Adding 1 to the largest 64-bit value would wrap to 0, the revision that stands for no
        // valid settings.
        if (expected_revision == std::numeric_limits<std::uint64_t>::max()) {
          return fail(SettingsError::revision_exhausted);
        }
        revision = expected_revision + 1;
      }
    }
  }

  std::string text = codec::to_compact(DiagnosticSettingsV1{.revision = revision, .level = level});

  auto temporary = directory_.create_new(temporary_name);
  // Under the lock no other save can be using this name, so a file found there is a leftover; it
  // is removed and the creation tried once more.
  if (!temporary && temporary.error().variant() == Variant::AlreadyExists) {
    if (auto removed = remove_leftover_temporary(); !removed) return fail(removed.error());
    temporary = directory_.create_new(temporary_name);
  }
  if (!temporary) return fail(temporary.error());

  // A save that does not get through (a full disk) takes its temporary file with it.
  auto discard = [&] { (void)directory_.remove_verified(temporary_name, temporary->device(), temporary->inode()); };
  // The data is flushed before the rename; the other way round, a crash could leave settings.json
  // naming a file whose bytes never reached the disk.
  if (!temporary->append(text) || !temporary->sync()) {
    discard();
    return fail(SettingsError::write_failed);
  }
  auto renamed = directory_.rename_verified(temporary_name, settings_name, temporary->device(), temporary->inode());
  if (!renamed) {
    discard();
    return fail(renamed.error());
  }
  // Flushes the directory so that the rename itself survives a crash. An error from here is
  // returned although load already finds the new settings.
  auto synced = directory_.sync();
  if (!synced) return fail(synced.error());
  return SavedSettings{revision, level};
}

// Called under the lock, which covers the temporary name: the remainder of a save cut short is ours to remove.
norvane_platform::files::Result<void> SettingsStore::remove_leftover_temporary() const {
  auto stale = directory_.open_read(temporary_name);
  if (!stale) return std::unexpected(stale.error());
  if (!*stale) return {};
  return directory_.remove_verified(temporary_name, (*stale)->device(), (*stale)->inode());
}

// Shares the lock with save, because removing the temporary file while a save was still writing it
// would break that save.
std::expected<correlation::CorrelationKey, SettingsError> SettingsStore::ensure_correlation_key() const {
  auto lock = acquire_lock();
  if (!lock) return fail(lock.error());
  // Every start comes here under the lock: a save that a crash cut short leaves nothing behind for long.
  (void)remove_leftover_temporary();
  auto existing = directory_.open_read(key_name);
  if (!existing) return fail(existing.error());
  // A key file of the wrong length returns invalid and stays as it is; no new key is made in its
  // place.
  if (*existing) return read_key(**existing);
  return create_correlation_key();
}

// Called under the lock. The key is written and flushed under a temporary name and only then published,
// so an interrupted first write never leaves a short key file behind.
std::expected<correlation::CorrelationKey, SettingsError> SettingsStore::create_correlation_key() const {
  correlation::CorrelationKey::Bytes bytes{};
  if (!identity::fill_random(bytes)) return fail(SettingsError::storage_error);
  correlation::CorrelationKey key(bytes);

  // A random name keeps a file left by an interrupted attempt from blocking the next one, as a
  // fixed name would.
  std::array<std::uint8_t, 16> name_entropy{};
  if (!identity::fill_random(name_entropy)) return fail(SettingsError::storage_error);
  std::string name = ".norvane-write-" + identity::encode_hex(name_entropy) + ".tmp";

  auto temporary = directory_.create_new(name);
  if (!temporary) return fail(temporary.error());
  // `text` is a view over `bytes`, so the zeroing below has to wait until append and sync are
  // done.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool written = temporary->append(text).has_value() && temporary->sync().has_value();
  std::fill(bytes.begin(), bytes.end(), 0);
  auto discard = [&] { (void)directory_.remove_verified(name, temporary->device(), temporary->inode()); };
  if (!written) {
    discard();
    return fail(SettingsError::write_failed);
  }
  auto published = publish_without_replacing(directory_.native_handle(), name, key_name);
  if (!published) {
    discard();
    return fail(published.error());
  }
  if (!*published) {
    // Another process published its key first: that one is the key.
    discard();
    return ensure_correlation_key_present();
  }
  return key;
}

// Here a missing file is an error instead of a reason to create a key, so losing the race cannot
// lead into another attempt.
std::expected<correlation::CorrelationKey, SettingsError> SettingsStore::ensure_correlation_key_present() const {
  auto existing = directory_.open_read(key_name);
  if (!existing) return fail(existing.error());
  if (!*existing) return fail(SettingsError::invalid);
  return read_key(**existing);
}

}  // namespace norvane_diagnostics::settings

namespace norvane_diagnostics::settings {
NORVANE_JSON_DEFINE(SettingsSchema);
NORVANE_JSON_DEFINE(DiagnosticSettingsV1);
}  // namespace norvane_diagnostics::settings
