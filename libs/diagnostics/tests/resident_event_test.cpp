/*
 * Checks the JSON form of the resident daemon's events at two depths. Golden lines and a shared
 * log fixture go through whole records and pin the tag, the level and the exact bytes, while the
 * body tests hand single event types a table of rows. A row pairs an input with the text expected
 * when it is written back, or marks it as refused. Small lambdas assemble long bodies from
 * fragments so that a row can vary one part. Where a child daemon is built in, its log is compared
 * with the same fixture and passed through the same checks.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "event_test_support.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/event/resident.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/codec.hpp"
#include "runtime_test_support.hpp"

// The resident daemon's sidecar, worker, timing, routing, projection, capture and failure events: golden log
// lines, and each body's written bytes and refusals.
namespace norvane_diagnostics::event {
namespace {

namespace codec = norvane_domain::json::codec;
using level::DiagnosticLevel;
using enum level::DiagnosticLevel;

using ResidentRow = testing::EventRow;

// A row whose input is written back unchanged.
ResidentRow resident_same(std::string_view text) {
  // Input and expected output are the same text, so the row also pins key order and which absent
  // keys are left out. An input in another order or with dropped nulls needs a row with two
  // different texts.
  return {text, text};
}
ResidentRow resident_refuses(std::string_view text) {
  return {text, testing::event_refused};
}

// ----- Golden lines -----

TEST(ResidentEventLines, EveryTagReadsAndWritesBackByteForByteWithItsLevel) {
  // The level beside each body follows from its content, not from the tag alone. A failed
  // install_check_end is warn and a completed one info, a cpa_control goes from debug to warn on
  // failure, and an unavailable model discovery is warn while an observed one is debug. Failure
  // does not raise the level everywhere: a failed worker_stage or cpa_stage stays at debug, and a
  // denied credential_lease stays at info.
  const std::vector<testing::GoldenLine> lines = {
      {"install_check_end",
       R"({"harness":"codex","outcome":"completed","permission":"granted","elapsed_ms":40})", info},
      {"install_check_end", R"({"harness":"claude","outcome":"failed","permission":"denied","elapsed_ms":2})",
       warn},
      {"worker_stage",
       R"({"harness":"claude","stage":"verify","outcome":{"failed":{"code":"evidence_rejected"}},)"
       R"("elapsed_ms":9})",
       debug},
      {"run_admission", R"({"outcome":"admitted","task":"$A","run":"$B"})", info},
      {"run_admission", R"({"outcome":"rejected"})", warn},
      {"worker_lifecycle", R"({"phase":"exit","exit_code":-1,"signal":9,"task":"$A","run":"$B"})", info},
      {"task_lifecycle", R"({"phase":"end","state":"completed","run":"$B"})", info},
      {"cpa_lifecycle", R"({"phase":"exit","elapsed_ms":1520,"exit_code":-1,"signal":9})", info},
      {"credential_lease", R"({"result":"denied","stage":"pool_empty"})", info},
      {"cpa_stage",
       R"({"stage":"process_spawn","elapsed_ms":35,"restart_generation":2,)"
       R"("outcome":{"failed":{"code":"spawn_failed"}}})",
       debug},
      {"cpa_control",
       R"({"phase":"account_pin","outcome":{"failed":{"code":"control_pin_not_applied"}},"elapsed_ms":7,)"
       R"("total_elapsed_ms":90,"budget_ms":5000,"refresh_models":true,"account_ordinal":0,"polls":3,)"
       R"("checks":{"account_index_matches":true,"account_retry_zero":false,"account_model_count":4}})",
       warn},
      {"cpa_control",
       R"({"phase":"inventory_read","outcome":"completed","elapsed_ms":12,"total_elapsed_ms":40,)"
       R"("budget_ms":5000,"refresh_models":false,"polls":1,"checks":{}})",
       debug},
      {"cpa_model_discovery",
       R"({"account_ordinal":1,"observation":{"status":"observed","process_id":4242,"evicted_accounts":0,)"
       R"("retained_first_failure":false,"attempt":{"attempt_id":7,"phase":"registration","outcome":"completed",)"
       R"("elapsed_ms":310,"phase_elapsed_ms":12,"http_status":200,"model_count":14,"generation_matches":true,)"
       R"("registration_epoch_matches":true,"timings":[{"phase":"request","outcome":"completed","elapsed_ms":250},)"
       R"({"phase":"catalog","outcome":"completed","elapsed_ms":40,"model_count":14}]}}})",
       debug},
      {"cpa_model_discovery", R"({"observation":{"status":"unavailable","reason":"observation_limit"}})",
       warn},
      {"request_timing_summary",
       R"({"request_token":"$A","protocol":"open_ai_chat","outcome":"completed","http_status":200,)"
       R"("elapsed_us":123456,"local":{"ingress_us":1,"replay_us":2,"parse_us":3,"externalize_us":4,)"
       R"("prevalidate_us":5,"history_us":6,"decision_us":7,"plan_us":8,"prepare_us":9,"stream_us":10,)"
       R"("other_us":11},"wait":{"client_read_us":1,"decision_us":2,"connect_us":3,"upstream_write_us":4,)"
       R"("upstream_read_us":5,"downstream_write_us":6,"local_work_us":7,"other_us":8},)"
       R"("asynchronous":{"capture_jobs":1,"capture_dropped_jobs":0,"capture_queue_wait_max_us":3,)"
       R"("capture_work_us":4,"records":5,"delivered":5,"dropped":0,"queue_wait_max_us":8,"sink_work_us":9,)"
       R"("after_response_us":10}})",
       info},
      {"native_routing_evidence",
       R"({"request_token":"$A","context_token":null,"header":"present","adapter":{"version":255,)"
       R"("agent":"open_code","purpose":"main","disposition":"applied"},"track_history":true,"origin":"wire",)"
       R"("turn_applied":true,"checkpoint_applied":false,"compression_applied":false,"identity_conflict":false,)"
       R"("projection":"wire"})",
       debug},
      {"request_projection",
       R"({"request_token":"$A","binding_token":"$B","ingress_protocol":"anthropic_messages",)"
       R"("upstream_protocol":"open_ai_chat","stage":"candidate_preflight","outcome":"unsupported",)"
       R"("reason":"native_semantics_unsupported","first_message_index":0,"affected_items":3})",
       warn},
      {"spill_begin", R"({"mode":"disk"})", info},
      {"content_capture_end",
       R"({"role":"response","outcome":"success","bytes":1024,"chunks":2,"read_calls":3,)"
       R"("short_reads":1,"max_chunk_bytes":512})",
       info},
      {"content_capture_end",
       R"({"role":"stream","outcome":"abort","bytes":0,"chunks":0,"read_calls":0,)"
       R"("short_reads":0,"max_chunk_bytes":0,"abort":"integrity_failure"})",
       warn},
      {"integrity_failure", R"({"reason":"digest_mismatch","expected_bytes":10,"actual_bytes":12})", error},
      {"request_execution_failure",
       R"({"request_token":null,"source":"provider","reason":"provider_dns","request":{"raw_body_bytes":10,)"
       R"("canonical_messages":2,"tools":0,"replay_disk_backed":false},"attempt_started":true,)"
       R"("response_started":false,"last_budget_rejection":{"role":"transport_inflight","requested_bytes":1,)"
       R"("stream_live_bytes":2,"stream_limit_bytes":3,"worker_live_bytes":4,"worker_limit_bytes":5,)"
       R"("process_live_bytes":6,"process_limit_bytes":7}})",
       warn},
      {"attempt_preparation_failure",
       R"({"request_token":"$A","source":"body","reason":"other","request":{"raw_body_bytes":0,)"
       R"("canonical_messages":0,"tools":0,"replay_disk_backed":true},"attempt_started":false,)"
       R"("response_started":false,"last_budget_rejection":null})",
       warn},
  };
  testing::expect_golden_lines(lines);
}

// Every line of a daemon's log reads and writes back byte for byte, with its level, and the log holds
// every one of the event's variants.
void expect_shared_log(const std::string& text) {
  const auto log_lines = testing::lines_of(text);
  // A fatal assertion leaves this helper and not the test that called it, so code placed after the
  // call still runs.
  ASSERT_FALSE(log_lines.empty());
  // The transparent comparator lets the set be searched with a string view, without building a
  // std::string for each lookup.
  std::set<std::string, std::less<>> seen_tags;
  for (const auto& log_line : log_lines) {
    // The lines arrive without their line feed. It is put back because encode_jsonl ends its
    // output with one and the comparison below covers the full line.
    const std::string line = log_line + "\n";
    auto record = record::decode_jsonl(line);
    ASSERT_TRUE(record) << line << record.error().text();
    // The reader accepts a record whose level disagrees with its event, so a wrong level in the
    // log would go unnoticed without this comparison.
    EXPECT_EQ(record->level, record->event.level()) << line;
    // The set stores its own copy of the tag, because the decoded record is gone at the end of
    // this pass.
    seen_tags.emplace(record->event.tag());
    auto written = record::encode_jsonl(*record);
    ASSERT_TRUE(written) << line;
    EXPECT_EQ(*written, line);
  }
  // Names the tags that the log lacks, one failure for each, which tells more than a wrong count
  // would.
  for (auto tag : codec::Codec<DiagnosticEvent>::names()) EXPECT_TRUE(seen_tags.contains(tag)) << tag;
  // The loop above accepts a new variant as soon as the log has a line for it. The fixed count
  // does not, so adding or removing a variant means changing this number along with the fixture.
  EXPECT_EQ(seen_tags.size(), 61u);
}

// Neighbouring string literals are joined at compile time, so the build has to define the source
// root as a quoted string without a trailing slash.
const char* const shared_log_fixture =
    NORVANE_TEST_SOURCE_ROOT "/libs/diagnostics/tests/fixtures/shared_log.jsonl";

TEST(SharedLogFixture, EveryVariantReadsAndWritesBackByteForByteWithItsLevel) {
  expect_shared_log(testing::read_file(shared_log_fixture));
}

#ifdef NORVANE_STANDIN_PATH
// The stand-in daemon, another process, leaves the same log in its own role directory; the desktop's reader
// reads it as it reads its own.
TEST(SharedLogFixture, TheStandInDaemonsLogReadsTheSame) {
  testing::TemporaryDirectory scratch;
  // The test creates neither this directory nor the daemon directory below it. Both come from the
  // child, so the modes checked later are the ones the child gave them.
  const std::filesystem::path root = scratch.path() / "diagnostics";
  const std::filesystem::path log = root / "daemon" / "current.jsonl";
  const std::string expected = testing::read_file(shared_log_fixture);
  // Both flags are built before the fork, so the child has nothing to allocate between fork and
  // exec and just passes existing pointers.
  const std::string socket_flag = "--control-socket=" + (scratch.path() / "control.sock").string();
  const std::string log_flag = "--write-shared-log=" + root.string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // If exec fails, _exit ends the forked copy at once, without running the test program's exit
  // handlers or writing its buffered output a second time. The parent then finds the ended child
  // in its polling loop and need not wait for the full limit.
  if (child == 0) {
    ::execl(NORVANE_STANDIN_PATH, NORVANE_STANDIN_PATH, socket_flag.c_str(), log_flag.c_str(),
            "--exit-with-parent", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The log is complete before the stand-in serves; wait for it, or for the stand-in to give up.
  bool child_ended = false;
  int status = 0;
  // With an error_code, file_size does not throw while the file is missing. It returns the largest
  // uintmax_t value, which cannot equal the fixture's size, so polling simply goes on.
  std::error_code ignored;
  // 4000 polls with a pause of 5 ms give the child about 20 seconds. Running out is not a failure
  // by itself; the checks after the loop report what is missing.
  for (int poll = 0; poll < 4000; ++poll) {
    // Size is used as the sign that the log is complete, because it is cheap to ask for on each
    // poll. Whether the bytes are right is settled later by comparing the contents.
    if (std::filesystem::file_size(log, ignored) == expected.size()) break;
    // WNOHANG makes waitpid return 0 while the child runs, so the loop does not block. When it
    // returns the child's id, the child has been reaped and its id may be given to another
    // process.
    if (::waitpid(child, &status, WNOHANG) == child) {
      child_ended = true;
      break;
    }
    ::usleep(5000);
  }
  // A child already reaped in the loop must not be signalled or waited for again. Otherwise it is
  // stopped and reaped here, before the file is read, so it cannot write to the log during the
  // comparison and leaves no zombie.
  if (!child_ended) {
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
  }
  // The word struct is needed here because stat is also the name of the function called on the
  // next line.
  struct stat role {};
  ASSERT_EQ(::stat((root / "daemon").c_str(), &role), 0);
  // The mask drops the file type bits and keeps the nine permission bits. The directory has to be
  // open to its owner alone, and the log file below likewise, without the execute bit.
  EXPECT_EQ(role.st_mode & 0777, 0700u);
  struct stat file {};
  ASSERT_EQ(::stat(log.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  const std::string written = testing::read_file(log);
  // Comparing with the fixture shows any differing byte. The record checks that follow then read
  // the child's own file through the decoder, as the fixture test does with the stored one.
  EXPECT_EQ(written, expected);
  expect_shared_log(written);
}
#endif

// ----- Sidecar control and stage -----

TEST(SidecarControlBody, OutcomeRequiredChecksOptionalPerKey) {
  const std::string_view pinned =
      R"({"phase":"account_pin","outcome":{"failed":{"code":"control_pin_not_applied"}},"elapsed_ms":7,)"
      R"("total_elapsed_ms":90,"budget_ms":5000,"refresh_models":true,"account_ordinal":0,"polls":3,)"
      R"("checks":{"account_index_matches":true,"account_retry_zero":false,"account_model_count":4}})";
  // The polls rows sit on either side of the 32-bit edge: 4294967295 is read and 4294967296 is
  // refused. The checks object has to be present and may be empty; a null inside it counts as
  // absent, but a null in its place is refused, and so is an unknown key inside. Phase names need
  // their exact spelling, so both "controls-read" and "Controls_read" fail.
  testing::event_rows<sidecar_control::SidecarControl>({
      resident_same(pinned),
      resident_same(
          R"({"phase":"catalog_pin","outcome":"entered","elapsed_ms":0,"total_elapsed_ms":0,)"
          R"("budget_ms":0,"refresh_models":false,"polls":4294967295,"checks":{"account_index_matches":)"
          R"(false,"account_retry_zero":true,"persisted_prefix_matches":true,"persisted_retry_zero":true,)"
          R"("persisted_cooling_disabled":true,"account_models_nonempty":true,"account_models_prefixed":)"
          R"(true,"account_model_ids_valid":true,"account_model_count":0,"catalog_missing_count":1}})"),
      // Keys in any order, null checks and a null ordinal read as absent.
      {R"({"checks":{"account_index_matches":null},"polls":1,"refresh_models":false,"budget_ms":5,)"
       R"("total_elapsed_ms":4,"elapsed_ms":3,"account_ordinal":null,"outcome":"completed","phase":"controls_read"})",
       R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,"budget_ms":5,)"
       R"("refresh_models":false,"polls":1,"checks":{}})"},
      resident_refuses(R"({"phase":"controls_read","elapsed_ms":3,"total_elapsed_ms":4,"budget_ms":5,)"
                       R"("refresh_models":false,"polls":1,"checks":{}})"),
      resident_refuses(R"({"phase":"controls_read","outcome":null,"elapsed_ms":3,"total_elapsed_ms":4,)"
                       R"("budget_ms":5,"refresh_models":false,"polls":1,"checks":{}})"),
      resident_refuses(
          R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":1})"),
      resident_refuses(
          R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":1,"checks":null})"),
      resident_refuses(
          R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":1,"checks":{"extra":true}})"),
      resident_refuses(
          R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":4294967296,"checks":{}})"),
      resident_refuses(
          R"({"phase":"controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"account_ordinal":-1,"polls":1,"checks":{}})"),
      resident_refuses(
          R"({"phase":"controls-read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":1,"checks":{}})"),
      resident_refuses(
          R"({"phase":"Controls_read","outcome":"completed","elapsed_ms":3,"total_elapsed_ms":4,)"
          R"("budget_ms":5,"refresh_models":false,"polls":1,"checks":{}})"),
  });
  // The stage's outcome default is its own: a stage without one reads as completed, never with null.
  testing::event_rows<sidecar::SidecarStage>({
      {R"({"stage":"ready_wait","elapsed_ms":10,"restart_generation":0})",
       R"({"stage":"ready_wait","elapsed_ms":10,"restart_generation":0,"outcome":"completed"})"},
      resident_refuses(R"({"stage":"ready_wait","elapsed_ms":10,"restart_generation":0,"outcome":null})"),
  });
}

TEST(SidecarLifecycleAndLease, OptionalKeysLeftOutSignedWidths) {
  // exit_code and signal are signed 32-bit numbers. The accepted row uses both ends of the range,
  // -2147483648 and 2147483647, and the refused rows go one step past each end. A null exit code
  // is dropped when written back instead of being kept as null.
  testing::event_rows<sidecar::SidecarLifecycle>({
      resident_same(R"({"phase":"start","elapsed_ms":0})"),
      resident_same(R"({"phase":"exit","elapsed_ms":1520,"exit_code":-2147483648,"signal":2147483647})"),
      {R"({"phase":"exit","elapsed_ms":5,"exit_code":null})", R"({"phase":"exit","elapsed_ms":5})"},
      resident_refuses(R"({"phase":"exit","elapsed_ms":5,"exit_code":2147483648})"),
      resident_refuses(R"({"phase":"exit","elapsed_ms":5,"signal":-2147483649})"),
      resident_refuses(R"({"phase":"exit","elapsed_ms":5,"exit_code":1.5})"),
      resident_refuses(R"({"phase":"Exit","elapsed_ms":5})"),
  });
  // The stage is optional whatever the result says: "granted" is read without one, and a null
  // stage disappears on writing. An unknown key such as detail is refused, not skipped.
  testing::event_rows<sidecar::CredentialLease>({
      resident_same(R"({"result":"granted"})"),
      {R"({"result":"granted","stage":null})", R"({"result":"granted"})"},
      resident_same(R"({"result":"denied","stage":"pool_empty"})"),
      resident_same(R"({"result":"unknown","stage":"lease_reference_missing"})"),
      resident_refuses(R"({"result":"Granted"})"),
      resident_refuses(R"({"result":"granted","stage":"pool-empty"})"),
      resident_refuses(R"({"result":"granted","detail":1})"),
  });
}

// ----- Model discovery -----

TEST(SidecarModelDiscoveryBody, TaggedObservationStrictVariants) {
  // A key with its value and no braces around the pair, so it can follow other keys. Text that
  // ends with it needs "}}" to close the observation and the body.
  const std::string_view minimal_attempt =
      R"("attempt":{"attempt_id":1,"phase":"credentials","outcome":"entered","elapsed_ms":0,"phase_elapsed_ms":0,)"
      R"("timings":[]})";
  const std::string observed = R"({"observation":{"status":"observed","process_id":1,"evicted_accounts":2,)"
                               R"("retained_first_failure":true,)" +
                               std::string(minimal_attempt) + "}}";
  // The status decides which keys may stand beside it: process_id is refused under "unavailable"
  // and reason under "observed", although both are valid under the other status. A repeated status
  // is refused even when both values agree. Strings joined inside a row are temporaries that live
  // until this whole call has finished, so the views taken of them stay valid while the rows are
  // checked.
  testing::event_rows<sidecar_model_discovery::SidecarModelDiscovery>({
      resident_same(observed),
      // The tag may stand last; it is written first. A null ordinal reads as absent.
      {R"({"account_ordinal":null,"observation":{"reason":"no_attempt","status":"unavailable"}})",
       R"({"observation":{"status":"unavailable","reason":"no_attempt"}})"},
      resident_same(
          R"({"account_ordinal":4294967295,"observation":{"status":"unavailable","reason":"no_attempt"}})"),
      resident_refuses(
          R"({"account_ordinal":4294967296,"observation":{"status":"unavailable","reason":"no_attempt"}})"),
      resident_refuses(R"({"account_ordinal":0})"),
      resident_refuses(R"({"observation":{"reason":"no_attempt"}})"),
      resident_refuses(R"({"observation":{"status":"Unavailable","reason":"no_attempt"}})"),
      resident_refuses(R"({"observation":{"status":1,"reason":"no_attempt"}})"),
      resident_refuses(
          R"({"observation":{"status":"unavailable","status":"unavailable","reason":"no_attempt"}})"),
      resident_refuses(R"({"observation":{"status":"unavailable"}})"),
      resident_refuses(R"({"observation":{"status":"unavailable","reason":"no_attempt","process_id":1}})"),
      resident_refuses(R"({"observation":{"status":"observed","process_id":1,"evicted_accounts":2,)"
                       R"("retained_first_failure":true,"reason":"no_attempt",)" +
                       std::string(minimal_attempt) + "}}"),
      resident_refuses(R"({"observation":{"status":"observed","process_id":1.5,"evicted_accounts":2,)"
                       R"("retained_first_failure":true,)" +
                       std::string(minimal_attempt) + "}}"),
      resident_refuses(R"({"observation":{"status":"observed","process_id":1,"evicted_accounts":-1,)"
                       R"("retained_first_failure":true,)" +
                       std::string(minimal_attempt) + "}}"),
      resident_refuses(R"({"observation":{"status":"observed","process_id":1,"evicted_accounts":2,)"
                       R"("retained_first_failure":true}})"),
  });
  // The attempt and its timings: optional keys left out, "timings" required and written even when empty.
  const auto with_attempt = [](std::string_view attempt) {
    // Puts an attempt object into an otherwise valid observed body, so a refusal in the rows below
    // can be blamed on the attempt. The closing "}}" ends the observation and the body.
    return R"({"observation":{"status":"observed","process_id":1,"evicted_accounts":2,"retained_first_failure":)"
           R"(false,"attempt":)" +
           std::string(attempt) + "}}";
  };
  // The first row holds numeric edges: the largest unsigned 64-bit attempt_id and the largest
  // 16-bit http_status, 65535, with 65536 refused further down. Its zeros for proxy_status and
  // model_count and its false flags are written back, so zero and false are not treated as absent;
  // a null generation_matches is. An entry in timings follows the same strict rules, so one
  // without elapsed_ms or with the reason "Timeout" makes the whole body fail.
  testing::event_rows<sidecar_model_discovery::SidecarModelDiscovery>({
      resident_same(
          with_attempt(R"({"attempt_id":18446744073709551615,"phase":"response","outcome":"failed",)"
                       R"("reason":"http_rejected","elapsed_ms":1,"phase_elapsed_ms":1,"http_status":65535,)"
                       R"("proxy_status":0,"model_count":0,"generation_matches":false,)"
                       R"("registration_epoch_matches":false,"timings":[{"phase":"response",)"
                       R"("outcome":"failed","elapsed_ms":1,"reason":"timeout","model_count":0}]})")),
      {with_attempt(R"({"timings":[],"generation_matches":null,"phase_elapsed_ms":1,"elapsed_ms":1,)"
                    R"("outcome":"discarded","phase":"catalog","attempt_id":1})"),
       with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                    R"("phase_elapsed_ms":1,"timings":[]})")},
      resident_refuses(
          with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                       R"("phase_elapsed_ms":1})")),
      resident_refuses(
          with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                       R"("phase_elapsed_ms":1,"http_status":65536,"timings":[]})")),
      resident_refuses(
          with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                       R"("phase_elapsed_ms":1,"timings":[{"phase":"catalog","outcome":"failed"}]})")),
      resident_refuses(
          with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                       R"("phase_elapsed_ms":1,"timings":[{"phase":"catalog","outcome":"failed",)"
                       R"("elapsed_ms":1,"reason":"Timeout"}]})")),
      resident_refuses(
          with_attempt(R"({"attempt_id":1,"phase":"catalog","outcome":"discarded","elapsed_ms":1,)"
                       R"("phase_elapsed_ms":1,"timings":[],"extra":1})")),
  });
}

// ----- Worker events -----

TEST(WorkerBodies, TokensLeftOutSignedExitCodesStrictKeys) {
  // A null task is dropped on writing. A task that is present has to be a well-formed token, so
  // the plain text "abc" refuses the body.
  testing::event_rows<worker::RunAdmission>({
      resident_same(R"({"outcome":"deferred"})"),
      {R"({"outcome":"admitted","task":null})", R"({"outcome":"admitted"})"},
      resident_refuses(R"({"outcome":"admitted","task":"abc"})"),
  });
  // An exit code and a signal are accepted together with the phase "spawn": the reader checks the
  // keys and number ranges but does not compare them with the phase.
  testing::event_rows<worker::WorkerLifecycle>({
      resident_same(R"({"phase":"spawn"})"),
      resident_same(R"({"phase":"spawn","exit_code":-1,"signal":9})"),
      resident_refuses(R"({"phase":"exit","exit_code":2147483648})"),
      resident_refuses(R"({"phase":"exit","signal":-2147483649})"),
  });
  // Phase and state are not compared either, so "cancel" with "completed" is read. The state
  // itself is required, a second task key is refused even with the same value, and exit_code,
  // valid in a worker_lifecycle body, is unknown here.
  testing::event_rows<worker::TaskLifecycle>({
      resident_same(R"({"phase":"cancel","state":"completed","task":"$A"})"),
      resident_refuses(R"({"phase":"cancel"})"),
      resident_refuses(R"({"phase":"cancel","state":"pending","task":"$A","task":"$A"})"),
      resident_refuses(R"({"phase":"cancel","state":"pending","exit_code":1})"),
  });
  // The input has its keys in reverse and the output has them in the fixed writing order, with the
  // largest unsigned 64-bit value kept exactly. A value that passed through a double would lose
  // its last digits.
  testing::event_rows<worker::InstallCheckEnd>({
      {R"({"elapsed_ms":18446744073709551615,"permission":"not_required","outcome":"skipped","harness":"unknown"})",
       R"({"harness":"unknown","outcome":"skipped","permission":"not_required","elapsed_ms":18446744073709551615})"},
      resident_refuses(R"({"harness":"Claude","outcome":"completed","permission":"granted","elapsed_ms":1})"),
      resident_refuses(
          R"({"harness":"claude","outcome":"completed","permission":"granted","elapsed_ms":-1})"),
      resident_refuses(R"({"harness":"claude","outcome":"completed","elapsed_ms":1})"),
  });
}

// ----- Request timing -----

TEST(RequestTimingBody, NullsWrittenCaptureCountersDefaultToZero) {
  // The last counter is 18446744073709551615, the largest unsigned 64-bit value, so the rows that
  // are written back also prove that a nested duration keeps its full width.
  const std::string_view local =
      R"("local":{"ingress_us":0,"replay_us":0,"parse_us":0,"externalize_us":0,"prevalidate_us":0,"history_us":0,)"
      R"("decision_us":0,"plan_us":0,"prepare_us":0,"stream_us":0,"other_us":18446744073709551615})";
  const std::string_view wait =
      R"("wait":{"client_read_us":0,"decision_us":0,"connect_us":0,"upstream_write_us":0,"upstream_read_us":0,)"
      R"("downstream_write_us":0,"local_work_us":0,"other_us":0})";
  // The head has to end with a comma, because local follows it directly. The second argument holds
  // the inside of the asynchronous object without braces; the closing "}}" ends that object and
  // the body.
  const auto summary = [&](std::string_view head, std::string_view asynchronous) {
    return "{" + std::string(head) + std::string(local) + "," + std::string(wait) + R"(,"asynchronous":{)" +
           std::string(asynchronous) + "}}";
  };
  // These six counters have to be present. A row below leaves out records and is refused, even
  // though it supplies one of the capture counters.
  const std::string_view six =
      R"("records":1,"delivered":1,"dropped":0,"queue_wait_max_us":2,"sink_work_us":3,)"
      R"("after_response_us":4)";
  // The four capture counters come first because that is the order in which they are written. The
  // full text is therefore both a valid input and the expected output for an input holding the six
  // alone.
  const std::string ten = R"("capture_jobs":0,"capture_dropped_jobs":0,"capture_queue_wait_max_us":0,)"
                          R"("capture_work_us":0,)" +
                          std::string(six);
  // This body writes its absent token, protocol and HTTP status as null instead of leaving the
  // keys out, as the worker and sidecar bodies do. A log reader can count on these keys being
  // there.
  const std::string_view nulls =
      R"("request_token":null,"protocol":null,"outcome":"failed","http_status":null,)"
      R"("elapsed_us":0,)";
  // In the first row the input lacks three head keys and four counters; it comes back with three
  // nulls and four zeros. A duplicate is refused even if both values are null, so the reader
  // tracks that a key was seen and not just its value. decision_us is known in local and wait but
  // refused in asynchronous, as each object has its own key list, and elapsed_ms does not pass for
  // elapsed_us.
  testing::event_rows<request_timing::RequestTimingSummary>({
      {summary(R"("outcome":"failed","elapsed_us":0,)", six), summary(nulls, ten)},
      resident_same(summary(nulls, ten)),
      resident_same(
          summary(R"("request_token":"$A","protocol":"unknown","outcome":"timeout","http_status":65535,)"
                  R"("elapsed_us":18446744073709551615,)",
                  ten)),
      resident_refuses(summary(R"("outcome":"failed","http_status":65536,"elapsed_us":0,)", ten)),
      resident_refuses(summary(R"("outcome":"failed","http_status":200.5,"elapsed_us":0,)", ten)),
      resident_refuses(summary(R"("outcome":"failed","elapsed_us":-1,)", ten)),
      resident_refuses(summary(R"("outcome":"failed","elapsed_ms":0,)", ten)),
      resident_refuses(summary(R"("outcome":"failed","protocol":null,"protocol":null,"elapsed_us":0,)", ten)),
      resident_refuses(summary(R"("outcome":"failed","elapsed_us":0,)",
                               R"("capture_jobs":0,"delivered":1,"dropped":0,"queue_wait_max_us":2,)"
                               R"("sink_work_us":3,"after_response_us":4)")),
      resident_refuses(summary(R"("outcome":"failed","elapsed_us":0,)", ten + R"(,"decision_us":1)")),
      resident_refuses(summary(R"("outcome":"failed","elapsed_us":0,)", ten + R"(,"capture_jobs":1)")),
  });
}

// ----- Native routing evidence, projection, execution failure -----

TEST(NullWrittenBodies, AbsentKeysWrittenAsNullNestedRecordsStrict) {
  const std::string_view routing_tail =
      R"("track_history":false,"origin":"observed","turn_applied":false,"checkpoint_applied":false,)"
      R"("compression_applied":false,"identity_conflict":false,"projection":"peer_unavailable")";
  // The tail carries the required keys that the rows do not vary, so the head has to end with a
  // comma. Rows that break a tail key cannot use this helper and spell out the whole body.
  const auto routing = [&](std::string_view head) {
    return "{" + std::string(head) + std::string(routing_tail) + "}";
  };
  // The written form for a body without tokens or adapter. It doubles as the expected output for
  // the shorter input that leaves those three keys out.
  const std::string routing_nulls =
      routing(R"("request_token":null,"context_token":null,"header":"missing","adapter":null,)");
  // The adapter may be null or absent, but once present it needs its four keys and takes no
  // others. Its version is an 8-bit number: 255 is read in the golden lines and 256 is refused
  // here. The agent has to be spelled "open_code", so "opencode" fails, and track_history takes a
  // JSON boolean, not the number 1.
  testing::event_rows<native_routing::NativeRoutingEvidence>({
      resident_same(routing_nulls),
      {routing(R"("header":"missing",)"), routing_nulls},
      resident_refuses(routing(R"("header":"Missing",)")),
      resident_refuses(routing(R"("header":"missing","adapter":{"version":256,"agent":"pi","purpose":"main",)"
                               R"("disposition":"applied"},)")),
      resident_refuses(
          routing(R"("header":"missing","adapter":{"version":1,"agent":"opencode","purpose":"main",)"
                  R"("disposition":"applied"},)")),
      resident_refuses(
          routing(R"("header":"missing","adapter":{"version":1,"agent":"pi","purpose":"main"},)")),
      resident_refuses(routing(R"("header":"missing","adapter":{"version":1,"agent":"pi","purpose":"main",)"
                               R"("disposition":"applied","extra":1},)")),
      resident_refuses(R"({"header":"missing","track_history":1,"origin":"observed","turn_applied":false,)"
                       R"("checkpoint_applied":false,"compression_applied":false,"identity_conflict":false,)"
                       R"("projection":"wire"})"),
      resident_refuses(
          R"({"header":"missing","track_history":false,"origin":"unobserved","turn_applied":false,)"
          R"("checkpoint_applied":false,"compression_applied":false,"identity_conflict":false,)"
          R"("projection":"wire"})"),
      resident_refuses(R"({"header":"missing","origin":"wire","turn_applied":false,)"
                       R"("checkpoint_applied":false,"compression_applied":false,"identity_conflict":false,)"
                       R"("projection":"wire"})"),
  });

  // Four members can be absent here and are then written as null: the two tokens, the first
  // message index and the affected item count.
  const std::string_view projection_nulls =
      R"({"request_token":null,"binding_token":null,"ingress_protocol":"anthropic_messages",)"
      R"("upstream_protocol":"open_ai_chat","stage":"attempt_materialization","outcome":"declared_loss",)"
      R"("reason":"message_phase_omitted","first_message_index":null,"affected_items":null})";
  // The reason is not one of the optional members, so leaving it out and giving null are both
  // refused. A token that is present has to be well formed, which "abc" is not.
  testing::event_rows<request_projection::RequestProjection>({
      resident_same(projection_nulls),
      {R"({"ingress_protocol":"anthropic_messages","upstream_protocol":"open_ai_chat",)"
       R"("stage":"attempt_materialization","outcome":"declared_loss","reason":"message_phase_omitted"})",
       projection_nulls},
      resident_refuses(R"({"ingress_protocol":"anthropic_messages","upstream_protocol":"open_ai_chat",)"
                       R"("stage":"attempt_materialization","outcome":"declared_loss"})"),
      resident_refuses(R"({"ingress_protocol":"anthropic_messages","upstream_protocol":"open_ai_chat",)"
                       R"("stage":"attempt_materialization","outcome":"declared_loss","reason":null})"),
      resident_refuses(R"({"request_token":"abc","ingress_protocol":"anthropic_messages",)"
                       R"("upstream_protocol":"open_ai_chat","stage":"attempt_materialization",)"
                       R"("outcome":"declared_loss","reason":"message_phase_omitted"})"),
  });

  // The fragment includes its key, so a row can swap the whole member for "request":null or for a
  // request with one bad field.
  const std::string_view shape = R"("request":{"raw_body_bytes":0,"canonical_messages":0,"tools":0,)"
                                 R"("replay_disk_backed":false})";
  // The three parts are joined without separators: the head has to end with a comma and the tail
  // has to start with one.
  const auto failure = [&](std::string_view head, std::string_view request, std::string_view tail) {
    return "{" + std::string(head) + std::string(request) + std::string(tail) + "}";
  };
  // response_started is true here while attempt_started is false, and the body is still accepted.
  // The reader takes the two flags as given and does not compare them.
  const std::string failure_nulls =
      failure(R"("request_token":null,"source":"lifecycle","reason":"deadline",)", shape,
              R"(,"attempt_started":false,"response_started":true,)"
              R"("last_budget_rejection":null)");
  // last_budget_rejection may be null or absent, but a present one has to be complete: a role and
  // requested_bytes without the live and limit counts are refused. The request shape is required
  // and strict, so null, a negative tools count or a missing replay_disk_backed fails the body.
  // The last row repeats request_token, once in the head and once in the tail, to show that
  // duplicates are found when they are not neighbours.
  testing::event_rows<request_failure::RequestExecutionFailure>({
      resident_same(failure_nulls),
      {failure(R"("source":"lifecycle","reason":"deadline",)", shape,
               R"(,"attempt_started":false,"response_started":true)"),
       failure_nulls},
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline",)", shape,
                               R"(,"attempt_started":1,"response_started":true)")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"Deadline",)", shape,
                               R"(,"attempt_started":false,"response_started":true)")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline",)", R"("request":null)",
                               R"(,"attempt_started":false,"response_started":true)")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline",)",
                               R"("request":{"raw_body_bytes":0,"canonical_messages":0,"tools":-1,)"
                               R"("replay_disk_backed":false})",
                               R"(,"attempt_started":false,"response_started":true)")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline",)",
                               R"("request":{"raw_body_bytes":0,"canonical_messages":0,"tools":0})",
                               R"(,"attempt_started":false,"response_started":true)")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline",)", shape,
                               R"(,"attempt_started":false,"response_started":true,"last_budget_rejection":)"
                               R"({"role":"retry","requested_bytes":0}})")),
      resident_refuses(failure(R"("source":"lifecycle","reason":"deadline","request_token":null,)", shape,
                               R"(,"request_token":null,"attempt_started":false,"response_started":true)")),
  });
}

// ----- Content capture -----

TEST(ContentCaptureBodies, AbortLeftOutWhenAbsentCountersFullWidth) {
  // bytes holds the largest unsigned 64-bit value, so rows built from this fragment check that it
  // survives reading and writing. The row with 18446744073709551616, one more, has to be refused
  // and not wrapped to zero.
  const std::string_view counters =
      R"("bytes":18446744073709551615,"chunks":0,"read_calls":0,"short_reads":0,"max_chunk_bytes":0)";
  // The counters stand in the middle because abort is written after them. The tail is either empty
  // or starts with its own comma.
  const auto capture = [&](std::string_view head, std::string_view tail) {
    return "{" + std::string(head) + std::string(counters) + std::string(tail) + "}";
  };
  // Outcome and abort reason are not compared: "success" with a reason and "abort" without one are
  // both read. A null reason is dropped on writing, yet it still counts as seen, so a second abort
  // key after it is refused. The number 1.0 is refused for bytes although its value is whole,
  // because the text has to be an integer.
  testing::event_rows<content::ContentCaptureEnd>({
      resident_same(capture(R"("role":"backing","outcome":"success",)", R"(,"abort":"other")")),
      resident_same(capture(R"("role":"backing","outcome":"abort",)", "")),
      {capture(R"("role":"backing","outcome":"abort",)", R"(,"abort":null)"),
       capture(R"("role":"backing","outcome":"abort",)", "")},
      resident_refuses(capture(R"("role":"backing","outcome":"abort",)", R"(,"abort":"unknown")")),
      resident_refuses(capture(R"("role":"backing","outcome":"abort",)", R"(,"abort":null,"abort":"other")")),
      resident_refuses(capture(R"("role":"Backing","outcome":"abort",)", "")),
      resident_refuses(R"({"role":"backing","outcome":"abort","bytes":18446744073709551616,"chunks":0,)"
                       R"("read_calls":0,"short_reads":0,"max_chunk_bytes":0})"),
      resident_refuses(R"({"role":"backing","outcome":"abort","bytes":1.0,"chunks":0,)"
                       R"("read_calls":0,"short_reads":0,"max_chunk_bytes":0})"),
      resident_refuses(
          R"({"role":"backing","outcome":"abort","bytes":1,"chunks":0,"read_calls":0,"short_reads":0})"),
  });
  // The mode is required and has to match in case, so null and "Disk" are refused, as is an extra
  // key beside a valid mode.
  testing::event_rows<content::SpillBegin>({
      resident_same(R"({"mode":"memory"})"),
      resident_refuses(R"({"mode":null})"),
      resident_refuses(R"({"mode":"Disk"})"),
      resident_refuses(R"({"mode":"disk","extra":1})"),
  });
  // The counts are not checked against the reason: "backing_shorter_than_declared" is read with 1
  // byte expected and 2 found. Both counts have to be present, even for "io", where the accepted
  // row has zero for each.
  testing::event_rows<content::IntegrityFailure>({
      resident_same(R"({"reason":"io","expected_bytes":0,"actual_bytes":0})"),
      resident_same(R"({"reason":"backing_shorter_than_declared","expected_bytes":1,"actual_bytes":2})"),
      resident_refuses(R"({"reason":"io","expected_bytes":0})"),
  });
}

}  // namespace
}  // namespace norvane_diagnostics::event
