// The compute save previews with default preferences, links, network and key-budget edits, and the reads of
// defaults and key budgets, through the dispatcher against the stand-in daemon the session start spawns: the
// payload the daemon receives (its request log), the answer the page gets, and where in the command's order
// each refusal comes.

#include "norvane/desktop/commands/compute_budget_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/session_authority.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_desktop::commands::WindowAccess;
using norvane_desktop::testing::fixture_data;

// These tests pass JSON argument texts to five compute commands and compare both ends: the compact
// payload the daemon logged and the answer the command gave. The builders below make the same
// change in the page's form, with its revision as text, and in the daemon's form, with it as a
// number, so expected payloads are built apart from the code under test. The fixture starts,
// gates, restarts or fails the session, and a test must start it before calling a command. Request
// counts then show whether a refusal came before anything was sent.
constexpr std::string_view budget_operations[] = {"PreviewComputeSaveV3", "PreviewComputeSaveV4",
                                                  "PreviewComputeKeyBudgets", "GetComputeKeyBudgets",
                                                  "GetComputeDefaults"};

// A change of a saved source in the page's form, validated at `revision` (a text); without a validation
// when none is given. In the daemon's form the revision is written as a number.
std::string budget_change(std::optional<std::string_view> revision, bool daemon_form = false) {
  // The text stays open until the return adds the closing brace, so the validation can be appended
  // as one more member.
  std::string change =
      R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source",)"
      R"("source_id":"source-openai"},"expected_revisions":{"target":7},"selected_model_refs":[],)"
      R"("intent":"save_ready")";
  if (revision) {
    // The revision is pasted in unchecked, which lets tests pass malformed text: 007 becomes "007"
    // in the page's form. In the daemon's form it must already be a valid JSON number.
    const std::string value = daemon_form ? std::string(*revision) : "\"" + std::string(*revision) + "\"";
    change += R"(,"validation":{"approval_operation":{"operation_id":"op-check-1","state":"succeeded",)"
              R"("sequence":4,"cancellable":false},"validation_ref":"validation/1","validation_revision":)" +
              value + "}";
  }
  return change + "}";
}

// The largest unsigned 64-bit value, 2^64 - 1. A double cannot hold it exactly, so a revision that
// passed through floating point anywhere would come out changed and fail the comparisons.
const std::string budget_max = "18446744073709551615";
// Already in the order the daemon receives, so the same text serves as argument and as expected
// payload.
const std::string budget_edit =
    R"({"key":{"kind":"saved","key_id":"key-b"},"assignment":{"intent":"share","budget_id":"budget-team",)"
    R"("expected_revision":4}})";
const std::string budget_network_edit = R"({"expected_network_revision":2,"policy":{"mode":"inherit"}})";
// Keys and fields out of order as the page may send them; the daemon receives them in order.
const std::string budget_preferences_sent =
    R"({"binding-b":{"native_reasoning":{"intent":"preserve_saved"},"tool":{"intent":"follow_metadata"}},)"
    R"("binding-a":{"streaming":{"intent":"follow_metadata"}}})";
// The bindings come out a before b, but the fields are not alphabetical: tool precedes
// native_reasoning. A writer that merely sorted the field names would fail this comparison.
const std::string budget_preferences_written =
    R"({"binding-a":{"streaming":{"intent":"follow_metadata"}},)"
    R"("binding-b":{"tool":{"intent":"follow_metadata"},"native_reasoning":{"intent":"preserve_saved"}}})";

// The version 3 envelope the daemon receives around the validated change.
std::string budget_v3(std::string_view preferences, std::string_view link_member = {}) {
  // The revision is fixed at budget_max, so this matches only calls whose change was validated at
  // that value. A link member has to bring its own leading comma and key, as in ,"api_link":{...};
  // left empty, no such member is written.
  return R"({"schema":"norvane.compute-management-change/v3","change":)" + budget_change(budget_max, true) +
         R"(,"default_preferences":)" + std::string(preferences) + std::string(link_member) + "}";
}

