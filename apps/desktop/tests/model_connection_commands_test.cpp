// The model connection checks, the compute scan and discovered-connection preparation and the compute reads
// through the dispatcher, against the stand-in daemon the session start spawns: what reaches the daemon (its
// request log, and the journal of requests and grant frames in order) and what the page is answered.

#include "norvane/desktop/commands/model_connection_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::WindowAccess;
using norvane_domain::change::CanonicalDigest;

// Used with regex_match, so the whole text must be 64 lowercase digits. A digest written as
// "sha256:" and its digits, or a "discovery/" reference, does not count.
const std::regex model_connection_hex("[0-9a-f]{64}");

// Parsed and written again in compact form, so the layout of the fixture file does not matter and
// the result can be compared as text with an answer.
std::string model_connection_fixture(std::string_view name) {
  return json::to_compact(
      json::parse(norvane_desktop::testing::read_file(std::filesystem::path(NORVANE_STANDIN_FIXTURES) /
                                                      std::string(name)))
          .value());
}

// A connection declared by hand, with nothing but its lineage and check id filled in.
boost::json::value model_connection_native_request() {
  norvane_application_api::compute_scan::NativeModelConnectionCheckRequestV1 request;
  request.draft.lineage_ref = "lineage-1";
  request.draft.check_id = "check-1";
  return json::codec::to_value(request);
}

// A catalogue option under the release the scan fixture names; `display_name` is the member's text as
// written, or none to leave it out.
boost::json::value model_connection_registered_request(std::optional<std::string> display_name) {
  // The catalogue is taken from the scan fixture rather than written out here, so the request
  // keeps naming the same release when the fixture changes.
  const auto scan = json::parse(model_connection_fixture("ScanCompute.json")).value();
  std::string text = R"({"inference_model_id":null,"models":[],"connection_option_id":"atlas-api",)";
  // The text is spliced in raw, so the caller brings the JSON quotes: "\"Atlas\"" gives a string,
  // while the four letters null give a JSON null and not a name.
  if (display_name) text += R"("display_name":)" + *display_name + ",";
  text += R"("expected_catalog":)" + json::to_compact(scan.as_object().at("catalog")) +
          R"(,"lineage_ref":"lineage-2","edit_revision":1,"check_id":"check-2",)"
          R"("input_candidate":{"candidate_ref":"desktop-input/one","candidate_revision":1}})";
  return json::parse(text).value();
}

boost::json::value model_connection_saved_request() {
  return json::
      parse(R"({"source_id":"src-alpha","expected_source_revision":5,"edit_revision":1,"check_id":"check-3"})")
          .value();
}

// Makes the status read fail with an error of the daemon's own. That read is the first step of the
// checks and of the preparation, so nothing after it may happen, and the page sees an error whose
// source is "backend".
const std::string model_connection_status_refused =
    R"({"replies":{"GetClientServiceStatus":[{"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND",)"
    R"("category":"not_found","message_key":"standin.missing","retryable":false,"details_schema":"none"}}]}})";

class ModelConnectionCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  ModelConnectionCommandsTest()
      : StandinCommandTest(norvane_desktop::commands::bind_model_connection_commands) {}

  // Starts the session on the stand-in with `standin_state`, its protected channel answering `channel` and
  // its hello offering `capabilities` (its own default when none).
  void start(const std::string& standin_state = "{}", const std::string& channel = "",
             const std::optional<std::string>& capabilities = std::nullopt) {
    // Both variables must be settled before start_standin() spawns the daemon, which learns them
    // from its environment.
    set_standin_variable("NORVANE_STANDIN_CHANNEL", channel);
    // The environment belongs to the test process and outlives a session, so without the unset a
    // list given to an earlier start would still apply to a later one that asks for the default.
    if (capabilities) {
      ::setenv("NORVANE_STANDIN_CAPABILITIES", capabilities->c_str(), 1);
    } else {
      ::unsetenv("NORVANE_STANDIN_CAPABILITIES");
    }
    // The window counts as visible under any label and emitting an event reports false, so the
    // outcome of a test rests on the answers and the logs and not on window state.
    start_standin(standin_state, WindowAccess{.visibility = [](std::string_view) { return true; },
                                              .emit = [](auto, auto, const auto&) { return false; }});
  }
  // Tests that restart inside a loop compare the whole journal without calling clear_logs(), so
  // they count on a new start beginning with empty logs.
  void restart(const std::string& standin_state = "{}", const std::string& channel = "",
               const std::optional<std::string>& capabilities = std::nullopt) {
    stop_standin();
    start(standin_state, channel, capabilities);
  }

  std::vector<std::string> payloads(std::string_view operation) const { return compact_payloads(operation); }
  // The revisions each grant frame expected, as "<kind> <revisions>", in order.
  std::vector<std::string> grant_revisions() const {
    // Picks the "grant-revisions " lines out of the journal and drops that prefix, which is 16
    // characters with its space. The line "grant-revisions CheckSavedModelConnection {...}"
    // becomes "CheckSavedModelConnection {...}". The order of the journal is kept.
    std::vector<std::string> lines;
    // A journal that does not exist yet means no grant was written, which is an empty list and not
    // a failed read.
    if (!std::filesystem::exists(journal())) return lines;
    std::istringstream text(norvane_desktop::testing::read_file(journal()));
    for (std::string line; std::getline(text, line);)
      if (line.starts_with("grant-revisions ")) lines.push_back(line.substr(16));
    return lines;
  }
  // The distinct capabilities (64 hex digits) that were held as wiping texts and wiped.
  static std::set<std::string> wiped_capabilities(const SecretWipes& wipes) {
    // A set, because one capability may pass through several wiping texts and must still count
    // once. Its size is then the number of different capabilities wiped, and other wiped texts are
    // left out by the pattern.
    std::set<std::string> found;
    for (const auto& wiped : wipes.texts())
      if (std::regex_match(wiped, model_connection_hex)) found.insert(wiped);
    return found;
  }
};

// The operation serves three uses: it finds the request in the log, it appears in the grant line,
// and with ".json" added it names the fixture the answer is compared with.
struct ModelConnectionCheckCase {
  std::string command;
  std::string operation;
  boost::json::value request;
};

std::vector<ModelConnectionCheckCase> model_connection_check_cases() {
  return {{"check_model_connection", "CheckNativeModelConnection", model_connection_native_request()},
          {"check_registered_model_connection", "CheckRegisteredModelConnection",
           model_connection_registered_request(R"("Atlas")")},
          {"check_saved_model_connection", "CheckSavedModelConnection", model_connection_saved_request()}};
}

// ----- the connection checks -----

TEST_F(ModelConnectionCommandsTest, EachCheckIsRegisteredForExactlyTheRequestItSendsAndAnswersTheView) {
  start();
  for (const auto& c : model_connection_check_cases()) {
    SCOPED_TRACE(c.command);
    // All cases share one session, so the logs are emptied to make the counts and the journal
    // below belong to this case alone.
    clear_logs();
    // Has to exist before the call, since the capability is made and wiped while the command runs.
    SecretWipes wipes;
    const auto answer = call(c.command, {{"request", c.request}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), model_connection_fixture(c.operation + ".json"));
    // Sent unchanged, under the desktop's grant (the stand-in's log redacts its capability).
    const auto sent = requests(c.operation);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("payload"), c.request);
    EXPECT_EQ(json::to_compact(sent[0].at("protected_grant")),
              R"({"principal_kind":"desktop","capability":"[redacted]"})");
    // The order matters: the status read supplies the revisions the grant expects, and the grant
    // must be registered before the request it covers. The digest is computed here from the
    // request itself, so a grant registered for any other content would not match this line.
    EXPECT_EQ(channel_lines(),
              (std::vector<std::string>{
                  "request GetClientServiceStatus",
                  "grant " + c.operation + " " + std::string(CanonicalDigest::of(c.request).text()),
                  "request " + c.operation}));
    // One check makes one capability, and it has been wiped by the time the answer is back.
    EXPECT_EQ(wiped_capabilities(wipes).size(), 1u);
  }
}

