/*
 * Runs a target over the inputs of a corpus and then over random mutants of them until a time
 * budget ends, and saves the input that was running if the process fails. The command line chooses
 * between this timed run and a plain replay of a file or directory. Both install the reporters
 * first and then pass each input through `run_one`, which keeps it in a global where the signal
 * handler, the sanitizer callback and `fail` find it; inputs therefore run one at a time. Mutants
 * the target accepts enter a pool that later mutants start from.
 */
#include "engine.hpp"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace norvane_fuzz {
namespace {

// The input being run, for the failure report. `running` is off between inputs so that a report made
// after the loop (a leak check at exit) does not blame the last input.
std::string current;
bool running = false;
// Never reset, so the first report wins: `fail` reports its own reason, and the SIGABRT that
// follows adds no second one.
bool reported = false;

// 64-bit FNV-1a, used to name crash files and to spot repeated mutants. It is no cryptographic
// hash; two inputs with equal hashes count as the same one.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

void report(std::string_view reason) {
  if (reported || !running) return;
  reported = true;
  std::fprintf(stderr, "\nfuzz: %.*s\nfuzz: input (%zu bytes): %s\n", static_cast<int>(reason.size()), reason.data(),
               current.size(), hex_escaped(current).c_str());
  char name[32];
  // The name takes 6 + 16 characters and a terminator, 23 of the 32 bytes. It depends on the
  // content alone, so the same failing input writes the same file again, in the working directory.
  std::snprintf(name, sizeof name, "crash-%016llx", static_cast<unsigned long long>(fnv1a(current)));
  if (std::FILE* file = std::fopen(name, "wb")) {
    std::fwrite(current.data(), 1, current.size(), file);
    std::fclose(file);
    std::fprintf(stderr, "fuzz: input saved to %s (replay: pass that file as the only argument)\n", name);
  }
  std::fflush(stderr);
}

void on_signal(int signal) {
  report(signal == SIGABRT ? "aborted" : "crashed");
  // With the default action back in place, the raised signal ends the process instead of coming
  // back here, and the parent still sees the original signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install_reporters() {
  // Under AddressSanitizer the sanitizer owns SIGSEGV and friends; its death callback covers them.
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback([] { report("sanitizer report above"); });
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, on_signal);
#endif
  // Needed in both builds, as `fail` and uncaught exceptions end in std::abort.
  std::signal(SIGABRT, on_signal);
}

// The target gets the stored copy, so a report shows the bytes it was given. An exception leaving
// the target skips the reset, so `running` is still on if that leads to an abort.
bool run_one(const Target& target, std::string_view input) {
  current.assign(input);
  running = true;
  bool accepted = target(current);
  running = false;
  return accepted;
}

