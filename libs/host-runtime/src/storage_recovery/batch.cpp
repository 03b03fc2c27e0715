/*
 * Proves that a recovery record still points at a complete backup set whose files match their
 * digests. validate follows a chain from the pointer file in the storage directory to the backup's
 * manifest, then to the source description and the files it lists, and last to the sealed
 * observation directory. The record's batch id must turn up in the pointer, the manifest and the
 * description. A failed check gives the one error from invalid(), while read and parse errors keep
 * their own kind or message.
 */
#include "norvane/host_runtime/storage_recovery/batch.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/platform/private_fs.hpp"
#include "norvane/platform/random_id.hpp"
#include "norvane/platform/sha256.hpp"
#include "bounded_read.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_host_runtime::storage_recovery::batch {

namespace json = norvane_domain::json;
using json::Value;
using norvane_platform::IoError;
using norvane_platform::IoErrorKind;
using norvane_platform::files::FileSafetyError;
using norvane_platform::files::PrivateDir;
using norvane_platform::files::VerifiedFile;

namespace {

// Only the members looked at are declared; any of them missing or of another type is a mismatch, so each is
// held as it was written and judged afterwards.
struct PointerDocument {
  std::optional<Value> backup_name;
  std::optional<Value> schema;
  std::optional<Value> set_id;
};
NORVANE_JSON_RECORD(PointerDocument, "PointerDocument", codec::lenient,
                    field("backup_name", &PointerDocument::backup_name).omit_none(),
                    field("schema", &PointerDocument::schema).omit_none(),
                    field("set_id", &PointerDocument::set_id).omit_none());

struct ManifestDocument {
  std::optional<Value> schema;
  std::optional<Value> set_id;
};
NORVANE_JSON_RECORD(ManifestDocument, "ManifestDocument", codec::lenient,
                    field("schema", &ManifestDocument::schema).omit_none(),
                    field("set_id", &ManifestDocument::set_id).omit_none());

struct SourceBackupDocument {
  std::optional<Value> schema;
  std::optional<Value> complete;
  std::optional<Value> source_info;
  std::optional<Value> files;
  std::optional<Value> sealed_observation;
};
NORVANE_JSON_RECORD(SourceBackupDocument, "SourceBackupDocument", codec::lenient,
                    field("schema", &SourceBackupDocument::schema).omit_none(),
                    field("complete", &SourceBackupDocument::complete).omit_none(),
                    field("source_info", &SourceBackupDocument::source_info).omit_none(),
                    field("files", &SourceBackupDocument::files).omit_none(),
                    field("sealed_observation", &SourceBackupDocument::sealed_observation).omit_none());

// The limits are inclusive: readers ask for limit + 1 bytes and refuse only a longer result, so a
// pointer of exactly 16384 bytes passes and one of 16385 does not.
constexpr std::uint64_t pointer_limit = 16384;
constexpr std::uint64_t manifest_limit = 65536;
constexpr std::uint64_t source_backup_limit = 1048576;
constexpr std::size_t max_listed_files = 10000;
constexpr std::string_view manifest_schema = "norvane.sqlite-backup-set/v2";
constexpr std::string_view source_backup_schema = "norvane.upgrade-source-backup/v2";
constexpr std::array<std::string_view, 5> required_files = {
    "storage/live/control.db", "storage/live/runtime.db", "storage/live/secrets.db", "storage/master-key",
    "storage/observation-hmac-key"};
constexpr std::string_view recovery_package_prefix = "recovery-package/";

std::unexpected<IoError> stale() { return std::unexpected(invalid()); }

// Keeps the system's error number where there is one; otherwise only the kind survives, and unsafe
// entries or paths are reported as permission errors.
IoError io_error_of(const FileSafetyError& error) {
  switch (error.variant()) {
    case FileSafetyError::Variant::NotFound:
      return IoError::bare(IoErrorKind::NotFound);
    case FileSafetyError::Variant::UnsafeEntry:
    case FileSafetyError::Variant::UnsafePath:
      return IoError::bare(IoErrorKind::PermissionDenied);
    case FileSafetyError::Variant::Io:
      if (error.os_error()) return IoError::from_errno(*error.os_error());
      return IoError::bare(error.io_kind());
    default:
      return IoError::bare(IoErrorKind::Other);
  }
}

// The returned view points into the value, so the parsed document has to outlive it.
std::optional<std::string_view> string_of(const std::optional<Value>& value) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& text = value->get_string();
  return std::string_view(text.data(), text.size());
}

bool is_text(const Value& value, std::string_view expected) {
  return value.is_string() && std::string_view(value.get_string().data(), value.get_string().size()) == expected;
}

bool is_text(const std::optional<Value>& value, std::string_view expected) {
  return value && is_text(*value, expected);
}

