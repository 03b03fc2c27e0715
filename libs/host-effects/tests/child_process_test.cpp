/*
 * Runs real programs through the three ways of starting one: collecting output, running to
 * completion with chosen streams, and holding a Child handle. The tests check statuses, output,
 * time limits, what a child inherits and whether a process is left behind. Two small helpers build
 * the commands, mostly short shell scripts. Upper time bounds are wide so that a slow machine
 * passes, yet nearly all stay under the time the program would need by itself. Tests that change
 * signals or descriptors put the test process back as it was.
 */
#include "norvane/host_effects/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "norvane/host_effects/testing/children.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::child_process {
namespace {

using namespace std::chrono_literals;

Command program(std::filesystem::path path, std::vector<std::string> arguments = {}) {
  Command command;
  command.program = std::move(path);
  command.arguments = std::move(arguments);
  return command;
}

// The script is a single argument to sh -c, so quoting and redirection inside it are the shell's
// work.
Command shell(std::string script) { return program("/bin/sh", {"-c", std::move(script)}); }

TEST(RunCollectingOutput, AnswersTheStatusAndTheOutput) {
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  // A nonzero exit is a result and not a failure: "exit 3" gives a value with status 3 and the
  // text printed before it. Standard error is left out of the output.
  for (const Case& c : std::vector<Case>{{"printf 'one\\ntwo'", 0, "one\ntwo"},
                                         {"printf partial; exit 3", 3, "partial"},
                                         {"printf ignored >&2", 0, ""},
                                         // A child of the program that keeps the output open does not hold the run up.
                                         {"/bin/sleep 20 2>/dev/null & printf started", 0, "started"}}) {
    const auto started = std::chrono::steady_clock::now();
    // The 15 s limit is below the 20 s sleep of the background child. A run that waited for the
    // output to be closed by everyone would time out here.
    const auto collected = run_collecting_output(shell(c.script), {.timeout = 15s, .poll = 10ms});
    ASSERT_TRUE(collected) << c.script;
    EXPECT_EQ(collected->status, c.status) << c.script;
    EXPECT_EQ(collected->standard_output, c.output) << c.script;
    // Before the run's own limit, and so long before the sleeping child ends.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s) << c.script;
  }
}

TEST(RunCollectingOutput, KeepsOnlyTheFirstBytesUpToTheLimit) {
  // The last argument is the most bytes to keep. The program writes ten, four are kept, and the
  // run still counts as a success.
  const auto collected = run_collecting_output(shell("printf 0123456789"), {.timeout = 30s, .poll = 10ms}, 4);
  ASSERT_TRUE(collected);
  EXPECT_EQ(collected->standard_output, "0123");
}

TEST(RunCollectingOutput, KillsAProgramStillRunningAtTheLimit) {
  const auto started = std::chrono::steady_clock::now();
  // Silent and chatty programs are both tried: the first gives nothing to read, the second has
  // output ready all the time. The limit has to hold in either case.
  const auto silent = run_collecting_output(program("/bin/sleep", {"30"}), {.timeout = 200ms});
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), RunFailure::timed_out);
  const auto chatty = run_collecting_output(shell("while :; do echo y; done"), {.timeout = 200ms});
  ASSERT_FALSE(chatty);
  EXPECT_EQ(chatty.error(), RunFailure::timed_out);
  // Long before the sleep would have ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
}

