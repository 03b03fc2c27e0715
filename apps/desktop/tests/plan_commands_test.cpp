// The operation observation, plan name, plan editor and reference refresh commands through the dispatcher,
// against the stand-in daemon the session start spawns, its catalogue and answers written by each test.

#include "norvane/desktop/commands/plan_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "desktop_test_support.hpp"
#include "command_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/commands/session_commands.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;

// Shared by lookup_reply and set_pending, so the operation the daemon reports carries the digest
// the session is waiting for.
const std::string operation_digest = "sha256:" + std::string(64, 'a');
// Serves both as the pending operation's idempotency key and as the key under which its model
// inputs are kept.
const std::string pending_key(64, 'k');

// Replaces the first occurrence only. If `from` is missing, the test is marked as failed and the
// text comes back unchanged, so a fixture whose wording has changed is noticed here and not in
// some later comparison.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The plan "plan-a" at head revision 4 under `name`, on the route the stand-in's content preview keeps.
std::string plan_status(std::string_view name) {
  // The route's digest is computed from the stored plan instead of being written out, and is used
  // below both as the editable and as the materialized route.
  const std::string route(
      norvane_domain::testing::stored_classified_plan(1).build()->body().materialized_route_digest.text());
  // Just the display name differs from the sample. `name` goes in unescaped, so it must not hold
  // quotes or backslashes.
  const std::string desired =
      replaced(std::string(norvane_domain::testing::sample_plan_authoring), R"("display_name":"Plan")",
               R"("display_name":")" + std::string(name) + '"');
  return R"({"protocol_advice":{"supported":[],"native":[]},"agent_plan_id":"plan-a","desired":)" + desired +
         R"(,"head":{"reference":{"workspace_id":"personal/default","plan_id":"plan-a","content_revision":4,)"
         R"("content_digest":"sha256:c"},"head_revision":4,"model_alias":"plan-1","status":"enabled"},)"
         R"("editable_route_digest":")" +
         route + R"(","agent_plan_revision":1,"model_alias":"plan-1","materialized_route_digest":")" + route +
         R"(","publication":{"revision":1,"digest":"sha256:p"},"execution":"ready","revisions":{"target":1}})";
}

// A catalogue page holding only that plan, as a scripted answer of "ListAgentPlanCatalog".
std::string catalogue_page(std::string_view name) {
  return R"({"data":{"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[)" + plan_status(name) +
         "]}}";
}

// A state whose catalogue holds the plan under "Slow lane", with `more` members after it.
std::string state_with_plan(std::string_view more = "") {
  // `more` is raw JSON that must begin with a comma, as in ,"delays":{...}, because it follows the
  // "catalog" member directly.
  return R"({"catalog":{"plans":[)" + plan_status("Slow lane") + "]}" + std::string(more) + "}";
}

// A scripted answer of "FindOperationByIdempotency": the pending operation at `sequence` in `state`.
std::string lookup_reply(std::uint64_t sequence, std::string_view state = "running") {
  // The digest is always reported as matching; what a test varies is the sequence and the state.
  return R"({"data":{"operation":{"operation_id":"op-1","state":")" + std::string(state) +
         R"(","sequence":)" + std::to_string(sequence) + R"(,"cancellable":false,"accepted_digest":")" +
         operation_digest + R"(","safe_error_code":null},"digest_matches":true}})";
}

class PlanCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  PlanCommandsTest()
      : StandinCommandTest([](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
          // The session commands are bound as well, since these tests also take a desktop_snapshot
          // between plan commands.
          norvane_desktop::commands::bind_session_commands(dispatcher, frame);
          norvane_desktop::commands::bind_plan_commands(dispatcher, frame);
        }) {}

  // Starts the session on the stand-in with `standin_state`; `shows` is whether the main window can be shown
  // a confirmation (one it cannot be shown counts as declined).
  void start(const std::string& standin_state = "{}", bool shows = true) {
    // `shown` is passed by address and counts the attempts to show a confirmation, including those
    // that fail.
    start_standin(standin_state, main_and_settings(true, shows, &shown),
                  norvane_desktop::testing::standin_start(), diagnostics.context().handle());
  }

  static boost::json::object rename_input(std::string_view name, std::string_view language = "en") {
    return {{"input", {{"plan_id", "plan-a"}, {"display_name", name}, {"language", language}}}};
  }
  static boost::json::object restore_input() {
    return {{"input", {{"plan_id", "plan-a"}, {"language", "en"}}}};
  }

  // Makes the session wait on an operation under `pending_key`.
  void set_pending() {
    // The lock is held until the function returns, so the session never shows a half-filled
    // pending operation.
    auto lock = frame->lock_session();
    ASSERT_TRUE(lock);
    norvane_product_session::operation_observation::SubmittedOperation pending;
    // Written straight into the session, without any apply: the daemon knows of this operation
    // just through the replies a test scripts.
    pending.plan_id = "plan-a";
    pending.operation_kind = "ApplyAgentPlanChange";
    pending.idempotency_key = pending_key;
    pending.accepted_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(operation_digest);
    lock->session()->pending = pending;
  }

  // The payloads of the requests of `operation` the daemon received, in order; all requests when empty.
  std::vector<json::Value> requests(std::string_view operation = {}) const { return payloads(operation); }

  // The action events, each as a short line; an end with its elapsed time apart.
  struct ActionTrail {
    // Elapsed times differ from run to run; with them kept out, the lines can be compared exactly.
    std::vector<std::string> lines;
    std::vector<std::uint64_t> elapsed;
  };
  ActionTrail action_trail() const {
    ActionTrail trail;
    // The lines keep the order of recording, and events of other kinds are passed over, so an
    // index into `lines` counts action events alone.
    for (const auto& record : diagnostics.records()) {
      if (const auto* preview = std::get_if<control::PreviewEvent>(&record.event)) {
        trail.lines.push_back("preview " + json::codec::to_compact(*preview));
      } else if (const auto* shown_event = std::get_if<control::ConfirmationEvent>(&record.event)) {
        trail.lines.push_back("confirmation " + json::codec::to_compact(*shown_event));
      } else if (const auto* apply = std::get_if<control::ApplyEvent>(&record.event)) {
        trail.lines.push_back("apply " + json::codec::to_compact(*apply));
      } else if (const auto* end = std::get_if<control::ActionEnd>(&record.event)) {
        trail.lines.push_back("end " + json::codec::to_compact(end->operation) + " " +
                              json::codec::to_compact(end->result));
        trail.elapsed.push_back(end->elapsed_ms);
      }
    }
    return trail;
  }

  std::atomic<int> shown{0};
};

TEST_F(PlanCommandsTest, FrameFailuresOfStopObservingAreBareCodesAndOfTheOthersObjects) {
  // The quoted codes are the compact JSON of a bare string, the form of stop_observing; the other
  // commands answer with an object. The last row is the fourth without its language, and the
  // missing argument wins over the denied window.
  const FrameRefusal cases[] = {
      {false, "settings", "stop_observing", {}, R"("WINDOW_DENIED")"},
      {false, "gone", "stop_observing", {}, R"("WINDOW_DENIED")"},
      {false, "settings", "observe_operation", {}, native("WINDOW_DENIED")},
      {false, "settings", "refresh_route_references", {{"language", "en"}}, native("WINDOW_DENIED")},
      {true, "main", "stop_observing", {}, R"("RESIDENT_UNAVAILABLE")"},
      {true, "main", "observe_operation", {}, native("RESIDENT_UNAVAILABLE")},
      {true, "main", "preview_rename", rename_input("Fast lane"), native("RESIDENT_UNAVAILABLE")},
      // The argument is read before anything else.
      {false,
       "settings",
       "refresh_route_references",
       {},
       '"' + bridge::missing_argument_text("refresh_route_references", "language") + '"'},
  };
  expect_frame_refusals(cases, [this] { start(); });
}

TEST_F(PlanCommandsTest, WithoutAPendingOperationAPollIsNullAlsoWhenStopped) {
  start();
  EXPECT_EQ(text(call("observe_operation")), "null");
  // Stopping twice must give the same answer as stopping once.
  for (int repeat = 0; repeat < 2; ++repeat) {
    const auto stopped = call("stop_observing");
    EXPECT_TRUE(stopped.succeeded);
    EXPECT_EQ(text(stopped), "null");
  }
  // With nothing pending the poll answers null before it looks at the stop; OBSERVATION_STOPPED
  // needs a pending operation.
  EXPECT_EQ(text(call("observe_operation")), "null");
  // The stop is remembered even though there was nothing to observe.
  EXPECT_TRUE(product_session().observation.stopped);
  EXPECT_EQ(product_session().observation.last_sequence, std::nullopt);
  // Stopping tells the daemon nothing.
  EXPECT_TRUE(requests("FindOperationByIdempotency").empty());
}

