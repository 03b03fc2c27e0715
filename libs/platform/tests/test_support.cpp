/*
 * Gives tests scratch directories, whole-file reads and writes, and counts of leftover files and
 * descriptors. Static initialisation also registers a global environment that counts descriptors
 * before the first test and again after the last. A mismatch therefore fails the run without
 * naming the test that caused it.
 */
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace norvane_platform::testing {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-platform-XXXXXX").string();
  // mkdtemp replaces the X's in place and returns a pointer into pattern, so path_ must copy the
  // name before pattern is destroyed.
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = made;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

void write_file(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << contents;
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat status {};
  // The failure value has bits outside 07777, so it can't equal a real mode; 0100600 yields 0600.
  if (::lstat(path.c_str(), &status) != 0) return 0xffffffff;
  return status.st_mode & 07777;
}

int count_temporary_files(const std::filesystem::path& directory) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(".norvane-write-")) ++count;
  }
  return count;
}

int count_open_descriptors() {
  int count = 0;
  // The iterator's own descriptor is counted too, which cancels out when two counts are compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

namespace {

// Every test binary run checks that the operations under test closed every descriptor they opened.
class DescriptorLeakCheck : public ::testing::Environment {
 public:
  void SetUp() override { before_ = count_open_descriptors(); }
  void TearDown() override { EXPECT_EQ(count_open_descriptors(), before_) << "descriptors leaked"; }

 private:
  int before_ = 0;
};

// GoogleTest takes ownership of the environment, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const leak_check =
    ::testing::AddGlobalTestEnvironment(new DescriptorLeakCheck);

}  // namespace

}  // namespace norvane_platform::testing
