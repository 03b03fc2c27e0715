/*
 * Gives tests a scratch directory, an append-only descriptor and helpers that read and write whole
 * files.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace norvane_desktop_host_effects::testing {

// A private temporary directory removed with the object.
class TestDirectory {
 public:
  TestDirectory() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/norvane-effects-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TestDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// A file opened for appending, closed with the object.
class FileDescriptorForTest {
 public:
  // The descriptor closes on exec, so a child does not inherit it under this number by accident.
  explicit FileDescriptorForTest(const std::filesystem::path& path)
      : descriptor_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
  ~FileDescriptorForTest() { ::close(descriptor_); }
  // A copy would close the same descriptor twice.
  FileDescriptorForTest(const FileDescriptorForTest&) = delete;
  FileDescriptorForTest& operator=(const FileDescriptorForTest&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so a script is fully written, and
  // no longer open for writing, before it is run.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// A file that cannot be opened reads as an empty string, so callers can poll for one that does not
// exist yet.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace norvane_desktop_host_effects::testing