TEST_F(PlanCommandsTest, PollsFollowThePendingOperationUntilStoppedAndASnapshotRestartsThem) {
  // One reply for each of the six polls below, in order: 3, 5, 5, 5, 6, 4. The fourth goes to the
  // poll made after the stop.
  start(R"({"replies":{"FindOperationByIdempotency":[)" + lookup_reply(3) + "," + lookup_reply(5) + "," +
        lookup_reply(5) + "," + lookup_reply(5) + "," + lookup_reply(6) + "," + lookup_reply(4) + "]}}");
  set_pending();
  // `mark` is the session's last answered sequence after the step. A repeated 5 is accepted, a
  // stop and the refused poll after it leave the mark at 5, and the snapshot clears it so that 6
  // is accepted. The final 4 lies below 6 and is refused without moving the mark.
  const struct {
    std::string step;  // "poll", "stop" or "snapshot"
    std::string expected;
    std::optional<std::uint64_t> mark;
  } steps[] = {
      {"poll", "3", 3},
      {"poll", "5", 5},
      {"poll", "5", 5},
      {"stop", "null", 5},
      {"poll", native("OBSERVATION_STOPPED"), 5},
      {"snapshot", "", std::nullopt},
      {"poll", "6", 6},
      // Below what the pending operation recorded: the lookup itself refuses it.
      {"poll", native("OPERATION_SNAPSHOT_STALE"), 6},
  };
  for (const auto& row : steps) {
    SCOPED_TRACE(row.step + " " + row.expected);
    if (row.step == "poll") {
      const auto answer = call("observe_operation");
      // A failure is an object and begins with a brace; any other expected value of a poll is the
      // sequence number to put into the snapshot.
      if (row.expected.starts_with("{")) {
        EXPECT_EQ(text(answer), row.expected);
      } else {
        ASSERT_TRUE(answer.succeeded) << text(answer);
        EXPECT_EQ(text(answer), R"({"operation_id":"op-1","state":"running","sequence":)" + row.expected +
                                    R"(,"cancellable":false,"accepted_digest":")" + operation_digest +
                                    R"(","safe_error_code":null})");
      }
    } else if (row.step == "stop") {
      EXPECT_EQ(text(call("stop_observing")), row.expected);
    } else {
      ASSERT_TRUE(call("desktop_snapshot").succeeded);
    }
    EXPECT_EQ(product_session().observation.last_sequence, row.mark);
  }
  // The stopped poll still recorded what the lookup found.
  EXPECT_EQ(product_session().pending->after_sequence, 6u);
  // The poll refused after the stop asked the daemon too, while the stop and the snapshot made no
  // lookup.
  EXPECT_EQ(requests("FindOperationByIdempotency").size(), 6u);
}

TEST_F(PlanCommandsTest, AClosedWindowLeavesTheObservationGoing) {
  start(R"({"replies":{"FindOperationByIdempotency":[)" + lookup_reply(3) + "," + lookup_reply(4) + "]}}");
  set_pending();
  ASSERT_TRUE(call("observe_operation").succeeded);
  {
    // The slot is locked just for this step; the block releases it before the next command runs.
    auto lock = frame->lock_slot();
    state->session->session->on_window_closed();
  }
  const auto answer = call("observe_operation");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  // The second reply was fetched and answered, so closing the window did not act as a stop.
  EXPECT_EQ(answer.body.as_object().at("sequence"), 4);
}

TEST_F(PlanCommandsTest, AFinishedOperationIsAnsweredWhenItsInputsCannotBeReleased) {
  // The host takes the input, then refuses its release.
  ::setenv("NORVANE_STANDIN_CHANNEL", "accept,refuse", 1);
  // Started after the variable is set, because a spawned process receives the environment as it is
  // at that moment.
  start(R"({"replies":{"FindOperationByIdempotency":[)" + lookup_reply(7, "succeeded") + "]}}");
  set_pending();
  const norvane_application_api::compute_change::ComputeCandidateRefV2 registered{
      "candidate/native/" + std::string(64, 'c'), 1};
  {
    // Registering takes the channel's first answer, "accept". That leaves "refuse" for the release
    // that the finished operation sets off in the poll below.
    auto lock = frame->lock_session();
    ASSERT_TRUE(lock->session()->authority->register_input(
        registered, norvane_product_session::authority::SecretText("secret")));
    // The session finds an operation's inputs by its idempotency key, so they are filed under the
    // key that set_pending used.
    lock->session()->pending_model_inputs[pending_key] = {registered};
  }
  const auto answer = call("observe_operation");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  // A refused release must not hide the result: the operation is over whatever becomes of its
  // inputs.
  EXPECT_EQ(answer.body.as_object().at("state"), "succeeded");
  EXPECT_EQ(product_session().observation.last_sequence, 7u);
  // The host refused the release: the inputs stay for a later lookup or the session's end.
  EXPECT_TRUE(product_session().pending_model_inputs.contains(pending_key));
}

