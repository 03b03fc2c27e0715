// The protected model input and compute save commands through the dispatcher, against the stand-in daemon the
// session start spawns: what reaches the daemon (its request log, and the journal of the protected channel,
// which notes each input by its reference and the SHA-256 of its value) and what the page is answered.

#include "norvane/desktop/commands/compute_save_commands.hpp"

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
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/commands/plan_commands.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/managed_identity.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bootstrap = norvane_desktop::bootstrap;
namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;
using norvane_domain::change::CanonicalDigest;

// Shaped like a SHA-256 digest but not computed from any change. The request sends it as its
// accept digest, and the scripted lookups and the expected apply answer carry the same text, so it
// must stay one value across them.
const std::string compute_save_digest = "sha256:" + std::string(64, 'a');
// The apply test looks for exactly this text in the request the daemon logged, so a key made or
// altered on the way would show.
const std::string compute_save_key(64, 's');

// A version 2 change of the saved source "src-alpha" that adds the key registered under `reference`: no saved
// key changes, so no confirmation is asked.
std::string compute_save_request(std::string_view reference) {
  // The reference is spliced into the JSON without escaping, so it must hold no quote or
  // backslash; a registered one, a fixed prefix and 64 hex digits, meets this. The candidate
  // revision is fixed at 1, the revision that a registration answers.
  return R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.save","resource_id":"src-alpha",)"
         R"("desired_state":{"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source",)"
         R"("source_id":"src-alpha"},"expected_revisions":{"target":5},"selected_model_refs":[],)"
         R"("intent":"save_ready","key_edits":[{"action":"add","input_candidate":{"candidate_ref":")" +
         std::string(reference) + R"(","candidate_revision":1}}]}},"accept_digest":")" + compute_save_digest +
         R"(","expected_revisions":{"target":5},"idempotency_key":")" + compute_save_key + R"("})";
}

// A scripted answer of "FindOperationByIdempotency": the stand-in's first operation in `state`.
std::string compute_save_lookup_reply(std::string_view state, std::uint64_t sequence) {
  // The operation id and the digest match those of the apply answer, so the reply reads as news of
  // the same operation. Callers pass a sequence that grows from reply to reply, such as 2 and then
  // 3.
  return R"({"data":{"operation":{"operation_id":"op-standin-1","state":")" + std::string(state) +
         R"(","sequence":)" + std::to_string(sequence) + R"(,"cancellable":false,"accepted_digest":")" +
         compute_save_digest + R"(","safe_error_code":null},"digest_matches":true}})";
}

// A change whose validation revision is `revision`.
boost::json::value compute_change_with_revision(std::string_view revision) {
  // The revision goes between quotes because the page sends it as text. A test can therefore pass
  // forms that no JSON number has, such as 00, +0 or nothing at all.
  return json::parse(
             R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source",)"
             R"("source_id":"src-1"},"expected_revisions":{"target":5},"selected_model_refs":[],)"
             R"("intent":"save_ready","validation":{"approval_operation":{"operation_id":"op-check-1",)"
             R"("state":"succeeded","sequence":4,"cancellable":false},"validation_ref":"validation/1",)"
             R"("validation_revision":")" +
             std::string(revision) + R"("}})")
      .value();
}

