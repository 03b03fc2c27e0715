// The decision-service saves, the classifier header secret and the classifier test through the dispatcher,
// against the stand-in daemon spawned as the desktop spawns it: what reaches the daemon (its request log, and
// the journal of what its protected channel received, in order with the requests) and what the page gets
// back.

#include "norvane/desktop/commands/classifier_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace json = norvane_domain::json;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::WindowAccess;
using norvane_diagnostics::event::protected_channel::ProtectedExchange;
using norvane_diagnostics::event::protected_channel::ProtectedExchangeKind;
using norvane_domain::change::CanonicalDigest;

// Lower-case digits, exactly 64 of them. The tests use it with regex_match, which has to cover the
// whole text, so a longer or shorter tail fails as well.
const std::string judge_hex = "[0-9a-f]{64}";

// ----- the page's records -----

constexpr std::string_view judge_endpoint = R"("endpoint":"https://judge.example/v1","timeout_ms":5000)";

// The header sits directly in the connection here. Its name "x-old" and reference "old" are there
// to be replaced: with a secret, the daemon is expected to receive "Authorization" and a new
// reference, and without one both as they stand.
std::string judge_kestrion() {
  return R"({"kind":"kestrion","provider":"p","model":"m",)" + std::string(judge_endpoint) +
         R"(,"auth_header":{"name":"x-old","value_secret_ref":"old"}})";
}
// A custom connection keeps its own header name when a secret is saved: the tests expect
// "X-Judge-Key" to arrive unchanged and just the reference "old" to be replaced.
std::string judge_custom() {
  return R"({"kind":"custom",)" + std::string(judge_endpoint) +
         R"(,"auth_header":{"name":"X-Judge-Key","value_secret_ref":"old"}})";
}
// The header lies one level deeper, under "authentication", so a test that reads it back has to
// look there first. As with the kestrion connection, a secret turns its name into "Authorization".
std::string judge_native() {
  return R"({"kind":"native","provider":"p","wire_protocol":"kestrion","model":"m",)" +
         std::string(judge_endpoint) +
         R"(,"authentication":{"kind":"independent","auth_header":{"name":"x-old","value_secret_ref":"old"}}})";
}
// Also used by the classifier test, which puts this service into a classifier instead of a change.
// `connection` is inserted as JSON text, so it must be a complete object.
std::string judge_service_v1(std::uint64_t revision, const std::string& connection) {
  return R"({"id":"judge","revision":)" + std::to_string(revision) + R"(,"name":"Judge","connection":)" +
         connection + "}";
}
// The service "judge" saved from revision 4 to `revision` (5 is valid).
std::string judge_change_v1(const std::string& connection, std::uint64_t revision = 5) {
  // The expected revision stays at 4 whatever `revision` is. The default 5 follows it directly; a
  // test that passes 9 leaves a gap and expects DECISION_SERVICE_INVALID.
  return R"({"id":"judge","expected_revision":4,"service":)" + judge_service_v1(revision, connection) + "}";
}
// `version` changes the schema name alone: 2 gives "norvane.decision-service/v2". Unlike in the
// first version, the service names its schema and the change carries a list of source revisions,
// left empty here.
std::string judge_change_later(int version, const std::string& connection, std::uint64_t revision = 5) {
  return R"({"id":"judge","expected_revision":4,"service":{"schema":)"
         R"("norvane.decision-service/v)" +
         std::to_string(version) + R"(","id":"judge","revision":)" + std::to_string(revision) +
         R"(,"name":"Judge","connection":)" + connection + R"(},"expected_source_revisions":[]})";
}
// The secret goes through the JSON writer because some tests put tabs and line feeds in it, which
// must be escaped inside a JSON string. Without a secret the key is left out altogether, which is
// a different input from an empty secret.
std::string judge_save_input(const std::string& change, const std::optional<std::string>& secret) {
  return R"({"change":)" + change + (secret ? R"(,"secret":)" + json::to_compact(json::Value(*secret)) : "") +
         "}";
}

