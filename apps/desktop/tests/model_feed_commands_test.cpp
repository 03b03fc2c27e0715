// The model feed, model directory and previous-routing commands through the dispatcher, against the stand-in
// daemon spawned as the desktop spawns it: the record the daemon receives (its request log), the answer the
// page gets, and how the call treats the session slot before, during and after the daemon's answer.

#include "norvane/desktop/commands/model_feed_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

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
namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_desktop::commands::WindowAccess;
using norvane_desktop::testing::fixture_data;

// A well-formed digest text of 71 characters: the seven of "sha256:" and 64 repeated digits. It is
// passed through as an argument and expected back unchanged in the payload.
const std::string accepted_feed_digest = "sha256:" + std::string(64, 'e');

// Each command with arguments it accepts, and the operation it is sent as.
const struct FeedCommand {
  // These are views onto string literals, which live as long as the program. A row built by
  // joining strings would leave them dangling; tables that need joined text use std::string
  // members instead.
  std::string_view command;
  std::string_view arguments;
  std::string_view operation;
} feed_commands[] = {
    {"model_feed_status", "{}", "GetModelFeedStatus"},
    {"model_feed_refresh", "{}", "RefreshModelFeed"},
    {"model_feed_settings_apply", R"({"input":{"retrieval_enabled":true}})", "ApplyModelFeedSettings"},
    {"model_feed_remove_preview", "{}", "PreviewModelFeedRemoval"},
    {"model_feed_remove_apply",
     R"({"input":{"accepted_digest":"sha256:eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
     R"("also_disable_retrieval":false}})",
     "ApplyModelFeedRemoval"},
    {"get_model_metadata", R"({"input":{"kind":"evidence_source","key":"atlas-docs"}})", "GetModelMetadata"},
    {"list_model_metadata", R"({"input":{}})", "ListModelMetadata"},
    {"model_availability", "{}", "GetModelAvailability"},
    {"preview_agent_previous_routing", R"({"input":{"agent":"claude-code"}})", "PreviewAgentPreviousRouting"},
};

class ModelFeedCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  ModelFeedCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_model_feed_commands) {}

  // Starts the session as the set-up does; a gated start does not begin until `open_gate`.
  void start(const std::string& standin_state = "{}", bool gated = false) {
    // The visibility lookup answers true for whatever label it is asked about, so a WINDOW_DENIED
    // in these tests does not come from a window reported as hidden. The explicit this-> is needed
    // because the parameter hides the fixture's function of the same name.
    start_standin(
        standin_state,
        WindowAccess{.visibility = [](std::string_view) -> std::optional<bool> { return true; }, .emit = {}},
        gated ? this->gated(norvane_desktop::testing::standin_start())
              : norvane_desktop::testing::standin_start());
  }

  // Invokes a command with the arguments of a JSON text.
  std::future<bridge::Answer> invoke(std::string_view command, std::string_view arguments,
                                     const std::string& label = "main") {
    // The text must parse to a JSON object, since that is the form in which arguments are handed
    // on. The base class is named because the overload declared here hides its namesake; the call
    // would not compile without it.
    return StandinCommandTest::invoke(std::string(command), json::parse(arguments).value().as_object(),
                                      label);
  }
  bridge::Answer call(std::string_view command, std::string_view arguments,
                      const std::string& label = "main") {
    return StandinCommandTest::call(std::string(command), json::parse(arguments).value().as_object(), label);
  }
  // The requests the daemon received, each as its logged line; only those of `operation` when one is named.
  std::vector<json::Value> requests(std::string_view operation = {}) const {
    return request_lines(operation);
  }
  // The operations of this file's commands the daemon received.
  std::vector<std::string> feed_requests() const {
    // Keeps the log's order and drops operations outside the table, so other traffic in the log
    // cannot disturb a count. The table's nine operations are distinct; a repeated one would make
    // a single request count twice.
    std::vector<std::string> found;
    for (const auto& request : requests()) {
      const std::string operation(request.as_object().at("operation_id").as_string());
      for (const FeedCommand& each : feed_commands) {
        if (each.operation == operation) found.push_back(operation);
      }
    }
    return found;
  }
};