std::vector<std::string> read_corpus(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same seed the same corpus entry for an
    // index.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  std::vector<std::string> corpus;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

// The source of all random choices in a run, including which inputs to pick or replace, so an
// extra draw anywhere changes every mutant after it. It holds the tuning by reference, which must
// outlive it.
class Mutator {
 public:
  Mutator(std::uint64_t seed, const Tuning& tuning) : random_(seed), tuning_(tuning) {}

  // Applies one to four mutations to `data`; `other` is a second input to splice from.
  void mutate(std::string& data, std::string_view other) {
    int count = 1 + static_cast<int>(below(4));
    for (int i = 0; i < count; ++i) mutate_once(data, other);
    // Cut only after the last mutation, so the input may grow past the limit in between. The cut
    // takes the tail, which can remove the closing brackets `nest` added.
    if (data.size() > tuning_.max_size) data.resize(tuning_.max_size);
  }

  // A number from 0 to n - 1, or 0 for n = 0, where the remainder would be undefined. Callers pass
  // size + 1 when the end of the string is a valid position too.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

 private:
  void mutate_once(std::string& data, std::string_view other) {
    switch (below(12)) {
      case 0:  // flip a bit
        if (!data.empty()) data[below(data.size())] ^= static_cast<char>(1u << below(8));
        return;
      case 1:  // set a byte, often to one that sits on a boundary of some encoding rule
        if (!data.empty()) data[below(data.size())] = random_byte();
        return;
      case 2:
        data.insert(below(data.size() + 1), 1, random_byte());
        return;
      case 3: {  // erase a short run
        if (data.empty()) return;
        std::size_t at = below(data.size());
        // The run stays inside the input: with 20 bytes and `at` = 18 the limit is 2, so one or
        // two bytes go.
        data.erase(at, 1 + below(std::min<std::size_t>(16, data.size() - at)));
        return;
      }
      case 4: {  // duplicate a run elsewhere
        if (data.empty()) return;
        std::size_t at = below(data.size());
        std::string run = data.substr(at, 1 + below(std::min<std::size_t>(64, data.size() - at)));
        data.insert(below(data.size() + 1), run);
        return;
      }
      case 5:
        if (!tuning_.dictionary.empty()) data.insert(below(data.size() + 1), token());
        return;
      case 6: {  // write a token over a short run
        if (tuning_.dictionary.empty()) return;
        std::size_t at = below(data.size() + 1);
        // Replaces 0 to 8 bytes. At the end of the input nothing is left to replace, and the token
        // is appended.
        data.replace(at, below(std::min<std::size_t>(8, data.size() - at) + 1), token());
        return;
      }
      case 7: {  // splice: a head of this input and a tail of the other
        std::size_t head = below(data.size() + 1);
        std::size_t tail = below(other.size() + 1);
        data.resize(head);
        // With "abcdef", head 2, and "UVWXYZ", tail 4, the result is "abYZ". `other` must not view
        // `data`, which has just been resized.
        data.append(other.substr(tail));
        return;
      }
      case 8: {  // insert a run of the other input
        if (other.empty()) return;
        std::size_t at = below(other.size());
        data.insert(below(data.size() + 1), other.substr(at, 1 + below(std::min<std::size_t>(64, other.size() - at))));
        return;
      }
      case 9:  // truncate
        data.resize(below(data.size() + 1));
        return;
      case 10:
        nest(data);
        return;
      case 11: {  // the same token repeated, so that a repetition (a long run of digits or escapes) appears
        if (tuning_.dictionary.empty()) return;
        std::string piece = token();
        // Even odds between a short run of 1 to 8 tokens and a long one of 1 to 256.
        std::size_t times = 1 + below(below(2) ? 8 : 256);
        std::string run;
        for (std::size_t i = 0; i < times; ++i) run += piece;
        data.insert(below(data.size() + 1), run);
        return;
      }
    }
  }

  // Wraps a part of the input in many levels of arrays or objects, around the depth limits of parsers.
  void nest(std::string& data) {
    static constexpr std::size_t depths[] = {1, 2, 16, 126, 127, 128, 129, 200, 1000};
    std::size_t depth = depths[below(std::size(depths))];
    std::size_t begin = below(data.size() + 1);
    std::size_t end = begin + below(data.size() - begin + 1);
    bool objects = below(3) == 0;
    std::string open;
    std::string close;
    for (std::size_t i = 0; i < depth; ++i) {
      open += objects ? "{\"k\":" : "[";
      close += objects ? '}' : ']';
    }
    // The closing part goes in first; inserting the opening part before it would shift `end`.
    // Depth 2 with objects turns 7 into {"k":{"k":7}}.
    data.insert(end, close);
    data.insert(begin, open);
  }

  char random_byte() {
    static constexpr unsigned char boundaries[] = {0x00, 0x01, 0x08, 0x09, 0x0a, 0x0d, 0x1f, 0x20, 0x22, 0x2f,
                                                   0x5c, 0x7f, 0x80, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed,
                                                   0xef, 0xf0, 0xf4, 0xf5, 0xff};
    if (below(2)) return static_cast<char>(boundaries[below(std::size(boundaries))]);
    return static_cast<char>(below(256));
  }

  // Callers check that the dictionary is not empty, as index 0 would not exist.
  const std::string& token() { return tuning_.dictionary[below(tuning_.dictionary.size())]; }

  std::mt19937_64 random_;
  const Tuning& tuning_;
};

}  // namespace

std::string hex_escaped(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // The backslash is escaped too, so \x in the output always starts an escape: a, newline,
    // backslash becomes a\x0a\x5c.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out += "\\x";
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 0xf]);
  }
  return out;
}

void fail(std::string_view reason) {
  report(reason);
  std::abort();
}

