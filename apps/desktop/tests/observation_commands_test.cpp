// The observation store's commands and the observation read through the dispatcher, against the stand-in
// daemon spawned as the desktop spawns it: what reaches the daemon (its request log, and the journal of the
// grants its protected channel accepted) and what the page gets back.

#include "norvane/desktop/commands/observation_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "desktop_test_support.hpp"
#include "command_test_support.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
using namespace std::chrono_literals;
using norvane_application_api::observation_read::ObservationReadRequestV2;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::DesktopFailure;
using norvane_desktop::commands::WindowAccess;
using norvane_domain::change::CanonicalDigest;

// Only `target` varies between two of these replies, so status_reply(1) followed by
// status_reply(2) is a status that moved between two reads, with everything else equal.
std::string status_reply(int target) {
  return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
         R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":)" +
         std::to_string(target) + "}}}";
}

const std::string not_found_reply =
    R"({"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND","category":"not_found",)"
    R"("message_key":"observation.session_missing","retryable":false,"details_schema":"none"}})";

// `query` is spliced in as raw JSON and must be a complete value; neither argument is escaped.
// read_request("status", "{}") gives an intent of {"view":"status","query":{}}.
std::string read_request(std::string_view view, std::string_view query) {
  return R"({"schema":"norvane.observation.query/v2","intent":{"view":")" + std::string(view) +
         R"(","query":)" + std::string(query) + "}}";
}

// The windows as the frame sees them. A window may stop answering after a number of visibility queries
// (it was destroyed meanwhile); confirmations shown in the page are answered with `accept`.
class AnsweringWindows {
 public:
  // Both callbacks capture `this`, so the object has to outlive their last use. They take `mutex_`
  // themselves, and a caller must not hold it already.
  WindowAccess access() {
    return WindowAccess{
        .visibility = [this](std::string_view) -> std::optional<bool> {
          std::lock_guard lock(mutex_);
          // The count is spent before the visibility is given: with 1, the first query answers
          // `visible_` and the second finds 0. An unset count never runs out.
          if (answers_left_) {
            // No value means the window is gone, which differs from `false`, the answer of a
            // window that exists but is hidden.
            if (*answers_left_ == 0) return std::nullopt;
            --*answers_left_;
          }
          return visible_;
        },
        .emit =
            [this](std::string_view label, std::string_view event, const boost::json::value& payload) {
              std::lock_guard lock(mutex_);
              // Another event, or a confirmation before answer_confirmations was called, is
              // reported as not delivered and is not counted in `shown_`.
              if (event != "norvane-web-confirmation" || !resolve_) return false;
              // The thread started below gets copies of the resolver, the label, the id and the
              // answer. `payload` is a reference that may not outlive this call, and a later
              // answer_confirmations must not change an answer already on its way.
              ++shown_;
              // Answered from another thread, as the page's answer arrives.
              resolvers_.emplace_back(
                  [resolve = resolve_, window = std::string(label),
                   id = std::string(payload.as_object().at("confirmation_id").as_string()),
                   accept = accept_] { resolve(window, id, accept); });
              return true;
            },
    };
  }
  // Sets the answer for the confirmations shown from now on; threads already started keep the
  // values they copied.
  void answer_confirmations(std::function<void(const std::string&, const std::string&, bool)> resolve,
                            bool accept) {
    std::lock_guard lock(mutex_);
    resolve_ = std::move(resolve);
    accept_ = accept;
  }
  // Both values change under one lock, so a visibility query never sees the new flag with the old
  // count. Passing no count lifts the limit.
  void set(bool visible, std::optional<int> answers_left) {
    std::lock_guard lock(mutex_);
    visible_ = visible;
    answers_left_ = answers_left;
  }
  int shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Takes no lock, so it must run when no further confirmation can be emitted. Clearing the list
  // lets a second call pass, since a thread can be joined once; destroying one that is still
  // joinable would end the process.
  void join() {
    for (auto& thread : resolvers_) thread.join();
    resolvers_.clear();
  }