bool is_unsigned(const Value& value, std::uint64_t expected) {
  // kind_of rules out negative numbers, fractions and other types first. A non-negative integer
  // may be held in signed or unsigned form, so the accessor must match the form held.
  auto kind = json::kind_of(value);
  if (kind != json::Kind::unsigned_integer) return false;
  return value.is_uint64() ? value.get_uint64() == expected
                           : static_cast<std::uint64_t>(value.get_int64()) == expected;
}

// Null covers an absent object, a value of another type and a missing member alike, so callers
// need one check. The pointer is valid only as long as the object.
const Value* member_of(const std::optional<Value>& object, std::string_view name) {
  if (!object || !object->is_object()) return nullptr;
  return object->get_object().if_contains(name);
}

template <class T>
std::expected<T, IoError> parse(std::string_view text) {
  auto record = json::codec::from_text<T>(text);
  if (!record) return std::unexpected(IoError::with_message(IoErrorKind::Other, record.error().text()));
  return std::move(*record);
}

std::expected<std::string, IoError> read_verified(const VerifiedFile& file, std::uint64_t limit) {
  auto bytes = file.read_prefix(limit + 1);
  if (!bytes) return std::unexpected(io_error_of(bytes.error()));
  if (bytes->size() > limit) return stale();
  return std::move(*bytes);
}

// A document in an open private directory, opened relative to its handle.
std::expected<std::string, IoError> read_in(const PrivateDir& directory, std::string_view name,
                                            std::uint64_t limit) {
  auto file = directory.open_read(name);
  if (!file) return std::unexpected(io_error_of(file.error()));
  // open_read reports an absent file as an empty success, not as an error, so it is turned into
  // NotFound here.
  if (!*file) return std::unexpected(IoError::bare(IoErrorKind::NotFound));
  return read_verified(**file, limit);
}

// A listed key names a file below the source directory: ordinary components only, read as a path
// component iterator does (repeated separators and inner "." skipped).
std::optional<std::filesystem::path> listed_path(std::string_view key) {
  if (key.find('\\') != std::string_view::npos || key.find(':') != std::string_view::npos) return std::nullopt;
  if (key.empty() || key.front() == '/') return std::nullopt;
  std::filesystem::path relative;
  std::size_t start = 0;
  bool first = true;
  // The bound includes key.size() so that a trailing "/" yields one last empty component, which is
  // skipped. "storage//live/./a" becomes "storage/live/a", while "./a" and "a/../b" are refused.
  while (start <= key.size()) {
    std::size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view component = key.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (component == ".") {
      if (first) return std::nullopt;
      continue;
    }
    first = false;
    if (component == "..") return std::nullopt;
    relative /= std::string(component);
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}

std::expected<std::string, IoError> sha256_text(const VerifiedFile& file) {
  return "sha256:" + NORVANE_TRY(norvane_platform::file_sha256_hex(file.native_handle()));
}

std::expected<void, IoError> check_listed_file(const std::filesystem::path& source_directory, std::string_view key,
                                               const Value& expected) {
  auto relative = listed_path(key);
  if (!relative) return stale();
  std::filesystem::path file_path = source_directory / *relative;
  // The file is opened by name within its opened parent directory, and the digest is then taken
  // from that same open handle, not from a path looked up again.
  auto parent = PrivateDir::open_existing(file_path.parent_path());
  if (!parent) return stale();
  auto file = parent->open_read(file_path.filename().native());
  if (!file) return std::unexpected(io_error_of(file.error()));
  if (!*file) return std::unexpected(IoError::bare(IoErrorKind::NotFound));
  // Judged after the open, so a listed file that is absent gives NotFound even when its digest has
  // the wrong type.
  if (!expected.is_string()) return stale();
  std::string digest = NORVANE_TRY(sha256_text(**file));
  // The whole text is compared, prefix included: a bare hex digest, or one in another letter case,
  // does not match.
  if (digest != std::string_view(expected.get_string().data(), expected.get_string().size())) return stale();
  return {};
}

// The storage directory's own name and its parent, with trailing separators ignored.
std::optional<std::pair<std::filesystem::path, std::string>> split_storage(const std::filesystem::path& storage) {
  std::string text = storage.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::filesystem::path trimmed(text);
  std::string name = trimmed.filename().native();
  // "/data/storage/" splits into "/data" and "storage". The root and a bare relative name such as
  // "storage" are refused, as they leave no name or no parent to place the backups beside.
  if (name.empty() || name == "." || name == ".." || !trimmed.has_parent_path()) return std::nullopt;
  if (trimmed.parent_path() == trimmed) return std::nullopt;
  return std::pair{trimmed.parent_path(), name};
}

}  // namespace

// Every failed check shares this message, so a caller cannot tell from it which check failed.
IoError invalid() { return IoError::with_message(IoErrorKind::Other, std::string(stale_code)); }

