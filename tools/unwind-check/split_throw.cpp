// A program whose exception passes through the cold part of a function that GCC split, laid out as the
// fault that ends such a program in terminate: an empty cold part, as GCC leaves one behind, starts at the
// same address as the cold part the exception passes through, and its frame description comes first. The
// build compiles this file optimized whatever its configuration and links it as it links optimized code;
// the program exits with 0 when its handler caught the exception, and the unwind-table check reads it with
// every other program.
#include <cstdio>
#include <stdexcept>
#include <string>

// The empty cold part: a function of no code in the section of cold parts, with a frame description of its
// own. Top-level assembly comes out ahead of the functions, so it opens the section and the description
// comes first.
asm(R"(
  .pushsection .text.unlikely, "ax", @progbits
  .type norvane_empty_cold_part, @function
norvane_empty_cold_part:
  .cfi_startproc
  .cfi_endproc
  .size norvane_empty_cold_part, 0
  .popsection
)");

namespace {

// The throw is on the unlikely path, which GCC moves to the function's cold part.
[[gnu::noinline]] int doubled_below_limit(int value) {
  if (__builtin_expect(value > 1000, 0)) {
    throw std::runtime_error("value above the limit: " + std::to_string(value));
  }
  return value * 2;
}

}  // namespace

int main(int argc, char**) {
  try {
    std::printf("%d\n", doubled_below_limit(argc * 5000));
  } catch (const std::runtime_error& error) {
    std::printf("caught: %s\n", error.what());
    return 0;
  }
  return 1;
}
