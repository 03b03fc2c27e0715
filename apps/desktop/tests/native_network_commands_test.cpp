// The connection checks under a network edit and the source network commands through the dispatcher, against
// the stand-in daemon the session start spawns: what reaches the daemon (its request log, and the journal of
// requests and grant frames in order), what the host authority was asked to register, and what the page is
// answered.

#include "norvane/desktop/commands/native_network_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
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
#include "norvane/product_session/session_authority.hpp"

namespace {

namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
namespace network_authority = norvane_product_session::authority;
using namespace std::chrono_literals;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::WindowAccess;
using norvane_desktop::testing::fixture_data;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;

// The parse result is unwrapped with no check of its own, so whatever is passed here has to be
// well-formed JSON. Many callers build their text from raw string pieces, and the braces of those
// pieces must balance once joined.
boost::json::value network_json(std::string_view text) {
  return json::parse(text).value();
}

// Names network revision 3, the same number the status and the mutation below carry.
const std::string network_edit =
    R"({"expected_network_revision":3,"policy":{"mode":"manual","proxy_url":"http://proxy.example.test:3128",)"
    R"("no_proxy":"localhost"}})";
// This is only the inner request. The cases wrap it as {"request":...,"network_edit":...}, or
// leave the edit out to see what the command fills in.
const std::string network_saved_check =
    R"({"source_id":"src-alpha","expected_source_revision":5,"edit_revision":1,"check_id":"check-3"})";
// A connection declared by hand, with nothing but its lineage and check id filled in.
std::string network_native_check_request() {
  // Written through the typed request and its codec, so the text carries the untouched members
  // just as the codec writes their defaults. A literal would have to list them by hand and follow
  // each change of the type.
  norvane_application_api::compute_scan::NativeModelConnectionCheckRequestV1 request;
  request.draft.lineage_ref = "lineage-1";
  request.draft.check_id = "check-1";
  return json::codec::to_compact(request);
}
const std::string network_native_check = network_native_check_request();

// A catalogue option under the release the scan fixture names.
std::string network_registered_check() {
  // The catalog is copied out of the fixture, so the release named here follows the fixture when
  // that changes. As this is a function, the fixture is read when a test calls it and not while
  // the constants of this file are initialised.
  const auto scan = network_json(fixture_data("ScanCompute"));
  return R"({"inference_model_id":null,"models":[],"connection_option_id":"atlas-api","display_name":"Atlas",)"
         R"("expected_catalog":)" +
         json::to_compact(scan.as_object().at("catalog")) +
         R"(,"lineage_ref":"lineage-2","edit_revision":1,"check_id":"check-2",)"
         R"("input_candidate":{"candidate_ref":"desktop-input/one","candidate_revision":1}})";
}

// The status the stand-in reports: its revisions are what every registration must expect.
const std::string network_status_revisions = R"({"target":7,"dependencies":{"compute-network":3}})";
// A bare member without the outer braces, because start() may join further members to it with a
// comma before it closes the object. The revisions are spliced from the constant above, which the
// registration test compares against. Constants at this level are initialised in the order they
// are written, so that one has to stay above this one.
const std::string network_status_state =
    R"("service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"standin",)"
    R"("recovery_ready":true,"mutation_available":true,"gateway":"ready","active_publication":null,)"
    R"("revisions":)" +
    network_status_revisions + "}";

// An envelope with an error and no data. It stands in a reply list for the status read in one test
// and for a saved check in another.
const std::string network_refusal =
    R"({"status":"conflict","error":{"code":"REVISION_CONFLICT","category":"conflict",)"
    R"("message_key":"standin.REVISION_CONFLICT","retryable":false,"details_schema":"none"}})";

// A saved-source change with its network mutation, in the page's form; `more` adds members to the document.
std::string network_change_document(std::string_view schema, std::string_view members) {
  // Both arguments are pasted in as raw JSON. The schema therefore brings its own quotes, and
  // passing 4 gives {"schema":4,...}, a schema that is a number. The members are either empty or
  // begin with a comma.
  return R"({"schema":)" + std::string(schema) + std::string(members) + "}";
}
// Serves in two roles: alone it is a version 2 change, which the apply refuses as no network save,
// and inside a version 4 document it is the change being saved. The last test inserts a member
// before the closing brace, so the text has to end with that brace.
const std::string network_inner_change =
    R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"src-alpha"},)"
    R"("expected_revisions":{"target":5},"selected_model_refs":[],"intent":"save_ready"})";
// The lineage digest is filler of the right length, 64 hex digits after the prefix.
const std::string network_mutation =
    R"({"schema":"norvane.native-source-network/v1","before":null,"after":{"schema":"norvane.native-source-network/v1",)"
    R"("source_id":"src-alpha","lineage_digest":"sha256:)" +
    std::string(64, '1') + R"(","network_revision":3,"policy":{"mode":"direct"}}})";
// The quotes belong to the value, since network_change_document pastes the schema in as it stands.
const std::string network_v4 = R"("norvane.compute-management-change/v4")";
// A change and a network with no api_link: the one combination in these tests that the apply
// carries through to the daemon. The preview tests use it as the daemon's desired state as well.
const std::string network_save_document = network_change_document(
    network_v4, R"(,"change":)" + network_inner_change + R"(,"network":)" + network_mutation);

