#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace norvane_platform::testing {

// A fresh private directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets the file-creation mask for the scope of the object.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;
  ~UmaskScope() { ::umask(previous_); }

 private:
  mode_t previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);
// Permission bits of the entry itself (links not followed).
unsigned mode_of(const std::filesystem::path& path);
// Entries of the directory whose names start with ".norvane-write-".
int count_temporary_files(const std::filesystem::path& directory);
int count_open_descriptors();
// A user id that is not ours, for entries owned by someone else.
constexpr uid_t other_user = 65534;

}  // namespace norvane_platform::testing
