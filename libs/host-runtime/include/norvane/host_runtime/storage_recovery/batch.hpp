#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "norvane/host_runtime/storage_recovery.hpp"
#include "norvane/platform/io_error.hpp"

// Proof that the upgrade backup a recovery record names is really there and intact, read without changing
// anything. Mismatches are STORAGE_RECOVERY_STALE; I/O failures pass up as they are.
namespace norvane_host_runtime::storage_recovery::batch {

inline constexpr std::string_view stale_code = "STORAGE_RECOVERY_STALE";

std::expected<void, norvane_platform::IoError> validate(const std::filesystem::path& storage_directory,
                                                        const StorageRecovery& record);

// A private document's text: a one-link regular file, not reached through a final link, of at most `limit`
// bytes (a longer one is stale).
std::expected<std::string, norvane_platform::IoError> read_document(const std::filesystem::path& path,
                                                                    std::uint64_t limit);

// 1 to 128 bytes of ASCII letters, digits, "-", "." and "_", never two dots in a row.
bool portable(std::string_view name);

norvane_platform::IoError invalid();

}  // namespace norvane_host_runtime::storage_recovery::batch
