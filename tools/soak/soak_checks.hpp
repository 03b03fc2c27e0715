#pragma once

// The soak run's own logic, apart from the window it drives: the seeded mix of calls, the checks of what
// comes back and of what the desktop leaves in its logs, and the figures of the process itself.
#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/desktop/bridge/dispatcher.hpp"

namespace norvane_soak {

// How a call's arguments were made.
enum class ArgumentForm : std::uint8_t {
  valid,          // arguments the command reads, taken from its samples
  well_keyed,     // every key present, each an empty object: the body's reader decides
  wrong_types,    // every key present with a value of the wrong type
  missing_keys,   // no keys at all
  oversized,      // a body longer than the command takes
  not_an_object,  // a body that is no JSON object
  unknown_name,   // a command that does not exist
};

std::string_view form_name(ArgumentForm form);

struct PlannedCall {
  std::string command;
  // A script expression that evaluates to the arguments.
  std::string arguments;
  ArgumentForm form = ArgumentForm::valid;
  // None for a name that is no command.
  const norvane_desktop::bridge::CommandSpec* spec = nullptr;
};

// Commands the random mix sends only arguments that never reach their bodies: bodies that end the
// application, open other programs or dialogs, reach the network, or that the fault schedule and the
// confirmation lane drive themselves.
bool body_is_kept_out(std::string_view command);

// The seeded stream of calls. One seed always gives the same stream, so a failing run can be replayed.
class Mix {
 public:
  // `secret` is put only where a command takes a secret; it must never show in a log.
  Mix(std::uint64_t seed, std::string secret);

  PlannedCall next();
  std::mt19937_64& random() { return random_; }
  // A uniform draw in [0, bound).
  std::size_t below(std::size_t bound);

 private:
  PlannedCall with_form(const norvane_desktop::bridge::CommandSpec& spec, ArgumentForm form);

  std::mt19937_64 random_;
  std::string secret_;
};

// Whether `failure` is a failure the desktop may answer for `spec` (none for a name that is no command): a
// DesktopFailure object, or a bare text (the shell's own argument and lookup refusals, or the command's
// failure code where it answers codes).
bool failure_has_command_form(const norvane_desktop::bridge::CommandSpec* spec,
                              const boost::json::value& failure);

// Whether `value` is a DesktopFailure object: its source and exactly that source's member.
bool is_desktop_failure(const boost::json::value& value);

// The lines of `text` that hold `secret`.
std::size_t lines_holding(std::string_view text, std::string_view secret);

// The lines of a diagnostic log that do not read as records. An unended last line is one still being
// written and is not counted.
std::size_t invalid_record_lines(std::string_view text);

// Every regular file under `folder`, or `folder` itself when it is one.
std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder);
std::string read_file(const std::filesystem::path& file);

struct Resources {
  // Anonymous memory: the heap, the stacks and every other page the process made itself. Pages of its
  // program and libraries are left out: they read as private or shared depending on which other processes
  // map the same files at the moment (a web process, a test elsewhere on the machine, a child not yet past
  // its exec), whatever this process does.
  std::uint64_t anonymous_kb = 0;
  std::size_t descriptors = 0;
  // What the C allocator has handed out and not had back: the part of the anonymous memory that allocations
  // through malloc hold. Anonymous memory that grows while this stays flat was taken past the allocator
  // (thread stacks, the web engine's own heaps). Under the address sanitizer, its allocator's own figure,
  // freed blocks in its quarantine left out.
  std::uint64_t allocated_kb = 0;
};

// This process's figures, after the allocator has given back what it holds unused.
Resources sample_resources();

// Whether `end` stays within `tolerance` of `start`, memory and descriptors both. A handful of descriptors
// is allowed whatever the tolerance, for a start with very few.
bool stays_flat(const Resources& start, const Resources& end, double tolerance = 0.10);

// Anonymous memory and what the allocator holds at a moment of the run, with the desktop's restarts and the
// commands sent so far.
struct MemorySample {
  double minutes = 0;
  std::uint64_t anonymous_kb = 0;
  std::size_t restarts = 0;
  std::uint64_t allocated_kb = 0;
  std::size_t commands = 0;
};

// The soak restarts the desktop inside its own process, where a user's restart starts a new one. Each such
// rebuild leaves 19 to 24 KiB with the toolkit and the web engine (their caches for the new window and web
// view, seen in a heap profile over 16 and 32 rebuilds and in what malloc holds across a 30-minute run; none
// of it in our code, which frees what it made): that much of each rebuild is not counted against the run.
// More than this per restart still counts.
inline constexpr double rebuild_allowance_kb = 24;

// How fast memory grows: the slope of the least-squares line through the samples, in KiB a minute, less
// what the desktop's rebuilds inside the process leave (`rebuild_allowance_kb` each). None with fewer than
// two samples or no time between them.
std::optional<double> growth_kb_per_minute(const std::vector<MemorySample>& samples);

// A creep that a short run hides inside its tolerance shows in the slope of a longer one: after warm-up,
// memory may not grow faster than this. A shorter span is too noisy to tell and is judged by its ends alone.
inline constexpr double growth_limit_kb_per_minute = 64;
inline constexpr double growth_judged_after_minutes = 5;
bool grows_slowly(const std::vector<MemorySample>& samples);

// What the allocator holds may grow with the commands, however long the run: the slope of the
// least-squares line of its figure (less `rebuild_allowance_kb` a restart) against the commands sent, in
// bytes a command. An answer kept whole is some hundreds of bytes a command; the caches that fill as the
// run goes are a few bytes. None with fewer than two samples or no command between them.
std::optional<double> allocated_bytes_per_command(const std::vector<MemorySample>& samples);
inline constexpr double allocated_limit_bytes_per_command = 64;
// Fewer commands than this between the first sample and the last are too few to tell.
inline constexpr std::size_t allocation_judged_after_commands = 1000;
bool allocation_keeps_level(const std::vector<MemorySample>& samples);

}  // namespace norvane_soak