// What the stand-in's journal noted, in order: "request <operation>", "protected-input <reference> <digest>",
// "release <reference>[ refused]" and "grant <kind> <digest>".
std::vector<std::string> classifier_journal_lines(const std::filesystem::path& file) {
  // Lines of other shapes are dropped, so that the tests can compare whole lists. The last word of
  // a request line and the middle word of a grant line go too: "grant K x d" becomes "grant K d".
  std::vector<std::string> lines;
  std::istringstream text(norvane_desktop::testing::read_file(file));
  const std::regex request(R"(^request (\S+) \S+$)");
  const std::regex grant(R"(^grant (\S+) \S+ (\S+)$)");
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (std::regex_match(line, match, request)) {
      lines.push_back("request " + match[1].str());
    } else if (std::regex_match(line, match, grant)) {
      lines.push_back("grant " + match[1].str() + " " + match[2].str());
    } else if (line.starts_with("protected-input ") || line.starts_with("release ")) {
      // Kept whole, because one test looks for " refused" at the end of a release line and another
      // cuts the slot out of a registration line by position.
      lines.push_back(line);
    }
  }
  return lines;
}

class ClassifierCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  ClassifierCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_classifier_commands) {}

  // Starts the session on the stand-in with `standin_state`, its protected channel answering `channel`.
  void start(const std::string& standin_state = "{}", const std::string& channel = "") {
    set_standin_variable("NORVANE_STANDIN_CHANNEL", channel);
    start_standin(standin_state,
                  WindowAccess{.visibility = [](std::string_view) { return true; },
                               .emit = [](auto, auto, const auto&) { return false; }},
                  norvane_desktop::testing::standin_start([this](auto& resident) {
                    // The observer captures `this` and appends to the fixture's vector, so no
                    // exchange may be reported once the fixture is gone.
                    resident.owned->exchange_observer_for_testing = [this](const ProtectedExchange& event) {
                      exchanges.push_back(event);
                    };
                  }));
  }
  void restart(const std::string& standin_state, const std::string& channel = "") {
    // The vector is cleared after the stop, so an exchange reported while the old session ends
    // does not count for the new one. After a restart the tests count requests and journal lines
    // from zero.
    stop_standin();
    exchanges.clear();
    start(standin_state, channel);
  }

  bridge::Answer call(const std::string& command, const std::string& input,
                      const std::string& label = "main") {
    return StandinCommandTest::call(command, {{"input", json::parse(input).value()}}, label);
  }
  // Reads the journal file anew on each call. Within one session the list grows, so a test that
  // makes several calls has to remember how many lines were there before.
  std::vector<std::string> channel_lines() const { return classifier_journal_lines(journal()); }

  // Filled by the observer set in start(), in the order of the reports, so back() is the latest
  // exchange.
  std::vector<ProtectedExchange> exchanges;
};

// ----- the decision-service saves -----