TEST_F(ModelFeedCommandsTest, EachCommandSendsItsRecordAsReadAndAnswersTheDaemonsRecord) {
  // The rows fix how input turns into a payload. Optional members left out are sent as explicit
  // nulls, except presets, which becomes an empty list. An array is read by position: [false,true]
  // sets retrieval_enabled to false and acknowledge_disclosure to true. For the removal preview a
  // missing input and a null one give the same payload. A page_size of 0 or 65535 passes
  // unchanged, and model_availability ignores whatever arguments it gets.
  const struct {
    std::string_view command;
    std::string arguments;
    std::string_view operation;
    std::string payload;
  } cases[] = {
      {"model_feed_status", "{}", "GetModelFeedStatus", "{}"},
      {"model_feed_refresh", "{}", "RefreshModelFeed", "{}"},
      {"model_feed_settings_apply", R"({"input":{}})", "ApplyModelFeedSettings",
       R"({"retrieval_enabled":null,"acknowledge_disclosure":null})"},
      {"model_feed_settings_apply", R"({"input":[false,true]})", "ApplyModelFeedSettings",
       R"({"retrieval_enabled":false,"acknowledge_disclosure":true})"},
      {"model_feed_remove_preview", "{}", "PreviewModelFeedRemoval", R"({"cursor":null,"page_size":null})"},
      {"model_feed_remove_preview", R"({"input":null})", "PreviewModelFeedRemoval",
       R"({"cursor":null,"page_size":null})"},
      {"model_feed_remove_preview", R"({"input":{"cursor":"c-2","page_size":65535}})",
       "PreviewModelFeedRemoval", R"({"cursor":"c-2","page_size":65535})"},
      {"model_feed_remove_apply",
       R"({"input":{"accepted_digest":")" + accepted_feed_digest + R"(","also_disable_retrieval":true}})",
       "ApplyModelFeedRemoval",
       R"({"accepted_digest":")" + accepted_feed_digest + R"(","also_disable_retrieval":true})"},
      {"get_model_metadata", R"({"input":{"kind":"evidence_source","key":"atlas-docs"}})", "GetModelMetadata",
       R"({"kind":"evidence_source","key":"atlas-docs","snapshot":null})"},
      {"get_model_metadata",
       R"({"input":["model_metadata","atlas-7",{"generation":3,"data_revision":41,"data_digest":")" +
           accepted_feed_digest + R"("}]})",
       "GetModelMetadata",
       R"({"kind":"model_metadata","key":"atlas-7","snapshot":{"generation":3,"data_revision":41,"data_digest":")" +
           accepted_feed_digest + R"("}})"},
      {"list_model_metadata", R"({"input":{}})", "ListModelMetadata",
       R"({"kind":null,"search":null,"page_size":null,"cursor":null})"},
      {"list_model_metadata", R"({"input":{"search":"atlas","page_size":0}})", "ListModelMetadata",
       R"({"kind":null,"search":"atlas","page_size":0,"cursor":null})"},
      {"model_availability", R"({"input":{"kind":"x"},"page":2})", "GetModelAvailability", "{}"},
      {"preview_agent_previous_routing", R"({"input":{"agent":"x"}})", "PreviewAgentPreviousRouting",
       R"({"agent":"x","presets":[]})"},
      {"preview_agent_previous_routing", R"({"input":["x",["haiku","opus"]]})", "PreviewAgentPreviousRouting",
       R"({"agent":"x","presets":["haiku","opus"]})"},
  };
  // One session serves all the rows, so the request log grows from row to row.
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.command) + " " + each.arguments);
    const auto answer = call(each.command, each.arguments);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), fixture_data(each.operation));
    // Several rows share an operation, so the log may already hold an earlier row's request. The
    // last one belongs to the call just made, because call has returned its answer by now.
    const auto sent = requests(each.operation);
    ASSERT_FALSE(sent.empty());
    const auto& request = sent.back().as_object();
    // Comparing compact text pins the order of the members and the presence of nulls as well as
    // the values.
    EXPECT_EQ(json::to_compact(request.at("payload")), each.payload);
    EXPECT_FALSE(request.contains("protected_grant"));
  }
  // One request per row: a command that sent its record twice would pass the checks in the loop,
  // which look at the last request, but fail here.
  EXPECT_EQ(feed_requests().size(), std::size(cases));
}

