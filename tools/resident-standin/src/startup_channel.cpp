/*
 * Sends a frame to standard output as one line, repeating the write until every byte is taken.
 */
#include "startup_channel.hpp"

#include <unistd.h>

#include <cerrno>
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_standin {

bool write_startup_frame(const std::string& compact_json) {
  std::string line = compact_json + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // Part of the line may already be out by now; the caller learns only that it is incomplete.
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace norvane_standin

namespace norvane_standin {
NORVANE_JSON_DEFINE(ReadyFrame);
}  // namespace norvane_standin