// Each grant expects the revisions the daemon's status read reported just before it.
TEST_F(ModelConnectionCommandsTest, EveryGrantExpectsTheRevisionsOfTheStatusRead) {
  // The last revision is 2^64 - 1, the largest an unsigned 64-bit number holds. Passing it through
  // a signed integer or a double would change its digits, and the text comparison at the end would
  // show it.
  const std::string revisions =
      R"({"target":41,"dependencies":{"plan/main":7,"source/src-alpha":18446744073709551615}})";
  start(R"({"service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"standin",)"
        R"("recovery_ready":true,"mutation_available":true,"gateway":"ready","active_publication":null,)"
        R"("revisions":)" +
        revisions + "}}");
  // Filled in the order of the calls and compared once at the end. The logs are not cleared in
  // between, so a grant too many, too few or out of place fails the comparison.
  std::vector<std::string> expected;
  for (const auto& c : model_connection_check_cases()) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(call(c.command, {{"request", c.request}}).succeeded);
    expected.push_back(c.operation + " " + revisions);
  }
  // The preparation builds its own request from the discovery reference, yet its grant has to
  // carry the same revisions as those of the checks.
  const auto prepared = call(
      "prepare_discovered_model_connection",
      {{"discovery", {{"discovery_ref", "discovery/" + std::string(64, 'a')}, {"discovery_revision", "1"}}}});
  ASSERT_TRUE(prepared.succeeded) << text(prepared);
  expected.push_back("PrepareDiscoveredModelConnection " + revisions);
  EXPECT_EQ(grant_revisions(), expected);
}

// The session leaves the slot while the status read is out: the registration finds the slot empty and the
// command ends there, with nothing registered.
TEST_F(ModelConnectionCommandsTest, ASessionGoneBeforeTheRegistrationEndsTheCheckUnregistered) {
  // One check and the preparation, as both read the status first and register a grant afterwards.
  const std::pair<std::string, boost::json::object> cases[] = {
      {"check_saved_model_connection", {{"request", model_connection_saved_request()}}},
      {"prepare_discovered_model_connection",
       {{"discovery",
         {{"discovery_ref", "discovery/" + std::string(64, 'a')}, {"discovery_revision", "1"}}}}},
  };
  start();
  for (const auto& [command, arguments] : cases) {
    SCOPED_TRACE(command);
    // The daemon takes in the status request but keeps its reply back until release_held(). That
    // opens a gap between the status read and the registration in which the session can be
    // removed.
    restart("{" + held({"GetClientServiceStatus"}) + "}");
    SecretWipes wipes;
    // Started without waiting for its answer, because the command cannot finish while the reply is
    // held and the test has work to do in the meantime.
    auto pending = norvane_desktop::testing::invoke_command(*dispatcher, command, arguments, "main");
    // Waits until the status request is in the daemon's log. Taking the session earlier could
    // leave the command with no session from the outset, which is a different case from losing it
    // halfway.
    ASSERT_TRUE(reached_the_daemon([&] { return !requests("GetClientServiceStatus").empty(); }, pending));
    // Out of the slot but still running, so the status read is answered once released.
    std::unique_ptr<startup::Session> taken;
    {
      // Held just for the move and given back before the reply is released, so that the command
      // can look into the slot when it goes on. The session itself is kept in a variable outside
      // this block to outlive the command.
      startup::SlotLock lock(*state->session);
      taken = std::move(state->session->session);
    }
    release_held();
    // A command that never ends is reported here after 30 seconds instead of blocking in get().
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(text(pending.get()), native("RESIDENT_UNAVAILABLE"));
    EXPECT_EQ(channel_lines(), std::vector<std::string>{"request GetClientServiceStatus"});
    // No capability was wiped because none had been made: the empty slot is noticed first.
    EXPECT_TRUE(wiped_capabilities(wipes).empty());
  }
}