TEST_F(ClassifierCommandsTest, ASecretIsBoundToAProtectedInputThatLivesFromBeforeThePreviewToAfterTheApply) {
  struct Case {
    std::string command;
    std::string change;
    std::string secret;
    std::string operation;
    std::string command_id;
    std::string key_prefix;
    std::string value;   // what the protected input holds
    std::string header;  // the header name the daemon receives
  };
  // Two rules are told apart. Native and kestrion connections get a bearer header: the secret
  // loses its outer blanks and gains a prefix, so "  pass-word  " becomes "Bearer pass-word". A
  // custom connection sends the secret byte for byte, so "\tpass-word " keeps its tab and its
  // trailing space.
  const Case cases[] = {
      {"save_decision_service_v2", judge_change_later(2, judge_native()), "  pass-word  ",
       "ApplyDecisionServiceV2", "decision.connections.apply", "decision-connection-", "Bearer pass-word",
       "Authorization"},
      {"save_decision_service_v3", judge_change_later(3, judge_custom()), "\tpass-word ",
       "ApplyDecisionServiceV3", "decision.connections.apply", "decision-connection-", "\tpass-word ",
       "X-Judge-Key"},
      {"save_decision_service_v2", judge_change_later(2, judge_custom()), " pass-word ",
       "ApplyDecisionServiceV2", "decision.connections.apply", "decision-connection-", " pass-word ",
       "X-Judge-Key"},
      {"save_decision_service", judge_change_v1(judge_kestrion()), "  pass-word  ", "ApplyDecisionService",
       "decision.services.apply", "decision-service-", "Bearer pass-word", "Authorization"},
  };
  bool started = false;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.command + " " + each.secret);
    started ? restart("{}") : start();
    started = true;
    // Made before the call, since the wipes it has to see happen while the command runs.
    SecretWipes wipes;
    const auto answer = call(each.command, judge_save_input(each.change, each.secret));
    ASSERT_TRUE(answer.succeeded) << text(answer);

    // Preview and apply go out under the same operation name and are told apart by order: sent[0]
    // is the preview, sent[1] the apply.
    const auto sent = payloads(each.operation);
    ASSERT_EQ(sent.size(), 2u);
    const json::Object& preview = sent[0].as_object();
    const json::Object& spec = preview.at("spec").as_object();
    EXPECT_EQ(json::to_compact(preview.at("schema_version")), R"({"major":1,"minor":0})");
    EXPECT_EQ(spec.at("command_id"), json::Value(each.command_id));
    EXPECT_EQ(spec.at("resource_id"), json::Value("judge"));
    // The first version's change names the input itself; the later ones in their operation input record.
    const json::Object& desired = spec.at("desired_state").as_object();
    const bool first = each.operation == "ApplyDecisionService";
    const json::Object& change = first ? desired : desired.at("change").as_object();
    // The tail of the slot cannot be known beforehand, so its shape is checked here and its text
    // kept for the comparison with the journal.
    const std::string slot(desired.at("input_slot").as_string());
    EXPECT_TRUE(std::regex_match(slot, std::regex("candidate/native/" + judge_hex))) << slot;
    // Of the connections used here the native one has "authentication"; the others hold the header
    // directly. Both forms must end up with the same kind of reference.
    const json::Object& connection = change.at("service").as_object().at("connection").as_object();
    const json::Object& header =
        (connection.contains("authentication") ? connection.at("authentication").as_object() : connection)
            .at("auth_header")
            .as_object();
    EXPECT_EQ(header.at("name"), json::Value(each.header));
    // The page's reference "old" must be gone. The new one names the service, "judge", and is not
    // the slot: the slot says where the value waits for this operation, the reference is what the
    // saved header points to.
    const std::string reference(header.at("value_secret_ref").as_string());
    EXPECT_TRUE(std::regex_match(reference, std::regex("decision/judge/" + judge_hex))) << reference;
    if (each.operation == "ApplyDecisionServiceV3") {
      EXPECT_EQ(desired.at("schema"), json::Value("norvane.decision-service-operation-input/v3"));
    }
    // No secret in any request.
    EXPECT_FALSE(norvane_desktop::testing::read_file(request_log()).contains("pass-word"));

    // The apply carries what the stand-in previewed, under a fresh key and no capability.
    const json::Object& apply = sent[1].as_object();
    // The spec is sent again in full, and the accepted digest must be that of the previewed spec.
    // An apply of something other than what was previewed fails on one of these two lines.
    EXPECT_EQ(json::to_compact(apply.at("spec")), json::to_compact(preview.at("spec")));
    EXPECT_EQ(apply.at("accept_digest"), json::Value(CanonicalDigest::of(preview.at("spec")).text()));
    EXPECT_EQ(json::to_compact(apply.at("expected_revisions")), R"({"target":1})");
    const std::string key(apply.at("idempotency_key").as_string());
    EXPECT_TRUE(std::regex_match(key, std::regex(each.key_prefix + judge_hex))) << key;
    EXPECT_FALSE(apply.contains("apply_capability"));

    // Registered before the preview, released after the apply; the value as the header sends it.
    const std::vector<std::string> expected = {
        "protected-input " + slot + " " + std::string(CanonicalDigest::of_bytes(each.value).text()),
        "request " + each.operation, "request " + each.operation, "release " + slot};
    // The digest stands for the registered bytes: in the first row it is that of "Bearer
    // pass-word", so a missed trim or prefix shows here although the journal holds no plain value.
    // The exact list also rules out a second registration and a release that comes too early.
    EXPECT_EQ(channel_lines(), expected);
    // These are the inputs the session still has to release. An acknowledged release takes the
    // input off the list; a refused one leaves it there, as a later test shows.
    EXPECT_TRUE(session_inputs().empty());

    // The answer is the stand-in's apply result.
    const json::Object& result = answer.body.as_object();
    EXPECT_TRUE(std::regex_match(std::string(result.at("operation_id").as_string()),
                                 std::regex("op-standin-[0-9]+")));
    EXPECT_EQ(result.at("accepted_digest"), apply.at("accept_digest"));
    EXPECT_EQ(result.at("state"), json::Value("succeeded"));
    // With the size fixed at three, a further field in the answer, such as the slot or the
    // reference, would fail.
    EXPECT_EQ(result.size(), 3u);

    // Every copy of the secret and of the header value was wiped.
    EXPECT_TRUE(wipes.saw(each.secret));
    EXPECT_TRUE(wipes.saw(each.value));
  }
}