const std::string network_apply_digest = "sha256:" + std::string(64, 'b');
// The parentheses matter: they give 64 letters, while braces would choose the list of characters
// and give a text of two.
const std::string network_apply_key(64, 'n');

// The desired state is pasted in as raw JSON, so a case can put a list or a malformed change
// there. The digest and the key stay the same for every document and are not computed from it, so
// two requests differ in the desired state alone.
boost::json::value network_apply_request(std::string_view desired_state) {
  return network_json(
      R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.save","resource_id":"src-alpha",)"
      R"("desired_state":)" +
      std::string(desired_state) + R"(},"accept_digest":")" + network_apply_digest +
      R"(","expected_revisions":{"target":5},"idempotency_key":")" + network_apply_key + R"("})");
}

// The host the session's authority wraps, with each registration noted on its way through.
class NativeNetworkRecordingHost final : public network_authority::HostAuthority {
 public:
  // Holds its own copies, because the digest, revisions and kind reach the host as references and
  // a view that need not outlive the call. The revisions are kept as compact JSON, which a test
  // parses again before comparing.
  struct Registration {
    std::string digest;
    std::string revisions;
    std::string kind;
  };

  explicit NativeNetworkRecordingHost(std::shared_ptr<network_authority::HostAuthority> host)
      : host_(std::move(host)) {}

  // Returns a copy made under the lock, so a test can walk the list while a command on another
  // thread registers something.
  std::vector<Registration> registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
  }

  // Answered by the wrapped host, so what comes back is the inner host's own and not this
  // recorder's.
  network_authority::AnyAuthority as_any() override { return host_->as_any(); }
  bool has_authority() override { return host_->has_authority(); }
  std::optional<network_authority::NativeConnectionStatus> native_connection() override {
    return host_->native_connection();
  }
  // Notes the registration first and forwards it afterwards, so the list counts attempts: one that
  // the wrapped host refuses is in it too.
  network_authority::Result<network_authority::SecretText> register_operation(
      const CanonicalDigest& digest, const RevisionSetV1& revisions, std::string_view kind) override {
    {
      // The inner block ends the lock before the wrapped host is called, so registrations() does
      // not have to wait for however long that call takes.
      std::lock_guard lock(mutex_);
      registrations_.push_back(
          {std::string(digest.text()), json::codec::to_compact(revisions), std::string(kind)});
    }
    return host_->register_operation(digest, revisions, kind);
  }
  network_authority::Result<void> register_input(const network_authority::ComputeCandidateRefV2& candidate,
                                                 network_authority::SecretText secret) override {
    // The secret is moved along, so the recorder keeps no copy that would have to be wiped
    // separately.
    return host_->register_input(candidate, std::move(secret));
  }
  network_authority::Result<void> release_model_input(
      const network_authority::ComputeCandidateRefV2& candidate) override {
    return host_->release_model_input(candidate);
  }
  network_authority::Result<network_authority::AgentLoginItemDeclarationV2> remove_resident_login_item()
      override {
    return host_->remove_resident_login_item();
  }
  network_authority::LoginItemCompensation compensate_resident_login_item_removal() override {
    return host_->compensate_resident_login_item_removal();
  }

 private:
  std::shared_ptr<network_authority::HostAuthority> host_;
  // Mutable because registrations() is const and still has to lock.
  mutable std::mutex mutex_;
  std::vector<Registration> registrations_;
};

class NativeNetworkCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  NativeNetworkCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_native_network_commands) {}

  void TearDown() override {
    StandinCommandTest::TearDown();
    // Ownership of the recorder is shared with the session's authority, so this gives up only the
    // fixture's share.
    host.reset();
  }

  // Starts the session on the stand-in with the members `standin_state` adds to the reported status, its
  // protected channel answering `channel`; the session's authority then notes every registration.
  void start(const std::string& standin_state = "", const std::string& channel = "") {
    // The comma is added only when there is something to join, as {"service_status":{...},} would
    // not be JSON. A caller passes members without outer braces or a leading comma, such as
    // "data":{...}.
    const std::string members =
        standin_state.empty() ? network_status_state : network_status_state + "," + standin_state;
    // Set on every start, with an empty text when no channel behaviour is asked for, so that the
    // "refuse" of one case does not carry over into the next. It has to come before start_standin,
    // since the daemon started there is the one meant to find it.
    set_standin_variable("NORVANE_STANDIN_CHANNEL", channel);
    start_standin("{" + members + "}",
                  WindowAccess{.visibility = [this](std::string_view label) -> std::optional<bool> {
                                 // No value means that the window gave no answer, which differs
                                 // from answering that it is hidden. The flag is read at each
                                 // question, and labels other than main are still reported
                                 // visible.
                                 if (label == "main" && !main_answers) return std::nullopt;
                                 return true;
                               },
                               .emit = [](auto, auto, const auto&) { return false; }});
    // The slot is locked rather than the session because a start may leave the slot empty, as the
    // tests without a daemon intend. The host member then keeps whatever it held before, so a test
    // may rely on it only after a start that gave a session.
    auto lock = frame->lock_slot();
    if (auto* session = lock.session()) {
      // Wraps the host the session already has and puts a new authority around the recorder, all
      // under the slot's lock. It is done before start() returns, so every later command of the
      // test registers through the recorder.
      host = std::make_shared<NativeNetworkRecordingHost>(session->authority->host());
      session->authority = std::make_shared<network_authority::SessionAuthority>(host);
    }
  }
  void restart(const std::string& standin_state = "", const std::string& channel = "") {
    // A start that gives a session also makes a new recorder, so after a restart the list of
    // registrations begins empty again.
    stop_standin();
    start(standin_state, channel);
  }

  // The distinct capabilities (64 hex digits) that were held as wiping texts and wiped.
  static std::set<std::string> wiped_capabilities(const SecretWipes& wipes) {
    // The whole text has to match, so a longer secret that merely contains 64 hex digits is not
    // counted. The set merges repeats: one capability held in three wiping texts counts once, and
    // two different capabilities count as two.
    static const std::regex hex("[0-9a-f]{64}");
    std::set<std::string> found;
    for (const auto& wiped : wipes.texts())
      if (std::regex_match(wiped, hex)) found.insert(wiped);
    return found;
  }
  // Waits for the daemon to have received `count` requests of `operation`.
  bool received(std::string_view operation, std::size_t count) const {
    // The two minutes are only a ceiling. The loop returns at the first look that finds enough
    // requests, and at the deadline it gives false so that the caller's assertion fails instead of
    // the test hanging. The steady clock keeps a change of the system time out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
      if (requests(operation).size() >= count) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Atomic because a command may ask about the window on a thread other than the one on which the
  // test sets this.
  std::atomic<bool> main_answers{true};
  std::shared_ptr<NativeNetworkRecordingHost> host;
};

