// The decisions page's reads through the dispatcher, against the stand-in daemon the session start spawns:
// what reaches the daemon (its request log) and how its replies are read; and the export of the decision API
// contract through a dialog that the tests answer.

#include "norvane/desktop/commands/decision_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/desktop/bridge/decision_api_contract.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;

// Has the form of a SHA-256 digest but belongs to no real configuration; the tests only follow it
// from the input to the payload.
const std::string decision_digest = "sha256:" + std::string(64, '1');
const std::string decision_test_input =
    R"({"id":"ext","revision":4,"expected_configuration_digest":")" + decision_digest + R"("})";
// Serves both as the page's input and as the payload the daemon must receive, so it also pins that
// the record is forwarded with its members in the same order.
constexpr std::string_view decision_preview_input =
    R"({"endpoint":"https://decide.example.test/v1","wire_protocol":"kestrion","model":"judge-1",)"
    R"("policy":{"mode":"automatic","corvatel_long_context":"automatic"}})";

// Each daemon-backed command, its record under "input" (none for the lists), its operation and the payload
// the daemon must receive.
struct DecisionRead {
  std::string_view command;
  std::string input;
  std::string_view operation;
  std::string payload;
};
// The order matters: the first test sends the reads in this order and matches the daemon's log to
// the table by index. Only the last row has a payload that differs from its input, since the shell
// itself adds include_decision_failure there.
const DecisionRead decision_reads[] = {
    {"decision_services", "", "ListDecisionServices", "{}"},
    {"decision_connection_sources", "", "ListDecisionConnectionSourcesV1", "{}"},
    {"preview_decision_context", std::string(decision_preview_input), "PreviewDecisionContextV1",
     std::string(decision_preview_input)},
    {"decision_services_v2", "", "ListDecisionServicesV2", "{}"},
    {"decision_services_v3", "", "ListDecisionServicesV3", "{}"},
    {"test_decision_service_v2", decision_test_input, "TestDecisionServiceV2", decision_test_input},
    {"test_decision_service_v3", decision_test_input, "TestDecisionServiceV3",
     R"({"id":"ext","revision":4,"expected_configuration_digest":")" + decision_digest +
         R"(","include_decision_failure":true})"},
};

// The save dialog as the tests answer it: what it was asked, and the choice it gives.
class DecisionSaveDialog {
 public:
  // The returned function points back to this object, so the dialog must outlive the dispatcher it
  // is bound to. The lock is there because a command may ask from another thread than the test's.
  norvane_desktop::commands::SaveFileDialogRun run() {
    return [this](std::string_view window, const bridge::SaveFileDialog& dialog) {
      std::lock_guard lock(mutex_);
      asked_.push_back(
          {std::string(window), dialog.suggested_name, dialog.filter_name, dialog.filter_pattern});
      // The choice is not used up by being asked for: each later call gets the same one until the
      // test sets another.
      return choice_;
    };
  }
  void answer(std::optional<bridge::SaveFileChoice> choice) {
    std::lock_guard lock(mutex_);
    choice_ = std::move(choice);
  }
  std::vector<std::vector<std::string>> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  // Has two levels. No choice at all means the user cancelled, which is also the state at the
  // start; a choice without a path is a place that is not a local file; a choice with a path is
  // the target.
  std::optional<bridge::SaveFileChoice> choice_;
  std::vector<std::vector<std::string>> asked_;
};

class DecisionCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  DecisionCommandsTest()
      : StandinCommandTest(
            [this](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
              norvane_desktop::commands::bind_decision_commands(dispatcher, frame, dialog.run());
            }) {}

  void start(const std::string& standin_state = "{}") {
    ::setenv("NORVANE_STANDIN_STATE", standin_state.c_str(), 1);
    start_with(norvane_desktop::testing::standin_start());
  }
  // Split from start so that the export tests can pass a start that never brings up a daemon.
  void start_with(startup::ResidentStart resident_start) {
    // Each window counts as visible here, so a window that is refused is refused for its label and
    // not for being hidden.
    start_standin(
        std::nullopt,
        WindowAccess{.visibility = [](std::string_view) -> std::optional<bool> { return true; }, .emit = {}},
        std::move(resident_start));
  }
  void restart(const std::string& standin_state) {
    stop_standin();
    start(standin_state);
  }

  // Hides the base's call of the same name, which is why the body names the base in full. The
  // input is JSON text that becomes the one argument, input.
  bridge::Answer call(std::string_view command, std::string_view input = {},
                      const std::string& label = "main") {
    boost::json::object arguments;
    // An empty text leaves the argument out, as the list commands need. To send an empty record a
    // test would have to pass a pair of braces.
    if (!input.empty()) arguments["input"] = json::parse(input).value();
    return StandinCommandTest::call(std::string(command), std::move(arguments), label);
  }

  // The requests the daemon received other than the status reads, each as its logged line.
  std::vector<json::Value> decision_requests() const {
    // The session asks for the daemon's status on its own account. Those reads are filtered out,
    // or the counts and indexes in the tests would depend on how many had been made.
    std::vector<json::Value> found;
    for (auto& request : request_lines()) {
      if (request.as_object().at("operation_id").as_string() != "GetClientServiceStatus")
        found.push_back(std::move(request));
    }
    return found;
  }

  DecisionSaveDialog dialog;
};