// Equal requests have equal digests, so both grant lines are the same, but the second check does
// not lean on the first. It reads the status again, registers again and makes a new capability,
// which is why the set of wiped ones holds two.
TEST_F(ModelConnectionCommandsTest, TwoIdenticalChecksAreTwoRegistrationsOfOneDigest) {
  start();
  SecretWipes wipes;
  const auto request = model_connection_saved_request();
  ASSERT_TRUE(call("check_saved_model_connection", {{"request", request}}).succeeded);
  ASSERT_TRUE(call("check_saved_model_connection", {{"request", request}}).succeeded);
  const std::string grant =
      "grant CheckSavedModelConnection " + std::string(CanonicalDigest::of(request).text());
  EXPECT_EQ(channel_lines(),
            (std::vector<std::string>{"request GetClientServiceStatus", grant,
                                      "request CheckSavedModelConnection", "request GetClientServiceStatus",
                                      grant, "request CheckSavedModelConnection"}));
  EXPECT_EQ(wiped_capabilities(wipes).size(), 2u);
}

TEST_F(ModelConnectionCommandsTest, ARegisteredCheckWithoutADisplayNameIsRefusedBeforeAnythingIsSent) {
  start();
  // The first round leaves the member out and the second sends it as a JSON null. The answer is
  // the same for both, so a null does not pass for a name.
  for (const std::optional<std::string>& display_name :
       {std::optional<std::string>(), std::optional<std::string>("null")}) {
    SCOPED_TRACE(display_name.value_or("missing"));
    const auto answer = call("check_registered_model_connection",
                             {{"request", model_connection_registered_request(display_name)}});
    EXPECT_EQ(text(answer), native("REQUEST_INVALID"));
  }
  // Not even the status read went out, in either round, so the request is judged before the first
  // step of the check.
  EXPECT_TRUE(channel_lines().empty());
}

// Nothing is registered when the status read fails, and nothing is sent when the registration is refused; a
// capability once made is wiped whatever follows, a call that fails in transport included.
TEST_F(ModelConnectionCommandsTest, AFailedStepEndsTheCheckWithWhatFollowsItUndone) {
  const auto request = model_connection_saved_request();
  const std::string digest(CanonicalDigest::of(request).text());
  // One step that fails and its traces. In `answer` the word "backend" is a marker: it stands for
  // an error from the daemon, of which the source alone is compared, while other values are the
  // full text of the answer. `lines` is the complete journal and `capabilities` the number of
  // different ones wiped.
  struct Case {
    std::string name;
    std::string standin_state;
    std::string channel;
    std::string answer;
    std::vector<std::string> lines;
    std::size_t capabilities;
  };
  // The cases fail one step later each time, so the journal grows from one line to three. The
  // capability is made between the status read and the registration, hence 0 for the first case
  // and 1 for the others. In the last case the request did go out, so the error says it may have
  // reached the server.
  const Case cases[] = {
      {"status read fails",
       model_connection_status_refused,
       "",
       "backend",
       {"request GetClientServiceStatus"},
       0},
      {"registration refused",
       "{}",
       "refuse",
       native("TRUSTED_AUTHORITY_BUSY"),
       {"request GetClientServiceStatus", "grant CheckSavedModelConnection " + digest + " refused"},
       1},
      {"reply undecodable",
       R"({"replies":{"CheckSavedModelConnection":[{"data":{"unexpected":1}}]}})",
       "",
       transport("frame_invalid", "may_have_reached_server"),
       {"request GetClientServiceStatus", "grant CheckSavedModelConnection " + digest,
        "request CheckSavedModelConnection"},
       1},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart(c.standin_state, c.channel);
    SecretWipes wipes;
    const auto answer = call("check_saved_model_connection", {{"request", request}});
    EXPECT_FALSE(answer.succeeded);
    if (c.answer == "backend") {
      EXPECT_EQ(source_of(answer), "backend") << text(answer);
    } else {
      EXPECT_EQ(text(answer), c.answer);
    }
    EXPECT_EQ(channel_lines(), c.lines);
    EXPECT_EQ(wiped_capabilities(wipes).size(), c.capabilities);
  }
}