// Tests on this fixture compare two sides: registered_inputs tells what the desktop's session
// still holds, while protected_frames and requests tell what the daemon saw. Checking both shows
// an input that was dropped on one side only.
class ComputeSaveCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  // Both command sets share one dispatcher and one frame, so the registration, the apply and a
  // later poll all work on the same session.
  ComputeSaveCommandsTest()
      : StandinCommandTest([](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
          norvane_desktop::commands::bind_compute_save_commands(dispatcher, frame);
          norvane_desktop::commands::bind_plan_commands(dispatcher, frame);
        }) {}

  // The base takes the session down first, while the adopted daemon still has its holder; only
  // then is the child given up. The other order would drop the child under a session still in use.
  void TearDown() override {
    StandinCommandTest::TearDown();
    adopted_child.reset();
  }

  // Starts the session on the stand-in with `standin_state`. An adopted session runs on a daemon whose child
  // this desktop does not hold (the test keeps it running), so it holds no authority over it.
  void start(const std::string& standin_state = "{}", bool adopted = false) {
    startup::ResidentStart resident_start = norvane_desktop::testing::standin_start();
    if (adopted) {
      // Replaces the usual start. It captures the fixture because it must leave the daemon's child
      // in adopted_child, and it may run after start has returned, since the session starts on a
      // task of its own.
      resident_start = [this](startup::StartArguments& start_arguments) -> startup::StartResult {
        auto resident = norvane_desktop::bootstrap::open_resident(
            *start_arguments.root, norvane_desktop::testing::standin, start_arguments.exit_requested,
            norvane_desktop::native_diagnostics::NativeDiagnostics{}, std::nullopt);
        if (!resident) return std::unexpected(resident.error());
        adopted_child = std::move(resident->owned);
        // Moving out of an optional leaves it engaged, holding a moved-from value. Without this
        // reset the session built on the next line would still be given an owned child, and the
        // adopted case would not be tested.
        resident->owned.reset();
        return bootstrap::resident_session::session_from_resident(std::move(*resident));
      };
    }
    start_standin(standin_state, main_and_settings(true, false), std::move(resident_start),
                  diagnostics.context().handle());
  }
  void restart(const std::string& standin_state = "{}", bool adopted = false) {
    stop_standin();
    start(standin_state, adopted);
  }

  bridge::Answer register_secret(std::string_view secret, std::optional<std::string> source = std::nullopt) {
    boost::json::object arguments{{"secret", secret}};
    // Without a source the key is left out of the arguments altogether, which is not the same call
    // as one that sends null; the test of the bounds covers both.
    if (source) arguments["sourceId"] = *source;
    return call("register_protected_model_input", std::move(arguments));
  }
  // Takes raw JSON instead of a typed reference, so that a test can also send a blank reference,
  // revision 0 or an extra member.
  bridge::Answer release(const boost::json::value& input) {
    return call("release_protected_model_input", {{"input", input}});
  }
  // Works on a successful registration only: a refused answer has no such members and the access
  // would throw. Callers assert success first.
  static std::string reference_of(const bridge::Answer& answer) {
    return std::string(
        answer.body.as_object().at("input_candidate").as_object().at("candidate_ref").as_string());
  }

  // Reads the session's own list under its lock. With no session to lock it records a test failure
  // and returns an empty list, so an expected empty list cannot hide a missing session.
  std::vector<ComputeCandidateRefV2> registered_inputs() {
    auto lock = frame->lock_session();
    EXPECT_TRUE(lock);
    return lock ? lock->session()->authority->inputs_for_testing() : std::vector<ComputeCandidateRefV2>{};
  }

  // The payloads of the requests of `operation` the daemon received, in order.
  std::vector<json::Value> requests(std::string_view operation) const { return payloads(operation); }
  // The action events, each as a short line.
  std::vector<std::string> action_lines() const {
    // Keeps the order of the records and skips events of other kinds. The first word of a line
    // names the kind, and the tests count lines by it. An end line carries just the operation and
    // the result, so it can be compared whole, as in: end "model_save" "applied".
    std::vector<std::string> lines;
    for (const auto& record : diagnostics.records()) {
      if (const auto* preview = std::get_if<control::PreviewEvent>(&record.event)) {
        lines.push_back("preview " + json::codec::to_compact(*preview));
      } else if (const auto* shown = std::get_if<control::ConfirmationEvent>(&record.event)) {
        lines.push_back("confirmation " + json::codec::to_compact(*shown));
      } else if (const auto* apply = std::get_if<control::ApplyEvent>(&record.event)) {
        lines.push_back("apply " + json::codec::to_compact(*apply));
      } else if (const auto* end = std::get_if<control::ActionEnd>(&record.event)) {
        lines.push_back("end " + json::codec::to_compact(end->operation) + " " +
                        json::codec::to_compact(end->result));
      }
    }
    return lines;
  }

  // Empty unless the session was started as adopted. It has to outlive that session, which itself
  // holds no child.
  std::optional<norvane_desktop::bootstrap::OwnedChild> adopted_child;
};

