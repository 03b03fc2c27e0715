#include "norvane/platform/remove_tree.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "test_support.hpp"

namespace norvane_platform {
namespace {

namespace fs = std::filesystem;
using norvane_platform::testing::TemporaryDirectory;
using norvane_platform::testing::write_file;

TEST(RemoveTreePatiently, RemovesATreeAndTakesAMissingPathAsRemoved) {
  TemporaryDirectory scratch;
  fs::create_directories(scratch / "tree/a/b");
  write_file(scratch / "tree/a/b/file", "bytes");
  fs::create_directory_symlink(scratch.path(), scratch / "tree/link");

  EXPECT_TRUE(remove_tree_patiently(scratch / "tree"));
  EXPECT_FALSE(fs::exists(scratch / "tree"));
  // The link was removed, not followed.
  EXPECT_TRUE(fs::exists(scratch.path()));
  EXPECT_TRUE(remove_tree_patiently(scratch / "never-made"));
}

// Another thread keeps adding entries while the tree is removed, as a helper process that outlives its
// parent for a moment does; once it stops, the tree goes.
TEST(RemoveTreePatiently, OutlastsAWriterThatStillAddsEntries) {
  TemporaryDirectory scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  std::atomic<bool> writing = true;
  std::atomic<int> written = 0;
  std::thread writer([&] {
    for (int index = 0; writing; ++index) {
      std::error_code ignored;
      fs::create_directories(tree / "storage" / std::to_string(index % 8), ignored);
      std::ofstream(tree / "storage" / std::to_string(index % 8) / std::to_string(index)) << "origin";
      ++written;
    }
  });
  while (written < 100) std::this_thread::yield();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writing = false;
  });

  EXPECT_TRUE(remove_tree_patiently(tree, std::chrono::minutes(1)));
  stopper.join();
  writer.join();
  // The writer may have made the folder again after the last removal that it saw; once it has stopped,
  // a second removal leaves nothing.
  EXPECT_TRUE(remove_tree_patiently(tree, std::chrono::minutes(1)));
  EXPECT_FALSE(fs::exists(tree));
}

}  // namespace
}  // namespace norvane_platform