// "Bearer " takes 7 bytes, so 32761 letters make 32768. The blanks bring the first typed text to
// 32763 and it is still accepted, so the limit holds for the trimmed and prefixed value. The
// second secret, 32762 letters, comes to 32769 and is refused.
TEST_F(ClassifierCommandsTest, ABearerSecretMayFillTheProtectedInputToItsLimitAndNoFurther) {
  start();
  const std::string fits(32761, 'k');
  const auto accepted = call("save_decision_service_v2",
                             judge_save_input(judge_change_later(2, judge_native()), " " + fits + " "));
  ASSERT_TRUE(accepted.succeeded) << text(accepted).substr(0, 200);
  EXPECT_EQ(payloads("ApplyDecisionServiceV2").size(), 2u);

  restart("{}");
  const auto refused =
      call("save_decision_service_v2", judge_save_input(judge_change_later(2, judge_native()), fits + "k"));
  // The code is the protected input's own, not the DECISION_CREDENTIAL_INVALID of a badly formed
  // secret, and it comes back before anything is registered or previewed.
  EXPECT_EQ(text(refused), native("PROTECTED_INPUT_INVALID"));
  EXPECT_TRUE(payloads("ApplyDecisionServiceV2").empty());
  EXPECT_TRUE(channel_lines().empty());
}

TEST_F(ClassifierCommandsTest, WithoutASecretTheChangeGoesAsSentAndNoInputIsCreated) {
  start();
  // This connection already has a header name and the reference "old". With no secret to bind,
  // both must reach the daemon untouched.
  const std::string change = judge_change_later(3, judge_custom());
  const auto answer = call("save_decision_service_v3", judge_save_input(change, std::nullopt));
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto sent = payloads("ApplyDecisionServiceV3");
  ASSERT_EQ(sent.size(), 2u);
  const json::Object& desired = sent[0].as_object().at("spec").as_object().at("desired_state").as_object();
  // A slot named here would point to an input that does not exist: the journal below has two
  // requests and no registration.
  EXPECT_FALSE(desired.contains("input_slot"));
  // Both sides go through the same writer, so spacing in the test's own text does not count.
  EXPECT_EQ(json::to_compact(desired.at("change")), json::to_compact(json::parse(change).value()));
  EXPECT_EQ(channel_lines(),
            (std::vector<std::string>{"request ApplyDecisionServiceV3", "request ApplyDecisionServiceV3"}));

  // The first version's change likewise, its header untouched.
  const std::string first = judge_change_v1(judge_kestrion());
  ASSERT_TRUE(call("save_decision_service", judge_save_input(first, std::nullopt)).succeeded);
  // The session is the same, yet the count starts at zero, because payloads are picked by
  // operation name.
  const auto first_sent = payloads("ApplyDecisionService");
  ASSERT_EQ(first_sent.size(), 2u);
  // For the first version the desired state is the change itself, with no record around it, so the
  // two are compared whole.
  EXPECT_EQ(json::to_compact(first_sent[0].as_object().at("spec").as_object().at("desired_state")),
            json::to_compact(json::parse(first).value()));
}

// Revision 9 does not follow the expected 4. The refusal comes after the secret was registered, so
// the command has to release the input on its error path; otherwise it would stay with the
// session.
TEST_F(ClassifierCommandsTest, AnInvalidChangeWithASecretReleasesTheInputItCreated) {
  const struct {
    std::string command;
    std::string change;
    std::string operation;
  } cases[] = {
      {"save_decision_service", judge_change_v1(judge_kestrion(), 9), "ApplyDecisionService"},
      {"save_decision_service_v2", judge_change_later(2, judge_native(), 9), "ApplyDecisionServiceV2"},
      {"save_decision_service_v3", judge_change_later(3, judge_custom(), 9), "ApplyDecisionServiceV3"},
  };
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.command);
    const std::size_t before = channel_lines().size();
    EXPECT_EQ(text(call(each.command, judge_save_input(each.change, "abc"))),
              native("DECISION_SERVICE_INVALID"));
    EXPECT_TRUE(payloads(each.operation).empty());
    auto lines = channel_lines();
    // Drops what earlier rows left in the shared journal. With two lines a row, `before` is 0,
    // then 2, then 4.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("protected-input candidate/native/")) << lines[0];
    // "protected-input " has 16 characters, and the slot has 17 for "candidate/native/" plus 64
    // digits, 81 in all. The cut leaves out the digest behind it, so the release must name exactly
    // the slot that was registered.
    EXPECT_EQ(lines[1], "release " + lines[0].substr(16, 81));
  }
  EXPECT_TRUE(session_inputs().empty());
}