TEST_F(ModelConnectionCommandsTest, TheCancelSendsAnyCheckIdAndAnswersNullOnlyForNoData) {
  struct Case {
    std::string reply;
    std::string answer;
  };
  // Absent data and a null both mean the cancel is done and answer null. An empty object is data,
  // even with nothing in it, and is refused as a frame that does not decode.
  const Case cases[] = {
      {"{}", "null"},
      {R"({"data":null})", "null"},
      {R"({"data":{}})", transport("frame_invalid", "may_have_reached_server")},
      {R"({"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND","category":"not_found",)"
       R"("message_key":"standin.missing","retryable":false,"details_schema":"none"}})",
       "backend"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    restart(R"({"replies":{"CancelNativeModelConnectionCheck":[)" + c.reply + "]}}");
    // The empty id goes through to the daemon as it is: the command does not check it, and the
    // payload below shows it unchanged.
    const auto answer = call("cancel_model_connection_check", {{"checkId", ""}});
    if (c.answer == "backend") {
      EXPECT_EQ(source_of(answer), "backend") << text(answer);
    } else {
      // Ties success to the null answer, so the case with the empty object must fail as well as
      // carry the transport text.
      EXPECT_EQ(answer.succeeded, c.answer == "null");
      EXPECT_EQ(text(answer), c.answer);
    }
    const auto sent = requests("CancelNativeModelConnectionCheck");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::to_compact(sent[0].at("payload")), R"({"check_id":""})");
    // A cancel needs no grant, so it skips the status read and the registration too, and the
    // journal holds the single request.
    EXPECT_FALSE(sent[0].contains("protected_grant"));
    EXPECT_EQ(channel_lines(), std::vector<std::string>{"request CancelNativeModelConnectionCheck"});
  }
}

// ----- the scan and the preparation -----