TEST_F(ModelFeedCommandsTest, ArgumentsThatDoNotReadAreTheShellsFailureFromAnyWindowAndNothingIsSent) {
  // Each row breaks one reading rule: a page_size just outside 0 to 65535, an unknown member such
  // as pageSize or limit, a text where an object is expected, a required member left out, or a
  // value of the wrong type. An explicit null for presets is refused although leaving presets out
  // is accepted.
  const struct {
    std::string_view command;
    std::string_view arguments;
  } cases[] = {
      {"list_model_metadata", R"({"input":{"page_size":65536}})"},
      {"list_model_metadata", R"({"input":{"page_size":-1}})"},
      {"list_model_metadata", R"({"input":{"pageSize":5}})"},
      {"list_model_metadata", R"({"input":"atlas"})"},
      {"model_feed_remove_preview", R"({"input":{"page_size":65536}})"},
      {"model_feed_remove_preview", R"({"input":{"cursor":"c","limit":1}})"},
      {"model_feed_remove_apply", R"({"input":{"accepted_digest":"sha256:eeee"}})"},
      {"model_feed_settings_apply", R"({"input":{"retrieval_enabled":"yes"}})"},
      {"get_model_metadata", R"({"input":{"kind":"evidence_source"}})"},
      {"preview_agent_previous_routing", R"({"input":{"agent":"x","presets":null}})"},
      {"preview_agent_previous_routing", R"({"input":{"presets":[]}})"},
  };
  start();
  // The second window gets the same argument failure as the main one, not WINDOW_DENIED. This
  // fixes the order of the checks: arguments are read before the window is judged.
  for (const std::string label : {"main", "second"}) {
    for (const auto& each : cases) {
      SCOPED_TRACE(std::string(each.command) + " " + std::string(each.arguments) + " from " + label);
      const auto answer = call(each.command, each.arguments, label);
      // The body is a bare JSON string, unlike the object a backend or transport failure carries.
      // Only the part up to the colon is compared; the reader's own reason after it may vary.
      EXPECT_FALSE(answer.succeeded);
      ASSERT_TRUE(answer.body.is_string()) << text(answer);
      EXPECT_TRUE(std::string(answer.body.as_string())
                      .starts_with("invalid args `input` for command `" + std::string(each.command) + "`: "))
          << text(answer);
    }
    // A required input left out names itself; the preview's may be left out.
    for (std::string_view command :
         {"model_feed_settings_apply", "model_feed_remove_apply", "get_model_metadata", "list_model_metadata",
          "preview_agent_previous_routing"}) {
      // The expected text is wrapped as a JSON string so that it carries the same quotes and
      // escapes as the serialized answer. Note that list_model_metadata needs an input even though
      // all its members are optional: {"input":{}} is accepted and {} is not.
      EXPECT_EQ(text(call(command, "{}", label)),
                json::to_compact(boost::json::string(bridge::missing_argument_text(command, "input"))));
    }
  }
  // Covers both windows and both kinds of failure at once, as the log is not cleared in between.
  EXPECT_TRUE(feed_requests().empty());
}

