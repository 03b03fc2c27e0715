// Checks that every function of each program given can be unwound through: see unwind_table.hpp.
//
// usage: norvane-unwind-check <program>...
// Prints each program's faults and exits with 1 when any has one, with 2 when a program cannot be read.
#include <cstdio>
#include <string>

#include "unwind_table.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: norvane-unwind-check <program>...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const auto info = norvane_unwind::read_elf(argv[i]);
    if (!info) {
      std::fprintf(stderr, "%s: %s\n", argv[i], info.error().c_str());
      status = 2;
      continue;
    }
    const auto found = norvane_unwind::faults(*info);
    for (const auto& fault : found) std::printf("%s: %s\n", argv[i], fault.c_str());
    if (found.empty()) {
      std::printf("%s: sound (%zu table entries, %zu functions)\n", argv[i], info->table.size(),
                  info->functions.size());
    } else if (status == 0) {
      status = 1;
    }
  }
  return status;
}