 private:
  std::mutex mutex_;
  bool visible_ = true;
  // Queries still to be answered: unset for no limit, 0 for a window that is gone.
  std::optional<int> answers_left_;
  std::function<void(const std::string&, const std::string&, bool)> resolve_;
  bool accept_ = false;
  int shown_ = 0;
  std::vector<std::thread> resolvers_;
};

class ObservationCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  ObservationCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_observation_commands) {}

  // The resolver threads are joined first, while the base class still has what they call into; its
  // own teardown follows.
  void TearDown() override {
    windows.join();
    StandinCommandTest::TearDown();
  }

  void start(const std::string& standin_state = "{}") {
    start_standin(standin_state, windows.access(), norvane_desktop::testing::standin_start(),
                  diagnostics.context().handle());
    // Comes after the start because the resolver keeps a weak pointer to the frame as it is at
    // this moment. It also makes declining the default, so a test that wants acceptance must say
    // so after each start.
    answer_confirmations(false);
  }
  // The page's answer to each confirmation it is shown.
  void answer_confirmations(bool accept) {
    // The weak pointer keeps a late answer from holding the frame alive: if the frame has gone,
    // the answer is dropped. After a restart the resolver must be set again, which start() does.
    windows.answer_confirmations(
        [weak = std::weak_ptr<CommandFrame>(frame)](const std::string& window, const std::string& id,
                                                    bool yes) {
          if (auto held = weak.lock()) (void)held->broker().resolve(window, id, yes);
        },
        accept);
  }
  // Also puts the confirmation answer back to declined. The tests that restart count the daemon's
  // requests from zero again.
  void restart(const std::string& standin_state) {
    stop_standin();
    start(standin_state);
  }

  // The text is parsed here, so it must be well-formed JSON; what a test can get wrong through
  // this helper is the request's shape, not its syntax.
  bridge::Answer read(const std::string& request) {
    return call("observation_read", {{"request", json::parse(request).value()}});
  }
  bridge::Answer with_input(const std::string& command, const std::string& input) {
    return call(command, {{"input", json::parse(input).value()}});
  }
  // The requests the daemon received for `operation`, each as its logged line.
  std::vector<json::Value> requests(std::string_view operation) const { return request_lines(operation); }
  // The grant frames the protected channel accepted, as "<kind> <accepted digest>".
  std::vector<std::string> grants() const {
    // The journal is read from its beginning at each call, so the result grows over a test; the
    // newest grant is the last element.
    std::vector<std::string> found;
    std::istringstream lines(norvane_desktop::testing::read_file(journal()));
    // The second field is matched but not captured. A line "grant ListSessionsV2 x sha256:ab"
    // becomes "ListSessionsV2 sha256:ab", and a line that does not fit the whole pattern is
    // skipped.
    const std::regex grant(R"(^grant (\S+) \S+ (\S+)$)");
    for (std::string line; std::getline(lines, line);) {
      if (std::smatch match; std::regex_match(line, match, grant))
        found.push_back(match[1].str() + " " + match[2].str());
    }
    return found;
  }

  AnsweringWindows windows;
};

// ----- the observation read -----

