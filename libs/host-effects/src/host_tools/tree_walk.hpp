#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"

namespace norvane_desktop_host_effects::host_tools {

// Sets (`owner_write`) the owner's write bit of every directory and regular file beneath `root`, or
// clears every write bit there; `root` itself keeps its mode. Links are never followed; false when
// something else is met or a change fails.
bool set_write_bits(const std::filesystem::path& root, bool owner_write);

// Writes every byte, retrying interrupted and partial writes; false when the file takes no more.
bool write_all(int file, const char* data, std::size_t size);

// Whether an open directory has no entries.
bool directory_is_empty(int directory);

// Removes everything beneath the open directory, whatever the modes of the directories there (each gets its
// owner's permissions before it is opened) and however deep: one directory is open at a time, the walk goes
// back up through ".." and checks that it arrives where it came from. Links are removed, never followed.
bool empty_directory(int directory);

// Removes the entry at `path` (a tree as `empty_directory` does); true also when nothing is there.
bool remove_entry(const std::filesystem::path& path);
// The same for the entry `name` of the open directory `parent`.
bool remove_entry_at(int parent, const std::string& name);

namespace linux_package {
// The detached signature file at `signature` is the key's over the open package of `size` bytes and states
// the release `offered`: unsigned_package or not_offered when not.
std::expected<void, PackageFault> package_signed(int package, std::uint64_t size,
                                                 const std::filesystem::path& signature,
                                                 const OfferedPackage& offered, const ReleaseKey& key);
// What the detached signature file at `signature` states, unchecked.
std::optional<OfferedPackage> signature_statement(const std::filesystem::path& signature);
}  // namespace linux_package

}  // namespace norvane_desktop_host_effects::host_tools