TEST_F(ModelConnectionCommandsTest, TheScanSendsTheTargetOnlyWhenGivenAndAnswersConnectionsAndDiagnostics) {
  start();
  const std::string schema = R"("schema":"norvane.compute-scan-request/v2")";
  const boost::json::value hermes =
      json::parse(R"({"kind":"hermes","config_root":"/home/u/.hermes"})").value();
  struct Case {
    std::optional<boost::json::value> target;
    std::string payload;
  };
  // A page may leave the argument out or pass null. Both must give a payload without the
  // native_target member, and not one that holds a null.
  const Case cases[] = {
      {std::nullopt, "{" + schema + "}"},
      {boost::json::value(nullptr), "{" + schema + "}"},
      {hermes, "{" + schema + R"(,"native_target":)" + json::to_compact(hermes) + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    clear_logs();
    boost::json::object arguments;
    // The argument is named nativeTarget on the page's side and native_target in the payload to
    // the daemon. With no target the member is left out of the arguments altogether, which keeps
    // the first case apart from the second.
    if (c.target) arguments["nativeTarget"] = *c.target;
    const auto answer = call("compute_scan", std::move(arguments));
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(payloads("ScanCompute"), std::vector<std::string>{c.payload});
    // The daemon's connections in their web form (the discovery revision as decimal text), in order.
    const auto& result = answer.body.as_object();
    // Exactly the connections and the diagnostics reach the page. The scan fixture also holds a
    // catalog, and this count shows that it is not passed on.
    ASSERT_EQ(result.size(), 2u);
    const auto scan = json::parse(model_connection_fixture("ScanCompute.json")).value().as_object();
    const auto& connections = result.at("connections").as_array();
    ASSERT_EQ(connections.size(), scan.at("connections").as_array().size());
    EXPECT_EQ(connections[0].as_object().at("connection_ref"),
              scan.at("connections").as_array()[0].as_object().at("connection_ref"));
    // The revision is sent as text because a number in a web page is a double, which is exact only
    // up to 2^53, while revisions use the full 64 bits.
    EXPECT_EQ(
        json::to_compact(connections[0].as_object().at("discovery")),
        R"({"discovery_ref":"discovery/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
        R"("discovery_revision":"1"})");
    EXPECT_EQ(result.at("diagnostics"), scan.at("diagnostics"));
  }
}

TEST_F(ModelConnectionCommandsTest, AScanToADaemonWithoutDiscoveryPointsIsNeverSent) {
  // The third argument replaces the list of capabilities in the daemon's hello. The client judges
  // by that list before it sends, so the failure is marked not_sent and the daemon's log has no
  // scan.
  start("{}", "", "local-control-v2,client-access-v1");
  const auto answer = call("compute_scan");
  EXPECT_EQ(text(answer), transport("schema_incompatible", "not_sent"));
  EXPECT_TRUE(requests("ScanCompute").empty());
}

TEST_F(ModelConnectionCommandsTest, APreparationIsRegisteredForTheRequestItSendsUnderItsPrepareId) {
  start();
  SecretWipes wipes;
  // The same 64 digits turn up twice in the payload, once in the reference and once after
  // "desktop/" in the prepare id. The id is therefore derived from the discovery, not drawn at
  // random, and the revision changes from the text "1" to the number 1.
  const std::string digits(64, 'a');
  const auto answer =
      call("prepare_discovered_model_connection",
           {{"discovery", {{"discovery_ref", "discovery/" + digits}, {"discovery_revision", "1"}}}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const std::string expected_payload = R"({"discovery":{"discovery_ref":"discovery/)" + digits +
                                       R"(","discovery_revision":1},"prepare_id":"desktop/)" + digits +
                                       R"("})";
  EXPECT_EQ(payloads("PrepareDiscoveredModelConnection"), std::vector<std::string>{expected_payload});
  // The digest is written out here and not computed from the payload as in the other tests. A
  // change in the canonical form or in the members of the request would fail this line even if
  // both sides changed together.
  EXPECT_EQ(channel_lines(), (std::vector<std::string>{
                                 "request GetClientServiceStatus",
                                 "grant PrepareDiscoveredModelConnection "
                                 "sha256:01a28635bc9c1991349f318d272f2becc82530b7d801f05c8f8e24a01eaa28fc",
                                 "request PrepareDiscoveredModelConnection"}));
  EXPECT_EQ(wiped_capabilities(wipes).size(), 1u);
  // The daemon's candidate view in the page's form.
  const auto view =
      json::parse(model_connection_fixture("PrepareDiscoveredModelConnection.json")).value().as_object();
  EXPECT_EQ(answer.body.as_object().at("candidate"), view.at("candidate"));
  EXPECT_EQ(answer.body.as_object().at("display_name"), view.at("display_name"));
  // The answer must not carry a member of that name at any depth, so the whole text is searched
  // and not just the top level.
  EXPECT_EQ(text(answer).find(R"("capability")"), std::string::npos);
}