// The key id of a registration, for a fixed reference: derived from the source id and the reference, left
// out without a source id.
TEST(ComputeSaveKeyId, IsDerivedFromTheSourceAndTheReference) {
  // Registrations get a new reference each time, so an exact key id can be pinned only for a
  // reference chosen here.
  const ComputeCandidateRefV2 fixed{"candidate/native/" + std::string(64, '0'), 1};
  const struct {
    std::optional<std::string> source;
    std::string expected;
  } cases[] = {
      {"src-1", R"({"input_candidate":{"candidate_ref":"candidate/native/)" + std::string(64, '0') +
                    R"(","candidate_revision":1},"key_id":"credential/managed-4324aebbe105e686e5088579"})"},
      {"", R"({"input_candidate":{"candidate_ref":"candidate/native/)" + std::string(64, '0') +
               R"(","candidate_revision":1},"key_id":"credential/managed-a2cfb292fdfd1d19285acd5e"})"},
      {std::nullopt, R"({"input_candidate":{"candidate_ref":"candidate/native/)" + std::string(64, '0') +
                         R"(","candidate_revision":1}})"},
  };
  for (const auto& row : cases) {
    auto registration = norvane_desktop::commands::model_input_registration(fixed, row.source);
    ASSERT_TRUE(registration) << row.expected;
    // Comparing the whole text also pins the member order and shows that key_id is absent, not
    // null, without a source. The empty source counts as a source and gives an id of its own.
    EXPECT_EQ(json::codec::to_compact(*registration), row.expected);
  }
}

// Nearly all rows carry arguments that would fail by themselves: from the main window of a running
// session a blank reference answers PROTECTED_INPUT_INVALID and revision 00 answers
// REQUEST_INVALID. Getting the window's or the session's code instead shows which check ran first.
TEST_F(ComputeSaveCommandsTest, FrameFailuresComeBeforeAnyCheckOfTheArguments) {
  const struct {
    bool failed_start;
    std::string label;
    std::string command;
    boost::json::object arguments;
  } cases[] = {
      {false, "settings", "register_protected_model_input", {{"secret", "sk"}}},
      {false,
       "settings",
       "release_protected_model_input",
       {{"input", {{"candidate_ref", " "}, {"candidate_revision", 1}}}}},
      {false, "settings", "preview_compute_save", {{"change", compute_change_with_revision("00")}}},
      {false, "settings", "get_compute_save_result", {}},
      // The slot is checked first: an empty one answers the same whatever the arguments hold.
      {true, "main", "register_protected_model_input", {{"secret", ""}}},
      {true,
       "main",
       "release_protected_model_input",
       {{"input", {{"candidate_ref", " "}, {"candidate_revision", 1}}}}},
      {true, "main", "preview_compute_save", {{"change", compute_change_with_revision("00")}}},
      {true, "main", "get_compute_save_result", {}},
      {true,
       "main",
       "apply_compute_save",
       {{"request", json::parse(compute_save_request("candidate/native/x")).value()}, {"language", "en"}}},
  };
  // The session starts on a task of its own, which reads the start's setting: it stays set from the first
  // row of a failed start on.
  std::optional<bool> failed;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.command + " from " + row.label);
    // An empty optional differs from false, so the first row starts a session too. After that a
    // session is shared until the flag changes: four rows run on the first, five on the second.
    // Rows of a failed start must stay last, because the setting is not taken back between rows.
    if (failed != row.failed_start) {
      if (row.failed_start) ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
      // Asks whether a session was started before, not whether the last start failed.
      if (failed) {
        restart();
      } else {
        start();
      }
      failed = row.failed_start;
    }
    const auto answer = call(row.command, row.arguments, row.label);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(text(answer), native(row.failed_start ? "RESIDENT_UNAVAILABLE" : "WINDOW_DENIED"));
  }
  EXPECT_TRUE(protected_frames().empty());
  EXPECT_TRUE(requests("PreviewComputeSave").empty());
}