TEST_F(ModelFeedCommandsTest, AnotherWindowIsDeniedAtOnceWhileTheStartHoldsTheSlot) {
  // The gate stays shut until every refusal has been collected, so the answers below cannot depend
  // on a running daemon.
  start("{}", true);
  // The start holds the slot throughout: a refusal that waited for it would not answer.
  for (const std::string label : {"second", "Main", ""}) {
    // The table's arguments are ones the commands accept. With bad arguments the argument failure
    // would come first and hide the window check. The label "Main" shows that the comparison with
    // "main" is case-sensitive.
    for (const FeedCommand& each : feed_commands) {
      SCOPED_TRACE(std::string(each.command) + " from '" + label + "'");
      EXPECT_EQ(text(call(each.command, each.arguments, label)), native("WINDOW_DENIED"));
    }
  }
  // Once the start may run, the default label "main" is served. The log then holds exactly that
  // one request, so none of the 27 refused calls was kept back and sent later.
  open_gate();
  EXPECT_TRUE(call("model_feed_status", "{}").succeeded);
  EXPECT_EQ(feed_requests(), std::vector<std::string>{"GetModelFeedStatus"});
}

TEST_F(ModelFeedCommandsTest, ACommandWaitsForTheStartThenAnswersOrFindsNoResident) {
  const struct {
    // Null stands for a good start and leaves the variable unset.
    const char* start_script;
    bool succeeds;
  } cases[] = {{nullptr, true}, {"fail:storage_locked", false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.start_script ? row.start_script : "a good start");
    // The environment has to be settled before the start, because a spawned process takes its copy
    // when it is created. The good row clears the variable so that a value inherited from outside
    // cannot turn it into a failing start.
    if (row.start_script != nullptr) {
      ::setenv("NORVANE_STANDIN_START", row.start_script, 1);
    } else {
      ::unsetenv("NORVANE_STANDIN_START");
    }
    start("{}", true);
    // All nine commands are in flight together while the gate is shut, so they wait side by side
    // on the same start.
    std::vector<std::future<bridge::Answer>> answers;
    for (const FeedCommand& each : feed_commands) answers.push_back(invoke(each.command, each.arguments));
    // The gate is still shut, so a timeout is the only right result however slow the machine is.
    // The short wait gives a command that fails to wait the time to show itself.
    EXPECT_EQ(answers.front().wait_for(300ms), std::future_status::timeout);
    open_gate();
    for (std::size_t index = 0; index < answers.size(); ++index) {
      SCOPED_TRACE(feed_commands[index].command);
      // The limit turns a command that never wakes into a test failure instead of an endless wait
      // in get.
      ASSERT_EQ(answers[index].wait_for(30s), std::future_status::ready);
      const auto answer = answers[index].get();
      if (row.succeeds) {
        EXPECT_TRUE(answer.succeeded) << text(answer);
        EXPECT_EQ(text(answer), fixture_data(feed_commands[index].operation));
      } else {
        // A failed start also releases the waiting commands: they get an answer saying there is no
        // resident, and the count below shows that nothing was sent for them.
        EXPECT_EQ(text(answer), native("RESIDENT_UNAVAILABLE"));
      }
    }
    EXPECT_EQ(feed_requests().size(), row.succeeds ? std::size(feed_commands) : 0u);
    // Ends this row's session before the next row starts another. The framework runs TearDown once
    // more after the test body, so it has to bear being run twice. The log is removed because the
    // next row counts from an empty one.
    TearDown();
    std::filesystem::remove(request_log());
  }
}