TEST_F(PlanCommandsTest, RenameAndRestoreRefusalsComeBeforeTheirDaemonCalls) {
  // `reaches_daemon` tells where each refusal is decided. The current name is known from the
  // daemon's catalogue, so that case has to ask; the language, the missing restore entry and the
  // open confirmation are settled within the desktop.
  const struct {
    std::string name;
    bool gate_open;
    std::string command;
    boost::json::object arguments;
    std::string expected;
    bool reaches_daemon;
  } cases[] = {
      {"upper-case language", false, "preview_rename", rename_input("Fast lane", "EN"), "INVALID_LANGUAGE",
       false},
      {"the current name", false, "preview_rename", rename_input("Slow lane"), "NAME_UNCHANGED", true},
      {"no restore entry", false, "preview_restore_name", restore_input(), "PREVIOUS_NAME_UNAVAILABLE",
       false},
      {"another confirmation open", true, "preview_rename", rename_input("Fast lane"),
       "CONFIRMATION_ALREADY_OPEN", false},
  };
  start(state_with_plan());
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::optional<norvane_product_session::confirmation::ConfirmationPermit> held;
    // Holding the permit keeps a confirmation open while the command runs. The session lock is a
    // temporary that ends with this statement, so it is not held during the call.
    if (row.gate_open) held = frame->lock_session()->session()->confirmation.begin().value();
    const std::size_t before = requests().size();
    const auto answer = call(row.command, row.arguments);
    EXPECT_EQ(text(answer), native(row.expected));
    EXPECT_TRUE(requests("PreviewAgentPlanChange").empty());
    // With no operation named, requests() returns them all, so any request made by the command
    // shows up here.
    EXPECT_EQ(requests().size() > before, row.reaches_daemon);
    if (held) {
      // Giving the permit back changes the session's confirmation state, so it is done under the
      // session lock, as taking it was.
      auto lock = frame->lock_session();
      held.reset();
    }
  }
  // A failed preview ends the action with no event beyond its begin.
  const auto trail = action_trail();
  EXPECT_TRUE(trail.elapsed.empty());
  // One line per case: the begin is recorded even when the language is refused at once.
  EXPECT_EQ(trail.lines.size(), std::size(cases));
}

TEST_F(PlanCommandsTest, ARenameIsAppliedWithoutADialogAndItsActionIsTimedFromTheCommandsStart) {
  start(state_with_plan(R"(,"delays":{"PreviewAgentPlanChange":300})"));
  const auto answer = call("preview_rename", rename_input("Fast lane"));
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto& outcome = answer.body.as_object();
  // The outcome stays "submitted" even when the operation it carries has already succeeded.
  EXPECT_EQ(outcome.at("state"), "submitted");
  EXPECT_EQ(outcome.at("operation").as_object().at("state"), "succeeded");
  EXPECT_EQ(shown.load(), 0);
  EXPECT_EQ(requests("ApplyAgentPlanChange").size(), 1u);

  const auto trail = action_trail();
  // The whole trail of an applied action without a confirmation: five lines, with the plan's head
  // revision 4 from the preview's end onwards.
  EXPECT_EQ(trail.lines, (std::vector<std::string>{
                             R"(preview {"operation":"rename","phase":"begin"})",
                             R"(preview {"operation":"rename","phase":"end","revision":4})",
                             R"(apply {"operation":"rename","phase":"begin","revision":4})",
                             R"(apply {"operation":"rename","phase":"end","revision":4,"result":"applied"})",
                             R"(end "rename" "applied")",
                         }));
  // Checked first, as the next expectation reads the first element.
  ASSERT_EQ(trail.elapsed.size(), 1u);
  // The preview's delay lies inside the action.
  EXPECT_GE(trail.elapsed[0], 300u);
}