// ----- the connection checks -----

// Each check reads the status, registers the digest of exactly the payload it then sends, under the status's
// revisions, and answers the daemon's view; an absent and a null edit of a saved check are one payload.
TEST_F(NativeNetworkCommandsTest, EachCheckIsRegisteredForThePayloadItSendsUnderTheStatusRevisions) {
  // The one payload expected of three cases: edit left out, edit null, and a request given by
  // position.
  const std::string saved_without_edit = R"({"request":)" + network_saved_check + R"(,"network_edit":null})";
  // `request` is what the page passes and `payload` what the daemon has to receive. They differ
  // where the command completes or reshapes its input: [{...},null] is read in member order and
  // sent as {"request":{...},"network_edit":null}.
  const struct {
    std::string name;
    std::string command;
    std::string operation;
    std::string request;
    std::string payload;
  } cases[] = {
      {"saved, with an edit", "check_saved_model_connection_v2", "CheckSavedModelConnectionV2",
       R"({"request":)" + network_saved_check + R"(,"network_edit":)" + network_edit + "}",
       R"({"request":)" + network_saved_check + R"(,"network_edit":)" + network_edit + "}"},
      {"saved, edit left out", "check_saved_model_connection_v2", "CheckSavedModelConnectionV2",
       R"({"request":)" + network_saved_check + "}", saved_without_edit},
      {"saved, edit null", "check_saved_model_connection_v2", "CheckSavedModelConnectionV2",
       saved_without_edit, saved_without_edit},
      {"saved, by position", "check_saved_model_connection_v2", "CheckSavedModelConnectionV2",
       "[" + network_saved_check + ",null]", saved_without_edit},
      {"registered", "check_registered_model_connection_v2", "CheckRegisteredModelConnectionV2",
       R"({"request":)" + network_registered_check() + R"(,"network_edit":)" + network_edit + "}",
       R"({"request":)" + network_registered_check() + R"(,"network_edit":)" + network_edit + "}"},
      {"native", "check_model_connection_v2", "CheckNativeModelConnectionV2",
       R"({"request":)" + network_native_check + R"(,"network_edit":)" + network_edit + "}",
       R"({"request":)" + network_native_check + R"(,"network_edit":)" + network_edit + "}"},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One session serves all the cases, so the logs are emptied for each. The recorder has no such
    // reset, which is why its length is taken before the call and compared afterwards.
    clear_logs();
    const std::size_t registered_before = host->registrations().size();
    // Made before the call, so that it sees the wipes that happen during it, and made anew for
    // each case, so that an earlier capability is not counted again.
    SecretWipes wipes;
    const auto answer = call(c.command, {{"request", network_json(c.request)}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), fixture_data(c.operation));
    const auto sent = requests(c.operation);
    ASSERT_EQ(sent.size(), 1u);
    // Compared as values, so the order of members does not matter here.
    EXPECT_EQ(sent[0].at("payload"), network_json(c.payload));
    // The log redacts the capability, so this shows only that a grant went along. That a real one
    // existed and was cleared is seen from the wipes at the end of the case.
    EXPECT_EQ(json::to_compact(sent[0].at("protected_grant")),
              R"({"principal_kind":"desktop","capability":"[redacted]"})");
    // Computed from the expected payload, not from anything the command reports. Since the payload
    // sent is also compared with it, a digest taken over different content, such as the request
    // without its null edit, would fail.
    const std::string digest(CanonicalDigest::of(network_json(c.payload)).text());
    // The whole journal in order: the status first because it supplies the revisions, then the
    // grant, then the request the grant is for. A grant arriving after its request, or a second
    // status read, would fail here.
    EXPECT_EQ(channel_lines(),
              (std::vector<std::string>{"request GetClientServiceStatus",
                                        "grant " + c.operation + " " + digest, "request " + c.operation}));
    const auto registrations = host->registrations();
    // An assertion that stops the test, because back() on an empty list is undefined.
    ASSERT_EQ(registrations.size(), registered_before + 1);
    EXPECT_EQ(registrations.back().digest, digest);
    // These are the status's revisions, target 7 and compute-network 3, although the saved check
    // itself names source revision 5. Revisions taken from the request would show up here.
    EXPECT_EQ(network_json(registrations.back().revisions), network_json(network_status_revisions));
    EXPECT_EQ(registrations.back().kind, c.operation);
    EXPECT_EQ(wiped_capabilities(wipes).size(), 1u);
  }
}

