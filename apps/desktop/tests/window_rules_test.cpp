// The rules the window shell and the process keep, without a display.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "norvane/desktop/lifecycle/process_guard.hpp"
#include "norvane/desktop/bridge/shell.hpp"

namespace norvane_desktop::bridge {
namespace {

TEST(PageReloadBudget, ThreeReloadsFitInAMinuteAndOneMoreOnceTheFirstIsAMinuteOld) {
  PageReloadBudget budget;
  const auto start = PageReloadBudget::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_TRUE(budget.take(start));
  EXPECT_TRUE(budget.take(start + std::chrono::seconds(1)));
  EXPECT_TRUE(budget.take(start + std::chrono::seconds(2)));
  EXPECT_FALSE(budget.take(start + std::chrono::seconds(59)));
  EXPECT_TRUE(budget.take(start + std::chrono::seconds(60)));
  EXPECT_FALSE(budget.take(start + std::chrono::seconds(60)));
  budget.reset();
  EXPECT_TRUE(budget.take(start + std::chrono::seconds(61)));
}

TEST(PageDocument, OnlyTheDocumentItselfWithAQueryOrFragmentIsThePage) {
  constexpr std::string_view document = "norvane://localhost/index.html";
  for (const auto& [uri, expected] : {std::pair{"norvane://localhost/index.html", true},
                                      {"norvane://localhost/index.html#confirmation", true},
                                      {"norvane://localhost/index.html?lang=en#x", true},
                                      {"norvane://localhost/assets/app.css", false},
                                      {"norvane://localhost/", false},
                                      {"norvane://localhost/index.html/", false},
                                      {"norvane://localhost/index.htmlx", false},
                                      {"norvane://localhost.evil/index.html", false},
                                      {"http://localhost/index.html", false},
                                      {"", false}}) {
    EXPECT_EQ(is_page_document(uri, document), expected) << uri;
  }
  // The document opened with a query (a traced start) is the same page, and still no other.
  EXPECT_TRUE(
      is_page_document("norvane://localhost/index.html", "norvane://localhost/index.html?start-trace"));
  EXPECT_TRUE(is_page_document("norvane://localhost/index.html?start-trace",
                               "norvane://localhost/index.html?start-trace"));
  EXPECT_FALSE(is_page_document("norvane://localhost/other.html?start-trace",
                                "norvane://localhost/index.html?start-trace"));
}

// Run in a child of its own, since the setting stays with the process.
int dumpable_after(std::optional<std::string_view> allow) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool changed = lifecycle::process_guard::keep_out_of_core_dumps(allow);
    ::_exit(changed ? ::prctl(PR_GET_DUMPABLE) : 100);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessGuard, TheProcessIsNonDumpableUnlessTheSwitchAllowsACore) {
  EXPECT_EQ(dumpable_after(std::nullopt), 0);
  EXPECT_EQ(dumpable_after("0"), 0);
  EXPECT_EQ(dumpable_after("yes"), 0);
  EXPECT_EQ(dumpable_after("1"), 1);
}

// What a child of the test reports after the call, so that the test's own process keeps its limits and its
// environment.
template <typename Check>
bool holds_in_child(Check check) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A low soft limit (as `ulimit -Sn 40` leaves it) is raised to the hard one.
TEST(ProcessGuard, TheSoftDescriptorLimitIsRaisedToTheHardOne) {
  EXPECT_TRUE(holds_in_child([] {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 64) return false;
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 40;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || !lifecycle::process_guard::raise_open_file_limit()) return false;
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur == hard && limit.rlim_max == hard;
  }));
}

// A runtime folder that is no absolute path is ignored; an absolute one and an unset one stay as they are.
TEST(ProcessGuard, ARelativeRuntimeFolderIsIgnored) {
  struct Case {
    const char* value;
    const char* left;
  };
  for (const Case& c : {Case{"run/user", nullptr}, Case{"", nullptr},
                        Case{"/run/user/1000", "/run/user/1000"}, Case{nullptr, nullptr}}) {
    EXPECT_TRUE(holds_in_child([&] {
      if (c.value == nullptr) {
        ::unsetenv("XDG_RUNTIME_DIR");
      } else {
        ::setenv("XDG_RUNTIME_DIR", c.value, 1);
      }
      lifecycle::process_guard::ignore_relative_runtime_folder();
      const char* left = std::getenv("XDG_RUNTIME_DIR");
      return c.left == nullptr ? left == nullptr : left != nullptr && std::string_view(left) == c.left;
    })) << (c.value == nullptr ? "unset" : c.value);
  }
}

}  // namespace
}  // namespace norvane_desktop::bridge