// Accepted names are used as parts of file names, so separators must not get through; non-ASCII
// bytes fail as well. "set-1.b" passes, while "a..b" fails on its second dot.
bool portable(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  char previous = 0;
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_';
    if (!allowed || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

// Unlike read_in, this opens by full path and also requires the file to have a single link.
std::expected<std::string, IoError> read_document(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = NORVANE_TRY(norvane_platform::private_fs::open_private_file(path));
  NORVANE_TRY_VOID(norvane_platform::private_fs::verify_single_link(file));
  std::string bytes = NORVANE_TRY(detail::read_at_most(file.get(), limit + 1));
  if (bytes.size() > limit) return stale();
  return bytes;
}

std::expected<void, IoError> validate(const std::filesystem::path& storage_directory, const StorageRecovery& record) {
  // Both names come from the record and go into comparisons and paths below, so their form is
  // checked before anything is opened.
  if (!record.backup_batch || !portable(*record.backup_batch)) return stale();
  if (!record.backup_name || !portable(*record.backup_name)) return stale();
  const std::string& batch = *record.backup_batch;
  const std::string& name = *record.backup_name;

  std::string pointer_text =
      NORVANE_TRY(read_document(storage_directory / "observation-source-backup.json", pointer_limit));
  auto pointer = NORVANE_TRY(parse<PointerDocument>(pointer_text));
  auto pointer_name = string_of(pointer.backup_name);
  if (!pointer_name || !portable(*pointer_name)) return stale();
  if (!pointer.schema || !is_unsigned(*pointer.schema, 1) || !is_text(pointer.set_id, batch)) return stale();
  // The backup is either the one the pointer names or the batch's migration set: for batch "b7",
  // the name "migration-set.b7" is accepted whatever the pointer's name is.
  if (name != *pointer_name && name != "migration-set." + batch) return stale();

  auto storage = split_storage(storage_directory);
  if (!storage) return stale();
  // Backups lie beside the storage directory, not in it: "/data/storage" has its own in
  // "/data/storage.upgrade-backups".
  std::filesystem::path backup_path = storage->first / (storage->second + ".upgrade-backups") / name;
  auto backup = PrivateDir::open_existing(backup_path);
  if (!backup) return stale();

  auto manifest = NORVANE_TRY(parse<ManifestDocument>(
      NORVANE_TRY(read_in(*backup, "backup-set.manifest.json", manifest_limit))));
  if (!is_text(manifest.schema, manifest_schema) || !is_text(manifest.set_id, batch)) return stale();

  std::filesystem::path source_path = backup_path / "source";
  auto source = PrivateDir::open_existing(source_path);
  if (!source) return stale();
  auto description = NORVANE_TRY(parse<SourceBackupDocument>(
      NORVANE_TRY(read_in(*source, "source-backup.json", source_backup_limit))));
  const Value* batch_id = member_of(description.source_info, "batch_id");
  if (!is_text(description.schema, source_backup_schema)) return stale();
  if (!description.complete || !description.complete->is_bool() || !description.complete->get_bool()) return stale();
  if (batch_id == nullptr || !is_text(*batch_id, batch)) return stale();
  if (!description.files || !description.files->is_object()) return stale();
  const json::Object& files = description.files->get_object();
  // Checked before the loop below, which opens and hashes each entry, so the number of files to
  // hash is bounded.
  if (files.empty() || files.size() > max_listed_files) return stale();

  for (const auto& member : files) {
    std::string_view key(member.key().data(), member.key().size());
    NORVANE_TRY_VOID(check_listed_file(source_path, key, member.value()));
  }
  // Looking up the names is enough, since every listed file has been hashed by now. The spelling
  // must be exact: "storage//live/control.db" passes listed_path but does not count as the
  // required key.
  for (std::string_view required : required_files) {
    if (!files.contains(required)) return stale();
  }
  bool has_package = false;
  for (const auto& member : files) {
    std::string_view key(member.key().data(), member.key().size());
    if (key.starts_with(recovery_package_prefix)) has_package = true;
  }
  // A set without a single file under the recovery package prefix is refused, even if all the
  // required files are there.
  if (!has_package) return stale();

  auto sealed = PrivateDir::open_existing(source_path / "storage" / "observation");
  if (!sealed) return stale();
  const Value* identity = member_of(description.sealed_observation, "identity");
  if (identity == nullptr || !identity->is_array()) return stale();
  const json::Array& pair = identity->get_array();
  // The identity is the pair of device and inode, in that order. It ties the description to this
  // very directory: a copy with the same contents has another inode and is refused.
  if (pair.size() != 2 || !is_unsigned(pair[0], sealed->device()) || !is_unsigned(pair[1], sealed->inode())) {
    return stale();
  }
  return {};
}

}  // namespace norvane_host_runtime::storage_recovery::batch

namespace norvane_host_runtime::storage_recovery::batch {
namespace {
NORVANE_JSON_DEFINE(PointerDocument);
NORVANE_JSON_DEFINE(ManifestDocument);
NORVANE_JSON_DEFINE(SourceBackupDocument);
}  // namespace
}  // namespace norvane_host_runtime::storage_recovery::batch