TEST_F(ModelConnectionCommandsTest, AReferenceThatIsNotCanonicalOrValidIsRefusedWithNothingSent) {
  start();
  const std::string lower(64, 'a');
  struct Case {
    std::string reference;
    std::string revision;
    bool accepted;
  };
  // The reference needs exactly 64 lowercase digits after its prefix, so upper case, 63 and 65 are
  // refused. The revision must be plain decimal from 1 to 2^64 - 1, without sign, leading zero or
  // fraction. The last two rows sit on either side of the limit: 18446744073709551616 would
  // overflow and 18446744073709551615 is accepted.
  const Case cases[] = {
      {"discovery/" + std::string(64, 'A'), "1", false},
      {"discovery/" + std::string(63, 'a'), "1", false},
      {"discovery/" + std::string(65, 'a'), "1", false},
      {"discovery/" + lower, "0", false},
      {"discovery/" + lower, "01", false},
      {"discovery/" + lower, "+1", false},
      {"discovery/" + lower, "-1", false},
      {"discovery/" + lower, "1.0", false},
      {"discovery/" + lower, "", false},
      {"discovery/" + lower, "18446744073709551616", false},
      {"discovery/" + lower, "18446744073709551615", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference + " " + c.revision);
    clear_logs();
    const auto answer =
        call("prepare_discovered_model_connection",
             {{"discovery", {{"discovery_ref", c.reference}, {"discovery_revision", c.revision}}}});
    if (c.accepted) {
      EXPECT_TRUE(answer.succeeded) << text(answer);
      // The three lines are the status read, the grant and the preparation, as for any that goes
      // through.
      EXPECT_EQ(channel_lines().size(), 3u);
    } else {
      EXPECT_EQ(text(answer), native("REQUEST_INVALID"));
      EXPECT_TRUE(channel_lines().empty());
    }
  }
}

TEST_F(ModelConnectionCommandsTest, AFailedStatusReadOrRegistrationSendsNoPreparation) {
  const boost::json::object discovery{{"discovery_ref", "discovery/" + std::string(64, 'b')},
                                      {"discovery_revision", "3"}};
  // The failed status read leaves one line in the journal, so neither a grant nor a preparation
  // followed it.
  start(model_connection_status_refused);
  const auto status_failed = call("prepare_discovered_model_connection", {{"discovery", discovery}});
  EXPECT_EQ(source_of(status_failed), "backend") << text(status_failed);
  EXPECT_EQ(channel_lines(), std::vector<std::string>{"request GetClientServiceStatus"});

  // Here the status read succeeds and the registration is what the daemon refuses. The grant has
  // been tried, so the log to look at is that of the preparation, which must be empty.
  restart("{}", "refuse");
  const auto refused = call("prepare_discovered_model_connection", {{"discovery", discovery}});
  EXPECT_EQ(text(refused), native("TRUSTED_AUTHORITY_BUSY"));
  EXPECT_TRUE(requests("PrepareDiscoveredModelConnection").empty());
}

// ----- the reads -----

TEST_F(ModelConnectionCommandsTest, TheOptionsAskForRequestModelIdsOnlyWhenTrue) {
  start();
  struct Case {
    std::optional<boost::json::value> include;
    std::string payload;
  };
  // Missing, null and false all give an empty payload. The flag is never sent as false, so a
  // request that does not want the ids looks the same however the page put it.
  const Case cases[] = {
      {std::nullopt, "{}"},
      {boost::json::value(nullptr), "{}"},
      {boost::json::value(false), "{}"},
      {boost::json::value(true), R"({"include_request_model_ids":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    clear_logs();
    boost::json::object arguments;
    if (c.include) arguments["includeRequestModelIds"] = *c.include;
    const auto answer = call("compute_connection_options", std::move(arguments));
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), model_connection_fixture("ListConnectionOptions.json"));
    EXPECT_EQ(payloads("ListConnectionOptions"), std::vector<std::string>{c.payload});
  }
}