// Each row: a secret and its source id; what is registered, and what the answer carries.
TEST_F(ComputeSaveCommandsTest, ASecretIsRegisteredUnchangedWithinItsBounds) {
  // The bound is 32768 bytes, inclusive: this secret is registered, and the same one with a single
  // byte more is refused.
  const std::string longest(32768, 'k');
  const struct {
    std::string name;
    std::string secret;
    std::optional<boost::json::value> source;  // none: the key is left out
    bool registered;
    bool with_key_id;
  } cases[] = {
      {"the longest secret", longest, std::nullopt, true, false},
      {"spaces kept", "  sk-spaced \t", boost::json::value(nullptr), true, false},
      {"a source", "sk-1", boost::json::value("src-1"), true, true},
      {"the empty source", "sk-2", boost::json::value(""), true, true},
      {"one byte too long", longest + "k", boost::json::value("src-1"), false, false},
      {"empty", "", std::nullopt, false, false},
  };
  start();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // One session serves all rows and its journal keeps growing, so each row is measured against
    // the count before its call.
    const std::size_t frames_before = protected_frames().size();
    boost::json::object arguments{{"secret", row.secret}};
    // A present source may still be JSON null. That row must answer like the ones that leave the
    // key out, with no key id.
    if (row.source) arguments["sourceId"] = *row.source;
    const auto answer = call("register_protected_model_input", std::move(arguments));
    if (!row.registered) {
      EXPECT_EQ(text(answer), native("PROTECTED_INPUT_INVALID"));
      EXPECT_EQ(protected_frames().size(), frames_before);
      continue;
    }
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto& registration = answer.body.as_object();
    const std::string reference = reference_of(answer);
    EXPECT_TRUE(std::regex_match(reference, std::regex("candidate/native/[0-9a-f]{64}"))) << reference;
    EXPECT_EQ(registration.at("input_candidate").as_object().at("candidate_revision"), 1);
    EXPECT_EQ(registration.contains("key_id"), row.with_key_id);
    if (row.with_key_id) {
      // The reference is new in each run, so the expected key id is worked out from the one just
      // answered.
      EXPECT_EQ(std::string(registration.at("key_id").as_string()),
                norvane_domain::compute::managed_identity::managed_key_id(row.source->as_string(), reference)
                    .value());
    }
    // The daemon got exactly the secret, spaces and all, under the answered reference.
    const auto frames = protected_frames();
    ASSERT_EQ(frames.size(), frames_before + 1);
    EXPECT_EQ(frames.back(), "protected-input " + reference + " " +
                                 std::string(CanonicalDigest::of_bytes(row.secret).text()));
    // This stands after the refused rows have left the loop, since an empty secret is contained in
    // any text and would fail here.
    EXPECT_FALSE(text(answer).contains(row.secret));
  }
  EXPECT_EQ(registered_inputs().size(), 4u);
}

// If references came from the secret alone, the second registration would replace or reveal the
// first. Both stay registered under different references, and since the key id is derived from the
// reference, the key ids differ even for one source.
TEST_F(ComputeSaveCommandsTest, RegisteringOneSecretTwiceGivesTwoReferencesAndKeyIds) {
  start();
  const auto first = register_secret("sk-same", "src-1");
  const auto second = register_secret("sk-same", "src-1");
  ASSERT_TRUE(first.succeeded && second.succeeded) << text(first) << text(second);
  EXPECT_NE(reference_of(first), reference_of(second));
  EXPECT_NE(first.body.as_object().at("key_id"), second.body.as_object().at("key_id"));
  EXPECT_EQ(registered_inputs().size(), 2u);
}

TEST_F(ComputeSaveCommandsTest, ADaemonThisDesktopDidNotStartTakesNoSecret) {
  start("{}", true);
  // The refusal has the same code as a secret out of bounds. The session itself is up, which is
  // why its list of inputs can still be read below.
  EXPECT_EQ(text(register_secret("sk-adopted")), native("PROTECTED_INPUT_INVALID"));
  EXPECT_TRUE(protected_frames().empty());
  EXPECT_TRUE(registered_inputs().empty());
}

// Every exit before the session's authority takes the secret over wipes it.
TEST_F(ComputeSaveCommandsTest, ASecretRefusedBeforeItsHandOverIsWiped) {
  // The first row is stopped at the window check, the second while the arguments are read, when
  // the secret has already arrived. An empty expected text marks the row that is checked by its
  // beginning only.
  const struct {
    std::string name;
    std::string label;
    boost::json::value source;
    std::string expected;
  } cases[] = {
      {"another window", "settings", "src-1", native("WINDOW_DENIED")},
      {"a source id that is no text", "main", 7, ""},
  };
  start();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string secret = "sk-wiped-" + row.name;
    // Must exist before the call, as it records wipes while the command runs. The secret contains
    // the row's name, so a wipe seen here cannot be that of another row.
    SecretWipes wipes;
    const auto answer =
        call("register_protected_model_input", {{"secret", secret}, {"sourceId", row.source}}, row.label);
    EXPECT_FALSE(answer.succeeded);
    if (!row.expected.empty()) {
      EXPECT_EQ(text(answer), row.expected);
    } else {
      EXPECT_TRUE(text(answer).starts_with(R"("invalid args `sourceId`)")) << text(answer);
    }
    EXPECT_TRUE(wipes.saw(secret));
    EXPECT_FALSE(text(answer).contains(secret));
  }
  EXPECT_TRUE(protected_frames().empty());
}

