/*
 * Appends each note to the journal file as one write under a lock, so that lines from different
 * threads do not interleave; without an open descriptor, notes are dropped.
 */
#include "journal.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace norvane_standin {

Journal::Journal(const Options& options) {
  if (options.journal)
    descriptor_ = ::open(options.journal->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

Journal::~Journal() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void Journal::note(const std::string& line) {
  if (descriptor_ < 0) return;
  std::string text = line + "\n";
  std::lock_guard lock(mutex_);
  [[maybe_unused]] ssize_t written = ::write(descriptor_, text.data(), text.size());
}

}  // namespace norvane_standin
