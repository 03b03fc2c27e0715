#include <gtest/gtest.h>

#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/bounded_buffer.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/secret_memory.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace norvane_domain::json {
namespace {

TEST(BoundedBuffer, TakesRecordsUpToItsBoundAndRefusesTheRest) {
  change::SchemaVersion version{2, 0};
  const std::string text = R"({"major":2,"minor":0})";

  BoundedBuffer exact(text.size(), 4);
  codec::write_compact(version, exact);
  EXPECT_FALSE(exact.overflowed());
  EXPECT_EQ(exact.view(), text);

  BoundedBuffer short_by_one(text.size() - 1);
  codec::write_compact(version, short_by_one);
  EXPECT_TRUE(short_by_one.overflowed());
  // Nothing past the bound was copied.
  EXPECT_LE(short_by_one.size(), text.size() - 1);

  short_by_one.clear();
  EXPECT_FALSE(short_by_one.overflowed());
  EXPECT_EQ(short_by_one.size(), 0u);
  short_by_one.append("{}", 2);
  EXPECT_EQ(short_by_one.view(), "{}");
}

TEST(BoundedBuffer, AnAppendPastTheBoundIsRefusedWhole) {
  BoundedBuffer buffer(5);
  buffer.append("abc", 3);
  buffer.append("def", 3);
  EXPECT_TRUE(buffer.overflowed());
  EXPECT_EQ(buffer.view(), "abc");
  buffer.append("d", 1);
  EXPECT_EQ(buffer.view(), "abc");

  BoundedBuffer moved(std::move(buffer));
  EXPECT_EQ(moved.view(), "abc");
  EXPECT_TRUE(moved.overflowed());
}

// Released single pages are kept for the next blocks; whatever a block held is gone before it is handed
// out again.
TEST(SecretBlocks, AReusedBlockComesBackZeroed) {
  std::vector<char*> blocks;
  for (int index = 0; index < 40; ++index) {
    char* block = allocate_secret_block(100);
    std::memset(block, 'k', 4096);
    blocks.push_back(block);
  }
  for (char* block : blocks) release_secret_block(block, 100);
  for (char*& block : blocks) {
    block = allocate_secret_block(4096);
    EXPECT_TRUE(std::all_of(block, block + 4096, [](char byte) { return byte == 0; }));
  }
  for (char* block : blocks) release_secret_block(block, 4096);
}

// A buffer zeroes only what it wrote; growing, clearing and dropping it must still leave every page it
// gives back wholly zero.
TEST(SecretBlocks, ABufferGivesBackItsPagesZeroedAfterGrowingAndClearing) {
  // Drained first, so that the pages the buffer gives back are the next ones handed out.
  std::vector<char*> held;
  for (int index = 0; index < 40; ++index) held.push_back(allocate_secret_block(1));
  {
    const std::string text(3000, 'k');
    BoundedBuffer buffer(8192, 16);
    buffer.append(text.data(), 10);
    buffer.append(text.data(), text.size());
    buffer.clear();
    buffer.append(text.data(), 100);
  }
  for (int index = 0; index < 2; ++index) {
    char* block = allocate_secret_block(1);
    EXPECT_TRUE(std::all_of(block, block + 4096, [](char byte) { return byte == 0; }));
    held.push_back(block);
  }
  for (char* block : held) release_secret_block(block, 1);
}

}  // namespace
}  // namespace norvane_domain::json