// The envelope of a sent check: the view decoded by the client, a failure member that is left out written as
// null, and whatever carries an error the daemon's refusal.
TEST_F(NativeNetworkCommandsTest, TheCheckReplyIsDecodedByTheClient) {
  const std::string view = fixture_data("CheckSavedModelConnectionV2");
  // Cuts the text at the last ,"failure": and closes the object again: {"a":1,"failure":null}
  // becomes {"a":1}. This works only while failure is the last member of the fixture, and the
  // expected answer likewise puts it back at the end.
  const std::string view_without_failure = view.substr(0, view.rfind(R"(,"failure":)")) + "}";
  // Drops the closing brace, adds a member and closes the object again.
  const std::string view_with_more = view.substr(0, view.size() - 1) + R"(,"extra":1})";
  const std::string refused_with_data =
      R"({"status":"unavailable","data":)" + view +
      R"(,"error":{"code":"INTERNAL","category":"internal","message_key":"standin.INTERNAL","retryable":true,)"
      R"("details_schema":"none"}})";
  const struct {
    std::string name;
    std::string reply;
    std::string answer;  // the answer, or how it begins
  } cases[] = {
      {"a member more", R"({"data":)" + view_with_more + "}",
       transport("frame_invalid", "may_have_reached_server")},
      {"no failure member", R"({"data":)" + view_without_failure + "}",
       view_without_failure.substr(0, view_without_failure.size() - 1) + R"(,"failure":null})"},
      {"an error beside data", refused_with_data, R"({"source":"backend","envelope":{)"},
      {"no data", R"({"data":null})", native("RESPONSE_DATA_MISSING")},
  };
  boost::json::array replies;
  // The replies go out one per request in list order, so the list is built from the cases
  // themselves and the two cannot drift apart.
  for (const auto& c : cases) replies.push_back(network_json(c.reply));
  start(R"("replies":{"CheckSavedModelConnectionV2":)" + json::to_compact(replies) + "}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SecretWipes wipes;
    const auto answer = call("check_saved_model_connection_v2",
                             {{"request", network_json(R"({"request":)" + network_saved_check + "}")}});
    // The expectation hangs on the case's name, so renaming that case means changing this line
    // with it.
    EXPECT_EQ(answer.succeeded, c.name == "no failure member");
    EXPECT_TRUE(text(answer).starts_with(c.answer)) << text(answer);
    // An expected text that ends in an open brace is only a beginning; the others are complete and
    // are compared whole below.
    if (c.answer.ends_with("{")) {
      EXPECT_EQ(answer.body.as_object().at("envelope").at("error").at("code"), "INTERNAL");
      // The view beside the error is valid, yet the call fails: the error decides, and the data is
      // kept unchanged inside the refusal's envelope.
      EXPECT_EQ(json::to_compact(answer.body.as_object().at("envelope").at("data")), view);
    } else {
      EXPECT_EQ(text(answer), c.answer);
    }
    // The capability is wiped however the reply turned out, even when it could not be decoded.
    EXPECT_EQ(wiped_capabilities(wipes).size(), 1u);
  }
  // One request per case: a reply that cannot be used is not followed by a second attempt.
  EXPECT_EQ(requests("CheckSavedModelConnectionV2").size(), std::size(cases));
}

