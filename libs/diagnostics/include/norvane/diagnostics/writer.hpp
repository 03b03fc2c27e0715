#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/shared.hpp"
#include "norvane/platform/files.hpp"

// The log files of one role directory: "current.jsonl" and up to four rotated files, written by one
// thread, in one process at a time (the holder of "writer.lock").
namespace norvane_diagnostics::writer {

using norvane_platform::files::FileSafetyError;
using norvane_platform::files::PrivateDir;
using norvane_platform::files::VerifiedFile;

inline constexpr std::uint64_t rotation_bytes = 4'194'304;
inline constexpr std::uint64_t max_line_bytes = 4'194'304;
inline constexpr int rotated_files = 4;
inline constexpr std::uint64_t tail_bytes = 65'536;
inline constexpr std::uint64_t max_age_line_bytes = 4096;
inline constexpr std::uint64_t sync_bytes = 65'536;

inline constexpr std::string_view current_name = "current.jsonl";
inline constexpr std::string_view lock_name = "writer.lock";
// "previous-1.jsonl" … "previous-4.jsonl".
std::string rotated_name(int number);

error::SubsystemReason health_reason(const FileSafetyError& error);

// The timestamp of the last record in the tail of a log file; none when its age cannot be told.
std::optional<std::uint64_t> last_record_timestamp(std::string_view tail);

// What the runtime keeps of its writer.
struct WriterHandle {
  // Health and counters live in the runtime's shared state.
  std::shared_ptr<shared::Shared> shared;
  std::shared_ptr<shared::WriterCompletion> completion;
  // True when this process holds "writer.lock" and the writer thread was started.
  std::shared_ptr<std::atomic<bool>> owns_role;
};

using AppendForTesting = std::function<norvane_platform::files::Result<void>(VerifiedFile&, std::string_view)>;

struct WriterSetup {
  std::shared_ptr<const PrivateDir> directory;
  queue::QueueReceiver receiver;
  std::shared_ptr<shared::Shared> shared;
  // For the writer's own final "writer_stats" record; present when the runtime has a boot id.
  std::optional<context::RecordContext> record_context;
  std::shared_ptr<const clock::Clock> clock = clock::system_clock();
  clock::Timing timing{};
  // The record lines the program's previous image could not write and handed over at its restart: written
  // first, before anything this image emits. A line that does not read as a record is left out.
  std::string inherited;
  // Puts bytes at the end of the current file in place of the file's own append: tests put a disk that
  // fills here.
  AppendForTesting append_for_testing;
};

// Owned by the writer thread alone. Public so that tests can drive single steps.
class Writer {
 public:
  explicit Writer(WriterSetup setup);

  // The whole thread body between taking and releasing the lock: write until the queue closes, drain,
  // and close the files.
  void run();
  // One turn of the main loop.
  void turn();
  // The shutdown drain and the final record and sync.
  void finish();

  // True when the line was written.
  bool append(std::string_view line);
  norvane_platform::files::Result<void> rotate_files();
  norvane_platform::files::Result<void> open_initial_current();
  // After a failure: writes on at the end of the current file, cut back to its last whole record, so that a
  // disk that stays full costs no rotation and no history.
  norvane_platform::files::Result<void> reopen_current();
  void fail_soft(const FileSafetyError& error);
  // Puts the inherited record lines ahead of the first batch (`run` does it first).
  void take_inherited();
  void set_lock_file(VerifiedFile lock) { lock_file_ = std::move(lock); }
  void release_writer_lock();

  bool has_current() const { return current_.has_value(); }
  std::uint64_t current_length() const { return current_length_; }

 private:
  bool write_chunk(std::string_view bytes);
  void write_batch();
  void count_failure(error::SubsystemReason reason);
  void sync_current(bool close_on_failure);
  void drop_current();
  void apply_retention();
  std::optional<std::string> own_line(event::DiagnosticEvent event);
  void write_own_record(event::DiagnosticEvent event);
  // A line the shutdown could not write: kept for the next image when one was asked for, else counted lost.
  void unwritten(std::string_view line);
  void report_outage();

  WriterSetup setup_;
  std::optional<VerifiedFile> lock_file_;
  std::optional<VerifiedFile> current_;
  std::uint64_t current_length_ = 0;
  std::uint64_t unsynced_ = 0;
  clock::Monotonic last_sync_;
  std::optional<clock::Monotonic> last_reopen_;
  // While the file is lost: since when, and how many records the queue had refused by then.
  std::optional<clock::Monotonic> lost_since_;
  std::uint64_t dropped_before_loss_ = 0;
  // Records taken from the queue and not yet written; they wait here while the writer is degraded.
  std::vector<queue::QueuedRecord> batch_;
  std::size_t batch_next_ = 0;
  std::string chunk_;
};

// Takes the role lock and starts the writer thread; a handle comes back in every case.
WriterHandle spawn_writer(WriterSetup setup);

}  // namespace norvane_diagnostics::writer