// The daemon holds its answer back; meanwhile the session is replaced (a new session has a new authority)
// or taken out of the slot.
TEST_F(ModelFeedCommandsTest, ASessionReplacedDuringTheCallDropsASuccessButNotAFailure) {
  // A complete refusal by the daemon, with an error and no data. It must reach the page even when
  // the session has changed meanwhile.
  const std::string refusal =
      R"({"status":"conflict","error":{"code":"REVISION_CONFLICT","category":"conflict",)"
      R"("message_key":"standin.REVISION_CONFLICT","retryable":false,"details_schema":"none"}})";
  const struct {
    std::string name;
    bool replace;  // false: the slot is emptied
    bool daemon_refuses;
  } cases[] = {
      {"replaced, answered", true, false},
      {"emptied, answered", false, false},
      {"replaced, refused", true, true},
      {"emptied, refused", false, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The state is JSON put together as text: held supplies one member without braces, the replies
    // may follow after a comma, and the closing brace is added at the start call.
    std::string standin_state = "{" + held({"ListModelMetadata"});
    if (row.daemon_refuses) standin_state += R"(,"replies":{"ListModelMetadata":[)" + refusal + "]}";
    start(standin_state + "}");
    auto pending = invoke("list_model_metadata", R"({"input":{}})");
    // The swap must come after the request has arrived and before the answer is released. Done
    // earlier, it would test a call that begins with the new session rather than one overtaken by
    // it.
    ASSERT_TRUE(reached_the_daemon([&] { return !requests("ListModelMetadata").empty(); }, pending));
    ASSERT_EQ(requests("ListModelMetadata").size(), 1u);
    std::unique_ptr<startup::Session> taken;
    {
      // Getting this lock while the answer is still held back also shows that the call does not
      // keep the slot during its wait for the daemon. The inner block gives the lock up before the
      // answer is released, so the finishing call can look at the slot.
      auto lock = frame->lock_session();
      ASSERT_TRUE(lock) << lock.error().to_compact();
      auto& session = *lock->session();
      if (row.replace) {
        // The new authority is built on the old one's host, so the session object and its host
        // stay in place and only the authority's identity changes.
        session.authority =
            std::make_shared<norvane_product_session::authority::SessionAuthority>(session.authority->host());
      } else {
        // Moving the session out leaves the slot null but keeps the session alive in taken, so it
        // is not destroyed while its request is pending.
        taken = std::move(state->session->session);
      }
    }
    release_held();
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    const auto answer = pending.get();
    // All four rows fail, but for different reasons. A refusal is passed on in its backend
    // envelope; a success from a session no longer in the slot is dropped and reported as
    // RESIDENT_UNAVAILABLE.
    EXPECT_FALSE(answer.succeeded);
    if (row.daemon_refuses) {
      EXPECT_TRUE(text(answer).starts_with(R"({"source":"backend","envelope":{)")) << text(answer);
      EXPECT_TRUE(text(answer).contains(R"("code":"REVISION_CONFLICT")")) << text(answer);
    } else {
      EXPECT_EQ(text(answer), native("RESIDENT_UNAVAILABLE"));
    }
    // Puts the session back so that TearDown finds the slot filled, as in the other rows. The slot
    // itself is locked here, since there is no session in it to ask for.
    if (taken) {
      auto lock = frame->lock_slot();
      state->session->session = std::move(taken);
    }
    TearDown();
    std::filesystem::remove(request_log());
  }
}

TEST_F(ModelFeedCommandsTest, TheDaemonsAnswerIsReadStrictly) {
  const std::string status = fixture_data("GetModelFeedStatus");
  // Drops the closing brace and adds one member, so {"a":1} would become {"a":1,"extra":1}.
  // Everything else stays valid, which leaves the extra member as the only ground for refusal.
  const std::string status_and_more = status.substr(0, status.size() - 1) + R"(,"extra":1})";
  const std::string available = fixture_data("PreviewAgentPreviousRouting");
  // Cuts from the restored_from member to the end and closes the object again, so members after it
  // go too. If the fixture lacked that member, the whole text would get a second closing brace and
  // fail to parse when the replies are built.
  const std::string available_unsourced = available.substr(0, available.find(R"(,"restored_from")")) + "}";
  const std::string unavailable =
      R"({"status":"unavailable","reason":"no earlier routing","restore_is_separate":true})";
  const std::string refused_with_data =
      R"({"status":"unavailable","data":{"total":0},"error":{"code":"INTERNAL","category":"internal",)"
      R"("message_key":"standin.INTERNAL","retryable":true,"details_schema":"none"}})";
  // An expected answer ending in an open brace is only a beginning; the others are compared in
  // full.
  const struct {
    std::string name;
    std::string_view command;
    std::string_view arguments;
    std::string_view operation;
    std::string reply;   // the envelope's members
    std::string answer;  // the answer, or how it begins
  } cases[] = {
      {"an error beside data", "list_model_metadata", R"({"input":{}})", "ListModelMetadata",
       refused_with_data, R"({"source":"backend","envelope":{)"},
      {"no data", "get_model_metadata", R"({"input":{"kind":"k","key":"x"}})", "GetModelMetadata",
       R"({"data":null})", native("RESPONSE_DATA_MISSING")},
      {"a status with a member more", "model_feed_status", "{}", "GetModelFeedStatus",
       R"({"data":)" + status_and_more + "}", native("RESPONSE_DATA_INVALID")},
      {"a refreshed status with a member more", "model_feed_refresh", "{}", "RefreshModelFeed",
       R"({"data":)" + status_and_more + "}", native("RESPONSE_DATA_INVALID")},
      {"an unavailable preview", "preview_agent_previous_routing", R"({"input":{"agent":"x"}})",
       "PreviewAgentPreviousRouting", R"({"data":)" + unavailable + "}", unavailable},
      {"an available preview without its sources", "preview_agent_previous_routing",
       R"({"input":{"agent":"x"}})", "PreviewAgentPreviousRouting", R"({"data":)" + available_unsourced + "}",
       native("RESPONSE_DATA_INVALID")},
      {"a preview of another status", "preview_agent_previous_routing", R"({"input":{"agent":"x"}})",
       "PreviewAgentPreviousRouting",
       R"({"data":{"status":"pending","reason":"r","restore_is_separate":true}})",
       native("RESPONSE_DATA_INVALID")},
      {"an answer to another request", "model_availability", "{}", "GetModelAvailability",
       R"({"request_id":"another"})",
       R"({"source":"transport","failure":{"code":"response_mismatch","submission":"may_have_reached_server"}})"},
  };
  // Each operation's replies, in the order of the cases.
  boost::json::object replies;
  // Rows with the same operation share one queue, filled in row order: the routing preview has
  // three replies, used up by its three calls. A first lookup creates a null entry, which is why
  // it is made an array before use. Reordering the rows is fine, as queue and calls follow the
  // same table.
  for (const auto& each : cases) {
    auto& queue = replies[each.operation];
    if (!queue.is_array()) queue = boost::json::array();
    queue.as_array().push_back(json::parse(each.reply).value());
  }
  start(R"({"replies":)" + json::to_compact(replies) + "}");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto answer = call(each.command, each.arguments);
    // The unavailable preview is the one row that succeeds: being unavailable is a valid answer
    // there, not an error. The other rows must fail.
    EXPECT_EQ(answer.succeeded, each.answer == unavailable);
    EXPECT_TRUE(text(answer).starts_with(each.answer)) << text(answer);
    if (each.answer.ends_with("{")) {
      // The whole envelope: its error and its data.
      const auto& envelope = answer.body.as_object().at("envelope").as_object();
      // The daemon's data is kept beside its error, so the page can still show the total that came
      // with the failure.
      EXPECT_EQ(envelope.at("error").at("code"), "INTERNAL");
      EXPECT_EQ(json::to_compact(envelope.at("data")), R"({"total":0})");
    } else {
      EXPECT_EQ(text(answer), each.answer);
    }
  }
  // Each reply was used once: the same call now gets the daemon's ordinary answer.
  EXPECT_EQ(text(call("model_feed_status", "{}")), status);
}

}  // namespace