// The desktop ignores SIGPIPE and its threads may block signals; a started program has neither.
TEST(RunCollectingOutput, TheProgramStartsWithDefaultSignalsAndNoneBlocked) {
  struct sigaction ignore {};
  struct sigaction previous {};
  // Ignored signals and the blocked mask both survive exec, so the program would inherit them from
  // this process unless they were reset.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  const auto collected = run_collecting_output(shell("grep -E '^Sig(Blk|Ign):' /proc/self/status"),
                                               {.timeout = 30s, .poll = 10ms});
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  // Checked only after the signal state is restored, because a failed assertion leaves the test at
  // once.
  ASSERT_TRUE(collected);
  // Each mask has one bit per signal, counted from signal 1. A leftover SIGPIPE, number 13, would
  // show as 0000000000001000 in SigIgn.
  EXPECT_EQ(collected->standard_output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// Closing every descriptor above the standard ones, or marking them to close at the program's start.
TEST(CloseDescriptorsInChild, ClosesOrMarksEveryDescriptorFromTheLowest) {
  for (const bool on_exec : {false, true}) {
    const int kept = ::open("/dev/null", O_RDONLY);
    // Asks for the lowest free number from 200 up, so the range to clear has a wide gap of unused
    // numbers in it. The duplicate starts without the close-on-exec flag.
    const int high = ::fcntl(kept, F_DUPFD, 200);
    ASSERT_GE(kept, 3);
    // The descriptors are closed in a forked child, so the test process keeps its own. The child
    // reports through its exit status and leaves by _exit, which skips the test program's exit
    // handlers.
    const pid_t child = ::fork();
    if (child == 0) {
      close_descriptors_in_child(kept + 1, on_exec);
      const bool kept_open = ::fcntl(kept, F_GETFD) == 0;
      const int flags = ::fcntl(high, F_GETFD);
      // Marked descriptors are still open and carry FD_CLOEXEC; closed ones make fcntl return -1.
      const bool high_right = on_exec ? flags == FD_CLOEXEC : flags < 0;
      ::_exit(kept_open && high_right ? 0 : 1);
    }
    // -1 does not read as a normal exit, so a waitpid that fails also fails the check.
    int status = -1;
    ::waitpid(child, &status, 0);
    ::close(kept);
    ::close(high);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << on_exec;
  }
}

TEST(RunCollectingOutput, AProgramThatCannotStartIsNotStarted) {
  // One bare name and one absolute path: either way the caller learns that nothing started,
  // instead of getting an exit status.
  EXPECT_THAT(run_collecting_output(program("norvane-no-such-program")), FailedWith(RunFailure::not_started));
  EXPECT_THAT(run_collecting_output(program("/nonexistent/program")), FailedWith(RunFailure::not_started));
}


TEST(RunToCompletion, EachStreamModeGetsWhatTheProgramWrote) {
  struct Case {
    std::string script;
    Streams streams;
    std::string output;
    std::string error_file;
  };
  testing::TestDirectory directory;
  const auto error_path = directory / "installer.log";
  const char* both = "printf out; printf err >&2";
  // Each row gives a script, its stream modes, the expected output and the expected error file.
  // The limit covers output and appended errors together: "0123" followed by "456789" with a limit
  // of 6 leaves "012345".
  for (const Case& c : std::vector<Case>{
           {both, {.output = OutputMode::null}, "", ""},
           {both, {.output = OutputMode::collected}, "out", ""},
           {both, {.output = OutputMode::collected, .error = ErrorMode::appended}, "outerr", ""},
           // Standard error arriving first still comes after the output.
           {"printf err >&2; sleep 0.1; printf out", {.output = OutputMode::collected, .error = ErrorMode::appended},
            "outerr", ""},
           {both, {.output = OutputMode::after_exit}, "out", ""},
           {both, {.output = OutputMode::after_exit, .error = ErrorMode::file}, "out", "err"},
           {both, {.output = OutputMode::null, .error = ErrorMode::file}, "", "err"},
           // After the exit only the kept bytes are read.
           {"printf 0123456789", {.output = OutputMode::after_exit, .output_limit = 4}, "0123", ""},
           {"printf 0123; printf 456789 >&2", {.output = OutputMode::collected, .error = ErrorMode::appended,
                                               .output_limit = 6}, "012345", ""},
       }) {
    // Removed for each case, so errors written by the case before cannot satisfy this one.
    std::filesystem::remove(error_path);
    testing::FileDescriptorForTest log(error_path);
    Streams streams = c.streams;
    // The table cannot hold the descriptor, which exists only once the case runs, so it is filled
    // in here.
    if (streams.error == ErrorMode::file) streams.error_file = log.get();
    const auto finished = run_to_completion(shell(c.script), streams, {.timeout = 30s, .poll = 10ms});
    ASSERT_TRUE(finished) << c.script;
    EXPECT_EQ(finished->status, 0) << c.script;
    EXPECT_EQ(finished->output, c.output) << c.script;
    EXPECT_EQ(testing::read_file(error_path), c.error_file) << c.script;
  }
}

// Output read only after the exit: a program that fills its pipe blocks and is killed at its limit.
TEST(RunToCompletion, AProgramBlockedOnAFullPipeIsKilledAtItsLimit) {
  const auto started = std::chrono::steady_clock::now();
  // A Linux pipe holds 65536 bytes by default, so head blocks partway through its 100000 and the
  // echo is never reached.
  const auto finished = run_to_completion(shell("head -c 100000 /dev/zero; echo done"),
                                          {.output = OutputMode::after_exit, .output_limit = 16385},
                                          {.timeout = 300ms, .poll = 20ms});
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), RunFailure::timed_out);
  // The blocked program would never end by itself; a busy machine may take seconds to kill and reap it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