TEST_F(ComputeSaveCommandsTest, AReleaseIsLookedUpByItsReferenceAlone) {
  start();
  const auto registered = register_secret("sk-release");
  ASSERT_TRUE(registered.succeeded) << text(registered);
  const std::string reference = reference_of(registered);
  const std::string unknown = "candidate/native/" + std::string(64, 'e');
  // The steps build on each other and the release count is a running total. An unknown reference
  // and a real release both answer null, so only the journal tells them apart: revision 7 still
  // releases the input registered with revision 1 and brings the count to 1, and the next step
  // finds nothing left to release.
  const struct {
    std::string name;
    std::string reference;
    std::uint64_t revision;
    std::string expected;
    std::size_t releases;  // release frames sent so far
  } steps[] = {
      {"unknown", unknown, 1, "null", 0},
      {"unknown again", unknown, 1, "null", 0},
      {"blank reference", "   ", 1, native("PROTECTED_INPUT_INVALID"), 0},
      {"revision 0", reference, 0, native("PROTECTED_INPUT_INVALID"), 0},
      {"another revision", reference, 7, "null", 1},
      {"released already", reference, 1, "null", 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(text(release(boost::json::value{{"candidate_ref", step.reference},
                                              {"candidate_revision", step.revision}})),
              step.expected);
    const auto frames = protected_frames();
    EXPECT_EQ(
        std::ranges::count_if(frames, [](const std::string& line) { return line.starts_with("release "); }),
        static_cast<long>(step.releases));
  }
  EXPECT_EQ(protected_frames().back(), "release " + reference);
  EXPECT_TRUE(registered_inputs().empty());
  // A member beyond the reference's two is the shell's argument error.
  const auto extra =
      release(boost::json::value{{"candidate_ref", reference}, {"candidate_revision", 1}, {"x", 1}});
  EXPECT_FALSE(extra.succeeded);
  EXPECT_TRUE(text(extra).starts_with(R"("invalid args `input`)")) << text(extra);
}

TEST_F(ComputeSaveCommandsTest, APreviewIsSentInTheDaemonsFormAndAnsweredInThePages) {
  start();
  // Refused in turn: a leading zero, a plus sign, a negative number, 2 to the power 64, which is
  // one more than 64 unsigned bits hold, and the empty text.
  for (const std::string revision : {"00", "+0", "-1", "18446744073709551616", ""}) {
    SCOPED_TRACE(revision);
    EXPECT_EQ(text(call("preview_compute_save", {{"change", compute_change_with_revision(revision)}})),
              native("REQUEST_INVALID"));
  }
  EXPECT_TRUE(requests("PreviewComputeSave").empty());

  // The largest unsigned 64-bit value must reach the daemon digit for digit and as a number,
  // without quotes. Going through a double would round it up to 18446744073709551616.
  const auto answer =
      call("preview_compute_save", {{"change", compute_change_with_revision("18446744073709551615")}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto sent = requests("PreviewComputeSave");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::to_compact(sent[0]
                                 .as_object()
                                 .at("change")
                                 .as_object()
                                 .at("validation")
                                 .as_object()
                                 .at("validation_revision")),
            "18446744073709551615");
  // The stand-in's preview, its validation revisions as text in the page's form.
  const auto& preview = answer.body.as_object();
  // The way back turns the number into text again, at both places where a preview carries a
  // validation revision. Other revisions, such as the target 5 below, stay numbers.
  EXPECT_EQ(preview.at("validation").as_object().at("validation_revision"), "2");
  EXPECT_EQ(preview.at("spec")
                .as_object()
                .at("desired_state")
                .as_object()
                .at("validation")
                .as_object()
                .at("validation_revision"),
            "2");
  EXPECT_EQ(json::to_compact(preview.at("expected_revisions")),
            R"({"target":5,"dependencies":{"compute-keys":2}})");
  EXPECT_EQ(json::to_compact(preview.at("affected_plan_refs")), R"(["plan-default"])");

  // Data that does not read as a preview is the client's own failure.
  restart(R"({"data":{"PreviewComputeSave":{"spec":7}}})");
  // Revision 0 is valid, unlike 00, so this request does reach the daemon. The failure therefore
  // says that the submission may have reached the server.
  EXPECT_EQ(
      text(call("preview_compute_save", {{"change", compute_change_with_revision("0")}})),
      R"({"source":"transport","failure":{"code":"frame_invalid","submission":"may_have_reached_server"}})");
}

TEST_F(ComputeSaveCommandsTest, AResultIsReadByItsOperationOrFoundByItsKey) {
  const std::string known_key(64, 'b');
  // Seeds one operation under the known key. Its view has more members than an operation
  // reference, and the read that follows a lookup must pass on only the id, the state, the
  // sequence and the cancellable flag.
  start(R"({"operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave",)"
        R"("idempotency_key":")" +
        known_key +
        R"(","view":{"operation_id":"op-save-7","state":"running","sequence":4,"cancellable":true,)"
        R"("accepted_digest":"sha256:d","safe_error_code":null}}]})");
  const boost::json::value operation{
      {"operation_id", "op-save-1"}, {"state", "succeeded"}, {"sequence", 9}, {"cancellable", false}};
  const std::string fixture_result =
      R"({"candidate":{"candidate_ref":"candidate/native/1","candidate_revision":3},"disposition":"saved",)"
      R"("source_id":"source-1","bindings":[{"model_ref":"m/1","binding_id":"bind-1","revision":1}],)"
      R"("saved_revision":6,"management_state":"ready","operation":{"operation_id":"op-save-1",)"
      R"("state":"succeeded","sequence":9,"cancellable":false}})";
  const struct {
    std::string name;
    boost::json::object arguments;
    std::string expected;
    std::size_t lookups;
    std::optional<std::string> read;  // the operation "GetComputeSaveResult" was asked about
  } cases[] = {
      {"both",
       {{"operation", operation}, {"idempotencyKey", known_key}},
       native("REQUEST_INVALID"),
       0,
       std::nullopt},
      {"neither", {}, native("REQUEST_INVALID"), 0, std::nullopt},
      {"null for both",
       {{"operation", nullptr}, {"idempotencyKey", nullptr}},
       native("REQUEST_INVALID"),
       0,
       std::nullopt},
      {"by operation", {{"operation", operation}}, fixture_result, 0, json::to_compact(operation)},
      {"an unknown key",
       {{"idempotencyKey", "unknown"}, {"operation", nullptr}},
       R"({"disposition":"needs_input","reason":"OPERATION_NOT_FOUND"})",
       1,
       std::nullopt},
      {"a known key",
       {{"idempotencyKey", known_key}},
       fixture_result,
       1,
       R"({"operation_id":"op-save-7","state":"running","sequence":4,"cancellable":true})"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::size_t lookups_before = requests("FindOperationByIdempotency").size();
    const std::size_t reads_before = requests("GetComputeSaveResult").size();
    const auto answer = call("get_compute_save_result", row.arguments);
    EXPECT_EQ(text(answer), row.expected);
    auto lookups = requests("FindOperationByIdempotency");
    // The log covers all rows so far; cutting off the earlier entries leaves this row's requests
    // at the front.
    lookups.erase(lookups.begin(), lookups.begin() + static_cast<long>(lookups_before));
    ASSERT_EQ(lookups.size(), row.lookups);
    if (!lookups.empty()) {
      const std::string key = row.arguments.at("idempotencyKey").as_string().c_str();
      // The digest is the same for both keys, so it does not depend on the key. It also differs
      // from the digest seeded with the known operation, yet that operation's result is still
      // read: the lookup goes by the key.
      EXPECT_EQ(
          json::to_compact(lookups[0]),
          R"({"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave","idempotency_key":")" +
              key +
              R"(","accepted_digest":"sha256:762363fad989e9fdd051e25f0fe0ce0b63a08d92c87e375bb732b64271e14d50",)"
              R"("include_failure_detail":true})");
    }
    auto reads = requests("GetComputeSaveResult");
    reads.erase(reads.begin(), reads.begin() + static_cast<long>(reads_before));
    ASSERT_EQ(reads.size(), row.read ? 1u : 0u);
    if (row.read) {
      EXPECT_EQ(json::to_compact(reads[0]), R"({"operation":)" + *row.read + "}");
    }
  }
}

// The page's idempotency key is sent as given; a finished save lets its inputs go at once. The confirm hub
// keeps the action's one record, with no preview of its own.
TEST_F(ComputeSaveCommandsTest, ASucceededSaveIsAcceptedAndReleasesItsInputsAtOnce) {
  start();
  const auto registered = register_secret("sk-added");
  ASSERT_TRUE(registered.succeeded) << text(registered);
  const std::string reference = reference_of(registered);
  const auto answer =
      call("apply_compute_save",
           {{"request", json::parse(compute_save_request(reference)).value()}, {"language", "en"}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), R"({"result":{"operation_id":"op-standin-1","accepted_digest":")" +
                              compute_save_digest +
                              R"(","state":"succeeded"},"operation":{"operation_id":"op-standin-1",)"
                              R"("state":"succeeded","sequence":1,"cancellable":false}})");
  const auto applies = requests("ApplyComputeSave");
  ASSERT_EQ(applies.size(), 1u);
  EXPECT_EQ(std::string(applies[0].as_object().at("idempotency_key").as_string()), compute_save_key);
  EXPECT_TRUE(requests("FindOperationByIdempotency").empty());
  // The release is already in the journal when the answer is here, with no poll in between. The
  // shell has dropped the input as well.
  EXPECT_EQ(protected_frames().back(), "release " + reference);
  EXPECT_TRUE(registered_inputs().empty());

  const auto lines = action_lines();
  ASSERT_FALSE(lines.empty());
  // A preview line here would mean that the action was recorded twice, once by the command and
  // once by the hub. For the same reason exactly one end line is expected, and it comes last.
  EXPECT_EQ(
      std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("preview "); }), 0);
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("end "); }),
            1);
  EXPECT_EQ(lines.back(), R"(end "model_save" "applied")");
  for (const auto& line : lines) EXPECT_TRUE(line.contains("model_save")) << line;
}

