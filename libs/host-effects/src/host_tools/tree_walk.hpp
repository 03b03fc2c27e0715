#pragma once

#include <cstddef>
#include <filesystem>

namespace norvane_desktop_host_effects::host_tools {

// Sets (`owner_write`) the owner's write bit of every directory and regular file beneath `root`, or
// clears every write bit there; `root` itself keeps its mode. Links are never followed; false when
// something else is met or a change fails.
bool set_write_bits(const std::filesystem::path& root, bool owner_write);

// Writes every byte, retrying interrupted and partial writes; false when the file takes no more.
bool write_all(int file, const char* data, std::size_t size);

// Whether an open directory has no entries.
bool directory_is_empty(int directory);

}  // namespace norvane_desktop_host_effects::host_tools
