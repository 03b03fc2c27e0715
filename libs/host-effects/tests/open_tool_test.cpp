#include "norvane/host_effects/open_tool.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "norvane/host_effects/testing/children.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::open_tool {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestDirectory;
using testing::write_file;

// PATH holds only a directory of ours for the test.
class OpenTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = ::getenv("PATH")) saved_path_ = path;
    fs::create_directories(bin_);
    ::setenv("PATH", bin_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

  // A stand-in opener that writes its argument count and each argument on a line of its own, then "end".
  // Only shell built-ins: PATH holds nothing else.
  void install_opener() {
    write_file(bin_ / "xdg-open",
               "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
               "printf 'end\\n'; } > \"" + (directory_ / "opened").native() + "\"\n",
               true);
  }

  // The opener is started, not waited for: a busy machine may take a while to run it.
  std::string wait_for_opened() const {
    std::string text;
    for (int i = 0; i < 3000 && !text.ends_with("end\n"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      text = read_file(directory_ / "opened");
    }
    return text;
  }

  TestDirectory directory_;
  fs::path bin_ = directory_ / "bin";
  std::optional<std::string> saved_path_;
};

TEST_F(OpenTool, PassesTheTargetAsOneArgumentUntouched) {
  install_opener();
  const std::string target = "https://example.com/a b?q=$(touch x);echo 'x'#\"y\"";
  ASSERT_TRUE(start(target));
  EXPECT_EQ(wait_for_opened(), "1\n" + target + "\nend\n");
}

TEST_F(OpenTool, AMissingOrUnrunnableOpenerIsNotStarted) {
  EXPECT_FALSE(start("https://example.com/"));
  write_file(bin_ / "xdg-open", "#!/bin/sh\nexit 0\n", false);
  EXPECT_FALSE(start("https://example.com/"));
}

TEST_F(OpenTool, ItsExitStatusIsNotLookedAt) {
  write_file(bin_ / "xdg-open", "#!/bin/sh\nexit 4\n", true);
  EXPECT_TRUE(start("/tmp"));
}

// Openers started at once do not hold each other up: each start answers for itself, and once every opener
// started has ended, each target reached the opener once.
TEST_F(OpenTool, StartsAtOnceEachAnswerForThemselves) {
  write_file(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (directory_ / "opened").native() + "\"\n", true);
  std::vector<std::future<bool>> starts;
  std::vector<std::string> targets;
  for (int i = 0; i < 50; ++i) {
    targets.push_back("https://example.com/" + std::to_string(i));
    starts.push_back(std::async(std::launch::async, [target = targets.back()] { return start(target); }));
  }
  std::size_t started = 0;
  for (auto& each : starts) started += each.get() ? 1 : 0;
  EXPECT_EQ(started, 50u);
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = testing::running_children_named("xdg-open").empty();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ended);
  std::vector<std::string> reached;
  std::istringstream opened(read_file(directory_ / "opened"));
  for (std::string line; std::getline(opened, line);) reached.push_back(line);
  std::ranges::sort(reached);
  std::ranges::sort(targets);
  EXPECT_EQ(reached, targets);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::open_tool