// The options decode their data in the command, the snapshot through the client's named call: the same misfit
// is a native failure for one and the client's undecodable frame for the other.
TEST_F(ModelConnectionCommandsTest, DataThatDoesNotFitFailsAsEachReadDecodesIt) {
  start(R"({"replies":{"ListConnectionOptions":[{"data":{"unexpected":1}}],)"
        R"("ListComputeV3":[{"data":{"unexpected":1}}]}})");
  // The two calls do not disturb one another: each has its own scripted reply, and both replies
  // hold the same unexpected member.
  EXPECT_EQ(text(call("compute_connection_options")), native("RESPONSE_DATA_INVALID"));
  EXPECT_EQ(text(call("compute_management_snapshot")), transport("frame_invalid", "may_have_reached_server"));
}

TEST_F(ModelConnectionCommandsTest, TheKeyMasksAreTheDaemonsAsSent) {
  start();
  const auto query = json::parse(R"({"source_id":"src-alpha","expected_source_revision":5})").value();
  const auto answer = call("compute_key_masks", {{"query", query}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), model_connection_fixture("GetComputeKeyMasksV1.json"));
  // The query arrives with the members and the order the page gave it, as compact text is
  // compared.
  EXPECT_EQ(payloads("GetComputeKeyMasksV1"), std::vector<std::string>{json::to_compact(query)});

  // A stale revision is the daemon's to refuse; a query with a member it does not know is never sent.
  EXPECT_EQ(
      source_of(call(
          "compute_key_masks",
          {{"query", json::parse(R"({"source_id":"src-alpha","expected_source_revision":4})").value()}})),
      "backend");
  const auto extra = call(
      "compute_key_masks",
      {{"query", json::parse(R"({"source_id":"src-alpha","expected_source_revision":5,"more":1})").value()}});
  EXPECT_FALSE(extra.succeeded);
  // The body is a plain string and not an error object, which sets a query refused while its
  // arguments are read apart from an error the daemon reports.
  EXPECT_TRUE(extra.body.is_string()) << text(extra);
  // The two are the query that was answered and the stale one the daemon refused. The query with
  // the extra member would have made three.
  EXPECT_EQ(payloads("GetComputeKeyMasksV1").size(), 2u);
}

TEST_F(ModelConnectionCommandsTest, TheSnapshotListsEverySourceWithItsSubscriptionLinks) {
  start();
  const auto answer = call("compute_management_snapshot");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), model_connection_fixture("ListComputeV3.json"));
  // The page passes no argument, so it is the command that asks for the subscription links.
  EXPECT_EQ(payloads("ListComputeV3"),
            std::vector<std::string>{R"({"include_subscription_api_links":true})"});
}

// ----- the frame -----

TEST_F(ModelConnectionCommandsTest, AnotherWindowIsRefusedAndNothingIsSent) {
  start();
  // The arguments are well formed throughout, so WINDOW_DENIED can come from the window's label
  // alone and not from a request that would have been refused anyway. A new command has to be
  // added to this list by hand to be covered.
  const std::pair<std::string, boost::json::object> cases[] = {
      {"check_model_connection", {{"request", model_connection_native_request()}}},
      {"check_registered_model_connection", {{"request", model_connection_registered_request(R"("Atlas")")}}},
      {"check_saved_model_connection", {{"request", model_connection_saved_request()}}},
      {"cancel_model_connection_check", {{"checkId", "check-1"}}},
      {"compute_scan", {}},
      {"prepare_discovered_model_connection",
       {{"discovery",
         {{"discovery_ref", "discovery/" + std::string(64, 'a')}, {"discovery_revision", "1"}}}}},
      {"compute_connection_options", {}},
      {"compute_key_masks", {{"query", {{"source_id", "src-alpha"}, {"expected_source_revision", 5}}}}},
      {"compute_management_snapshot", {}},
  };
  for (const auto& [command, arguments] : cases) {
    SCOPED_TRACE(command);
    EXPECT_EQ(text(call(command, arguments, "settings")), native("WINDOW_DENIED"));
  }
  // The logs are not cleared during the loop, so this one check covers all the commands above.
  EXPECT_TRUE(channel_lines().empty());
}

}  // namespace
