#include "norvane/host_effects/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace norvane_desktop_host_effects::child_process {
namespace {

using namespace std::chrono_literals;

Command program(std::filesystem::path path, std::vector<std::string> arguments = {}) {
  Command command;
  command.program = std::move(path);
  command.arguments = std::move(arguments);
  return command;
}

Command shell(std::string script) { return program("/bin/sh", {"-c", std::move(script)}); }

TEST(RunCollectingOutput, AnswersTheStatusAndTheOutput) {
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  for (const Case& c : std::vector<Case>{{"printf 'one\\ntwo'", 0, "one\ntwo"},
                                         {"printf partial; exit 3", 3, "partial"},
                                         {"printf ignored >&2", 0, ""},
                                         // A child of the program that keeps the output open does not hold the run up.
                                         {"/bin/sleep 5 & printf started", 0, "started"}}) {
    const auto started = std::chrono::steady_clock::now();
    const auto collected = run_collecting_output(shell(c.script), {.timeout = 3s, .poll = 10ms});
    ASSERT_TRUE(collected) << c.script;
    EXPECT_EQ(collected->status, c.status) << c.script;
    EXPECT_EQ(collected->standard_output, c.output) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.script;
  }
}

TEST(RunCollectingOutput, KeepsOnlyTheFirstBytesUpToTheLimit) {
  const auto collected = run_collecting_output(shell("printf 0123456789"), {.timeout = 3s, .poll = 10ms}, 4);
  ASSERT_TRUE(collected);
  EXPECT_EQ(collected->standard_output, "0123");
}

TEST(RunCollectingOutput, KillsAProgramStillRunningAtTheLimit) {
  const auto started = std::chrono::steady_clock::now();
  const auto silent = run_collecting_output(program("/bin/sleep", {"30"}), {.timeout = 200ms});
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), RunFailure::timed_out);
  const auto chatty = run_collecting_output(shell("while :; do echo y; done"), {.timeout = 200ms});
  ASSERT_FALSE(chatty);
  EXPECT_EQ(chatty.error(), RunFailure::timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(RunCollectingOutput, AProgramThatCannotStartIsNotStarted) {
  EXPECT_EQ(run_collecting_output(program("norvane-no-such-program")).error(), RunFailure::not_started);
  EXPECT_EQ(run_collecting_output(program("/nonexistent/program")).error(), RunFailure::not_started);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::child_process