TEST_F(PlanCommandsTest, ARestoreGoesBackToThePreviousNameAndASecondOneForwardAgain) {
  // The catalogue as each preview reads it: the name changes only as the applies change it.
  start(state_with_plan(R"(,"replies":{"ListAgentPlanCatalog":[)" + catalogue_page("Slow lane") + "," +
                        catalogue_page("Fast lane") + "," + catalogue_page("Slow lane") + "]}"));
  // The applied name and the stored one swap places each time: renaming to "Fast lane" stores
  // "Slow lane", restoring that stores "Fast lane", and restoring once more brings "Fast lane"
  // back.
  const struct {
    std::string command;
    boost::json::object arguments;
    std::string applied_name;
    std::string restore_entry;
  } steps[] = {
      {"preview_rename", rename_input("Fast lane"), "Fast lane", "Slow lane"},
      {"preview_restore_name", restore_input(), "Slow lane", "Fast lane"},
      {"preview_restore_name", restore_input(), "Fast lane", "Slow lane"},
  };
  for (std::size_t index = 0; index < std::size(steps); ++index) {
    const auto& row = steps[index];
    SCOPED_TRACE(index);
    const auto answer = call(row.command, row.arguments);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(answer.body.as_object().at("state"), "submitted");
    const auto applies = requests("ApplyAgentPlanChange");
    // One daemon serves all three steps, so the applies add up.
    ASSERT_EQ(applies.size(), index + 1);
    EXPECT_EQ(std::string(applies.back()
                              .as_object()
                              .at("change")
                              .as_object()
                              .at("editor")
                              .as_object()
                              .at("display_name")
                              .as_string()),
              row.applied_name);
    // The plan's entry is replaced and not added to, so there is never more than one after a step.
    ASSERT_EQ(product_session().restore_names.size(), 1u);
    EXPECT_EQ(product_session().restore_names[0].previous_name, row.restore_entry);
  }
  const auto trail = action_trail();
  // The rename leaves five lines, 0 to 4, so index 5 is the first line of the restore that follows
  // it.
  EXPECT_EQ(trail.lines[5], R"(preview {"operation":"restore_name","phase":"begin"})");
}