// A blocker in the preview does not stop the command: it sends the apply all the same, and the
// answer is what the daemon makes of that.
TEST_F(ClassifierCommandsTest, APreviewWithBlockersIsStillApplied) {
  start(R"({"decision_preview":{"blockers":[{"code":"SERVICE_IN_USE","details_schema":"none"}],)"
        R"("expected_revisions":{"target":7,"dependencies":{"plan":2}}}})");
  const auto answer =
      call("save_decision_service_v2", judge_save_input(judge_change_later(2, judge_native()), "abc"));
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto sent = payloads("ApplyDecisionServiceV2");
  ASSERT_EQ(sent.size(), 2u);
  // Target 7 and the plan's 2 come from this preview reply, so a fixed {"target":1} would be
  // caught here.
  EXPECT_EQ(json::to_compact(sent[1].as_object().at("expected_revisions")),
            R"({"target":7,"dependencies":{"plan":2}})");
}

TEST_F(ClassifierCommandsTest, RefusedSecretsRegisterNothingAndSendNothing) {
  start();
  // The rows cover secrets that are blank, one with a line feed at its end, which is not trimmed
  // away as a space would be, and control characters inside a header secret. An empty header
  // secret gets a different code from one with a control character.
  const struct {
    std::string command;
    std::string input;
    std::string expected;
  } cases[] = {
      {"save_decision_service", judge_save_input(judge_change_v1(judge_kestrion()), "   "),
       "DECISION_CREDENTIAL_INVALID"},
      {"save_decision_service", judge_save_input(judge_change_v1(judge_kestrion()), "ab\n"),
       "DECISION_CREDENTIAL_INVALID"},
      {"save_decision_service_v2", judge_save_input(judge_change_later(2, judge_native()), " \t "),
       "DECISION_CREDENTIAL_INVALID"},
      {"save_classifier_header_secret", R"({"secret_id":"header-1","secret":"a\rb"})",
       "CLASSIFIER_SECRET_INVALID"},
      {"save_classifier_header_secret", R"({"secret_id":"header-1","secret":"a\u007fb"})",
       "CLASSIFIER_SECRET_INVALID"},
      {"save_classifier_header_secret", R"({"secret_id":"header-1","secret":""})", "PROTECTED_INPUT_INVALID"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.input);
    EXPECT_EQ(text(call(each.command, each.input)), native(each.expected));
  }
  // Checked once after the loop, which covers the six rows together: a registration or request
  // made by one of them would still be in the files.
  EXPECT_TRUE(channel_lines().empty());
  EXPECT_TRUE(norvane_desktop::testing::read_file(request_log()).empty());
}

TEST_F(ClassifierCommandsTest, AReleaseFailingAfterTheApplyLeavesTheResultAndTheInputWithTheSession) {
  // The channel acknowledges the registration and refuses the release.
  start("{}", "accept,refuse");
  const auto answer =
      call("save_decision_service_v2", judge_save_input(judge_change_later(2, judge_native()), "abc"));
  ASSERT_TRUE(answer.succeeded) << text(answer);
  // The daemon has already carried out the save when the release fails, so the page is told of the
  // success and not of the release.
  EXPECT_EQ(answer.body.as_object().at("state"), json::Value("succeeded"));
  const auto lines = channel_lines();
  // Registration, preview, apply and release, so index 3 is the release.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[3].ends_with(" refused")) << lines[3];
  // Still the session's to release, at its end or with a later release.
  const auto inputs = session_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  // The blank after the slot makes this match the whole slot and not just its beginning.
  EXPECT_TRUE(lines[0].starts_with("protected-input " + inputs[0] + " "));
  // The failed exchange is on the record.
  ASSERT_FALSE(exchanges.empty());
  EXPECT_EQ(exchanges.back().kind, ProtectedExchangeKind::input_release);
  EXPECT_TRUE(exchanges.back().error.has_value());
}