TEST_F(DecisionCommandsTest, EachReadSendsItsPayloadWithoutAGrantAndAnswersTheDaemonsRecord) {
  start();
  for (const DecisionRead& each : decision_reads) {
    SCOPED_TRACE(each.command);
    const auto answer = call(each.command, each.input);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), norvane_desktop::testing::fixture_data(each.operation));
  }
  const auto requests = decision_requests();
  // Stops the test on a wrong count, because the loop below uses one index for both the log and
  // the table.
  ASSERT_EQ(requests.size(), std::size(decision_reads));
  for (std::size_t index = 0; index < requests.size(); ++index) {
    SCOPED_TRACE(decision_reads[index].command);
    const auto& request = requests[index].as_object();
    EXPECT_EQ(request.at("operation_id").as_string(), decision_reads[index].operation);
    EXPECT_EQ(json::to_compact(request.at("payload")), decision_reads[index].payload);
    // These reads must not carry a grant, not even an empty one, so the member has to be absent.
    EXPECT_FALSE(request.contains("protected_grant"));
  }
}

TEST_F(DecisionCommandsTest, ATestArgumentOutsideItsThreeMembersIsRefusedAndNothingIsSent) {
  start();
  const std::string digest = R"("expected_configuration_digest":")" + decision_digest + R"(")";
  // In turn: a member that the shell adds itself and the page may not send, a missing id, a
  // missing revision, a missing digest, and a negative revision.
  const std::string refused[] = {
      R"({"id":"ext","revision":4,)" + digest + R"(,"include_decision_failure":true})",
      R"({"revision":4,)" + digest + "}",
      R"({"id":"ext",)" + digest + "}",
      R"({"id":"ext","revision":4})",
      R"({"id":"ext","revision":-1,)" + digest + "}",
  };
  for (std::string_view command : {"test_decision_service_v2", "test_decision_service_v3"}) {
    for (const std::string& input : refused) {
      SCOPED_TRACE(std::string(command) + " " + input);
      const auto answer = call(command, input);
      EXPECT_FALSE(answer.succeeded);
      ASSERT_TRUE(answer.body.is_string()) << text(answer);
      // This looks at the string itself, not at its JSON text, so no opening quote comes before
      // the words.
      EXPECT_TRUE(std::string(answer.body.as_string())
                      .starts_with("invalid args `input` for command `" + std::string(command) + "`: "))
          << text(answer);
    }
    // Without any input the wording is left open; the message only has to name the argument.
    const auto missing = call(command);
    ASSERT_TRUE(missing.body.is_string()) << text(missing);
    EXPECT_NE(std::string(missing.body.as_string()).find("input"), std::string::npos) << text(missing);
  }
  EXPECT_TRUE(decision_requests().empty());
}