Stats run(std::chrono::steady_clock::duration budget, const std::filesystem::path& corpus_dir, const Target& target,
          const Tuning& tuning) {
  install_reporters();
  // The clock starts before the corpus is read. The corpus still runs whole, even past the
  // deadline; then no mutants follow.
  auto deadline = std::chrono::steady_clock::now() + budget;
  Stats stats;
  std::vector<std::string> corpus = read_corpus(corpus_dir);
  // An empty corpus becomes one empty input, so that `pick` always has an entry to return.
  if (corpus.empty()) corpus.emplace_back();
  stats.corpus_size = corpus.size();

  std::vector<std::string> pool;
  std::unordered_set<std::uint64_t> seen;
  Mutator mutator(tuning.seed, tuning);
  auto keep = [&](const std::string& input) {
    // Hashes stay in the set after their input has left the pool, so a replaced mutant does not
    // return.
    if (!seen.insert(fnv1a(input)).second) return;
    if (pool.size() < tuning.pool_size) {
      pool.push_back(input);
    } else {
      pool[mutator.below(pool.size())] = input;
    }
  };

  for (const auto& input : corpus) {
    ++stats.runs;
    if (run_one(target, input)) ++stats.accepted;
  }

  auto pick = [&]() -> const std::string& {
    // Once the pool has entries, two picks in three come from it; the rest go back to the
    // unchanged corpus.
    if (!pool.empty() && mutator.below(3) != 0) return pool[mutator.below(pool.size())];
    return corpus[mutator.below(corpus.size())];
  };
  std::string input;
  while (std::chrono::steady_clock::now() < deadline) {
    // `input` is a copy while `other` refers into the pool or corpus. `keep` may move or overwrite
    // pool entries, but only after the mutation has finished with `other`.
    input = pick();
    const std::string& other = pick();
    mutator.mutate(input, other);
    ++stats.runs;
    if (run_one(target, input)) {
      ++stats.accepted;
      keep(input);
    }
  }
  stats.pool_size = pool.size();
  return stats;
}

int run_command_line(int argc, char** argv, const Target& target, Tuning tuning) {
  auto usage = [&] {
    std::fprintf(stderr, "usage: %s <seconds> <corpus dir> [seed]\n       %s <input file or directory>\n", argv[0],
                 argv[0]);
    return 2;
  };
  // With one argument that argument is the path, otherwise the second is. A lone number is thus
  // looked up as a file name.
  if (argc >= 2 && !std::filesystem::exists(argv[argc == 2 ? 1 : 2])) {
    std::fprintf(stderr, "%s: no such file or directory: %s\n", argv[0], argv[argc == 2 ? 1 : 2]);
    return 2;
  }
  if (argc == 2) {
    install_reporters();
    auto inputs = read_corpus(argv[1]);
    // A failing input ends the process, so the message below is reached only when none did;
    // whether the target accepted an input is ignored here.
    for (const auto& input : inputs) run_one(target, input);
    std::printf("replayed %zu input(s) from %s without a failure\n", inputs.size(), argv[1]);
    return 0;
  }
  if (argc != 3 && argc != 4) return usage();

  std::string_view seconds_text = argv[1];
  double seconds = 0;
  if (std::from_chars(seconds_text.data(), seconds_text.data() + seconds_text.size(), seconds).ec != std::errc{}) {
    return usage();
  }
  // The clock replaces any seed the caller set, unless the command line gives one. The seed is
  // printed so that a run can be repeated with it.
  tuning.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  if (argc == 4) {
    std::string_view seed_text = argv[3];
    if (std::from_chars(seed_text.data(), seed_text.data() + seed_text.size(), tuning.seed).ec != std::errc{}) {
      return usage();
    }
  }
  std::printf("fuzzing for %g s from %s with seed %llu\n", seconds, argv[2],
              static_cast<unsigned long long>(tuning.seed));
  // Death by a signal does not flush stdout, and the seed would be lost with it.
  std::fflush(stdout);
  auto budget = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  Stats stats = run(budget, argv[2], target, tuning);
  std::printf("%llu runs, %llu accepted, %zu corpus entries, %zu kept mutants\n",
              static_cast<unsigned long long>(stats.runs), static_cast<unsigned long long>(stats.accepted),
              stats.corpus_size, stats.pool_size);
  return 0;
}

}  // namespace norvane_fuzz
