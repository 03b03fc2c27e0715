#include "soak_checks.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace norvane_soak {
namespace {

using norvane_desktop::bridge::find_command;

// The first record of the log that the stand-in leaves as the daemon's own: a line the desktop's reader
// takes.
const std::string soak_record_line =
    R"({"schema":"norvane.diagnostic-event/v1","timestamp_ms":1700000000000,"monotonic_ms":1000,"component":"daemon",)"
    R"("boot_id":"00112233445566778899aabbccddeeff","sequence":1,"level":"debug","level_revision":1,"event":)"
    R"({"agent_read_timing":{"category":"model","stage":"total","elapsed_us":5,"counts":{"operations":1,)"
    R"("operation_bytes":2,"payloads":3,"payload_bytes":4,"grant_authentications":5}}}})";

TEST(SoakChecks, AFailureHasTheFormOfItsCommand) {
  const struct {
    const char* command;  // empty: a name that is no command
    const char* failure;
    bool expected;
  } cases[] = {
      {"preview_rename", R"({"source":"native","code":"RESIDENT_UNAVAILABLE"})", true},
      {"preview_rename", R"({"source":"transport","failure":"peer_rejected"})", true},
      {"preview_rename", R"({"source":"backend","envelope":{"status":"unavailable"}})", true},
      {"preview_rename", R"("invalid args `input` for command `preview_rename`: missing field")", true},
      {"preview_rename", R"("invalid command arguments: a JSON object is required")", true},
      {"update_check", R"("UPDATE_FEED_UNAVAILABLE")", true},
      {"update_check", R"({"source":"native","code":"UPDATE_FEED_UNAVAILABLE"})", true},
      {"", R"("command soak_x not found")", true},
      {"preview_rename", R"("command preview_rename not found")", true},
      {"preview_rename", R"("command preview_plan_editor not found")", false},
      // A code where the command answers objects, another command's argument text, and broken objects.
      {"preview_rename", R"("RESIDENT_UNAVAILABLE")", false},
      {"preview_rename", R"("invalid args `input` for command `preview_plan_editor`: missing field")", false},
      {"preview_rename", R"({"source":"native","code":"X","detail":1})", false},
      {"preview_rename", R"({"source":"native","code":""})", false},
      {"preview_rename", R"({"source":"backend","envelope":"text"})", false},
      {"preview_rename", R"({"source":"elsewhere","code":"X"})", false},
      {"preview_rename", R"({"thrown":"TypeError: Load failed"})", false},
      {"update_check", R"("a failure in words")", false},
      {"update_check", "null", false},
      {"", "null", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.command) + " " + row.failure);
    const auto* spec = *row.command == '\0' ? nullptr : find_command(row.command);
    EXPECT_EQ(failure_has_command_form(spec, boost::json::parse(row.failure)), row.expected);
  }
}

TEST(SoakChecks, OneSeedGivesOneStreamAndKeptOutBodiesAreNeverReached) {
  const std::string secret = "soak-test-secret";
  Mix first(42, secret);
  Mix second(42, secret);
  bool other_seed_differs = false;
  Mix other(43, secret);
  for (int n = 0; n < 5000; ++n) {
    const PlannedCall call = first.next();
    const PlannedCall again = second.next();
    ASSERT_EQ(call.command, again.command);
    ASSERT_EQ(call.arguments, again.arguments);
    other_seed_differs = other_seed_differs || other.next().arguments != call.arguments;
    SCOPED_TRACE(call.command + " " + call.arguments.substr(0, 200));
    if (call.form == ArgumentForm::unknown_name) {
      EXPECT_EQ(call.spec, nullptr);
      EXPECT_EQ(find_command(call.command), nullptr);
      continue;
    }
    ASSERT_NE(call.spec, nullptr);
    if (body_is_kept_out(call.command)) {
      EXPECT_TRUE(call.form == ArgumentForm::not_an_object || call.form == ArgumentForm::oversized);
    }
    // The secret goes only where a command takes one.
    if (call.arguments.find(secret) != std::string::npos) {
      EXPECT_EQ(call.command, "register_protected_model_input");
    }
  }
  EXPECT_TRUE(other_seed_differs);
}

