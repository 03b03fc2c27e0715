/*
 * Checks that create makes a link to an existing directory once, reports a second attempt as
 * AlreadyExists, and refuses bad input without leaving anything behind. Each test works in its own
 * TemporaryDirectory.
 */
#include "norvane/platform/directory_link.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace norvane_platform::directory_link {
namespace {

using norvane_platform::testing::TemporaryDirectory;
using norvane_platform::testing::write_file;

TEST(DirectoryLink, CreatesALinkToTheDirectoryOnceThenAlreadyExists) {
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory / "target");

  ASSERT_TRUE(create(directory / "target", directory / "link").has_value());
  // The stored target must be the absolute path as given, not one rewritten relative to the link.
  EXPECT_EQ(std::filesystem::read_symlink(directory / "link"), directory / "target");

  auto again = create(directory / "target", directory / "link");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind(), IoErrorKind::AlreadyExists);
}

// One refused call; the two flags say which of the paths is put under the temporary directory and
// which stays relative.
struct InvalidLink {
  const char* name;
  std::filesystem::path target;  // relative to the temporary directory unless absolute
  std::filesystem::path link;
  bool target_absolute;
  bool link_absolute;

  // Lets GoogleTest show the case name in its messages instead of the raw bytes of the struct.
  friend void PrintTo(const InvalidLink& info, std::ostream* out) { *out << info.name; }
};

class DirectoryLinkRefuses : public ::testing::TestWithParam<InvalidLink> {};

TEST_P(DirectoryLinkRefuses, WithInvalidInputAndCreatesNothing) {
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory / "target");
  write_file(directory / "file", "x");
  const InvalidLink& c = GetParam();
  // For "relative_target" this leaves plain "target", although a directory of that name exists in
  // the temporary directory.
  std::filesystem::path target = c.target_absolute ? directory.path() / c.target : c.target;
  std::filesystem::path link = c.link_absolute ? directory.path() / c.link : c.link;

  auto created = create(target, link);

  ASSERT_FALSE(created.has_value());
  // Compares the whole error, not just its kind as the test above does.
  EXPECT_EQ(created.error(), IoError::bare(IoErrorKind::InvalidInput));
  // symlink_status would also see a dangling link, which matters for "target_missing"; exists on
  // the path alone would follow it and report nothing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(directory / "link")));
}

// Each case breaks one condition and keeps the others valid, so a refusal can be put down to that
// condition.
INSTANTIATE_TEST_SUITE_P(Cases, DirectoryLinkRefuses,
                         ::testing::Values(InvalidLink{"relative_target", "target", "link", false, true},
                                           InvalidLink{"relative_link", "target", "link", true, false},
                                           InvalidLink{"target_is_file", "file", "link", true, true},
                                           InvalidLink{"target_missing", "missing", "link", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvane_platform::directory_link