// The arguments of each preview with the change validated at `revision`.
std::string budget_preview_arguments(std::string_view command, std::string_view revision) {
  // The object is left open here, and each return adds what its command requires before closing
  // it: a network edit for version 4, an edit list for key budgets, nothing more for version 3.
  const std::string common = R"({"change":)" + budget_change(revision) + R"(,"defaultPreferences":{})";
  if (command == "preview_compute_save_v4") return common + R"(,"networkEdit":)" + budget_network_edit + "}";
  if (command == "preview_compute_key_budgets") return common + R"(,"keyBudgetEdits":[]})";
  return common + "}";
}
// Loops use this to run one check over the three previews, and the strict-answer test uses it to
// tell a preview from a read when choosing arguments.
constexpr std::string_view budget_previews[] = {"preview_compute_save_v3", "preview_compute_save_v4",
                                                "preview_compute_key_budgets"};

// Binds the budget commands to the shared daemon fixture and adds shorthands that take arguments
// as JSON text. Tests call start or restart themselves, because the daemon's state, the gate and
// the environment have to be settled before the session starts.
class ComputeBudgetCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  ComputeBudgetCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_compute_budget_commands) {}

  // Starts the session as the set-up does; a gated start does not begin until `open_gate`.
  void start(const std::string& standin_state = "{}", bool gated = false) {
    start_standin(standin_state,
                  WindowAccess{.visibility = [this](std::string_view label) -> std::optional<bool> {
                                 // Read on each query rather than captured at the start, so a test
                                 // can make the main window stop answering while the session runs.
                                 // Other labels still answer as visible.
                                 if (label == "main" && !main_answers) return std::nullopt;
                                 return true;
                               },
                               .emit = {}},
                  gated ? this->gated(norvane_desktop::testing::standin_start())
                        : norvane_desktop::testing::standin_start());
  }
  void restart(const std::string& standin_state = "{}", bool gated = false) {
    // The old session must end first. Tests expect counts such as exactly one request after a
    // restart, which holds only if the request log begins anew.
    stop_standin();
    start(standin_state, gated);
  }

  // Invokes a command with the arguments of a JSON text.
  std::future<bridge::Answer> invoke(std::string_view command, std::string_view arguments,
                                     const std::string& label = "main") {
    // The text must be valid JSON with an object at the top, since the parsed value is used as an
    // object without a check. A malformed argument value is therefore written inside a well-formed
    // object.
    return StandinCommandTest::invoke(std::string(command), json::parse(arguments).value().as_object(),
                                      label);
  }
  bridge::Answer call(std::string_view command, std::string_view arguments,
                      const std::string& label = "main") {
    return StandinCommandTest::call(std::string(command), json::parse(arguments).value().as_object(), label);
  }
  static std::string argument_failure(std::string_view command, std::string_view key) {
    // Only the beginning of the shell's message, for example: invalid args `input` for command
    // `compute_defaults`: and then the reader's own reason, which callers leave uncompared.
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
  }

  // The payloads of `operation` the daemon received, each written compact, in order.
  std::vector<std::string> payloads(std::string_view operation) const { return compact_payloads(operation); }
  // How many requests of this file's operations the daemon received.
  std::size_t budget_requests() const {
    // Sums over the five operations listed at the top, so requests for any other operation do not
    // disturb the expected counts.
    std::size_t count = 0;
    for (std::string_view operation : budget_operations) count += payloads(operation).size();
    return count;
  }

  // Atomic because the window callback may read it on another thread while the test changes it.
  std::atomic<bool> main_answers{true};
};