TEST_F(ObservationCommandsTest, EachViewReachesItsOperationWithAGrantOfItsKindAndGetsTheDataUnchanged) {
  // The operation and the grant's kind are separate columns because neither follows from the
  // other: "facts" goes to GetRoutingReceipt under ReadSessionFactsV2, while "catalog" and
  // "content" share GetSession under different kinds. For "analysis" the inner view decides, so
  // "switches" lists sessions and "cost_ranking" reads the value.
  const struct {
    std::string view;
    std::string query;
    std::string operation;
    std::string kind;
  } cases[] = {
      {"status", "{}", "ListSessions", "ListSessionsV2"},
      {"sessions", R"({"from_ms":1,"to_ms":2,"limit":3})", "ListSessions", "ListSessionsV2"},
      {"timeline", R"({"from_ms":1,"to_ms":2,"limit":3})", "GetSession", "GetSessionTimelineV2"},
      {"routing_timeline", R"({"session_id":"s","limit":5})", "GetRoutingTimeline", "ReadRoutingTimelineV1"},
      {"catalog", R"({"request_id":"r","limit":1})", "GetSession", "ReadSessionCatalogV2"},
      {"ancestry", R"({"request_id":"r","transcript_root":"t"})", "GetSession", "ReadSessionAncestryV2"},
      {"content", R"({"request_id":"r","content_id":"c"})", "GetSession", "ReadSessionContentV2"},
      {"facts", R"({"request_id":"r","limit":2})", "GetRoutingReceipt", "ReadSessionFactsV2"},
      {"search", R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":1})", "ListSessions",
       "SearchSessionContentV2"},
      {"session_search", R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":1})", "ListSessions",
       "SearchSessionContentV2"},
      {"value", R"({"from_ms":-5,"to_ms":0})", "GetValue", "GetValueV2"},
      {"home_value", "{}", "GetValue", "GetValueV2"},
      {"value_report", "{}", "GetValue", "GetValueV2"},
      {"api_equivalent_value", R"({"report":{},"reference_binding_id":"b"})", "GetValue", "GetValueV2"},
      {"plan_quality", R"({"limit":10})", "GetPlanQualitySamples", "ReadPlanQualitySamplesV1"},
      {"plan_trust", R"({"plan_id":"p"})", "GetPlanTrust", "ReadPlanTrustV1"},
      {"plan_trust_replay", R"({"plan_id":"p","thresholds_millis":[500]})", "GetPlanTrustReplay",
       "ReadPlanTrustReplayV1"},
      {"plan_trust_suggestions", "{}", "GetPlanTrustSuggestions", "ReadPlanTrustSuggestionsV1"},
      {"analysis", R"({"view":"conversations"})", "ListSessions", "ListSessionsV2"},
      {"analysis", R"({"view":"conversation","session_id":"s"})", "GetSession", "GetSessionTimelineV2"},
      {"analysis", R"({"view":"routing","session_id":"s"})", "GetSession", "GetSessionTimelineV2"},
      {"analysis", R"({"view":"switches"})", "ListSessions", "ListSessionsV2"},
      {"analysis", R"({"view":"cost_ranking"})", "GetValue", "GetValueV2"},
      {"analysis", R"({"view":"savings_summary"})", "GetValue", "GetValueV2"},
  };
  // Each operation answers data of its own, with members in no sorted order and numbers of several kinds.
  json::Object answers;
  // Several cases share an operation; they write the same answer to the same key again. The
  // operation's name inside the data shows which one answered.
  for (const auto& each : cases) {
    answers[each.operation] = json::parse(R"({"zeta":[1,-2,2.5,"x"],"answered_by":")" + each.operation +
                                          R"(","alpha":{"b":null,"a":true}})")
                                  .value();
  }
  // One daemon serves all the cases, so its log and journal accumulate; the loop therefore
  // compares against a count taken before each read.
  start(json::to_compact(json::Object{{"data", answers}}));
  for (const auto& each : cases) {
    SCOPED_TRACE(each.view + " " + each.query);
    const std::string request = read_request(each.view, each.query);
    const std::size_t before = requests(each.operation).size();
    const auto answer = read(request);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    // Compared as text, so a reordered member or a number written in another form would fail, not
    // just a changed value.
    EXPECT_EQ(text(answer), json::to_compact(answers.at(each.operation)));

    // The request went as the record written back, with a grant of the view's kind for exactly that payload.
    const auto record = codec::from_value<ObservationReadRequestV2>(json::parse(request).value());
    ASSERT_TRUE(record);
    const json::Value written = codec::to_value(*record);
    const auto sent = requests(each.operation);
    // Exactly one request per read. This has to hold before `back()` below may be used.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(json::to_compact(sent.back().as_object().at("payload")), json::to_compact(written));
    // The log shows the capability redacted, so this proves that a grant was attached; its kind
    // and digest are checked through the journal.
    EXPECT_EQ(json::to_compact(sent.back().as_object().at("protected_grant")),
              R"({"principal_kind":"desktop","capability":"[redacted]"})");
    ASSERT_FALSE(grants().empty());
    // The digest is computed here from the same value that was compared with the payload, which
    // ties the grant to this one request.
    EXPECT_EQ(grants().back(), each.kind + " " + std::string(CanonicalDigest::of(written).text()));
  }
  // The loop looks at the newest grant alone; the total shows that no read registered a second
  // one.
  EXPECT_EQ(grants().size(), std::size(cases));
  // Two per read: the status is taken before the operation and again after it, so that a change in
  // between can be noticed.
  EXPECT_EQ(requests("GetClientServiceStatus").size(), 2 * std::size(cases));
  // One end event per read, none with an error.
  const auto ends = read_events();
  EXPECT_EQ(ends.size(), std::size(cases));
  for (const auto& end : ends) {
    EXPECT_EQ(end.operation, control::ControlOperation::observation_read);
    EXPECT_FALSE(end.error.has_value());
  }
}

