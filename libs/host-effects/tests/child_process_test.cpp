#include "norvane/host_effects/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The desktop ignores SIGPIPE and its threads may block signals; a started program has neither.
TEST(RunCollectingOutput, TheProgramStartsWithDefaultSignalsAndNoneBlocked) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  const auto collected = run_collecting_output(shell("grep -E '^Sig(Blk|Ign):' /proc/self/status"),
                                               {.timeout = 3s, .poll = 10ms});
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(collected);
  EXPECT_EQ(collected->standard_output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// Closing every descriptor above the standard ones, or marking them to close at the program's start.
TEST(CloseDescriptorsInChild, ClosesOrMarksEveryDescriptorFromTheLowest) {
  for (const bool on_exec : {false, true}) {
    const int kept = ::open("/dev/null", O_RDONLY);
    const int high = ::fcntl(kept, F_DUPFD, 200);
    ASSERT_GE(kept, 3);
    const pid_t child = ::fork();
    if (child == 0) {
      close_descriptors_in_child(kept + 1, on_exec);
      const bool kept_open = ::fcntl(kept, F_GETFD) == 0;
      const int flags = ::fcntl(high, F_GETFD);
      const bool high_right = on_exec ? flags == FD_CLOEXEC : flags < 0;
      ::_exit(kept_open && high_right ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ::close(kept);
    ::close(high);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << on_exec;
  }
}

TEST(RunCollectingOutput, AProgramThatCannotStartIsNotStarted) {
  EXPECT_EQ(run_collecting_output(program("norvane-no-such-program")).error(), RunFailure::not_started);
  EXPECT_EQ(run_collecting_output(program("/nonexistent/program")).error(), RunFailure::not_started);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::child_process