// Runs each preview through its optional arguments and compares whole payload texts, so member
// order and null against absent both count. A missing or null networkEdit is sent as
// "network_edit":null, while a missing or null apiLink leaves api_link out altogether.
TEST_F(ComputeBudgetCommandsTest, EachCommandSendsItsPayloadAndAnswersThePageForm) {
  const std::string validated = budget_change(budget_max);
  const std::string v3_empty = budget_v3("{}");
  const std::string link = R"({"intent":"associate","api_source_id":"source-api"})";
  const struct {
    std::string name;
    std::string_view command;
    std::string arguments;
    std::string_view operation;
    std::string payload;
  } cases[] = {
      {"budgets without a network edit", "preview_compute_key_budgets",
       R"({"change":)" + validated + R"(,"defaultPreferences":{},"keyBudgetEdits":[]})",
       "PreviewComputeKeyBudgets",
       R"({"change":)" + v3_empty + R"(,"network_edit":null,"key_budget_edits":[]})"},
      {"budgets with a null network edit", "preview_compute_key_budgets",
       R"({"change":)" + validated + R"(,"defaultPreferences":{},"networkEdit":null,"keyBudgetEdits":[]})",
       "PreviewComputeKeyBudgets",
       R"({"change":)" + v3_empty + R"(,"network_edit":null,"key_budget_edits":[]})"},
      {"budgets with everything", "preview_compute_key_budgets",
       R"({"change":)" + validated + R"(,"defaultPreferences":)" + budget_preferences_sent +
           R"(,"networkEdit":)" + budget_network_edit + R"(,"keyBudgetEdits":[)" + budget_edit +
           R"(,{"key":{"kind":"saved","key_id":"key-a"},"assignment":{"intent":"unlimited"}}]})",
       "PreviewComputeKeyBudgets",
       R"({"change":)" + budget_v3(budget_preferences_written) + R"(,"network_edit":)" + budget_network_edit +
           R"(,"key_budget_edits":[)" + budget_edit +
           R"(,{"key":{"kind":"saved","key_id":"key-a"},"assignment":{"intent":"unlimited"}}]})"},
      {"v3 without a link", "preview_compute_save_v3",
       R"({"change":)" + validated + R"(,"defaultPreferences":{}})", "PreviewComputeSaveV3",
       R"({"change":)" + v3_empty + "}"},
      {"v3 with a null link", "preview_compute_save_v3",
       R"({"change":)" + validated + R"(,"defaultPreferences":{},"apiLink":null})", "PreviewComputeSaveV3",
       R"({"change":)" + v3_empty + "}"},
      {"v3 with a link", "preview_compute_save_v3",
       R"({"change":)" + validated + R"(,"defaultPreferences":)" + budget_preferences_sent +
           R"(,"apiLink":)" + link + "}",
       "PreviewComputeSaveV3",
       R"({"change":)" + budget_v3(budget_preferences_written, R"(,"api_link":)" + link) + "}"},
      {"v4", "preview_compute_save_v4",
       R"({"change":)" + validated + R"(,"defaultPreferences":{},"networkEdit":)" + budget_network_edit + "}",
       "PreviewComputeSaveV4",
       R"({"schema":"norvane.compute-management-change/v4","change":)" + v3_empty + R"(,"network_edit":)" +
           budget_network_edit + "}"},
  };
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Several cases share an operation and one session, so the log is measured as growth: the
    // second key-budget case starts from 1 and must end at 2.
    const auto before = payloads(each.operation).size();
    const auto answer = call(each.command, each.arguments);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto sent = payloads(each.operation);
    // Stops the test if nothing was logged, since the next line takes the last element and would
    // otherwise read an empty list or an earlier case's payload.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), each.payload);
    // The stand-in previews the change it was sent; the page gets it back with its revision as text.
    EXPECT_TRUE(text(answer).contains(R"("validation_revision":")" + budget_max + R"(")")) << text(answer);
    EXPECT_TRUE(text(answer).contains(R"("accept_digest":"sha256:9c1e3f5a)")) << text(answer);
  }
  // Seven cases, seven requests: three for key budgets, three for version 3 and one for version 4.
  // This also catches a preview that sent a second request under another operation.
  EXPECT_EQ(budget_requests(), std::size(cases));
}

// Shows how absent input is written: key budgets send null for a missing source and cursor,
// whereas defaults drop include_native_reference unless it is true, so false and absent give the
// same payload.
TEST_F(ComputeBudgetCommandsTest, TheReadsSendTheirInputAsReadOnePagePerCall) {
  const std::string budgets = fixture_data("GetComputeKeyBudgets");
  // The page expected for the cursor page/2, where next_cursor is null. It differs from the
  // fixture page, so an answer that ignored the cursor would fail.
  const std::string last_page =
      R"({"source_id":"source-openai","bindings":{"key-a":"budget-team","key-b":"budget-team"},"budgets":[],)"
      R"("next_cursor":null})";
  const struct {
    std::string_view command;
    std::string_view arguments;
    std::string_view operation;
    std::string_view payload;
    std::string answer;
  } cases[] = {
      {"compute_key_budgets", R"({"input":{}})", "GetComputeKeyBudgets",
       R"({"source_id":null,"cursor":null})", budgets},
      {"compute_key_budgets", R"({"input":{"source_id":"source-openai","cursor":"page/2"}})",
       "GetComputeKeyBudgets", R"({"source_id":"source-openai","cursor":"page/2"})", last_page},
      {"compute_defaults", R"({"input":{"source_id":"source-openai"}})", "GetComputeDefaults",
       R"({"source_id":"source-openai"})", fixture_data("GetComputeDefaults")},
      {"compute_defaults", R"({"input":{"source_id":"source-openai","include_native_reference":false}})",
       "GetComputeDefaults", R"({"source_id":"source-openai"})", fixture_data("GetComputeDefaults")},
      {"compute_defaults", R"({"input":{"source_id":"s","include_native_reference":true}})",
       "GetComputeDefaults", R"({"source_id":"s","include_native_reference":true})",
       fixture_data("GetComputeDefaults")},
  };
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.command) + " " + std::string(each.arguments));
    // Counts across all five operations, so an extra request under a different operation would
    // show as well.
    const auto before = budget_requests();
    const auto answer = call(each.command, each.arguments);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), each.answer);
    // One call, one page: the desktop does not follow the next cursor.
    EXPECT_EQ(budget_requests(), before + 1);
    EXPECT_EQ(payloads(each.operation).back(), each.payload);
  }
}