TEST_F(DecisionCommandsTest, RepliesAreReadStrictlyExceptTheFirstVersionListsOwnMembers) {
  const std::string service_v1 =
      R"({"id":"judge","revision":1,"name":"Judge","connection":{"kind":"custom","endpoint":"https://e.example/",)"
      R"("timeout_ms":1000,"auth_header":null}})";
  const std::string result_v2 = norvane_desktop::testing::fixture_data("TestDecisionServiceV2");
  const std::string context = norvane_desktop::testing::fixture_data("PreviewDecisionContextV1");
  const std::string invalid = "RESPONSE_DATA_INVALID";
  // An extra member is added by cutting the closing brace off a valid record and appending the
  // member with a new brace. In the first version's list an unknown member beside services is
  // dropped from the answer, while one inside a service makes the whole reply invalid. The later
  // versions refuse both a stranger beside the list and a wrong or missing schema.
  const struct {
    std::string_view command;
    std::string input;
    std::string_view operation;
    std::string data;
    // The failure's code; none when the data is read and answered.
    std::string failure;
    // The answer when it is not the data itself.
    std::string answered = {};
  } cases[] = {
      {"decision_services", "", "ListDecisionServices", R"({"services":[]})", ""},
      {"decision_services", "", "ListDecisionServices",
       R"({"services":[)" + service_v1 + R"(],"next_cursor":null})", "",
       R"({"services":[)" + service_v1 + "]}"},
      {"decision_services", "", "ListDecisionServices",
       R"({"services":[)" + service_v1.substr(0, service_v1.size() - 1) + R"(,"extra":1}]})", invalid},
      {"decision_services", "", "ListDecisionServices", R"({"items":[]})", invalid},
      {"decision_services_v2", "", "ListDecisionServicesV2", R"({"services":[]})", ""},
      {"decision_services_v2", "", "ListDecisionServicesV2", R"({"services":[],"extra":1})", invalid},
      {"decision_services_v3", "", "ListDecisionServicesV3",
       R"({"schema":"norvane.decision-services/v3","services":[]})", ""},
      {"decision_services_v3", "", "ListDecisionServicesV3", R"({"services":[]})", invalid},
      {"decision_services_v3", "", "ListDecisionServicesV3",
       R"({"schema":"norvane.decision-services/v2","services":[]})", invalid},
      {"decision_connection_sources", "", "ListDecisionConnectionSourcesV1", R"({"sources":[]})", ""},
      {"decision_connection_sources", "", "ListDecisionConnectionSourcesV1", R"({"sources":[],"extra":1})",
       invalid},
      {"preview_decision_context", std::string(decision_preview_input), "PreviewDecisionContextV1",
       context.substr(0, context.size() - 1) + R"(,"extra":1})", invalid},
      {"test_decision_service_v2", decision_test_input, "TestDecisionServiceV2",
       result_v2.substr(0, result_v2.size() - 1) + R"(,"extra":1})", invalid},
      {"test_decision_service_v2", decision_test_input, "TestDecisionServiceV2",
       R"({"schema":"norvane.decision-service-test-result/v2","outcome":"passed"})", invalid},
      // The other version's result is refused by its schema pin.
      {"test_decision_service_v3", decision_test_input, "TestDecisionServiceV3", result_v2, invalid},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.command) + " " + each.data);
    restart(R"({"data":{")" + std::string(each.operation) + R"(":)" + each.data + "}}");
    const auto answer = call(each.command, each.input);
    if (each.failure.empty()) {
      ASSERT_TRUE(answer.succeeded) << text(answer);
      // The data is parsed and written again before the comparison, so spacing in the table plays
      // no part; a row with an answer of its own is compared with that.
      EXPECT_EQ(text(answer),
                each.answered.empty() ? json::to_compact(json::parse(each.data).value()) : each.answered);
    } else {
      EXPECT_FALSE(answer.succeeded);
      EXPECT_EQ(text(answer), native(each.failure));
    }
  }
}

TEST_F(DecisionCommandsTest, AReplyWithoutDataIsMissingAndAnErrorIsTheBackendFailureWhateverItsData) {
  const std::string error =
      R"("error":{"code":"RESOURCE_NOT_FOUND","category":"not_found","message_key":"decision.service_missing",)"
      R"("retryable":false,"details_schema":"none"})";
  for (const DecisionRead& each : decision_reads) {
    SCOPED_TRACE(each.command);
    const std::string operation(each.operation);
    // Two replies are scripted for the operation, and each call uses up one. The first says
    // succeeded but has no data; the second is an error that still carries valid data, which must
    // not turn it into a success.
    restart(R"({"replies":{")" + operation + R"(":[{"status":"succeeded"},{"status":"not_found",)" + error +
            R"(,"data":)" + norvane_desktop::testing::fixture_data(operation) + "}]}}");
    EXPECT_EQ(text(call(each.command, each.input)), native("RESPONSE_DATA_MISSING"));
    const auto refused = call(each.command, each.input);
    EXPECT_FALSE(refused.succeeded);
    // The daemon's envelope is handed on whole, so the page gets the error code and also the data
    // that came with it.
    const auto& failure = refused.body.as_object();
    EXPECT_EQ(failure.at("source"), "backend") << text(refused);
    EXPECT_EQ(failure.at("envelope").at("error").at("code"), "RESOURCE_NOT_FOUND") << text(refused);
    EXPECT_EQ(json::to_compact(failure.at("envelope").at("data")),
              norvane_desktop::testing::fixture_data(operation));
  }
}

