/*
 * Tries the lookup on hand-written tables, the fault check on a small made-up program, and the ELF
 * reader on real files. The fault tests share one sound program: each case takes a new copy,
 * damages it and searches the returned faults for the expected words, so a case means something
 * only while the undamaged program yields no fault. The reader is then run on the test binary
 * itself, whose result goes through the same fault check.
 */
#include "unwind_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace norvane_unwind {
namespace {

using Entry = UnwindInfo::Entry;

// Gives the entry and its description the same start; a case that needs them to differ changes
// `table_start` afterwards.
Entry entry(std::uint64_t start, std::uint64_t size) { return {start, {start, size}}; }

// A program of three functions, each with its description in the table: 0x100..0x140, 0x140..0x1a0 (its cold
// part at 0x400..0x430) and 0x1a0..0x1b0.
UnwindInfo sound_program() {
  UnwindInfo info;
  // Sorted by start, so the cold part comes last: the cases below reach it with `table.back()` and
  // the entry of 0x1a0 with `table[2]`.
  info.table = {entry(0x100, 0x40), entry(0x140, 0x60), entry(0x1a0, 0x10), entry(0x400, 0x30)};
  // These are copies, so a case that replaces a table entry leaves the real description here, as a
  // linker that drops only the entry would.
  for (const auto& each : info.table) info.descriptions.push_back(each.description);
  info.functions = {{"first", 0x100, 0x40}, {"split", 0x140, 0x60}, {"split.cold", 0x400, 0x30}, {"last", 0x1a0, 0x10}};
  return info;
}

// Looks for a part of a fault's text and ignores the rest of the list, since one damage can cause
// several faults.
bool any_names(const std::vector<std::string>& faults, const std::string& words) {
  return std::ranges::any_of(faults, [&](const std::string& fault) { return fault.find(words) != std::string::npos; });
}

TEST(UnwindTable, TheLookupTakesTheLastEntryAtOrBelowAnAddressAsTheUnwinderDoes) {
  const std::vector<Entry> table = {entry(0x100, 0x40), entry(0x140, 0x60), entry(0x1a0, 0x10)};
  struct Case {
    std::uint64_t address;
    std::uint64_t found;  // 0 for none
  };
  // 0x13f is the last byte of the first description. 0x5000 lies past every description and still
  // finds 0x1a0: the lookup compares starts and leaves coverage to its caller.
  for (const Case& each : {Case{0xff, 0}, Case{0x100, 0x100}, Case{0x13f, 0x100}, Case{0x140, 0x140},
                           Case{0x1a0, 0x1a0}, Case{0x5000, 0x1a0}}) {
    const auto* found = lookup(table, each.address);
    EXPECT_EQ(found == nullptr ? 0 : found->table_start, each.found) << std::hex << each.address;
  }
  // Of two entries of one start, the halving meets the later one for an address beyond that start: an empty
  // description listed after the real one hides it.
  const std::vector<Entry> shadowed = {entry(0x100, 0x40), entry(0x140, 0x30), entry(0x140, 0), entry(0x1a0, 0x10)};
  // Both entries start at 0x140, so the size tells them apart; the real one, 0x140..0x170, would
  // have covered 0x150.
  EXPECT_EQ(lookup(shadowed, 0x150)->description.size, 0u);
}

TEST(UnwindTable, ASoundProgramHasNoFault) { EXPECT_EQ(faults(sound_program()), std::vector<std::string>()); }

TEST(UnwindTable, EachShapeOfAHoleIsAFault) {
  struct Case {
    const char* name;
    void (*plant)(UnwindInfo&);
    const char* words;
  };
  const Case cases[] = {
      // What lld leaves: the empty cold part's description kept in the table, the real one of the same start
      // address dropped from it (it is still in .eh_frame).
      {"the real description dropped for an empty one",
       [](UnwindInfo& info) {
         info.table.back() = entry(0x400, 0);
         info.descriptions.push_back({0x400, 0});
       },
       "split.cold (0x400..0x430): no description covers 0x400"},
      {"the same, read from .eh_frame's side",
       [](UnwindInfo& info) { info.table.back() = entry(0x400, 0); },
       "the description of 0x400..0x430 cannot be found through the table"},
      {"both descriptions kept, of one start address",
       [](UnwindInfo& info) { info.table.insert(info.table.end() - 1, entry(0x400, 0)); },
       "two entries of the table start at 0x400"},
      {"a function's code past its description",
       [](UnwindInfo& info) { info.functions[3].size = 0x18; },
       "last (0x1a0..0x1b8): no description covers 0x1b0"},
      {"a function with no description at all",
       [](UnwindInfo& info) { info.functions.push_back({"bare", 0x500, 0x10}); },
       "bare (0x500..0x510): no description covers 0x500"},
      {"a table out of order",
       [](UnwindInfo& info) { std::swap(info.table[0], info.table[1]); },
       "the table is not sorted"},
      {"an entry that leads to another start's description",
       [](UnwindInfo& info) { info.table[2].table_start = 0x1a4; },
       "the table's entry for 0x1a4 leads to a description that starts at 0x1a0"},
  };
  for (const Case& each : cases) {
    UnwindInfo info = sound_program();
    each.plant(info);
    const auto found = faults(info);
    EXPECT_TRUE(any_names(found, each.words)) << each.name << ": " << ::testing::PrintToString(found);
  }
}

TEST(UnwindTable, AFunctionMayRunOverAdjacentDescriptionsAndTheStartFilesCodeIsNotWalked) {
  UnwindInfo info = sound_program();
  // 0x100 + 0xa0 = 0x1a0, so this code ends exactly where the second description does, and the
  // walk must look up again at 0x140.
  info.functions.push_back({"over_two", 0x100, 0xa0});
  // No description covers 0x600 or 0x620, so these two pass by their names alone.
  info.functions.push_back({"_init", 0x600, 0x1b});
  info.functions.push_back({"frame_dummy", 0x620, 0x10});
  EXPECT_EQ(faults(info), std::vector<std::string>());
}

TEST(UnwindTable, ReadsThisProgramsOwnTable) {
  const auto info = read_elf("/proc/self/exe");
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_GT(info->table.size(), 100u);
  EXPECT_GE(info->descriptions.size(), info->table.size());
  EXPECT_TRUE(std::ranges::any_of(info->functions, [](const Function& function) { return function.name == "main"; }));
  EXPECT_EQ(faults(*info), std::vector<std::string>());
}

TEST(UnwindTable, AFileThatIsNotAProgramIsAnError) {
  const std::string path = ::testing::TempDir() + "/not-a-program";
  // The temporary stream is destroyed at the end of this statement, which writes the text out and
  // closes the file before `read_elf` opens it.
  std::ofstream(path) << "#!/bin/sh\necho hello\n";
  const auto info = read_elf(path);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "is not an ELF file");
  EXPECT_EQ(read_elf(::testing::TempDir() + "/missing").error(), "cannot be opened");
}

}  // namespace
}  // namespace norvane_unwind
