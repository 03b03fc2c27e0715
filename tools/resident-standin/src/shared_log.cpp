/*
 * Copies the fixture into the daemon's log in three stages: read it whole, prepare the two
 * directories, then append and sync. Each stage returns its error as text, and the first failure
 * ends the call.
 */
#include "shared_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace norvane_standin {

namespace {

// An existing directory is accepted, so repeated runs work. lstat does not follow links, so a link
// to a directory fails S_ISDIR and is refused.
std::expected<void, std::string> private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected("cannot create " + path.string());
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    return std::unexpected("not a directory of ours: " + path.string());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_shared_log(const std::filesystem::path& diagnostics_root) {
  std::ifstream in(NORVANE_SHARED_LOG_FIXTURE, std::ios::binary);
  std::ostringstream fixture;
  fixture << in.rdbuf();
  const std::string text = fixture.str();
  // Checked before any directory is made, so an unreadable or empty fixture leaves the disk
  // untouched.
  if (!in || text.empty()) return std::unexpected(std::string("cannot read the shared-log fixture"));

  if (auto root = private_directory(diagnostics_root); !root) return root;
  const std::filesystem::path role = diagnostics_root / "daemon";
  if (auto made = private_directory(role); !made) return made;
  const std::filesystem::path file = role / "current.jsonl";
  // O_APPEND keeps what the log already holds, so a second call adds a second copy.
  int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected("cannot open " + file.string());
  std::size_t written = 0;
  // write may take only part of the text; written marks where the next attempt resumes.
  while (written < text.size()) {
    ssize_t step = ::write(descriptor, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      ::close(descriptor);
      return std::unexpected("cannot write " + file.string());
    }
    written += static_cast<std::size_t>(step);
  }
  if (::fsync(descriptor) != 0 || ::close(descriptor) != 0)
    return std::unexpected("cannot write " + file.string());
  return {};
}

}  // namespace norvane_standin