TEST_F(DecisionCommandsTest, OnlyTheMainWindowIsServedAndAnotherCallerOpensNoDialog) {
  start();
  dialog.answer(std::nullopt);
  for (const DecisionRead& each : decision_reads) {
    SCOPED_TRACE(each.command);
    EXPECT_EQ(text(call(each.command, each.input, "second")), native("WINDOW_DENIED"));
  }
  EXPECT_EQ(text(call("save_classifier_openapi", {}, "second")), native("WINDOW_DENIED"));
  // The trailing space shows that labels are compared exactly, without trimming.
  EXPECT_EQ(text(call("save_classifier_openapi", {}, "main ")), native("WINDOW_DENIED"));
  // The window is checked before the user is asked anything. A check made only before the write
  // would already have put a dialog on the screen for the wrong caller.
  EXPECT_TRUE(dialog.asked().empty());
  EXPECT_TRUE(decision_requests().empty());
}

TEST_F(DecisionCommandsTest, TheSlotIsHeldAcrossTheDaemonCallAndTheExportTakesNoLock) {
  // The answer is held back until the test has seen the request and the slot taken.
  start("{" + held({"TestDecisionServiceV3"}) + "}");
  // Waiting for the slot waits for the session start to end.
  frame->lock_slot().release();
  // Returns a future at once, so the test can look at the slot while the command is still waiting
  // for its held answer.
  auto answer = norvane_desktop::testing::invoke_command(
      *dispatcher, "test_decision_service_v3", {{"input", json::parse(decision_test_input).value()}}, "main");
  // Once the daemon has the request, the slot is free again only after its held answer has been read.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Polls until the daemon has logged the request, for at most 30 seconds. The check after the
  // loop turns a request that never came into a failure instead of a hang.
  while (decision_requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(decision_requests().empty());
  // Tries without waiting. It must come before the answer is let go, or the command could be
  // finished and the slot free again.
  EXPECT_FALSE(startup::SlotLock::try_take(*state->session).has_value());
  release_held();
  // Blocks until the command has given the slot back. From here on the test holds it, which sets
  // up the check of the export below.
  auto held = frame->lock_slot();
  // The command is done with the slot: its answer comes while the slot is held here.
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(answer.get().succeeded);
  // While another command holds the slot, the export asks and answers.
  dialog.answer(std::nullopt);
  auto saved = norvane_desktop::testing::invoke_command(*dispatcher, "save_classifier_openapi", {}, "main");
  // An export that needed the slot would wait for the one held by this test, and the time limit
  // would catch it. The dialog answers with a cancel, so no file is written.
  ASSERT_EQ(saved.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(text(saved.get()), R"("cancelled")");
  held.release();
}

TEST_F(DecisionCommandsTest, AfterAFailedStartTheReadsAreUnavailableAndTheExportStillSaves) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  // The failure is set in the environment before the start, and the session then ends up without a
  // daemon.
  start();
  for (const DecisionRead& each : decision_reads) {
    SCOPED_TRACE(each.command);
    EXPECT_EQ(text(call(each.command, each.input)), native("RESIDENT_UNAVAILABLE"));
  }
  const auto target = home.path() / "norvane-decision.openapi.json";
  dialog.answer(bridge::SaveFileChoice{target});
  // The contract is built into the desktop and not asked from the daemon, so the export works
  // although all the reads have just failed.
  EXPECT_EQ(text(call("save_classifier_openapi")), R"("saved")");
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
}

// ----- the export of the decision API contract -----

// A daemon never started: the export needs no session.
startup::ResidentStart decision_no_daemon() {
  // Fails at once without touching its arguments, so the export tests spawn no process and need no
  // scripted state.
  return [](startup::StartArguments&) -> startup::StartResult {
    return std::unexpected(startup::StartFailure{"DAEMON_UNAVAILABLE"});
  };
}

std::string decision_contract_text() {
  const auto bytes = norvane_desktop::bridge::decision_api_contract_json();
  // The length is passed along because the bytes are not promised to end with a zero.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(DecisionCommandsTest, TheExportAsksWithTheSuggestedNameAndWritesTheContractWhole) {
  start_with(decision_no_daemon());
  const auto target = home.path() / "contract.json";
  // Filled with 40000 bytes first: if the contract is shorter, a write that only overwrote the
  // beginning would leave a tail of x, and the comparison of the whole file would fail.
  norvane_desktop::testing::write_file(target, std::string(40000, 'x'));
  // The mask decides the mode of a new file: 0666 without 022 is 0644, the mode checked below.
  // Setting it here makes the result independent of the runner's own mask. It belongs to the whole
  // process, so it is put back right after the call.
  const mode_t previous = ::umask(022);
  dialog.answer(bridge::SaveFileChoice{target});
  const auto answer = call("save_classifier_openapi");
  ::umask(previous);
  EXPECT_EQ(text(answer), R"("saved")");
  EXPECT_EQ(dialog.asked(), (std::vector<std::vector<std::string>>{
                                {"main", "norvane-decision.openapi.json", "OpenAPI JSON", "*.json"}}));
  // Replaced whole by the held text, as an ordinary file.
  EXPECT_EQ(norvane_desktop::testing::read_file(target), decision_contract_text());
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  // Nothing is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path())) ++entries;
  // Only the target may be there. A temporary file left behind by the replacement would make it
  // two.
  EXPECT_EQ(entries, 1u);
}

TEST_F(DecisionCommandsTest, ACancelledOrFailedExportLeavesWhatWasThere) {
  start_with(decision_no_daemon());
  const auto folder = home.path() / "folder";
  std::filesystem::create_directory(folder);
  norvane_desktop::testing::write_file(folder / "inside.txt", "kept");
  const auto existing = home.path() / "existing.json";
  norvane_desktop::testing::write_file(existing, "old");
  // One row cancels and three name a place that cannot be written: no local path, a missing parent
  // folder, and an existing folder. The last three share one code, so the page cannot tell them
  // apart.
  const struct {
    std::string_view name;
    std::optional<bridge::SaveFileChoice> choice;
    std::string expected;
  } cases[] = {
      {"cancelled", std::nullopt, R"("cancelled")"},
      {"not a local file", bridge::SaveFileChoice{std::nullopt},
       native("CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE")},
      {"a folder that does not exist", bridge::SaveFileChoice{home.path() / "missing" / "contract.json"},
       native("CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE")},
      {"a directory", bridge::SaveFileChoice{folder}, native("CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE")},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    dialog.answer(each.choice);
    EXPECT_EQ(text(call("save_classifier_openapi")), each.expected);
  }
  EXPECT_EQ(norvane_desktop::testing::read_file(folder / "inside.txt"), "kept");
  EXPECT_EQ(norvane_desktop::testing::read_file(existing), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    names.push_back(entry.path().filename());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. The list also shows that the missing folder was not created and that no partial file
  // stayed behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"existing.json", "folder"}));
  std::size_t inside = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++inside;
  EXPECT_EQ(inside, 1u);
}

// A link another user planted in a folder open to everyone is refused with words of its own, and the file it
// names is left as it was. Planting another user's link takes root.
TEST_F(DecisionCommandsTest, AnExportThroughALinkAnotherUserPlantedIsRefused) {
  // Giving a link to another user takes root's rights, so the test is skipped elsewhere instead of
  // passing without having checked anything.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  start_with(decision_no_daemon());
  const auto victim = home.path() / "victim.json";
  norvane_desktop::testing::write_file(victim, "old");
  const auto shared = home.path() / "shared";
  std::filesystem::create_directory(shared);
  // Open for writing to everyone and with the sticky bit set, as /tmp usually is. The mode is set
  // by a call of its own because the process mask would cut it down when the folder is created.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::filesystem::create_symlink(victim, shared / "contract.json");
  // Changes the owner of the link itself; a plain chown would follow it and change the file it
  // points to. The group is left alone by passing -1.
  ASSERT_EQ(::lchown((shared / "contract.json").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  dialog.answer(bridge::SaveFileChoice{shared / "contract.json"});
  // The code differs from the general one for a failed save, so the page can explain this case
  // separately.
  EXPECT_EQ(text(call("save_classifier_openapi")), native("CLASSIFIER_OPENAPI_SAVE_LINK_REFUSED"));
  EXPECT_EQ(norvane_desktop::testing::read_file(victim), "old");
}

// Every object schema in `value` forbids members it does not list; `where` names the first that does not.
void decision_expect_closed(const json::Value& value, const std::string& where) {
  if (const auto* object = value.if_object()) {
    // Only a type that is the text object marks a schema. A property that happens to be called
    // type holds a schema of its own, so the map around it is not mistaken for one.
    if (const auto* type = object->if_contains("type"); type != nullptr && *type == "object") {
      const auto* closed = object->if_contains("additionalProperties");
      // A missing member fails as well as a true one, since JSON Schema allows extra members
      // unless they are forbidden.
      EXPECT_TRUE(closed != nullptr && *closed == false) << where;
    }
    // The walk goes into each member and array element, so schemas nested in properties or in
    // lists of alternatives are reached too. The path grows on the way, as in
    // components/schemas/Route.
    for (const auto& [name, member] : *object)
      decision_expect_closed(member, where + "/" + std::string(name));
  } else if (const auto* array = value.if_array()) {
    for (std::size_t index = 0; index < array->size(); ++index) {
      decision_expect_closed((*array)[index], where + "/" + std::to_string(index));
    }
  }
}

TEST(DecisionApiContractTest, IsPrettyJsonOfTheContractsFormWithClosedSchemasAndThreeExamplesPerBody) {
  const std::string text = decision_contract_text();
  const auto document = json::parse(text);
  ASSERT_TRUE(document.has_value());
  // The text must be exactly what the JSON writer makes of it, plus one newline. An edit of the
  // contract by hand has to keep that indentation and spacing.
  EXPECT_EQ(text, json::to_pretty(*document) + "\n");
  const auto& root = document->as_object();
  std::vector<std::string> members;
  for (const auto& [name, value] : root) members.push_back(std::string(name));
  // Compared as a list, so the order of the members counts and not only their presence.
  EXPECT_EQ(members, (std::vector<std::string>{"openapi", "info", "servers", "paths", "components"}));
  EXPECT_EQ(root.at("openapi"), "3.1.0");
  EXPECT_EQ(root.at("info").at("title"), "Norvane Decision API");
  EXPECT_EQ(root.at("info").at("version"), "1.0.0");
  ASSERT_EQ(root.at("servers").as_array().size(), 1u);
  EXPECT_EQ(root.at("servers").at(0).at("description"),
            "Example only; Norvane posts to the configured complete endpoint.");

  const auto& paths = root.at("paths").as_object();
  ASSERT_EQ(paths.size(), 1u);
  const auto& operations = paths.at("/v1/decisions").as_object();
  ASSERT_EQ(operations.size(), 1u);
  const auto& post = operations.at("post").as_object();
  EXPECT_EQ(post.at("operationId"), "decideAgentTurn");
  EXPECT_EQ(post.at("requestBody").at("required"), true);
  const auto& request = post.at("requestBody").at("content").at("application/json").as_object();
  const auto& response = post.at("responses").at("200").at("content").at("application/json").as_object();
  EXPECT_EQ(request.at("schema").at("$ref"), "#/components/schemas/ClassifierRequest");
  EXPECT_EQ(response.at("schema").at("$ref"), "#/components/schemas/ClassifierResponse");
  // Request and response must offer the same three example names in the same order, so that a
  // reader can match each request with its response.
  for (const auto* body : {&request, &response}) {
    std::vector<std::string> examples;
    for (const auto& [name, example] : body->at("examples").as_object()) {
      examples.push_back(std::string(name));
      EXPECT_TRUE(example.as_object().contains("value")) << name;
    }
    EXPECT_EQ(examples,
              (std::vector<std::string>{"smart_saving", "writing_review", "single_group_category"}));
  }
  EXPECT_EQ(json::to_compact(response.at("examples").at("writing_review").at("value").at("assessment")),
            R"({"score":0.35,"partial":false})");
  EXPECT_EQ(json::to_compact(request.at("examples").at("writing_review").at("value").at("preceding_stage")),
            R"({"from":0,"category":"review","group":"regular","complete":true})");

  std::vector<std::string> schemas;
  for (const auto& [name, schema] : root.at("components").at("schemas").as_object()) {
    schemas.push_back(std::string(name));
  }
  EXPECT_EQ(schemas,
            (std::vector<std::string>{"Route", "ContentPart", "StepPart", "VisibleTurn", "PrecedingStage",
                                      "Assessment", "ClassifierRequest", "ClassifierResponse"}));
  // Starts at the components, so the examples under the paths, which are data and not schemas, are
  // left out.
  decision_expect_closed(root.at("components"), "components");
  // The list is present but empty: a response may leave out any of its members. Adding a name here
  // would make responses that are valid today invalid.
  EXPECT_EQ(json::to_compact(root.at("components").at("schemas").at("ClassifierResponse").at("required")),
            "[]");
}

}  // namespace