TEST_F(ComputeSaveCommandsTest, ARunningSaveKeepsItsInputsUntilItIsSeenToSucceed) {
  // The scripted lookup replies are used up in order, one for each poll: the first still says
  // running, the second says succeeded. The apply itself answers running, so it must not release
  // the input.
  start(R"({"apply_state":"running","replies":{"FindOperationByIdempotency":[)" +
        compute_save_lookup_reply("running", 2) + "," + compute_save_lookup_reply("succeeded", 3) + "]}}");
  const auto registered = register_secret("sk-running");
  ASSERT_TRUE(registered.succeeded) << text(registered);
  const std::string reference = reference_of(registered);
  const auto answer =
      call("apply_compute_save",
           {{"request", json::parse(compute_save_request(reference)).value()}, {"language", "zh"}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("operation").as_object().at("state"), "running");
  const struct {
    std::string state;
    bool kept;
  } polls[] = {{"running", true}, {"succeeded", false}};
  // The poll names no operation, so the shell must remember which one it applied and which inputs
  // belong to it. The input goes with the poll that first sees success, not before.
  for (const auto& poll : polls) {
    SCOPED_TRACE(poll.state);
    const auto view = call("observe_operation");
    ASSERT_TRUE(view.succeeded) << text(view);
    EXPECT_EQ(std::string(view.body.as_object().at("state").as_string()), poll.state);
    EXPECT_EQ(registered_inputs().size(), poll.kept ? 1u : 0u);
  }
  EXPECT_EQ(protected_frames().back(), "release " + reference);
}

// A release the host refuses after an accepted save does not turn the save into a failure: the input stays
// registered for a later release or the session's end.
TEST_F(ComputeSaveCommandsTest, ARefusedReleaseAfterASucceededSaveStillAnswersTheSave) {
  ::setenv("NORVANE_STANDIN_CHANNEL", "accept,refuse", 1);
  // The daemon takes the setting from its environment, so it has to be set before this start. The
  // two answers are used in order: accept goes to the registration, refuse to the release.
  start();
  const auto registered = register_secret("sk-kept");
  ASSERT_TRUE(registered.succeeded) << text(registered);
  const std::string reference = reference_of(registered);
  const auto answer =
      call("apply_compute_save",
           {{"request", json::parse(compute_save_request(reference)).value()}, {"language", "en"}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("result").as_object().at("state"), "succeeded");
  EXPECT_EQ(protected_frames().back(), "release " + reference + " refused");
  // The desktop must not forget an input the daemon still has, or nothing could release it later.
  const auto inputs = registered_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].candidate_ref, reference);
}

}  // namespace
