// The rules the window shell and the process keep, without a display.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "norvane/desktop/bridge/process_guard.hpp"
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
    const bool changed = process_guard::keep_out_of_core_dumps(allow);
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

}  // namespace
}  // namespace norvane_desktop::bridge