// A page of thousands of nodes is handed on as the text of its data, written once from the reply; a short
// data stays the value a caller may keep and change. Both give the page the same text the data writes.
TEST_F(ObservationCommandsTest, ALongPageTravelsAsItsTextAndAShortDataAsItsValue) {
  // Some 5,000 nodes, within what the stand-in's state takes from the environment.
  json::Array sessions;
  for (int i = 0; i < 400; ++i) {
    // The values are picked to break a careless rewrite: quotes, a backslash, a newline, a control
    // character and multi-byte text in the title, costs from 18446744073709551615 downwards that
    // fit neither a signed integer nor a double exactly, negative numbers, fractions such as
    // 0.125000001, and empty containers at several depths.
    sessions.push_back(
        json::Object{{"session_id", "s-" + std::to_string(i)},
                     {"title", "T\u00e9 \"q\"\\\n\x01 \xe4\xb8\xad " + std::to_string(i)},
                     {"cost_micros", std::uint64_t{18446744073709551615ULL} - std::uint64_t(i)},
                     {"delta", -i},
                     {"share", i / 8.0 + 1e-9},
                     {"tags", json::Array{}},
                     {"facts", json::Object{{"nested", json::Array{json::Array{}, json::Object{}}}}}});
  }
  const json::Value page = json::Object{{"sessions", sessions}, {"next_cursor", nullptr}};
  const json::Value small =
      json::parse(R"({"zeta":[1,-2,2.5e-300,"\u00e9"],"alpha":{"b":null,"a":true}})").value();
  start(json::to_compact(json::Object{{"data", json::Object{{"ListSessions", page}, {"GetValue", small}}}}));

  const auto long_answer = read(read_request("sessions", R"({"from_ms":1,"to_ms":2,"limit":20000})"));
  ASSERT_TRUE(long_answer.succeeded) << text(long_answer);
  // The answer has two carriers. For the long page `written` holds the text and `body` stays null;
  // for the short data below it is the other way round.
  ASSERT_NE(long_answer.written, nullptr);
  EXPECT_TRUE(long_answer.body.is_null());
  EXPECT_EQ(text(long_answer), json::to_compact(page));

  auto short_answer = read(read_request("value", R"({"from_ms":-5,"to_ms":0})"));
  ASSERT_TRUE(short_answer.succeeded) << text(short_answer);
  EXPECT_EQ(short_answer.written, nullptr);
  EXPECT_EQ(text(short_answer), json::to_compact(small));
  // The text could match while the value was lost, so the body itself is compared too.
  EXPECT_TRUE(json::equal(short_answer.body, small));
}