// Nothing is registered when the status read fails, and nothing is sent when the registration is refused.
TEST_F(NativeNetworkCommandsTest, AFailedStatusReadOrRegistrationEndsTheCheck) {
  const std::string request = R"({"request":)" + network_saved_check + "}";
  // The request leaves the edit out, but the digest is taken over the payload with a null edit, as
  // that is the form that is sent.
  const std::string digest(
      CanonicalDigest::of(network_json(R"({"request":)" + network_saved_check + R"(,"network_edit":null})"))
          .text());
  // `answer` is either the full text or the marker "backend", for which only the beginning is
  // compared. `capabilities` is 0 when the status read fails, because no capability has been made
  // by then, and 1 when the registration is refused, because that one must still be wiped.
  const struct {
    std::string name;
    std::string standin_state;
    std::string channel;
    std::string answer;
    std::vector<std::string> lines;
    std::size_t capabilities;
  } cases[] = {
      {"status read refused",
       R"("replies":{"GetClientServiceStatus":[)" + network_refusal + "]}",
       "",
       "backend",
       {"request GetClientServiceStatus"},
       0},
      {"registration refused",
       "",
       "refuse",
       native("TRUSTED_AUTHORITY_BUSY"),
       {"request GetClientServiceStatus", "grant CheckSavedModelConnectionV2 " + digest + " refused"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart(c.standin_state, c.channel);
    SecretWipes wipes;
    const auto answer = call("check_saved_model_connection_v2", {{"request", network_json(request)}});
    EXPECT_FALSE(answer.succeeded);
    if (c.answer == "backend") {
      EXPECT_TRUE(text(answer).starts_with(R"({"source":"backend","envelope":{)")) << text(answer);
      // Asked only of the failed status read. In the other case the recorder holds an entry, as it
      // notes a registration before the host refuses it.
      EXPECT_TRUE(host->registrations().empty());
    } else {
      EXPECT_EQ(text(answer), c.answer);
    }
    // In the refused case the journal ends with the refused grant; a check sent regardless would
    // add a line.
    EXPECT_EQ(channel_lines(), c.lines);
    EXPECT_EQ(wiped_capabilities(wipes).size(), c.capabilities);
  }
}

// The daemon holds its answer back; meanwhile the session is replaced (a new session has a new authority)
// or taken out of the slot. A check drops whatever came back, a refusal included; a read drops a success.
TEST_F(NativeNetworkCommandsTest, AnAnswerAfterTheSessionMovedOnIsDropped) {
  const std::string saved = R"({"request":)" + network_saved_check + "}";
  // Here `check` tells whether the command carries a grant, and so whether a capability must have
  // been wiped. `argument` differs because the checks take "request" and the reads take "input".
  const struct {
    std::string name;
    std::string command;
    std::string argument;
    std::string value;
    std::string operation;
    bool replace;  // false: the slot is emptied
    bool check;
  } cases[] = {
      {"a refused check, replaced", "check_saved_model_connection_v2", "request", saved,
       "CheckSavedModelConnectionV2", true, true},
      {"an answered check, replaced", "check_saved_model_connection_v2", "request", saved,
       "CheckSavedModelConnectionV2", true, true},
      {"an answered check, emptied", "check_saved_model_connection_v2", "request", saved,
       "CheckSavedModelConnectionV2", false, true},
      {"an answered read, replaced", "native_source_network", "input", R"({"source_id":"source-1"})",
       "GetNativeSourceNetworkV1", true, false},
  };
  // Only one refusal is listed for the saved check, so the first case is refused and the two after
  // it get the ordinary answer. The order of the cases therefore matters.
  start(held({"CheckSavedModelConnectionV2", "GetNativeSourceNetworkV1"}) +
        R"(,"replies":{"CheckSavedModelConnectionV2":[)" + network_refusal + "]}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SecretWipes wipes;
    // The log is not cleared between the cases, so the wait is for one request more than before:
    // the three saved checks wait for 1, 2 and 3.
    const std::size_t before = requests(c.operation).size();
    // Started without waiting for its answer, because the daemon holds that back until the test
    // lets it go.
    auto pending = invoke(c.command, {{c.argument, network_json(c.value)}});
    // The session may change only once the daemon has the request. Changed sooner, the command
    // might find the new state at its start, and the case would no longer be about a late answer.
    ASSERT_TRUE(received(c.operation, before + 1));
    // Declared outside the block so that the session taken out lives on while its request is
    // pending and can be put back afterwards.
    std::unique_ptr<startup::Session> taken;
    {
      auto lock = frame->lock_session();
      ASSERT_TRUE(lock) << lock.error().to_compact();
      auto& session = *lock->session();
      if (c.replace) {
        // The new authority wraps the same host and the daemon stays the same, so the replaced
        // authority object is the only thing that can make the answer stale.
        session.authority = std::make_shared<network_authority::SessionAuthority>(session.authority->host());
      } else {
        // Moving out of the pointer leaves it null, which is what an empty slot looks like.
        taken = std::move(state->session->session);
      }
    }
    release_held();
    // The wait is bounded, so a command that never finishes fails the test here and does not block
    // in get().
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    // Only after the answer has arrived; holding again any earlier could catch the reply that was
    // just released.
    hold_again();
    // All the cases end alike, so the daemon's refusal in the first one does not show through.
    EXPECT_EQ(text(pending.get()), native("RESIDENT_UNAVAILABLE"));
    EXPECT_EQ(wiped_capabilities(wipes).size(), c.check ? 1u : 0u);
    if (taken) {
      // Locks the slot because there is no session in it to lock. The session goes back so that
      // the next case has one.
      auto lock = frame->lock_slot();
      state->session->session = std::move(taken);
    }
  }
}

// ----- the reads -----

TEST_F(NativeNetworkCommandsTest, EachReadSendsItsInputAsReadAndAnswersTheDaemonsRecord) {
  const std::string draft = R"({"kind":"draft","endpoint_url":"https://api.example.test/v1"})";
  const std::string manual =
      R"({"mode":"manual","proxy_url":"http://proxy.example.test:3128","no_proxy":"localhost"})";
  const std::string preview =
      R"({"source_id":"source-1","expected_source_revision":5,"network_edit":)" + network_edit + "}";
  // `input` and `payload` differ in two cases: a list is read by position and sent as an object,
  // and a policy left out is sent as null.
  const struct {
    std::string command;
    std::string input;
    std::string operation;
    std::string payload;
  } cases[] = {
      {"native_source_network", R"({"source_id":"source-1"})", "GetNativeSourceNetworkV1",
       R"({"source_id":"source-1"})"},
      {"native_source_network", R"(["source-1"])", "GetNativeSourceNetworkV1", R"({"source_id":"source-1"})"},
      {"preview_native_network_route", R"({"target":)" + draft + "}", "PreviewNativeNetworkRouteV1",
       R"({"target":)" + draft + R"(,"policy":null})"},
      {"preview_native_network_route", R"({"target":)" + draft + R"(,"policy":null})",
       "PreviewNativeNetworkRouteV1", R"({"target":)" + draft + R"(,"policy":null})"},
      {"preview_native_network_route", R"({"target":)" + draft + R"(,"policy":)" + manual + "}",
       "PreviewNativeNetworkRouteV1", R"({"target":)" + draft + R"(,"policy":)" + manual + "}"},
      {"preview_native_source_network", preview, "PreviewNativeSourceNetworkV1", preview},
  };
  // A network save's preview as the daemon gives it: its change is the saved-network document.
  auto daemon = network_json(fixture_data("PreviewNativeSourceNetworkV1"));
  // The fixture's change is replaced by the saved-network document, and the altered record is kept
  // so that the answer can be compared with exactly what the daemon sent.
  daemon.as_object()["preview"].as_object()["spec"].as_object()["desired_state"] =
      network_json(network_save_document);
  start(R"("data":{"PreviewNativeSourceNetworkV1":)" + json::to_compact(daemon) + "}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.input);
    clear_logs();
    const auto answer = call(c.command, {{"input", network_json(c.input)}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto sent = requests(c.operation);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("payload"), network_json(c.payload));
    // A read carries no grant, and the journal holds its request alone: no status is read for it,
    // as nothing has to be registered.
    EXPECT_FALSE(sent[0].contains("protected_grant"));
    EXPECT_EQ(channel_lines(), std::vector<std::string>{"request " + c.operation});
    if (c.operation != "PreviewNativeSourceNetworkV1") {
      EXPECT_EQ(text(answer), fixture_data(c.operation));
      continue;
    }
    // The preview in the page's form (this change reads the same in both) beside the daemon's before and
    // after, unchanged.
    const auto& shown = answer.body.as_object();
    EXPECT_EQ(shown.at("before"), daemon.at("before"));
    EXPECT_EQ(shown.at("after"), daemon.at("after"));
    EXPECT_EQ(shown.at("preview").at("spec").at("desired_state"), network_json(network_save_document));
    // The digest has to come through unaltered, since an apply names the preview it accepts by its
    // accept_digest.
    EXPECT_EQ(shown.at("preview").at("accept_digest"), daemon.at("preview").at("accept_digest"));
  }
}

TEST_F(NativeNetworkCommandsTest, ASavePreviewWhoseChangeDoesNotTakeThePagesFormIsNotShown) {
  const auto daemon = network_json(fixture_data("PreviewNativeSourceNetworkV1"));
  // Works on a copy of the fixture each time, so a reply differs from a good one only in its
  // desired state.
  auto with_document = [&](std::string_view document) {
    auto reply = daemon;
    reply.as_object()["preview"].as_object()["spec"].as_object()["desired_state"] = network_json(document);
    return R"({"data":)" + json::to_compact(reply) + "}";
  };
  // The two codes keep two failures apart: a change or preview that does not read is
  // RESPONSE_DATA_INVALID, while a version 6 change inside a version 4 document is
  // REQUEST_INVALID. In the last case the first closing brace ends the preview and the second ends
  // the envelope.
  const struct {
    std::string name;
    std::string reply;
    std::string answer;
  } cases[] = {
      {"a change that does not read", with_document(R"({"schema":"norvane.compute-management-change/v2"})"),
       native("RESPONSE_DATA_INVALID")},
      {"a network change around a version 6 change",
       with_document(network_change_document(
           network_v4,
           R"(,"change":{"schema":"norvane.compute-management-change/v6"},"network":)" + network_mutation)),
       native("REQUEST_INVALID")},
      {"a preview with a member more",
       R"({"data":)" + json::to_compact(daemon).substr(0, json::to_compact(daemon).size() - 1) +
           R"(,"extra":1}})",
       native("RESPONSE_DATA_INVALID")},
  };
  boost::json::array replies;
  for (const auto& c : cases) replies.push_back(network_json(c.reply));
  start(R"("replies":{"PreviewNativeSourceNetworkV1":)" + json::to_compact(replies) + "}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = call(
        "preview_native_source_network",
        {{"input", network_json(R"({"source_id":"source-1","expected_source_revision":5,"network_edit":)" +
                                network_edit + "}")}});
    EXPECT_EQ(text(answer), c.answer);
  }
}

// ----- arguments and callers -----

TEST_F(NativeNetworkCommandsTest, ArgumentsThatDoNotReadAreTheShellsFailureAndNothingIsSent) {
  const std::string registered = network_registered_check();
  // `arguments` is the whole argument object, so the outer "request" is the command's parameter
  // and the inner one a member of its value. The registered and the native check need an edit and
  // refuse both a missing and a null one, whereas the saved check takes either. `key` is the
  // parameter the failure has to name.
  const struct {
    std::string command;
    std::string key;
    std::string arguments;
  } cases[] = {
      {"check_registered_model_connection_v2", "request", R"({"request":{"request":)" + registered + "}}"},
      {"check_registered_model_connection_v2", "request",
       R"({"request":{"request":)" + registered + R"(,"network_edit":null}})"},
      {"check_model_connection_v2", "request", R"({"request":{"request":)" + network_native_check + "}}"},
      {"check_model_connection_v2", "request",
       R"({"request":{"request":)" + network_native_check + R"(,"network_edit":null}})"},
      {"check_saved_model_connection_v2", "request",
       R"({"request":{"request":)" + network_saved_check + R"(,"network_edit":null,"more":1}})"},
      {"check_saved_model_connection_v2", "request", R"({"request":null})"},
      {"native_source_network", "input", R"({"input":{"sourceId":"source-1"}})"},
      {"preview_native_network_route", "input", R"({"input":{"target":{"kind":"elsewhere"}}})"},
      {"preview_native_source_network", "input",
       R"({"input":{"source_id":"s","expected_source_revision":5}})"},
      {"apply_native_source_network", "language",
       R"({"request":)" + json::to_compact(network_apply_request(network_save_document)) +
           R"(,"language":1})"},
      {"apply_native_source_network", "request", R"({"language":"en"})"},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto answer = call(c.command, network_json(c.arguments).as_object());
    EXPECT_FALSE(answer.succeeded);
    // This failure is a bare string, unlike the object with a source that a daemon's refusal
    // gives. The assertion stops the test before the body is read as a string.
    ASSERT_TRUE(answer.body.is_string()) << text(answer);
    // Only the part up to the colon is fixed; the reason after it may be worded freely.
    EXPECT_TRUE(std::string(answer.body.as_string())
                    .starts_with("invalid args `" + c.key + "` for command `" + c.command + "`: "))
        << text(answer);
  }
  // Looked at once for all the cases: not even a status read went out.
  EXPECT_TRUE(channel_lines().empty());
  EXPECT_TRUE(host->registrations().empty());
}

TEST_F(NativeNetworkCommandsTest, AnotherWindowIsDeniedBeforeAnythingElse) {
  // The arguments here are well formed, so a denial cannot be mistaken for a failure to read them.
  const std::pair<std::string, std::string> cases[] = {
      {"check_saved_model_connection_v2", R"({"request":{"request":)" + network_saved_check + "}}"},
      {"check_registered_model_connection_v2", R"({"request":{"request":)" + network_registered_check() +
                                                   R"(,"network_edit":)" + network_edit + "}}"},
      {"check_model_connection_v2",
       R"({"request":{"request":)" + network_native_check + R"(,"network_edit":)" + network_edit + "}}"},
      {"native_source_network", R"({"input":{"source_id":"source-1"}})"},
      {"preview_native_network_route", R"({"input":{"target":{"kind":"draft","endpoint_url":"u"}}})"},
      {"preview_native_source_network",
       R"({"input":{"source_id":"s","expected_source_revision":5,"network_edit":)" + network_edit + "}}"},
      {"apply_native_source_network", R"({"request":)" +
                                          json::to_compact(network_apply_request(network_save_document)) +
                                          R"(,"language":"en"})"},
      // Not a network save: still the window first.
      {"apply_native_source_network", R"({"request":)" +
                                          json::to_compact(network_apply_request(network_inner_change)) +
                                          R"(,"language":"en"})"},
  };
  start();
  for (const auto& [command, arguments] : cases) {
    SCOPED_TRACE(command);
    // The last argument names the calling window. start() reports every window visible here, so
    // the denial comes from which window is calling and not from its being hidden.
    EXPECT_EQ(text(call(command, network_json(arguments).as_object(), "settings")), native("WINDOW_DENIED"));
  }
  EXPECT_TRUE(channel_lines().empty());
}

// ----- the apply -----

// Only a network save goes on to the compute save, whose first test is the window's context: a request that
// is refused as no network save never gets that far, not even to an empty slot.
TEST_F(NativeNetworkCommandsTest, OnlyANetworkSaveReachesTheComputeSave) {
  // Each piece begins with its comma, so the cases can join them in any combination after the
  // schema.
  const std::string link = R"(,"api_link":{"intent":"remove"})";
  const std::string change = R"(,"change":)" + network_inner_change;
  const std::string network = R"(,"network":)" + network_mutation;
  const std::string v3_change = R"({"schema":"norvane.compute-management-change/v3","change":)" +
                                network_inner_change + R"(,"default_preferences":{}})";
  // `network_save` tells whether the document gets past the first test, not whether it is valid. A
  // link beside a network, or neither of them, gets past it and is then refused inside the compute
  // save, so both have true together with REQUEST_INVALID.
  const struct {
    std::string name;
    std::string document;
    bool network_save;
    std::string without_daemon;  // the answer when no daemon runs
  } cases[] = {
      {"version 2", network_inner_change, false, native("REQUEST_INVALID")},
      {"version 5",
       network_change_document(R"("norvane.compute-management-change/v5")",
                               R"(,"change":)" + v3_change + link),
       false, native("REQUEST_INVALID")},
      {"version 4, a link without a network", network_change_document(network_v4, change + link), false,
       native("REQUEST_INVALID")},
      {"a schema that is a number", network_change_document("4", change + network), false,
       native("REQUEST_INVALID")},
      {"a list", R"([)" + network_v4 + "]", false, native("REQUEST_INVALID")},
      {"version 4, a link beside a network", network_change_document(network_v4, change + link + network),
       true, native("REQUEST_INVALID")},
      {"version 4, neither", network_change_document(network_v4, change), true, native("REQUEST_INVALID")},
      {"version 4, a network", network_save_document, true, native("RESIDENT_UNAVAILABLE")},
  };
  // A session whose main window no longer answers: the compute save would fail at once.
  main_answers = false;
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = call("apply_native_source_network",
                             {{"request", network_apply_request(c.document)}, {"language", "en"}});
    // With the window silent, CLIENT_CONTEXT_INVALID shows that the compute save was reached, and
    // REQUEST_INVALID that the document was turned away before it.
    EXPECT_EQ(text(answer), native(c.network_save ? "CLIENT_CONTEXT_INVALID" : "REQUEST_INVALID"));
  }
  EXPECT_TRUE(channel_lines().empty());

  // No daemon at all.
  main_answers = true;
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  // The failing start leaves the slot empty. Only the valid save gets as far as missing the
  // daemon; the malformed documents are still refused for what they are, so the document is tested
  // before the session is looked for.
  restart();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " without a daemon");
    const auto answer = call("apply_native_source_network",
                             {{"request", network_apply_request(c.document)}, {"language", "en"}});
    EXPECT_EQ(text(answer), c.without_daemon);
  }
}