// ----- the classifier header secret -----

TEST_F(ClassifierCommandsTest, TheHeaderSecretSaveAnswersInItsOrder) {
  const std::string input = R"({"secret_id":"header-1","secret":"line\u00e9 secret"})";
  // The rows fix what the page hears when several things go wrong: a lost or rejected apply
  // decides the answer even if the release fails as well, and a failed release by itself leaves
  // the success standing.
  const struct {
    std::string name;
    std::string state;
    std::string channel;
    std::string expected;  // "result", "transport", or the native code
  } cases[] = {
      {"transport failure", R"({"change_faults":{"ApplyClassifierHeaderSecret":"lose"}})", "", "transport"},
      {"transport failure, release failed", R"({"change_faults":{"ApplyClassifierHeaderSecret":"lose"}})",
       "accept,refuse", "transport"},
      {"daemon error, release failed", R"({"change_faults":{"ApplyClassifierHeaderSecret":"reject"}})",
       "accept,refuse", "TRUSTED_AUTHORITY_UNAVAILABLE"},
      {"success, release failed", "{}", "accept,refuse", "result"},
      {"success", "{}", "", "result"},
  };
  bool started = false;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    started ? restart(each.state, each.channel) : start(each.state, each.channel);
    started = true;
    const auto answer = call("save_classifier_header_secret", input);
    if (each.expected == "result") {
      ASSERT_TRUE(answer.succeeded) << text(answer);
      EXPECT_EQ(answer.body.as_object().at("state"), json::Value("succeeded"));
    } else if (each.expected == "transport") {
      EXPECT_EQ(source_of(answer), "transport") << text(answer);
    } else {
      EXPECT_EQ(text(answer), native(each.expected));
    }
    // Registered first, released after the apply went out, whatever came of it.
    const auto sent = payloads("ApplyClassifierHeaderSecret");
    // Both requests are in the log even where the apply was lost or rejected, so the fault strikes
    // at the apply and not at the preview.
    ASSERT_EQ(sent.size(), 2u);
    const json::Object& spec = sent[0].as_object().at("spec").as_object();
    EXPECT_EQ(spec.at("command_id"), json::Value("routing.classifier.secret.apply"));
    EXPECT_EQ(spec.at("resource_id"), json::Value("personal/default"));
    const json::Object& desired = spec.at("desired_state").as_object();
    const std::string slot(desired.at("input_slot").as_string());
    // Comparing the whole record shows that it names the slot and has no field with the secret.
    EXPECT_EQ(json::to_compact(desired),
              R"({"secret_id":"header-1","input_slot":")" + slot + R"(","expected_generation":0})");
    EXPECT_TRUE(std::regex_match(std::string(sent[1].as_object().at("idempotency_key").as_string()),
                                 std::regex("classifier-secret-" + judge_hex)));
    const auto lines = channel_lines();
    ASSERT_EQ(lines.size(), 4u);
    // The header secret is registered as typed, with no "Bearer" in front, unlike a decision
    // service's credential.
    EXPECT_EQ(lines[0], "protected-input " + slot + " " +
                            std::string(CanonicalDigest::of_bytes("line\xc3\xa9 secret").text()));
    // Three of the five rows refuse the release, which adds " refused" to this line, so just its
    // beginning is compared.
    EXPECT_TRUE(lines[3].starts_with("release " + slot)) << lines[3];
  }
}

// ----- the classifier test -----

const std::string judge_classifier =
    R"({"kind":"decision_service","service":)" + judge_service_v1(5, judge_kestrion()) + "}";

