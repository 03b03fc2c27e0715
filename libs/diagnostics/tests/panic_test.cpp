/*
 * Each death test makes a child process die with a diagnostics runtime running, and the parent
 * then reads the log the child left on disk. SharedScratch hands the log root to the child through
 * an environment variable, so it has to be built before EXPECT_DEATH starts the child. The last
 * test checks path shortening alone, with no child.
 */
#include "norvane/diagnostics/panic.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "norvane/diagnostics/runtime.hpp"
#include "runtime_test_support.hpp"

namespace norvane_diagnostics::panic {
namespace {

using namespace std::chrono_literals;

// In the dying child: a runtime on `root`, the hook installed, then the fatal error.
void start_logging(const std::filesystem::path& root) {
  runtime::RuntimeOptions options;
  options.root = root;
  // Static, so the runtime outlives this call and still exists when the error strikes. If arming
  // takes longer than 5 seconds no hook is installed, and the parent's count check fails.
  static auto runtime = runtime::DiagnosticRuntime::start_background(options);
  if (!runtime.wait_armed(5s)) return;
  install_panic_hook(runtime.handle(), runtime.fatal_flush());
}

// The dying child runs the test body again in a fresh process: it learns the parent's directory from the
// environment instead of making its own.
class SharedScratch {
 public:
  explicit SharedScratch(const char* variable) : variable_(variable) {
    if (const char* inherited = std::getenv(variable)) {
      root_ = inherited;
      return;
    }
    owned_.emplace();
    root_ = owned_->path() / "diagnostics";
    ::setenv(variable, root_.c_str(), 1);
  }
  ~SharedScratch() {
    // In the child owned_ stays empty, so only the process that set the variable clears it.
    if (owned_) ::unsetenv(variable_);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  const char* variable_;
  std::optional<testing::TemporaryDirectory> owned_;
  std::filesystem::path root_;
};

// Has to stay directly above fail_here: `__LINE__ + 1` is the line holding NORVANE_FATAL, and a
// line put between the two breaks the location check.
constexpr int fatal_line = __LINE__ + 1;
[[noreturn]] void fail_here() { NORVANE_FATAL(); }

std::vector<event::system::PanicObserved> panics_in(const std::filesystem::path& root) {
  std::vector<event::system::PanicObserved> found;
  for (const auto& line : testing::lines_of(testing::read_file(root / "desktop/current.jsonl"))) {
    auto record = record::decode_jsonl(line);
    if (!record) continue;
    if (auto* panic = std::get_if<event::system::PanicObserved>(&record->event)) found.push_back(*panic);
  }
  return found;
}

TEST(FatalErrorHookTest, FatalErrorLeavesItsLocationInTheLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedScratch scratch("NORVANE_FATAL_TEST_ROOT");
  const auto& root = scratch.root();
  EXPECT_DEATH(
      {
        start_logging(root);
        fail_here();
      },
      "");
  auto panics = panics_in(root);
  ASSERT_EQ(panics.size(), 1u);
  EXPECT_EQ(panics[0].source_file.text(), "libs/diagnostics/tests/panic_test.cpp");
  EXPECT_EQ(panics[0].line, static_cast<std::uint32_t>(fatal_line));
}

TEST(FatalErrorHookTest, UncaughtExceptionIsRecordedAtTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedScratch scratch("NORVANE_TERMINATE_TEST_ROOT");
  const auto& root = scratch.root();
  EXPECT_DEATH(
      {
        start_logging(root);
        std::terminate();
      },
      "");
  auto panics = panics_in(root);
  ASSERT_EQ(panics.size(), 1u);
  // std::terminate carries no source location, so the record names the hook's own file, and the
  // line goes unchecked.
  EXPECT_EQ(panics[0].source_file.text(), "libs/diagnostics/src/panic.cpp");
}

TEST(FatalErrorHookTest, SourcePathsAreMadeRelative) {
  EXPECT_EQ(relative_source_path(NORVANE_TEST_SOURCE_ROOT "/libs/a.cpp"), "libs/a.cpp");
  EXPECT_EQ(relative_source_path("libs/a.cpp"), "libs/a.cpp");
}

}  // namespace
}  // namespace norvane_diagnostics::panic