// The language is the compute save's to test, once it holds the session.
TEST_F(NativeNetworkCommandsTest, TheLanguageIsTestedOnceTheSessionIsTaken) {
  const auto request = network_apply_request(network_save_document);
  // Runs without a daemon first, so the pass that clears the variable comes last and the setting
  // does not outlast the test.
  for (const bool daemon : {false, true}) {
    if (daemon) {
      ::unsetenv("NORVANE_STANDIN_START");
    } else {
      ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
    }
    restart();
    // The language has to match exactly: the next test succeeds with "zh", while "EN" in capitals
    // and "zh-CN" with a region are refused here.
    for (const std::string language : {"EN", "en-US", "", "zh-CN"}) {
      SCOPED_TRACE(language + (daemon ? " with a session" : " without one"));
      const auto answer = call("apply_native_source_network", {{"request", request}, {"language", language}});
      // Without a session the same bad language gives RESIDENT_UNAVAILABLE, which shows that the
      // session is looked for first.
      EXPECT_EQ(text(answer), native(daemon ? "REQUEST_INVALID" : "RESIDENT_UNAVAILABLE"));
    }
  }
  EXPECT_TRUE(requests("ApplyComputeSave").empty());
}

// A save that asks the page (it removes a saved key) is declined when the page cannot be asked; one that asks
// nothing is applied under the page's idempotency key.
TEST_F(NativeNetworkCommandsTest, ADeclinedNetworkSaveAppliesNothingAndAnAcceptedOneAnswersItsOperation) {
  std::string removing = network_inner_change;
  // Inserting at size - 1 lands just before the closing brace, so ...,"intent":"save_ready"}
  // becomes ...,"intent":"save_ready","key_edits":[...]}.
  removing.insert(removing.size() - 1,
                  R"(,"key_edits":[{"action":"remove","key_id":"k","expected_generation":4}])");
  start();
  const auto declined =
      call("apply_native_source_network",
           {{"request", network_apply_request(network_change_document(
                            network_v4, R"(,"change":)" + removing + R"(,"network":)" + network_mutation))},
            {"language", "en"}});
  // The emit that start() supplies returns false, so the question never reaches a page, and that
  // counts as a cancelled save, not as consent.
  EXPECT_EQ(text(declined), native("MODEL_SAVE_CANCELLED"));
  EXPECT_TRUE(requests("ApplyComputeSave").empty());

  const auto accepted = call("apply_native_source_network",
                             {{"request", network_apply_request(network_save_document)}, {"language", "zh"}});
  ASSERT_TRUE(accepted.succeeded) << text(accepted);
  EXPECT_EQ(text(accepted), R"({"result":{"operation_id":"op-standin-1","accepted_digest":")" +
                                network_apply_digest +
                                R"(","state":"succeeded"},"operation":{"operation_id":"op-standin-1",)"
                                R"("state":"succeeded","sequence":1,"cancellable":false}})");
  const auto applies = requests("ApplyComputeSave");
  // The log has not been cleared since the start, so a single entry also shows that the declined
  // save sent nothing afterwards.
  ASSERT_EQ(applies.size(), 1u);
  EXPECT_EQ(applies[0].at("payload").at("idempotency_key"), boost::json::value(network_apply_key));
  // The network mutation must still be in the desired state that is applied; a save that passed on
  // only the inner change would lose it.
  EXPECT_EQ(applies[0].at("payload").at("spec").at("desired_state").at("network"),
            network_json(network_mutation));
}

}  // namespace
