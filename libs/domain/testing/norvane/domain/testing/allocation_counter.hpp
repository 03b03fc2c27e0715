#pragma once

#include <cstddef>

// Counts the allocations of each thread of a test program, so that a test can show that a rule runs without
// allocating. The counting replacements of the global allocation functions are defined in their own source
// file, linked into the program with norvane_domain_allocation_counter: a translation unit that saw their
// bodies would pair the standard's `operator new` with a bare `free` once they are inlined.
namespace norvane_domain::testing {

inline thread_local std::size_t allocation_count = 0;

}  // namespace norvane_domain::testing
