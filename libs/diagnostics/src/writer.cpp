/*
 * Writes diagnostic records as JSON lines to a size-limited current file on one detached thread,
 * and keeps a fixed number of older files. spawn_writer takes the writer lock without waiting and
 * starts run, which opens a fresh file and calls turn until the queue is closed; finish then
 * drains the rest within a deadline. A failed write closes the current file and turn tries to
 * reopen it at intervals, while waiting lines stay in the batch and the queue. Counters, health
 * and the hand-over are shared with other threads.
 */
#include "norvane/diagnostics/writer.hpp"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "norvane/diagnostics/maintenance.hpp"
#include "norvane/diagnostics/record.hpp"
#include "thread_start.hpp"

namespace norvane_diagnostics::writer {

namespace {

using Variant = FileSafetyError::Variant;
using error::SubsystemReason;
namespace count = shared::writer_count;

// Lines taken from the queue at once, and the most bytes put into one write.
constexpr std::size_t batch_records = 256;
constexpr std::size_t chunk_bytes = 65'536;

// For the bytes E2 82 AC the lead gives 2, the next makes 0x82 and the last 0x20AC, which passes
// the three-byte minimum of 0x800.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    if ((byte & 0xe0) == 0xc0) {
      length = 2, minimum = 0x80, code = byte & 0x1f;
    } else if ((byte & 0xf0) == 0xe0) {
      length = 3, minimum = 0x800, code = byte & 0x0f;
    } else if ((byte & 0xf8) == 0xf0) {
      length = 4, minimum = 0x10000, code = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values
    // past the last code point are refused too.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string rotated_name(int number) { return "previous-" + std::to_string(number) + ".jsonl"; }

SubsystemReason health_reason(const FileSafetyError& error) {
  switch (error.variant()) {
    case Variant::UnsafePath:
    case Variant::UnsafeEntry: return SubsystemReason::path_unsafe;
    case Variant::Unsupported: return SubsystemReason::unsupported_platform;
    default: return SubsystemReason::writer_write_failed;
  }
}

// An empty result means the age is unknown, and apply_retention then keeps the file. For two lines
// a and b, each ended by a line feed, the final feed is set aside, the search finds the one after
// a, and b is decoded.
std::optional<std::uint64_t> last_record_timestamp(std::string_view tail) {
  if (!valid_utf8(tail)) return std::nullopt;
  // The last line: after the line feed that ends the line before it, when the text ends with one.
  std::string_view search = tail;
  if (!search.empty() && search.back() == '\n') search.remove_suffix(1);
  auto previous = search.find_last_of('\n');
  std::string_view line = previous == std::string_view::npos ? tail : tail.substr(previous + 1);
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (line.empty() || line.size() > max_age_line_bytes) return std::nullopt;
  auto record = record::decode_jsonl(line);
  if (!record) return std::nullopt;
  return record->timestamp_ms;
}

Writer::Writer(WriterSetup setup) : setup_(std::move(setup)), last_sync_(setup_.clock->monotonic()) {}

void Writer::count_failure(SubsystemReason reason) {
  setup_.shared->writer_counters.add(count::write_failures);
  setup_.shared->writer_health.set(reason);
}

void Writer::drop_current() {
  current_.reset();
  unsynced_ = 0;
  // Only the first failure of an outage stores the time and the dropped count, so report_outage
  // compares with the state at its start.
  if (lost_since_) return;
  lost_since_ = setup_.clock->monotonic();
  dropped_before_loss_ = setup_.shared->emit_counters.get(shared::emit_count::dropped);
}

void Writer::fail_soft(const FileSafetyError& error) {
  drop_current();
  count_failure(health_reason(error));
}

// last_sync_ moves only on success, so a failure does not restart the interval. finish passes
// false because it closes the file itself right afterwards.
void Writer::sync_current(bool close_on_failure) {
  if (current_->sync()) {
    setup_.shared->writer_counters.add(count::flushes);
    unsynced_ = 0;
    last_sync_ = setup_.clock->monotonic();
    return;
  }
  if (close_on_failure) drop_current();
  unsynced_ = 0;
  count_failure(SubsystemReason::writer_write_failed);
}

bool Writer::append(std::string_view line) {
  if (line.size() > max_line_bytes) {
    drop_current();
    count_failure(SubsystemReason::writer_write_failed);
    return false;
  }
  return write_chunk(line);
}

// One or more whole lines; the caller keeps a chunk of several lines within the rotation size.
bool Writer::write_chunk(std::string_view bytes) {
  if (!current_) return false;
  const PrivateDir& directory = *setup_.directory;
  // A file may reach rotation_bytes exactly. If the limit were 100 with 90 written, 10 more bytes
  // would stay in this file and 11 would rotate it.
  if (current_length_ + bytes.size() > rotation_bytes) {
    auto rotated = rotate_files();
    auto created = rotated ? directory.create_new(current_name)
                           : norvane_platform::files::Result<VerifiedFile>(std::unexpected(rotated.error()));
    // rotate_files has closed the file by now, so a failure at either step leaves nothing to write
    // to and starts an outage.
    if (!created) {
      fail_soft(created.error());
      return false;
    }
    current_ = std::move(*created);
    current_length_ = 0;
    unsynced_ = 0;
  }
  auto written = setup_.append_for_testing ? setup_.append_for_testing(*current_, bytes) : current_->append(bytes);
  if (!written) {
    // A disk that fills may take part of the bytes: the file is cut back to the whole records before them,
    // which the caller still holds and writes again.
    static_cast<void>(current_->truncate(current_length_));
    fail_soft(written.error());
    return false;
  }
  // Moves only after a successful append, which makes it the point the truncation above cuts back
  // to.
  current_length_ += bytes.size();
  unsynced_ += bytes.size();
  setup_.shared->writer_counters.add(count::bytes_written, bytes.size());
  // A reopen alone does not end an outage: a full disk still takes a new empty file.
  report_outage();
  // Bounds what a crash can cost, both in bytes and in time since the last sync. The time is
  // looked at only when a chunk is written or a turn finds no records.
  if (unsynced_ >= sync_bytes || setup_.clock->monotonic() - last_sync_ >= setup_.timing.sync_interval) {
    sync_current(true);
  }
  return true;
}

// Makes room from the oldest end: the last file is removed, the others move up by one from high to
// low, and the current file becomes number 1. With three rotated files, 2 goes to 3 before 1 goes
// to 2, so no rename meets an occupied name. An error part way leaves a gap in the numbers, which
// the next call passes over.
norvane_platform::files::Result<void> Writer::rotate_files() {
  current_.reset();
  const PrivateDir& directory = *setup_.directory;
  auto current = directory.open_read(current_name);
  if (!current) return std::unexpected(current.error());
  if (*current) {
    current->reset();
    auto oldest = directory.open_read(rotated_name(rotated_files));
    if (!oldest) return std::unexpected(oldest.error());
    if (*oldest) {
      auto removed = directory.remove_verified(rotated_name(rotated_files), (*oldest)->device(), (*oldest)->inode());
      if (!removed) return removed;
    }
    for (int number = rotated_files - 1; number >= 1; --number) {
      auto file = directory.open_read(rotated_name(number));
      if (!file) return std::unexpected(file.error());
      if (!*file) continue;
      auto renamed =
          directory.rename_verified(rotated_name(number), rotated_name(number + 1), (*file)->device(), (*file)->inode());
      if (!renamed) return renamed;
    }
    // Opened again so that the rename is checked against a fresh identity; a file that vanished
    // since the first look is an error.
    auto again = directory.open_read(current_name);
    if (!again) return std::unexpected(again.error());
    if (!*again) return std::unexpected(FileSafetyError::of(Variant::NotFound));
    auto renamed = directory.rename_verified(current_name, rotated_name(1), (*again)->device(), (*again)->inode());
    if (!renamed) return renamed;
  }
  setup_.shared->writer_counters.add(count::rotated);
  apply_retention();
  return {};
}

// Age comes from the last record in each file, not from file times. A file whose tail cannot be
// read or decoded stays, and no failure here stops the rotation.
void Writer::apply_retention() {
  const PrivateDir& directory = *setup_.directory;
  std::uint64_t now = clock::unix_milliseconds(setup_.clock->wall());
  auto retention = static_cast<std::uint64_t>(setup_.timing.retention.count());
  for (int number = 1; number <= rotated_files; ++number) {
    auto file = directory.open_read(rotated_name(number));
    if (!file || !*file) continue;
    auto tail = (*file)->read_tail(tail_bytes);
    if (!tail) continue;
    auto timestamp = last_record_timestamp(*tail);
    // The test for a time ahead of the clock comes first because the subtraction is unsigned: with
    // now at 1000 and a timestamp of 1500 it would wrap to a huge age and remove the file. An age
    // equal to the retention is still kept.
    if (!timestamp || *timestamp > now || now - *timestamp <= retention) continue;
    if (!directory.remove_verified(rotated_name(number), (*file)->device(), (*file)->inode())) {
      setup_.shared->writer_health.set(SubsystemReason::retention_failed);
    }
  }
}

// Always ends with a newly created file or an error. A non-empty file from before is rotated away;
// the empty case calls apply_retention itself because it skips rotate_files, which does so
// otherwise.
norvane_platform::files::Result<void> Writer::open_initial_current() {
  current_.reset();
  const PrivateDir& directory = *setup_.directory;
  auto existing = directory.open_read(current_name);
  if (!existing) return std::unexpected(existing.error());
  if (*existing && (*existing)->length() == 0) {
    // An empty file holds no history worth a rotated file's place (a start on a full disk leaves one).
    auto removed = directory.remove_verified(current_name, (*existing)->device(), (*existing)->inode());
    if (!removed) return removed;
    apply_retention();
  } else if (*existing) {
    existing->reset();
    auto rotated = rotate_files();
    if (!rotated) return rotated;
  }
  auto created = directory.create_new(current_name);
  if (!created) return std::unexpected(created.error());
  current_length_ = created->length();
  current_ = std::move(*created);
  unsynced_ = 0;
  return {};
}

// Goes on with the existing file instead of rotating it. Its end is first cut back to a whole
// record, as the next line would otherwise join a partial one.
norvane_platform::files::Result<void> Writer::reopen_current() {
  const PrivateDir& directory = *setup_.directory;
  auto existing = directory.open_read(current_name);
  if (!existing) return std::unexpected(existing.error());
  if (!*existing || (*existing)->length() == 0) return open_initial_current();
  auto tail = (*existing)->read_tail(tail_bytes);
  if (!tail) return std::unexpected(tail.error());
  // Records are far shorter than the tail, so its last line feed ends the last whole record.
  const auto last_feed = tail->find_last_of('\n');
  // For a 5000-byte file with a 1000-byte tail whose last feed is at index 899, this gives 4000 +
  // 900 = 4900. A tail without a feed is cut off whole, giving 4000.
  const std::uint64_t whole =
      (*existing)->length() - tail->size() + (last_feed == std::string::npos ? 0 : last_feed + 1);
  auto opened = directory.open_append(current_name);
  if (!opened) return std::unexpected(opened.error());
  // The name was opened twice, and `whole` holds only for the first file, so a different one must
  // not be truncated by it.
  if (opened->inode() != (*existing)->inode() || opened->device() != (*existing)->device()) {
    return std::unexpected(FileSafetyError::of(Variant::UnsafeEntry));
  }
  if (whole < opened->length()) {
    auto cut = opened->truncate(whole);
    if (!cut) return cut;
  }
  current_length_ = opened->length();
  current_ = std::move(*opened);
  unsynced_ = 0;
  return {};
}

std::optional<std::string> Writer::own_line(event::DiagnosticEvent event) {
  if (!setup_.record_context) return std::nullopt;
  auto line = record::encode_jsonl(context::fill_record(*setup_.record_context,
                                                        setup_.shared->level_in_force().revision, std::move(event),
                                                        std::nullopt, std::nullopt));
  if (!line) return std::nullopt;
  return std::move(*line);
}

// A refused line of the writer's own goes to keep_own, which has no size limit, so the account of
// losses fits even when the hand-over is full.
void Writer::write_own_record(event::DiagnosticEvent event) {
  auto line = own_line(std::move(event));
  if (line && !append(*line) && setup_.shared->hand_over.requested()) setup_.shared->hand_over.keep_own(*line);
}

// A line counts as lost only when no hand-over was requested or the hand-over had no room for it.
void Writer::unwritten(std::string_view line) {
  if (setup_.shared->hand_over.requested() && setup_.shared->hand_over.keep(line)) return;
  setup_.shared->writer_counters.add(count::lost_at_shutdown);
}

// The lines go ahead of the first batch, with the level each record names; none is held to this image's
// level, as the image that emitted them admitted them already.
void Writer::take_inherited() {
  std::string_view rest = setup_.inherited;
  while (!rest.empty()) {
    const auto feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed == std::string_view::npos ? rest.size() : feed + 1);
    // Taken off before the checks, so a skipped line still moves the loop on.
    rest.remove_prefix(line.size());
    if (line.size() > record::max_line_bytes || !line.ends_with('\n')) continue;
    auto read = record::decode_jsonl(line);
    if (!read) continue;
    batch_.push_back(queue::QueuedRecord{std::string(line), read->level});
  }
  setup_.inherited.clear();
  setup_.inherited.shrink_to_fit();
}

// Said once, when records reach the file again and the queue refused some while the writer could not write:
// the emitter's running totals, as the maintenance thread's summaries carry them. The summary takes its
// sequence number now, so it goes to the end of the queue, behind the records emitted before it (the rest of
// the batch and the queue, held through the outage), and is written after them.
void Writer::report_outage() {
  if (!lost_since_) return;
  // Cleared before the next checks, so the outage ends even with nothing to report and a later
  // failure starts a new one.
  lost_since_.reset();
  const auto& counters = setup_.shared->emit_counters;
  const auto dropped = counters.get(shared::emit_count::dropped);
  if (dropped == dropped_before_loss_ || !setup_.record_context) return;
  auto record = context::fill_record(
      *setup_.record_context, setup_.shared->level_in_force().revision,
      event::system::DroppedSummary{dropped, counters.get(shared::emit_count::rejected), maintenance::drop_window_ms},
      std::nullopt, std::nullopt);
  const auto level = record.level;
  if (auto line = record::encode_jsonl(record)) setup_.receiver.push_own(queue::QueuedRecord{std::move(*line), level});
}

void Writer::write_batch() {
  chunk_.clear();
  std::size_t chunk_first = batch_next_;
  while (batch_next_ < batch_.size() && current_) {
    const std::string& line = batch_[batch_next_].line;
    bool fits = current_length_ + chunk_.size() + line.size() <= rotation_bytes &&
                chunk_.size() + line.size() <= chunk_bytes;
    // An empty chunk takes the line even when it does not fit, since write_chunk then rotates for
    // it; without this the loop would not advance.
    if (!chunk_.empty() && !fits) {
      bool written = write_chunk(chunk_);
      chunk_.clear();
      // Lines not written stay in the batch for the next file.
      if (!written) {
        batch_next_ = chunk_first;
        return;
      }
      chunk_first = batch_next_;
      // The same line is looked at again, after the loop has checked current_: write_chunk can
      // return true and still close the file when its sync fails.
      continue;
    }
    if (line.size() > max_line_bytes) {
      ++batch_next_;
      append(line);
      return;
    }
    chunk_ += line;
    ++batch_next_;
  }
  if (!chunk_.empty() && !write_chunk(chunk_)) batch_next_ = chunk_first;
  chunk_.clear();
}

// Does one step, a reopen, a sync or a batch, so that run can notice a closed queue in between.
// While no file is open nothing is taken from the queue.
void Writer::turn() {
  auto now = setup_.clock->monotonic();
  if (!current_) {
    if (last_reopen_ && now - *last_reopen_ < setup_.timing.reopen_interval) {
      setup_.clock->sleep(setup_.timing.turn);
      return;
    }
    last_reopen_ = now;
    auto opened = reopen_current();
    if (opened) {
      setup_.shared->writer_health.set(std::nullopt);
    } else {
      fail_soft(opened.error());
    }
    return;
  }
  // What a failed write left in the batch goes first, which keeps the records in order.
  if (batch_next_ >= batch_.size()) {
    batch_.clear();
    batch_next_ = 0;
    setup_.receiver.pop_batch_timeout(setup_.timing.queue_wait, batch_records, batch_);
  }
  if (batch_.empty()) {
    // With no records arriving write_chunk is not called, so the sync interval is kept up here.
    if (setup_.clock->monotonic() - last_sync_ >= setup_.timing.sync_interval) sync_current(true);
    return;
  }
  write_batch();
}

// One deadline covers the rest of the batch and the queue. No reopen is tried here, so after a
// failed write each later line goes to unwritten, which hands it over or counts it as lost.
void Writer::finish() {
  auto& counters = setup_.shared->writer_counters;
  auto deadline = setup_.clock->monotonic() + setup_.timing.drain;
  for (; batch_next_ < batch_.size(); ++batch_next_) {
    if (setup_.clock->monotonic() >= deadline) break;
    if (!append(batch_[batch_next_].line)) unwritten(batch_[batch_next_].line);
  }
  for (; batch_next_ < batch_.size(); ++batch_next_) unwritten(batch_[batch_next_].line);
  batch_.clear();
  batch_next_ = 0;
  while (true) {
    auto now = setup_.clock->monotonic();
    if (now >= deadline) break;
    auto record = setup_.receiver.pop_timeout(std::min<clock::nanoseconds>(deadline - now, setup_.timing.queue_wait));
    if (!record) break;
    if (!append(record->line)) unwritten(record->line);
  }
  for (const std::string& line : setup_.receiver.drain()) unwritten(line);

  // What the next image is handed ends with this image's account of its losses: the records the queue
  // refused, which no summary of its own reached the file with while the disk was full.
  const auto dropped = setup_.shared->emit_counters.get(shared::emit_count::dropped);
  if (setup_.shared->hand_over.requested() && lost_since_ && dropped != dropped_before_loss_) {
    write_own_record(event::system::DroppedSummary{dropped, setup_.shared->emit_counters.get(shared::emit_count::rejected),
                                                   maintenance::drop_window_ms});
  }
  // Written after the drain, so the totals include the lines it lost.
  if (counters.get(count::write_failures) != 0 || counters.get(count::lost_at_shutdown) != 0) {
    write_own_record(event::system::WriterStats{counters.get(count::rotated), counters.get(count::flushes),
                                                counters.get(count::bytes_written),
                                                counters.get(count::write_failures),
                                                counters.get(count::lost_at_shutdown)});
  }
  if (current_) {
    sync_current(false);
    current_.reset();
  }
  if (counters.get(count::lost_at_shutdown) != 0) {
    setup_.shared->writer_health.set(SubsystemReason::writer_write_failed);
  }
}

// Inherited lines enter the batch before anything is taken from the queue, so they are written
// first. A failed open does not end the thread, as turn tries again.
void Writer::run() {
  take_inherited();
  auto opened = open_initial_current();
  if (!opened) fail_soft(opened.error());
  while (!setup_.receiver.is_closed()) turn();
  finish();
}

void Writer::release_writer_lock() {
  if (!lock_file_) return;
  if (::flock(lock_file_->native_handle(), LOCK_UN) != 0) {
    setup_.shared->writer_health.set(SubsystemReason::writer_write_failed);
  }
  lock_file_.reset();
}

// Each path that starts no thread marks the completion itself, so a waiter is not left hanging.
// owns_role ends up true only when the lock was taken and the thread started.
WriterHandle spawn_writer(WriterSetup setup) {
  WriterHandle handle{setup.shared, std::make_shared<shared::WriterCompletion>(),
                      std::make_shared<std::atomic<bool>>(false)};
  // Stays valid after setup is moved into the Writer, as it refers to the shared object and not to
  // setup.
  auto& health = setup.shared->writer_health;
  auto lock = setup.directory->open_lock(lock_name);
  if (!lock) {
    health.set(SubsystemReason::writer_open_failed);
    handle.completion->mark_finished();
    return handle;
  }
  if (::flock(lock->native_handle(), LOCK_EX | LOCK_NB) != 0) {
    health.set(errno == EWOULDBLOCK ? SubsystemReason::writer_owned : SubsystemReason::writer_open_failed);
    handle.completion->mark_finished();
    return handle;
  }
  auto writer = std::make_shared<Writer>(std::move(setup));
  writer->set_lock_file(std::move(*lock));
  handle.owns_role->store(true);
  bool started = detail::start_detached("norvane-diagnostics-writer", [writer, completion = handle.completion]() mutable {
    writer->run();
    // The lock is given up before the completion is marked, so whoever waits for the end does not
    // find this writer still holding it.
    writer->release_writer_lock();
    writer.reset();
    completion->mark_finished();
  });
  if (!started) {
    handle.owns_role->store(false);
    health.set(SubsystemReason::writer_open_failed);
    handle.completion->mark_finished();
  }
  return handle;
}

}  // namespace norvane_diagnostics::writer
