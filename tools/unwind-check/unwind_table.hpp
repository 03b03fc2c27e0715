// Whether a program's unwind information lets an exception pass through every function it has.
//
// An exception is unwound frame by frame: for each return address, the unwinder looks the address up in the
// program's search table (`.eh_frame_hdr`, sorted by start address), takes the entry with the largest start
// at or below it, and reads that entry's frame description (FDE) from `.eh_frame`. When the description found
// does not cover the address, the unwinder concludes that the code has no unwind information, and the
// program ends in `std::terminate`, whatever handler waits above. A linker that keeps an empty description
// in the table and drops a real one of the same start address (GCC splits a function into a hot and a cold
// part, and an empty cold part keeps its description) leaves such a hole, though every function was
// compiled with unwind information.
//
// The check reads the table as the unwinder reads it and walks every function's code through it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace norvane_unwind {

// One frame description: the code it covers, [start, start + size).
struct Description {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
};

// One function symbol's code, [start, start + size), under its symbol's name.
struct Function {
  std::string name;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
};

// What a program holds: the search table's entries in the order the table lists them, each the description
// its entry points to (with the start address the entry itself gives), every description of `.eh_frame`,
// and its functions.
struct UnwindInfo {
  struct Entry {
    std::uint64_t table_start = 0;
    Description description;
  };
  std::vector<Entry> table;
  std::vector<Description> descriptions;
  std::vector<Function> functions;
};

// The entry the unwinder finds for `address`, as libgcc's lookup in the search table finds it (a binary search
// that takes, among entries of one start address, whichever its halving meets first); none when the address
// lies before the first entry. Expects a sorted table.
const UnwindInfo::Entry* lookup(std::span<const UnwindInfo::Entry> table, std::uint64_t address);

// Every fault, in words, that would let an unwind through some code of the program end in terminate: an
// unsorted table, two entries of one start address, an entry whose start is not its description's, a
// description of `.eh_frame` the table does not lead to, and any byte of a function's code that the lookup
// does not find covered. Functions the C runtime's start files bring without unwind information (`_init`,
// `_fini`, and the transactional-memory and destructor helpers of crtbegin) are not walked: nothing is
// unwound through them.
std::vector<std::string> faults(const UnwindInfo& info);

// Reads a 64-bit little-endian ELF file's search table, descriptions and function symbols. An error (in
// words) when the file cannot be read or is not such a file, or when it has no search table.
std::expected<UnwindInfo, std::string> read_elf(const std::filesystem::path& path);

}  // namespace norvane_unwind
