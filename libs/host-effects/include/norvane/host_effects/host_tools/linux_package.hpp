#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/host_effects/host_tools.hpp"

// The Linux release package and installed tree, done for real: a gzip tar archive whose top level holds
// the directory `norvane`, signed as a whole by a detached signature file beside it and checked before
// anything is unpacked; the tree's metadata, seal and Ed25519 signature; the ELF machine of an executable.
namespace norvane_desktop_host_effects::host_tools::linux_package {

inline constexpr std::string_view tree_name = "norvane";
inline constexpr std::string_view info_file = "share/norvane/info.json";
inline constexpr std::string_view record_file = "share/norvane/installation.json";
inline constexpr std::string_view signature_file = "share/norvane/signature.json";
inline constexpr std::string_view menu_entry_file = "share/applications/ai.norvane.desktop.desktop";
inline constexpr std::string_view signature_schema = "norvane.package-signature/v1";
// The package's detached signature: a file named as the package with this suffix, beside it (on the release
// host and in the staging directory alike).
inline constexpr std::string_view package_signature_suffix = ".sig";
// It states the release the package was made as (version, architecture and file name, as the feed names
// them) beside the package's size and SHA-256.
inline constexpr std::string_view package_signature_schema = "norvane.package-detached-signature/v2";

// Every entry counts, the directories a member's name implies included.
inline constexpr std::uint64_t member_limit = 100000;
inline constexpr std::size_t depth_limit = 32;
inline constexpr std::uint64_t unpacked_limit = 4ULL * 1024 * 1024 * 1024;
// The unpacked size may be at most this many times the package's own, plus one mebibyte.
inline constexpr std::uint64_t expansion_limit = 32;
inline constexpr std::uint64_t info_limit = 65536;
inline constexpr std::uint64_t signature_limit = 4096;
inline constexpr std::uint64_t record_limit = 1048576;

// The four executables of every tree, in the order they are examined.
inline constexpr std::string_view executables[] = {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"};

enum class PackageFault {
  unreadable,    // not a gzip tar archive, or reading it failed
  name_invalid,  // absolute, or an empty, "." or ".." component
  name_not_utf8,
  duplicate,
  entry_kind,  // anything but a directory or a regular file
  mode,        // set-id or sticky bit, group or other write bit
  too_many,
  too_deep,
  too_large,
  stopped,   // the caller asked to stop
  unsigned_package,  // no detached signature, or one that does not verify with the release key
  not_offered,       // a detached signature of the release key's that states another release
};

// Reads every member of the package and judges it; nothing is written. `stop` is asked between members.
std::expected<void, PackageFault> check_package(const std::filesystem::path& package, const StopCheck& stop = {});

// The package's detached signature (the file beside it) is the release key's over its bytes and states the
// release `offered`. The statement is compared once the signature verifies, and before the bytes are read.
std::expected<void, PackageFault> check_package_signature(const std::filesystem::path& package,
                                                          const OfferedPackage& offered,
                                                          const std::optional<ReleaseKey>& key);

// What the package's detached signature states, read without checking the signature; none when there is
// no readable one. Only to learn what to check it against where no feed says it.
std::optional<OfferedPackage> stated_package(const std::filesystem::path& package);

// Checks the package's detached signature (as for `offered`) and the package, then unpacks it into the mount point (created
// when missing; it must be empty) and clears every write bit beneath it; all three read one open file. A
// failed or stopped unpack removes what it wrote. Links are never followed and nothing is written outside
// the mount point.
ToolResult<void> unpack_package(const std::filesystem::path& package, const OfferedPackage& offered,
                                const std::filesystem::path& mount_point, const std::optional<ReleaseKey>& key,
                                const StopCheck& stop = {});

// Gives every directory and file beneath the mount point its owner's permissions back and removes them all,
// leaving the mount point empty.
ToolResult<void> empty_mount_point(const std::filesystem::path& mount_point);

// Removes a tree of any depth, whatever the modes of its directories, without following a link; the
// walk holds one directory open at a time and does not recurse. Nothing there is no failure.
ToolResult<void> remove_tree(const std::filesystem::path& path);
// The same for the entry `name` of the open directory `parent`.
ToolResult<void> remove_tree_at(int parent, const std::string& name);

// Copies a tree to a destination that does not exist yet: directories and regular files keep their
// permission bits and get the owner's write bit; a link or any other entry fails the copy (which then
// removes the destination). Files and directories are synced.
ToolResult<void> copy_tree(const std::filesystem::path& source, const std::filesystem::path& destination);

// "x86_64" (machine 62), "arm64" (183) or "machine-N"; a file that is not ELF fails.
ToolResult<std::string> elf_machine(const std::filesystem::path& executable);

// The string member `key` of the tree's info.json.
ToolResult<std::string> read_info(const std::filesystem::path& tree, std::string_view key);

// The tree's signature file names the SHA-256 of its installation record; for an executable of the tree
// (`bin/NAME`), also its own SHA-256 equals its `binaries` member's `sha256`.
ToolResult<void> check_seal(const std::filesystem::path& path);

// The tree's signature file is the release key's signature over its record, for this distribution:
// "UPGRADE_SIGNATURE_IDENTITY_UNCONFIGURED" without a key; "PACKAGE_SIGNATURE_IDENTITY_MISMATCH" for
// another key, a signature that does not verify, a record it does not name, or another distribution;
// "PACKAGE_VERIFY_FAILED" when the file cannot be read as a signature file.
std::expected<void, std::string_view> check_signature(const std::filesystem::path& tree,
                                                      std::string_view distribution,
                                                      const std::optional<ReleaseKey>& key);

// The 16 lower-case hex digits that name a release key: the first 8 bytes of the SHA-256 of its raw bytes.
std::string key_id(const ReleaseKey& key);

// The raw key of an Ed25519 public key in PEM form; none for anything else.
std::optional<ReleaseKey> public_key_from_pem(std::string_view pem);

// Writes the tree's signature file: the private key (an Ed25519 key in a PEM file) signs the record's
// digest for the distribution. Fails with a short reason.
std::expected<void, std::string> sign_tree(const std::filesystem::path& tree,
                                           const std::filesystem::path& private_key,
                                           std::string_view distribution);

// Writes the package's detached signature file beside it (the package's name and `package_signature_suffix`):
// the private key signs the release it is made as, and the package's size and SHA-256. Fails with a short
// reason.
std::expected<void, std::string> sign_package(const std::filesystem::path& package,
                                              const std::filesystem::path& private_key,
                                              const OfferedPackage& release);

// The SHA-256 (64 lower-case hex digits) of a regular file, opened without following a link.
ToolResult<std::string> file_sha256(const std::filesystem::path& path);

}  // namespace norvane_desktop_host_effects::host_tools::linux_package
