/*
 * Checks SHA-256 digests of strings, of a file behind a descriptor and of piecewise input, using
 * known digests first and the one-shot function as reference afterwards.
 */
#include "norvane/platform/sha256.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace norvane_platform {
namespace {

TEST(Sha256, BytesAndWholeFilesAsBareLowerHex) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file longer than one read block, read from its start whatever the descriptor's offset.
  char path[] = "/tmp/norvane-sha256-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  const std::string bytes(65536 * 2 + 7, 'x');
  ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The write left the offset at the end, 131079, so hashing from there would give the digest of
  // empty input.
  EXPECT_EQ(file_sha256_hex(file), sha256_hex(bytes));
  ::close(file);
  ::unlink(path);
  EXPECT_FALSE(file_sha256_hex(-1));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string bytes(100000, 'q');
  Sha256 pieces;
  // 777 is no multiple of the 64-byte SHA-256 block, so pieces straddle block edges; the last one
  // has 544 bytes.
  for (std::size_t offset = 0; offset < bytes.size(); offset += 777)
    pieces.update(std::string_view(bytes).substr(offset, 777));
  pieces.update("");
  EXPECT_EQ(pieces.finish(), sha256_hex(bytes));
  EXPECT_EQ(Sha256().finish(), sha256_hex(""));
}

}  // namespace
}  // namespace norvane_platform