TEST_F(ObservationCommandsTest, AnUnreadableRequestIsTheShellsArgumentErrorAndReachesNothing) {
  start();
  // The first case differs from the accepted schema just in the case of one letter, the second in
  // its version, and the third has the right schema with one member too many. `reason` is the part
  // of the message that names the culprit.
  const struct {
    std::string request;
    std::string reason;
  } cases[] = {
      {R"({"schema":"norvane.observation.query/V2","intent":{"view":"status","query":{}}})",
       "norvane.observation.query/V2"},
      {R"({"schema":"norvane.observation.query/v1","intent":{"view":"status","query":{}}})",
       "norvane.observation.query/v1"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},"extra":1})",
       "extra"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.request);
    const auto answer = read(each.request);
    // An argument error is a bare string, not the object of a desktop failure. The check must stop
    // the test, as the next line reads the body as a string.
    ASSERT_TRUE(answer.body.is_string()) << text(answer);
    const std::string message(answer.body.as_string());
    EXPECT_TRUE(message.starts_with("invalid args `request` for command `observation_read`: ")) << message;
    EXPECT_TRUE(message.contains(each.reason)) << message;
  }
  // With no argument at all the answer has the same form.
  const auto missing = call("observation_read");
  EXPECT_TRUE(missing.body.is_string()) << text(missing);
  // The status is what a read asks for first, so an empty list here means the daemon was not asked
  // at all.
  EXPECT_TRUE(requests("GetClientServiceStatus").empty());
  EXPECT_TRUE(grants().empty());
  EXPECT_TRUE(read_events().empty());
  // This request is readable, so the refusal is owed to the calling window and not to the
  // argument.
  EXPECT_EQ(text(call("observation_read", {{"request", json::parse(read_request("status", "{}")).value()}},
                      "second")),
            native("WINDOW_DENIED"));
}

TEST_F(ObservationCommandsTest, AnErrorEnvelopeEndsTheReadBeforeTheStatusIsComparedAgain) {
  // Two scripted status replies, used in order: the read sees target 1 before its operation and
  // would see target 2 after it.
  const std::string moved_status =
      R"("GetClientServiceStatus":[)" + status_reply(1) + "," + status_reply(2) + "]";
  // `status_reads` shows where each read ended. With 1 it stopped at the error envelope, although
  // the status had moved; with 2 the second status was taken first. A reply of {} has neither
  // error nor data, and the lack of data is reported after that second read.
  const struct {
    std::string name;
    std::string state;
    std::string expected;  // the answer, or the code the answer carries
    std::size_t status_reads;
  } cases[] = {
      {"refused read, status moved",
       R"({"replies":{)" + moved_status + R"(,"ListSessions":[)" + not_found_reply + "]}}",
       "RESOURCE_NOT_FOUND", 1},
      {"answered read, status moved", R"({"replies":{)" + moved_status + "}}", "READ_SNAPSHOT_CHANGED", 2},
      {"no data", R"({"replies":{"ListSessions":[{}]}})", "RESPONSE_DATA_MISSING", 2},
  };
  // Lives across all the cases and collects the wiped texts of each, which is why every pass notes
  // how many there were before it.
  SecretWipes wipes;
  bool started = false;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Scripted replies are handed over at the start, so each case needs a daemon of its own.
    if (started) {
      restart(each.state);
    } else {
      start(each.state);
      started = true;
    }
    const std::size_t wiped_before = wipes.texts().size();
    const auto answer = read(read_request("sessions", R"({"from_ms":1,"to_ms":2,"limit":3})"));
    EXPECT_FALSE(answer.succeeded);
    // An error from the daemon is passed on whole, inside an `envelope` with the source "backend";
    // the other two codes are the desktop's own failures.
    if (each.expected == "RESOURCE_NOT_FOUND") {
      ASSERT_TRUE(answer.body.is_object()) << text(answer);
      EXPECT_EQ(answer.body.as_object().at("source"), "backend") << text(answer);
      EXPECT_EQ(json::to_compact(
                    answer.body.as_object().at("envelope").as_object().at("error").as_object().at("code")),
                R"("RESOURCE_NOT_FOUND")");
    } else {
      EXPECT_EQ(text(answer), native(each.expected));
    }
    EXPECT_EQ(requests("GetClientServiceStatus").size(), each.status_reads);
    EXPECT_EQ(requests("ListSessions").size(), 1u);
    // The read's event carries the failure's code.
    const auto ends = read_events();
    ASSERT_FALSE(ends.empty());
    ASSERT_TRUE(ends.back().error.has_value());
    // For the daemon's own code the test asks just that the event has an error, without comparing
    // which.
    if (each.expected != "RESOURCE_NOT_FOUND") {
      EXPECT_EQ(*ends.back().error, DesktopFailure::from(each.expected).event_code());
    }
    // The grant's capability was held only in wiping texts (the frame that registered it, the request that
    // carried it), and each was wiped; it is nowhere in the answer.
    const auto wiped = wipes.texts();
    // At least one new text must have been wiped; otherwise the loop below would pass without
    // checking anything.
    ASSERT_GT(wiped.size(), wiped_before);
    // The newest wiped text has the capability's form, 64 lower-case hexadecimal digits, and
    // serves as the value to compare the others with.
    EXPECT_TRUE(std::regex_match(wiped.back(), std::regex("[0-9a-f]{64}"))) << wiped.back();
    // Starts at this case's first text, since earlier cases wiped capabilities of their own.
    for (std::size_t index = wiped_before; index < wiped.size(); ++index)
      EXPECT_EQ(wiped[index], wiped.back());
    EXPECT_FALSE(text(answer).contains(wiped.back()));
  }
}