// Establishes the order of refusals by giving a call two reasons to fail and checking which one is
// answered.
TEST_F(ComputeBudgetCommandsTest, ArgumentsAreReadFirstThenTheWindowThenTheChangeAndNothingIsSent) {
  const std::string change = budget_change("7");
  // Good enough to be read as an argument, since it is text, but refused at conversion for its
  // leading zeros. Paired with a bad networkEdit, the answer must name networkEdit, which proves
  // that arguments are read before the change is converted.
  const std::string unconvertible = budget_change("007");
  const struct {
    std::string_view command;
    std::string arguments;
    std::string_view key;  // the key the shell names; none for the window's refusal
    bool missing = false;
  } cases[] = {
      {"preview_compute_key_budgets", R"({"change":)" + change + R"(,"defaultPreferences":{}})",
       "keyBudgetEdits", true},
      {"preview_compute_key_budgets", R"({"change":)" + change + R"(,"keyBudgetEdits":[]})",
       "defaultPreferences", true},
      {"preview_compute_key_budgets",
       R"({"change":)" + change +
           R"(,"defaultPreferences":{"b":{"colour":{"intent":"follow_metadata"}}},)"
           R"("keyBudgetEdits":[]})",
       "defaultPreferences"},
      {"preview_compute_key_budgets",
       R"({"change":)" + unconvertible + R"(,"defaultPreferences":{},"networkEdit":{},"keyBudgetEdits":[]})",
       "networkEdit"},
      {"preview_compute_key_budgets",
       R"({"change":)" + change + R"(,"defaultPreferences":{},"keyBudgetEdits":{}})", "keyBudgetEdits"},
      {"preview_compute_save_v4",
       R"({"change":)" + change + R"(,"defaultPreferences":{},"networkEdit":null})", "networkEdit"},
      {"preview_compute_save_v4", R"({"change":)" + unconvertible + R"(,"defaultPreferences":{}})",
       "networkEdit", true},
      {"preview_compute_save_v3",
       R"({"change":)" + unconvertible + R"(,"defaultPreferences":{},"apiLink":{}})", "apiLink"},
      {"preview_compute_save_v3",
       R"({"change":{"schema":"norvane.compute-management-change/v2","extra":1},"defaultPreferences":{}})",
       "change"},
      {"compute_defaults", R"({"input":{}})", "input"},
      {"compute_defaults", R"({"input":{"source_id":"s","include_native_reference":null}})", "input"},
      {"compute_defaults", R"({"input":{"source_id":"s","page":1}})", "input"},
      {"compute_defaults", R"({"input":["s",true]})", "input"},
      {"compute_key_budgets", R"({"input":{"cursor":"c","limit":1}})", "input"},
      {"compute_key_budgets", R"({})", "input", true},
      // Read, then refused: another window, even with a change that would not convert.
      {"preview_compute_key_budgets",
       R"({"change":)" + unconvertible + R"(,"defaultPreferences":{},"keyBudgetEdits":[]})",
       {}},
      {"preview_compute_save_v3", R"({"change":)" + unconvertible + R"(,"defaultPreferences":{}})", {}},
      {"compute_key_budgets", R"({"input":{}})", {}},
  };
  start();
  // Argument failures are expected to be the same from both windows. That the second window gets
  // them too, and not its own refusal, shows that reading comes before the window check.
  for (const std::string label : {"main", "second"}) {
    for (const auto& each : cases) {
      SCOPED_TRACE(std::string(each.command) + " " + each.arguments + " from " + label);
      // Cases without a key are about the refused window. From main they would get past that
      // check, and the plain key-budget read would reach the daemon and break the zero count at
      // the end.
      if (each.key.empty() && label == "main") continue;
      const auto answer = call(each.command, each.arguments, label);
      EXPECT_FALSE(answer.succeeded);
      if (each.key.empty()) {
        // Two of these cases carry the revision 007, so this answer also shows that the window is
        // checked before the change is converted.
        EXPECT_EQ(text(answer), native("WINDOW_DENIED"));
        continue;
      }
      ASSERT_TRUE(answer.body.is_string()) << text(answer);
      const std::string shown(answer.body.as_string());
      if (each.missing) {
        // A missing argument has a fixed message and is compared whole; for a malformed one only
        // the start is compared, as the rest depends on the reader.
        EXPECT_EQ(shown, bridge::missing_argument_text(each.command, each.key));
      } else {
        EXPECT_TRUE(shown.starts_with(argument_failure(each.command, each.key))) << shown;
      }
    }
  }
  EXPECT_EQ(budget_requests(), 0u);
}