// A program past its limit is killed and reaped: nothing of it is left, not even a zombie.
TEST(RunToCompletion, AHangingProgramIsKilledAndReapedAtItsLimit) {
  const auto before = testing::unreaped_children();
  // With exec the shell becomes the sleep, so the process that is killed is the sleeping one and
  // no grandchild remains.
  const auto finished = run_to_completion(shell("exec sleep 30"),
                                          {.output = OutputMode::collected, .error = ErrorMode::appended},
                                          {.timeout = 300ms, .poll = 20ms});
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), RunFailure::timed_out);
  // Holds when every child there now was there before. Both ranges have to be sorted for this.
  EXPECT_TRUE(std::ranges::includes(before, testing::unreaped_children()));
}

TEST(Child, IsPolledWithoutBlockingKilledAndWaitedFor) {
  auto child = Child::start(program("/bin/sleep", {"30"}));
  ASSERT_TRUE(child);
  // An empty optional means the program is still running; poll() returns without waiting for it.
  EXPECT_FALSE(child->poll().has_value());
  child->kill();
  const auto ended = child->wait();
  ASSERT_FALSE(ended);
  // Death by a signal is reported as an error and not as an exit status.
  EXPECT_EQ(ended.error(), RunFailure::signaled);
  // A zombie would still accept signal 0, so -1 shows that the process was reaped and not merely
  // killed.
  EXPECT_EQ(::kill(child->pid(), 0), -1);

  auto quick = Child::start(shell("exit 7"));
  ASSERT_TRUE(quick);
  const auto status = quick->wait_within({.timeout = 30s, .poll = 10ms});
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 7);
  ASSERT_TRUE(quick->poll().has_value());
  // The status can be asked for again after the process is gone. The two stars open the optional
  // and then the result inside it.
  EXPECT_EQ(**quick->poll(), 7);
}

TEST(Child, AHandleDroppedWhileItsProgramRunsKillsAndReapsIt) {
  pid_t pid = -1;
  {
    auto child = Child::start(program("/bin/sleep", {"30"}));
    ASSERT_TRUE(child);
    pid = child->pid();
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  // Reaped: the process id no longer names anything of ours.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // With WNOHANG, 0 would mean a child still running and the pid itself a zombie just collected.
  // -1 means there is no such child.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(Child, AReleasedProgramOutlivesItsHandle) {
  pid_t pid = -1;
  {
    auto child = Child::start(program("/bin/sleep", {"30"}));
    ASSERT_TRUE(child);
    // From here the handle no longer kills or reaps, so the test has to do both itself.
    pid = child->release();
  }
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(Child, APipeIsReadWhileTheProgramRuns) {
  auto child = Child::start(shell("printf first; sleep 30"), {.output = OutputMode::collected});
  ASSERT_TRUE(child);
  std::string output;
  std::string error;
  // At most 1000 waits of 20 ms, about 20 s, which is less than the 30 s sleep. The text must
  // therefore arrive while the program is still running, as the poll below confirms.
  for (int attempt = 0; attempt < 1000 && output.empty(); ++attempt) child->read_available(output, error, 20ms);
  EXPECT_EQ(output, "first");
  EXPECT_FALSE(child->poll().has_value());
}

}  // namespace
}  // namespace norvane_desktop_host_effects::child_process
