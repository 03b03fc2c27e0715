#pragma once

// A small seeded mutation fuzzer. It has no coverage feedback: it starts from a corpus of small files,
// mutates them at the byte level and with a dictionary of tokens of the target's format, and keeps the
// mutants the target accepts as further starting points. Runs are reproducible from the printed seed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane_fuzz {

// Called once per input. Returns true when the input was accepted (a well-formed input of the target's
// format), which makes it a candidate starting point for later mutations. A violated property calls
// `fail`; a crash or sanitizer report is caught and reported with the input as well.
using Target = std::function<bool(std::string_view input)>;

struct Tuning {
  std::uint64_t seed = 0;
  std::size_t max_size = 4096;
  // Tokens of the target's format, inserted or written over the input as whole pieces.
  std::vector<std::string> dictionary;
  // Most accepted mutants kept beside the corpus; later ones replace random earlier ones.
  std::size_t pool_size = 2048;
};

struct Stats {
  std::uint64_t runs = 0;
  std::uint64_t accepted = 0;
  std::size_t corpus_size = 0;
  std::size_t pool_size = 0;
};

// Runs `target` on every file of `corpus_dir`, then on mutants until `budget` has passed.
Stats run(std::chrono::steady_clock::duration budget, const std::filesystem::path& corpus_dir, const Target& target,
          const Tuning& tuning = {});

// Reports the input being run, hex-escaped on standard error and saved to a file in the working
// directory, with `reason`, then aborts.
[[noreturn]] void fail(std::string_view reason);

// The whole command line of a fuzzer binary:
//   <binary> <seconds> <corpus dir> [seed]   fuzz for a time budget (seed from the clock when absent)
//   <binary> <file or directory>             replay saved inputs once each, for reproducing a failure
int run_command_line(int argc, char** argv, const Target& target, Tuning tuning = {});

// `bytes` with printable ASCII as is and everything else (and the backslash) as \xNN.
std::string hex_escaped(std::string_view bytes);

}  // namespace norvane_fuzz