// The change is converted before the window's context is asked and before the slot is touched: a malformed
// revision is refused at once, whatever the session's state; a well-formed one goes on to those checks.
TEST_F(ComputeBudgetCommandsTest, AValidationRevisionMustBeCanonicalDecimalTextBeforeAnythingElse) {
  // Refused are a leading zero, a sign, a trailing space, empty text and 18446744073709551616, one
  // above the unsigned 64-bit range. Both ends of that range, 0 and 18446744073709551615, must
  // convert.
  const struct {
    std::string_view revision;
    bool converts;
  } revisions[] = {{"007", false}, {"+7", false},
                   {"-7", false},  {"7 ", false},
                   {"", false},    {"18446744073709551616", false},
                   {"0", true},    {"18446744073709551615", true}};
  // Failure traces print the session as its number here, from 0 for running to 3 for start_failed.
  enum class Session { running, window_gone, start_holds_slot, start_failed };
  for (const Session session :
       {Session::running, Session::window_gone, Session::start_holds_slot, Session::start_failed}) {
    SCOPED_TRACE(static_cast<int>(session));
    // Set before the restart, because the spawned daemon sees the environment as it is when its
    // process starts. It is unset at the end of the pass so that later starts succeed.
    if (session == Session::start_failed) ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
    restart("{}", session == Session::start_holds_slot);
    // Assigned on every pass, so the window that is gone in one session answers again in the next.
    main_answers = session != Session::window_gone;
    if (session == Session::start_failed) {
      // The start has ended once a command that waits for it has answered.
      EXPECT_EQ(text(call("compute_key_budgets", R"({"input":{}})")), native("RESIDENT_UNAVAILABLE"));
    }
    for (const auto& each : revisions) {
      for (std::string_view command : budget_previews) {
        SCOPED_TRACE(std::string(command) + " '" + std::string(each.revision) + "'");
        const std::string arguments = budget_preview_arguments(command, each.revision);
        if (!each.converts) {
          // The call blocks until it is answered. With the gated start still holding the slot, it
          // could not return if conversion came after the wait for the session.
          EXPECT_EQ(text(call(command, arguments)), native("REQUEST_INVALID"));
          continue;
        }
        if (session == Session::start_holds_slot) continue;  // it would wait for the start
        const auto answer = call(command, arguments);
        // The held start has been skipped above, so the default branch is reached by the failed
        // start alone.
        switch (session) {
          case Session::running:
            EXPECT_TRUE(answer.succeeded) << text(answer);
            break;
          case Session::window_gone:
            EXPECT_EQ(text(answer), native("CLIENT_CONTEXT_INVALID"));
            break;
          default:
            EXPECT_EQ(text(answer), native("RESIDENT_UNAVAILABLE"));
        }
      }
    }
    // A change without a validation converts too; held back by the start, it waits for the start's end.
    const std::string unvalidated =
        R"({"change":)" + budget_change(std::nullopt) + R"(,"defaultPreferences":{},"keyBudgetEdits":[]})";
    auto pending = invoke("preview_compute_key_budgets", unvalidated);
    if (session == Session::start_holds_slot) {
      // A timeout is the wanted result: the command is still waiting for the gated start. Only
      // then is the gate opened, after which the same call must finish and succeed.
      EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout);
      open_gate();
    }
    // The bound makes a command that never answers fail the test instead of blocking it in get.
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    const auto answer = pending.get();
    EXPECT_EQ(answer.succeeded, session == Session::running || session == Session::start_holds_slot)
        << text(answer);
    // A running session receives two converting revisions times three previews, plus the change
    // without a validation: 2 * 3 + 1 = 7. The held start receives only that last one, since the
    // converting revisions were skipped, and the other two sessions receive none.
    EXPECT_EQ(budget_requests(), session == Session::running            ? 7u
                                 : session == Session::start_holds_slot ? 1u
                                                                        : 0u);
    ::unsetenv("NORVANE_STANDIN_START");
  }
}