TEST_F(ObservationCommandsTest, AWindowThatStoppedAnsweringFailsTheFinalCheckAHiddenOnePasses) {
  // The read queries the window twice. A count of 1 lets the first query pass and fails the last
  // one; 0 fails the first. A hidden window answers `false`, and that is enough for both.
  const struct {
    std::string name;
    bool visible;
    std::optional<int> answers;
    bool succeeds;
  } cases[] = {
      {"answers throughout", true, std::nullopt, true},
      {"hidden", false, std::nullopt, true},
      {"gone after the context check", true, 1, false},
      {"gone from the start", true, 0, false},
  };
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    windows.set(each.visible, each.answers);
    const std::size_t before = requests("ListSessions").size();
    const auto answer = read(read_request("status", "{}"));
    windows.set(true, std::nullopt);
    EXPECT_EQ(answer.succeeded, each.succeeds) << text(answer);
    if (!each.succeeds) {
      EXPECT_EQ(text(answer), native("CLIENT_CONTEXT_INVALID"));
    }
    // Gone after the context check: the daemon had answered all the same.
    const std::size_t reads = each.answers == 0 ? 0 : 1;
    EXPECT_EQ(requests("ListSessions").size(), before + reads);
    const auto ends = read_events();
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().error.has_value(), !each.succeeds);
  }
}

// ----- the store's capacity -----

TEST_F(ObservationCommandsTest, TheCapacityIsReadAndSetWithoutAGrant) {
  start();
  const std::string no_limit =
      R"({"max_active_bytes":null,"active_bytes":0,"measured_at_ms":null,"state":"ok","reason":"none"})";
  // Without an input the command is called with no argument and the daemon gets an empty object.
  // Setting the limit to null is sent as an explicit null, which is how a limit is removed.
  const struct {
    std::string command;
    std::optional<std::string> input;
    std::string answer;
    std::string operation;
    std::string payload;
  } cases[] = {
      {"observation_capacity_get", std::nullopt, no_limit, "GetObservationCapacity", "{}"},
      {"observation_capacity_set", R"({"max_active_bytes":4096})",
       R"({"max_active_bytes":4096,"active_bytes":0,"measured_at_ms":null,"state":"ok","reason":"none"})",
       "SetObservationCapacity", R"({"max_active_bytes":4096})"},
      {"observation_capacity_set", R"({"max_active_bytes":null})", no_limit, "SetObservationCapacity",
       R"({"max_active_bytes":null})"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.command + " " + each.input.value_or(""));
    const auto answer = each.input ? with_input(each.command, *each.input) : call(each.command);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), each.answer);
    const auto sent = requests(each.operation);
    ASSERT_FALSE(sent.empty());
    // Both set cases use the same operation, so the newest request is the one that belongs to this
    // case.
    EXPECT_EQ(json::to_compact(sent.back().as_object().at("payload")), each.payload);
    // The member must be absent altogether, unlike in the observation read, where each request
    // carries one.
    EXPECT_FALSE(sent.back().as_object().contains("protected_grant"));
  }
  EXPECT_TRUE(grants().empty());
}