TEST_F(PlanCommandsTest, AnEditorActionDeclinedInThePageIsCancelledBeforeItsApply) {
  // The main window cannot be shown a confirmation, which counts as the user declining.
  start(state_with_plan(), false);
  // The expected head revision 4 is the one plan_status gives the plan; the draft revision is
  // null.
  boost::json::object input{{"action", "disable"},
                            {"plan_id", "plan-a"},
                            {"draft_id", "d1"},
                            {"expected_head_revision", 4},
                            {"expected_draft_revision", nullptr},
                            {"editor", json::parse(norvane_domain::testing::sample_plan_editor).value()},
                            {"language", "en"}};
  const auto answer = call("preview_plan_editor", {{"input", input}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  // Declining is a successful answer that carries no operation, so the page can tell it from a
  // failure.
  EXPECT_EQ(text(answer), R"({"state":"cancelled_before_apply","operation":null})");
  // The failed attempt to show the confirmation is counted, which proves that the command did ask.
  EXPECT_EQ(shown.load(), 1);
  EXPECT_TRUE(requests("ApplyAgentPlanChange").empty());
  // The permit must be given back after a decline, or the next confirmation would be refused as
  // already open.
  EXPECT_FALSE(product_session().confirmation.is_open());
  const auto trail = action_trail();
  // Must stop the test when the count is wrong, as lines up to index 6 are read below.
  ASSERT_EQ(trail.lines.size(), 7u) << ::testing::PrintToString(trail.lines);
  EXPECT_EQ(trail.lines[0], R"(preview {"operation":"plan_editor","phase":"begin"})");
  EXPECT_EQ(trail.lines[2], R"(confirmation {"operation":"plan_editor","phase":"shown"})");
  EXPECT_EQ(trail.lines[3], R"(confirmation {"operation":"plan_editor","phase":"result","accepted":false})");
  EXPECT_EQ(trail.lines[6], R"(end "plan_editor" "denied")");
}

TEST_F(PlanCommandsTest, ReferenceRefreshRefusals) {
  // "fr" has the form of a language but is refused like "EN", whereas "zh" gets as far as the
  // preview. A schema that is another string is PREVIEW_INVALID, while a schema that is a number
  // cannot be read at all and is RESPONSE_DATA_INVALID. With mutations unavailable, no preview is
  // requested.
  const struct {
    std::string name;
    std::string state;
    std::string language;
    std::string expected;
    std::size_t previews;
  } cases[] = {
      {"upper case", "{}", "EN", "INVALID_LANGUAGE", 0},
      {"another language", "{}", "fr", "INVALID_LANGUAGE", 0},
      {"empty", "{}", "", "INVALID_LANGUAGE", 0},
      {"another preview schema", R"({"plan_preview":{"schema":"norvane.publication-checkpoint-preview/v2"}})",
       "en", "PREVIEW_INVALID", 1},
      {"not a checkpoint preview", R"({"plan_preview":{"schema":7}})", "zh", "RESPONSE_DATA_INVALID", 1},
      {"mutations unavailable",
       R"({"service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"r",)"
       R"("recovery_ready":true,"mutation_available":false,"gateway":"ready","active_publication":null,)"
       R"("revisions":{"target":0}}})",
       "en", "TRUSTED_AUTHORITY_UNAVAILABLE", 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start(row.state);
    ASSERT_TRUE(frame->lock_session());
    // Counted once the session is there, so requests made while starting are not taken for the
    // command's.
    const std::size_t before = requests().size();
    const auto answer = call("refresh_route_references", {{"language", row.language}});
    EXPECT_EQ(text(answer), native(row.expected));
    EXPECT_EQ(requests("PreviewAgentPlanChange").size(), row.previews);
    // The language is refused before the daemon is asked anything.
    if (row.expected == "INVALID_LANGUAGE") {
      EXPECT_EQ(requests().size(), before);
    }
    EXPECT_TRUE(requests().empty() || requests("GetClientServiceStatus").size() <= 1);
    EXPECT_FALSE(product_session().confirmation.is_open());
    // Ends this row's session by hand, because the next row starts another with its own state. The
    // framework calls TearDown again after the test, so it has to bear a repeated call. Removing
    // the log makes the next row's counts start at zero.
    TearDown();
    std::filesystem::remove(request_log());
  }
}

TEST_F(PlanCommandsTest, AReferenceRefreshIsSubmittedAndARepeatWaitsWhileItRuns) {
  // The apply is answered with an operation still running, which leaves it pending for the second
  // half of the test.
  start(R"({"apply_state":"running"})");
  const auto answer = call("refresh_route_references", {{"language", "zh"}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("state"), "submitted");
  EXPECT_EQ(shown.load(), 0);
  const auto previews = requests("PreviewAgentPlanChange");
  ASSERT_EQ(previews.size(), 1u);
  // The change holds its schema alone: a refresh names no plan and sends no editor content, nor
  // does the language go to the daemon here.
  EXPECT_EQ(json::to_compact(previews[0]),
            R"({"change":{"schema":"norvane.publication-checkpoint-change/v1"}})");
  const auto applies = requests("ApplyAgentPlanChange");
  ASSERT_EQ(applies.size(), 1u);
  const auto& apply = applies[0].as_object();
  EXPECT_EQ(json::to_compact(apply.at("change")), R"({"schema":"norvane.publication-checkpoint-change/v1"})");
  EXPECT_EQ(std::string(apply.at("accept_digest").as_string()), "sha256:" + std::string(64, '1'));
  // Revision 11 is also what the preview's end event reports below, so the apply is bound to the
  // state that was previewed.
  EXPECT_EQ(json::to_compact(apply.at("expected_revisions")), R"({"target":11})");

  const auto snapshot = call("desktop_snapshot");
  ASSERT_TRUE(snapshot.succeeded) << text(snapshot);
  const auto& pending = snapshot.body.as_object().at("pending").as_object();
  // A refresh belongs to no single plan, so the pending operation carries this fixed id in the
  // plan's place.
  EXPECT_EQ(pending.at("plan_id"), "publication/current");
  EXPECT_EQ(pending.at("operation_kind"), "ApplyAgentPlanChange");
  EXPECT_EQ(pending.at("intent").as_object().at("schema"), "norvane.desktop-plan-intent/v1");

  // Refused because the first operation is still running; the other language makes no difference.
  // The unchanged count after it shows that no second preview was requested.
  EXPECT_EQ(text(call("refresh_route_references", {{"language", "en"}})), native("OPERATION_IN_PROGRESS"));
  EXPECT_EQ(requests("PreviewAgentPlanChange").size(), 1u);
  const auto trail = action_trail();
  ASSERT_FALSE(trail.lines.empty());
  // In the events a refresh goes under the operation "plan_editor".
  EXPECT_EQ(trail.lines[1], R"(preview {"operation":"plan_editor","phase":"end","revision":11})");
}

}  // namespace