// Queues one prepared reply per case and checks what the page gets when a daemon answer has extra,
// missing or unreadable parts.
TEST_F(ComputeBudgetCommandsTest, TheDaemonsAnswerIsReadStrictlyAndGivenItsPageForm) {
  // Cases add a member by dropping the last character and appending ,"extra":1}, so this fixture,
  // like the two read fixtures below, must end exactly at its closing brace.
  const std::string preview = fixture_data("PreviewComputeKeyBudgets");
  const auto with_desired_state = [&](std::string_view desired) {
    // Swaps the value of desired_state by cutting the text around it. It relies on the fixture
    // being compact, with desired_state the last member of its object and accept_digest right
    // after that object; the object's closing brace is kept from the fixture.
    const auto from = preview.find(R"("desired_state":)");
    const auto to = preview.find(R"(},"accept_digest")");
    return preview.substr(0, from) + R"("desired_state":)" + std::string(desired) + preview.substr(to);
  };
  // A version 4 envelope around a version 5 one, which in turn wraps the version 3 change. The
  // answer expected for it is REQUEST_INVALID, distinct from the RESPONSE_DATA_INVALID given for a
  // spec that does not read.
  const std::string inner_v5 =
      R"({"schema":"norvane.compute-management-change/v4","change":{"schema":"norvane.compute-management-change/v5",)"
      R"("change":)" +
      budget_v3("{}") +
      R"(,"api_link":{"intent":"remove"}},"network":{"schema":"norvane.native-network-mutation/v1",)"
      R"("before":null,"after":null}})";
  // Names the version 3 schema but lacks the change member that budget_v3 writes.
  const std::string unreadable =
      R"({"schema":"norvane.compute-management-change/v3","default_preferences":{}})";
  // Carries data together with an error. The error decides the outcome, yet the data has to stay
  // in the envelope handed to the page.
  const std::string refusal =
      R"({"status":"conflict","data":{"total":0},"error":{"code":"REVISION_CONFLICT","category":"conflict",)"
      R"("message_key":"standin.REVISION_CONFLICT","retryable":false,"details_schema":"none"}})";
  const std::string budgets = fixture_data("GetComputeKeyBudgets");
  const std::string defaults = fixture_data("GetComputeDefaults");
  const struct {
    std::string name;
    std::string_view command;
    std::string_view operation;
    std::string reply;   // the envelope's members
    std::string answer;  // the answer, or how it begins
  } cases[] = {
      {"the file's preview", "preview_compute_key_budgets", "PreviewComputeKeyBudgets",
       R"({"data":)" + preview + "}", R"({"spec":{"schema_version":{"major":1,"minor":0},)"},
      {"a preview with a member more", "preview_compute_key_budgets", "PreviewComputeKeyBudgets",
       R"({"data":)" + preview.substr(0, preview.size() - 1) + R"(,"extra":1}})",
       native("RESPONSE_DATA_INVALID")},
      {"a saved-network change around a v5 change", "preview_compute_save_v4", "PreviewComputeSaveV4",
       R"({"data":)" + with_desired_state(inner_v5) + "}", native("REQUEST_INVALID")},
      {"a spec that does not read under its schema", "preview_compute_save_v3", "PreviewComputeSaveV3",
       R"({"data":)" + with_desired_state(unreadable) + "}", native("RESPONSE_DATA_INVALID")},
      {"an error beside data", "preview_compute_save_v3", "PreviewComputeSaveV3", refusal,
       R"({"source":"backend","envelope":{)"},
      {"no data", "compute_defaults", "GetComputeDefaults", R"({"data":null})",
       native("RESPONSE_DATA_MISSING")},
      {"defaults with a member more", "compute_defaults", "GetComputeDefaults",
       R"({"data":)" + defaults.substr(0, defaults.size() - 1) + R"(,"extra":1}})",
       native("RESPONSE_DATA_INVALID")},
      {"budgets without bindings", "compute_key_budgets", "GetComputeKeyBudgets",
       R"({"data":{"source_id":null,"budgets":[],"next_cursor":null}})", native("RESPONSE_DATA_INVALID")},
      {"budgets with a member more", "compute_key_budgets", "GetComputeKeyBudgets",
       R"({"data":)" + budgets.substr(0, budgets.size() - 1) + R"(,"extra":1}})",
       native("RESPONSE_DATA_INVALID")},
  };
  boost::json::object replies;
  for (const auto& each : cases) {
    // Indexing adds a null value for an operation not seen before, which the next line turns into
    // an empty array.
    auto& queue = replies[each.operation];
    if (!queue.is_array()) queue = boost::json::array();
    // Replies are queued per operation in the order of the cases, and the calls below run in that
    // same order. For PreviewComputeSaveV3 the unreadable spec is therefore answered first and the
    // refusal second; reordering one loop alone would mismatch them.
    queue.as_array().push_back(json::parse(each.reply).value());
  }
  start(R"({"replies":)" + json::to_compact(replies) + "}");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Both reads accept this input, so it stands unless the loop finds that the command is a
    // preview.
    std::string arguments = R"({"input":{"source_id":"source-openai"}})";
    for (std::string_view command : budget_previews) {
      if (command == each.command) arguments = budget_preview_arguments(command, "7");
    }
    const auto answer = call(each.command, arguments);
    EXPECT_EQ(answer.succeeded, each.name == "the file's preview") << text(answer);
    EXPECT_TRUE(text(answer).starts_with(each.answer)) << text(answer);
    // An expected text ending in an open brace marks the refusal, whose envelope is checked by
    // member. The other failures are compared whole below, and the successful preview by its
    // beginning only.
    if (each.answer.ends_with("{")) {
      const auto& envelope = answer.body.as_object().at("envelope").as_object();
      EXPECT_EQ(envelope.at("error").at("code"), "REVISION_CONFLICT");
      EXPECT_EQ(json::to_compact(envelope.at("data")), R"({"total":0})");
    } else if (!answer.succeeded) {
      EXPECT_EQ(text(answer), each.answer);
    }
  }
  // The daemon answered every call: each failure came after its answer.
  EXPECT_EQ(budget_requests(), std::size(cases));
}

