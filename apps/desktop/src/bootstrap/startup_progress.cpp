/*
 * Reads lines from a starting process's standard output until one is not a progress record, and
 * returns that line as the ready frame. Progress records met on the way are checked for order, and
 * their phase is published through an optional slot. All waiting is measured from one start
 * moment, with a different total budget once a progress record has arrived.
 */
#include "norvane/desktop/bootstrap/startup_progress.hpp"

#include <optional>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::bootstrap::startup_progress {

namespace {

namespace json = norvane_domain::json;

// Shared by the first look and the typed decoding, so both passes apply the same bounds to a line.
constexpr json::ParseOptions frame_parse{.max_depth = 8, .max_bytes = startup_frame_limit};

// Decides on the `schema` string alone. Valid JSON without the progress schema, even a non-object,
// counts as the ready line, and judging its content is left to the caller.
bool is_progress(const json::Value& value) {
  if (!value.is_object()) return false;
  const json::Value* schema = value.as_object().if_contains("schema");
  return schema != nullptr && schema->is_string() && std::string_view(schema->as_string()) == progress_schema;
}

// A line within what is left of `budget` since `start`; a budget already spent times out at once.
std::expected<std::string, FrameFailure> next_line(int descriptor, const std::atomic<bool>& cancel, const Clock& clock,
                                                  norvane_diagnostics::clock::Monotonic start, std::chrono::nanoseconds budget) {
  std::chrono::nanoseconds left = budget - (clock.monotonic() - start);
  if (left <= std::chrono::nanoseconds::zero()) return std::unexpected(FrameFailure::timeout);
  return read_frame(descriptor, startup_frame_limit, left, &cancel, clock);
}

}  // namespace

std::expected<std::string, FrameFailure> read_ready(int standard_output, const std::atomic<bool>& cancel,
                                                    const UpgradePhaseSlot& upgrade_phase, const Clock& clock) {
  const norvane_diagnostics::clock::Monotonic start = clock.monotonic();
  std::optional<StorageUpgradePhase> last;
  while (true) {
    // Budgets are totals from `start`, not allowances per line: if the first record arrives after
    // 5 s, the upgrade budget has 5 s less to give.
    auto budget = last ? std::chrono::nanoseconds(upgrade_budget) : std::chrono::nanoseconds(first_frame_budget);
    std::string line = NORVANE_TRY(next_line(standard_output, cancel, clock, start, budget));
    auto value = json::parse(line, frame_parse);
    if (!value) return std::unexpected(FrameFailure::invalid);
    if (!is_progress(*value)) return line;
    auto progress = norvane_domain::json::codec::from_text<Progress>(line, frame_parse);
    if (!progress || progress->schema != progress_schema) return std::unexpected(FrameFailure::invalid);
    // Phases may be skipped, never repeated or reversed.
    if (last && progress->phase <= *last) return std::unexpected(FrameFailure::invalid);
    // Stored only after the order check, so this loop never publishes a phase that goes backwards.
    // A null slot means that nobody is following the upgrade.
    if (upgrade_phase) upgrade_phase->store(progress->phase);
    last = progress->phase;
  }
}

std::expected<std::string, FrameFailure> read_ready(int standard_output, const std::atomic<bool>& cancel,
                                                    const UpgradePhaseSlot& upgrade_phase) {
  return read_ready(standard_output, cancel, upgrade_phase, *norvane_diagnostics::clock::system_clock());
}

}  // namespace norvane_desktop::bootstrap::startup_progress

namespace norvane_desktop::bootstrap::startup_progress {
NORVANE_JSON_DEFINE(Progress);
}  // namespace norvane_desktop::bootstrap::startup_progress