TEST(SoakChecks, LogLinesAreCountedLineByLine) {
  const std::string secret = "hunter2-soak";
  const struct {
    std::string text;
    std::size_t holding;
    std::size_t invalid;
  } cases[] = {
      {soak_record_line + "\n" + soak_record_line + "\n", 0, 0},
      {soak_record_line + "\n{\"schema\":\"norvane.diagnostic-event/v1\"}\n", 0, 1},
      {"not json\n" + soak_record_line + "\n[]\n", 0, 2},
      // A last line still being written is not judged yet.
      {soak_record_line + "\n{\"schema\":", 0, 0},
      {"key=" + secret + "\n" + soak_record_line + "\nagain " + secret, 2, 1},
      {soak_record_line.substr(0, soak_record_line.size() - 2) + "\"" + secret + "\"}}\n", 1, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(lines_holding(row.text, secret), row.holding);
    EXPECT_EQ(invalid_record_lines(row.text), row.invalid);
  }
}

TEST(SoakChecks, GrowthPastATenthIsNotFlat) {
  const struct {
    Resources start;
    Resources end;
    bool flat;
  } cases[] = {
      {{100000, 40}, {110000, 44}, true},
      {{100000, 40}, {90000, 30}, true},
      {{100000, 40}, {110001, 40}, false},
      {{100000, 40}, {100000, 49}, false},
      // A few descriptors more count for nothing when there were few to start with.
      {{100000, 10}, {100000, 14}, true},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(stays_flat(row.start, row.end), row.flat)
        << row.start.anonymous_kb << "/" << row.start.descriptors << " -> " << row.end.anonymous_kb << "/"
        << row.end.descriptors;
  }
  const Resources now = sample_resources();
  EXPECT_GT(now.anonymous_kb, 0u);
  EXPECT_GT(now.descriptors, 2u);
}

// Memory the process makes counts; a file's pages read through a private mapping, as a library's are, do
// not, since whether they read as this process's own depends on what else maps the file.
TEST(SoakChecks, OnlyMemoryTheProcessMadeCounts) {
  constexpr std::size_t block = 8 << 20;
  constexpr std::uint64_t block_kb = block / 1024;
  const auto touch_all = [](const volatile char* bytes) {
    unsigned sum = 0;
    for (std::size_t at = 0; at < block; at += 4096) sum += static_cast<unsigned char>(bytes[at]);
    return sum;
  };

  const Resources before_anonymous = sample_resources();
  void* made = ::mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(made, MAP_FAILED);
  std::memset(made, 1, block);
  const Resources after_anonymous = sample_resources();
  ::munmap(made, block);
  EXPECT_GE(after_anonymous.anonymous_kb, before_anonymous.anonymous_kb + block_kb * 9 / 10);

  char name[] = "/tmp/soak-mapped-XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  ::unlink(name);
  const std::string bytes(block, 'a');
  ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(block));
  const Resources before_file = sample_resources();
  void* mapped = ::mmap(nullptr, block, PROT_READ, MAP_PRIVATE, file, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  EXPECT_EQ(touch_all(static_cast<const char*>(mapped)), 'a' * (block / 4096));
  const Resources after_file = sample_resources();
  ::munmap(mapped, block);
  ::close(file);
  EXPECT_LT(after_file.anonymous_kb, before_file.anonymous_kb + block_kb / 4);
}

// The allocated figure follows what is held through malloc, in small blocks and large, and not memory mapped
// past it, as a web engine's own heap is.
TEST(SoakChecks, AllocatedMemoryIsWhatMallocHolds) {
  constexpr std::size_t small = 1024;
  constexpr std::size_t count = 4096;
  constexpr std::size_t large = 8 << 20;
  const Resources before = sample_resources();
  std::vector<std::unique_ptr<char[]>> blocks;
  for (std::size_t n = 0; n < count; ++n) blocks.push_back(std::make_unique<char[]>(small));
  blocks.push_back(std::make_unique<char[]>(large));
  const Resources held = sample_resources();
  EXPECT_GE(held.allocated_kb, before.allocated_kb + (small * count + large) / 1024);
  blocks.clear();

  const Resources unmapped = sample_resources();
  void* made = ::mmap(nullptr, large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(made, MAP_FAILED);
  std::memset(made, 1, large);
  const Resources mapped = sample_resources();
  ::munmap(made, large);
  EXPECT_GE(mapped.anonymous_kb, unmapped.anonymous_kb + large / 1024 * 9 / 10);
  EXPECT_LT(mapped.allocated_kb, unmapped.allocated_kb + large / 1024 / 4);
}

TEST(SoakChecks, MemoryIsJudgedByItsGrowthPerMinuteOnceTheRunIsLongEnough) {
  const auto steady = [](double minutes, double per_minute) {
    std::vector<MemorySample> samples;
    for (double at = 0; at <= minutes; at += 0.5) {
      // A sawtooth around the line, as the allocator's caches make it.
      const double noise = static_cast<int>(at * 2) % 2 == 0 ? 300 : -300;
      samples.push_back({at, static_cast<std::uint64_t>(38'000 + per_minute * at + noise)});
    }
    return samples;
  };
  EXPECT_NEAR(*growth_kb_per_minute(steady(10, 276)), 276, 1);
  EXPECT_EQ(growth_kb_per_minute({{1, 100}}), std::nullopt);
  EXPECT_EQ(growth_kb_per_minute({{1, 100}, {1, 200}}), std::nullopt);

  EXPECT_FALSE(grows_slowly(steady(10, 276))) << "the creep seen in ten-minute runs";
  EXPECT_TRUE(grows_slowly(steady(10, 20)));
  EXPECT_TRUE(grows_slowly(steady(1, 276))) << "a minute's run is judged by its ends alone";
}

TEST(SoakChecks, WhatEachRebuildOfTheDesktopLeavesIsAllowedUpToItsShare) {
  // Two restarts a minute for ten minutes, each leaving `per_restart` KiB, over a flat line.
  const auto restarting = [](double per_restart) {
    std::vector<MemorySample> samples;
    for (double at = 0; at <= 10; at += 0.5) {
      const auto restarts = static_cast<std::size_t>(at * 2);
      samples.push_back({at, static_cast<std::uint64_t>(38'000 + per_restart * static_cast<double>(restarts)), restarts});
    }
    return samples;
  };
  EXPECT_TRUE(grows_slowly(restarting(20))) << "the toolkit's share of each rebuild";
  EXPECT_NEAR(*growth_kb_per_minute(restarting(20)), 2 * (20 - rebuild_allowance_kb), 1);
  EXPECT_FALSE(grows_slowly(restarting(80))) << "a restart that leaves more than that";
}

// What the allocator holds is judged against the commands sent, whatever the run's length: an answer kept
// whole for each command shows, the rebuilds' share and a level that comes and goes do not, and too few
// commands are not judged.
TEST(SoakChecks, WhatTheAllocatorHoldsMayNotGrowWithTheCommands) {
  // Samples every 500 commands, each command keeping `per_command` bytes, a restart every 2000 commands
  // leaving `per_restart` KiB, and caches that come and go by 200 KiB.
  const auto run = [](std::size_t commands, double per_command, double per_restart = 0) {
    std::vector<MemorySample> samples;
    for (std::size_t sent = 0; sent <= commands; sent += 500) {
      const std::size_t restarts = sent / 2000;
      const double noise = (sent / 500) % 2 == 0 ? 200 : -200;
      const double kb = 20'000 + per_command * static_cast<double>(sent) / 1024 +
                        per_restart * static_cast<double>(restarts) + noise;
      samples.push_back({static_cast<double>(sent) / 1000, 40'000, restarts, static_cast<std::uint64_t>(kb), sent});
    }
    return samples;
  };
  struct Case {
    std::string_view what;
    std::vector<MemorySample> samples;
    bool level;
  };
  const Case cases[] = {
      {"an answer of 430 bytes kept per command", run(20'000, 430), false},
      {"a leak a third of that", run(20'000, 150), false},
      {"a level held", run(20'000, 0), true},
      {"the rebuilds' share", run(20'000, 0, rebuild_allowance_kb), true},
      {"rebuilds that leave ten times more", run(20'000, 0, 10 * rebuild_allowance_kb), false},
      {"too few commands to tell", run(500, 430), true},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(allocation_keeps_level(each.samples), each.level) << each.what;
  }
  EXPECT_NEAR(*allocated_bytes_per_command(run(20'000, 430)), 430, 40);
  EXPECT_EQ(allocated_bytes_per_command({{0, 0, 0, 100, 10}, {1, 0, 0, 200, 10}}), std::nullopt);
}

}  // namespace
}  // namespace norvane_soak