// This command has no preview and apply. It reads the service status, registers a grant for the
// payload over the protected channel and then sends the one request.
TEST_F(ClassifierCommandsTest, AValidTestPassesTheGrantCheckAndAnswersTheDaemonsResult) {
  start();
  SecretWipes wipes;
  const auto answer = call("test_classifier_decision", R"({"classifier":)" + judge_classifier + "}");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), json::to_compact(json::parse(norvane_desktop::testing::read_file(
                                                           std::filesystem::path(NORVANE_STANDIN_FIXTURES) /
                                                           "TestClassifierDecision.json"))
                                               .value()));
  const auto sent = payloads("TestClassifierDecision");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].as_object().at("schema"), json::Value("norvane.classifier-decision-test/v1"));
  // The grant's digest is compared with that of the payload that arrived, so a payload altered
  // between the grant and the request would fail here.
  EXPECT_EQ(channel_lines(), (std::vector<std::string>{"request GetClientServiceStatus",
                                                       "grant TestClassifierDecision " +
                                                           std::string(CanonicalDigest::of(sent[0]).text()),
                                                       "request TestClassifierDecision"}));
  // The grant, a capability of 64 hex digits, was wiped.
  bool grant_wiped = false;
  // The test cannot know the grant's value, so it looks for a wiped text of the right shape; one
  // match anywhere in the list is enough.
  for (const auto& wiped : wipes.texts()) grant_wiped |= std::regex_match(wiped, std::regex(judge_hex));
  EXPECT_TRUE(grant_wiped);
}

TEST_F(ClassifierCommandsTest, ATestThatMayNotBeSentOrWhoseStatusReadFailsRegistersNothing) {
  // The status read is set to fail from the start. A refused classifier that got as far as this
  // read would answer with the backend's error and leave a request line.
  const std::string status_refused =
      R"({"replies":{"GetClientServiceStatus":[{"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND",)"
      R"("category":"not_found","message_key":"standin.missing","retryable":false,"details_schema":"none"}}]}})";
  start(status_refused);
  const auto local = call("test_classifier_decision", R"({"classifier":{"kind":"local_rules"}})");
  EXPECT_EQ(text(local), native("CLASSIFIER_TEST_INVALID"));
  // The kind is the right one and just the id "bad..id" is wrong, which shows that the service
  // inside the classifier is checked as well.
  const auto invalid_service = call(
      "test_classifier_decision",
      R"({"classifier":{"kind":"decision_service","service":{"id":"bad..id","revision":5,"name":"Judge",)"
      R"("connection":)" +
          judge_kestrion() + "}}}");
  EXPECT_EQ(text(invalid_service), native("CLASSIFIER_TEST_INVALID"));
  EXPECT_TRUE(channel_lines().empty());

  // A valid classifier passes the local checks and fails at the status read. The journal ends
  // there, with neither a grant nor a test request.
  const auto status_failed = call("test_classifier_decision", R"({"classifier":)" + judge_classifier + "}");
  EXPECT_EQ(source_of(status_failed), "backend") << text(status_failed);
  EXPECT_EQ(channel_lines(), std::vector<std::string>{"request GetClientServiceStatus"});
}

// ----- the frame -----

TEST_F(ClassifierCommandsTest, AnotherWindowIsRefusedWithTheSecretWipedAndNothingSent) {
  start();
  // One recorder serves the whole loop, so the secrets all differ: a wipe of "wipe-one" cannot
  // pass for one of "wipe-two".
  SecretWipes wipes;
  const struct {
    std::string command;
    std::string input;
    std::string secret;
  } cases[] = {
      {"save_decision_service", judge_save_input(judge_change_v1(judge_kestrion()), "wipe-one"), "wipe-one"},
      {"save_decision_service_v2", judge_save_input(judge_change_later(2, judge_native()), "wipe-two"),
       "wipe-two"},
      {"save_decision_service_v3", judge_save_input(judge_change_later(3, judge_custom()), "wipe-three"),
       "wipe-three"},
      {"save_classifier_header_secret", R"({"secret_id":"header-1","secret":"wipe-four"})", "wipe-four"},
      {"test_classifier_decision", R"({"classifier":)" + judge_classifier + "}", ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.command);
    // The inputs are of the kind accepted from "main", so the label alone causes the refusal. By
    // then the secret is already in the desktop's memory, which is why this early way out has to
    // wipe it too.
    EXPECT_EQ(text(call(each.command, each.input, "second")), native("WINDOW_DENIED"));
    if (!each.secret.empty()) {
      EXPECT_TRUE(wipes.saw(each.secret));
    }
  }
  // The classifier test's status read would show here as well, so the window is checked before
  // that read.
  EXPECT_TRUE(channel_lines().empty());
  EXPECT_TRUE(norvane_desktop::testing::read_file(request_log()).empty());
}

}  // namespace