// The daemon holds its preview back; meanwhile the session is replaced (a new session has a new authority).
TEST_F(ComputeBudgetCommandsTest, ASessionReplacedWhileAPreviewIsInFlightDropsThePreview) {
  // Every preview gets a fresh session, because each pass replaces the authority and releases the
  // held replies.
  for (std::string_view command : budget_previews) {
    SCOPED_TRACE(command);
    restart("{" + held({"PreviewComputeSaveV3", "PreviewComputeSaveV4", "PreviewComputeKeyBudgets"}) + "}");
    auto pending = invoke(command, budget_preview_arguments(command, "7"));
    // The session may be replaced only once the request is with the daemon. Replaced earlier, the
    // preview could run under the new authority from the start and would not be in flight at all.
    ASSERT_TRUE(reached_the_daemon([&] { return budget_requests() != 0; }, pending));
    ASSERT_EQ(budget_requests(), 1u);
    {
      // The inner block gives the session lock back before the reply is released, so the test does
      // not hold it while the command finishes.
      auto lock = frame->lock_session();
      ASSERT_TRUE(lock) << lock.error().to_compact();
      auto& session = *lock->session();
      // The new authority is built on the same host, so what changes is the authority object, not
      // the host behind it.
      session.authority =
          std::make_shared<norvane_product_session::authority::SessionAuthority>(session.authority->host());
    }
    release_held();
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    // The daemon's preview did arrive, but it belongs to the replaced session, so the page gets
    // the same answer as when no session is available.
    EXPECT_EQ(text(pending.get()), native("RESIDENT_UNAVAILABLE"));
  }
}

}  // namespace