TEST_F(ObservationCommandsTest, ALimitOfZeroAnotherCallerOrAnOddStatusNeverPassAsAStatus) {
  // The scripted status is complete but has one member too many. It is meant for the last call of
  // this test, so none of the refused calls before it may reach the daemon and use it up.
  start(R"({"replies":{"GetObservationCapacity":[{"data":{"max_active_bytes":null,"active_bytes":0,)"
        R"("measured_at_ms":null,"state":"ok","reason":"none","extra":1}}]}})");
  // Zero is refused while the argument is read, so the answer is the argument error's string and
  // the daemon gets nothing.
  const auto zero = with_input("observation_capacity_set", R"({"max_active_bytes":0})");
  ASSERT_TRUE(zero.body.is_string()) << text(zero);
  const std::string message(zero.body.as_string());
  EXPECT_TRUE(message.starts_with("invalid args `input` for command `observation_capacity_set`: "))
      << message;
  EXPECT_TRUE(message.contains("capacity must be positive or null")) << message;
  EXPECT_TRUE(requests("SetObservationCapacity").empty());

  EXPECT_EQ(text(call("observation_capacity_get", {}, "second")), native("WINDOW_DENIED"));
  // The limit of 1 is valid here, which leaves the window as the reason for the refusal.
  EXPECT_EQ(text(call("observation_capacity_set",
                      {{"input", json::parse(R"({"max_active_bytes":1})").value()}}, "second")),
            native("WINDOW_DENIED"));
  // Shows that the scripted reply is still unused for the next call.
  EXPECT_TRUE(requests("GetObservationCapacity").empty());

  const auto odd = call("observation_capacity_get");
  EXPECT_FALSE(odd.succeeded);
  const std::string failure = text(odd);
  // A reply that cannot be read counts as a transport failure. The request had already been sent
  // by then, so the failure must also say that it may have reached the server.
  EXPECT_TRUE(failure.contains(R"("source":"transport")")) << failure;
  EXPECT_TRUE(failure.contains("frame_invalid")) << failure;
  EXPECT_TRUE(failure.contains("may_have_reached_server")) << failure;
}

// ----- clearing a recorded session -----

TEST_F(ObservationCommandsTest, ClearingASessionAnswersTheOutcomeOrThatTheUserCancelled) {
  // Both cases make the preview, as the confirmation comes after it; the user's answer decides
  // whether the apply follows.
  const struct {
    std::string name;
    bool accept;
    std::string answer;
    std::size_t applies;
  } cases[] = {
      {"accepted", true,
       R"({"session":{"new_store_revision":8,"tombstone_reason":"user_deleted","garbage_collected_blobs":0},)"
       R"("managed_native_cleanup_pending":false,"managed_object_cleanup_pending":false,)"
       R"("object_cleanup_pending":false})",
       1},
      {"declined", false, R"({"cancelled":true})", 0},
  };
  bool started = false;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    if (started) {
      restart("{}");
    } else {
      start();
      started = true;
    }
    // Set after the start, which puts the answer back to declined.
    answer_confirmations(each.accept);
    // `windows` outlives the restarts and its count is never reset, so the check below is relative
    // to this value.
    const int shown = windows.shown();
    const auto answer = with_input("observation_delete",
                                   R"({"session_id":"sess-1","data_class":"content_only","language":"en"})");
    // Declining is a successful answer with "cancelled", not a failure.
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), each.answer);
    EXPECT_EQ(windows.shown(), shown + 1);
    EXPECT_EQ(requests("PreviewSessionDeletion").size(), 1u);
    EXPECT_EQ(requests("ApplySessionDeletion").size(), each.applies);
  }
  // "a..b" is a readable string, so the argument passes and the command itself refuses the session
  // id with a failure object. The unknown data class below already fails the reading and gives the
  // string form. That this first call gets so far also shows that `language` may be left out.
  EXPECT_EQ(text(with_input("observation_delete", R"({"session_id":"a..b","data_class":"content_only"})")),
            native("SESSION_INVALID"));
  const auto unreadable = with_input("observation_delete", R"({"session_id":"s","data_class":"everything"})");
  ASSERT_TRUE(unreadable.body.is_string()) << text(unreadable);
  EXPECT_TRUE(std::string(unreadable.body.as_string())
                  .starts_with("invalid args `input` for command `observation_delete`: "));
}

}  // namespace
