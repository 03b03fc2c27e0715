#pragma once

#include <mutex>
#include <string>

#include "options.hpp"

namespace norvane_standin {

// Lines for tests to read back, one per event, appended to the file the options name (none: nothing is
// written). The control socket notes connections, hellos and requests; the protected channel notes each frame
// by its references and the SHA-256 of what it protects. A grant's capability and a protected secret never
// reach it.
class Journal {
 public:
  explicit Journal(const Options& options);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  void note(const std::string& line);
  // Whether notes go anywhere.
  bool writing() const { return descriptor_ >= 0; }

 private:
  std::mutex mutex_;
  int descriptor_ = -1;
};

}  // namespace norvane_standin
