/*
 * Checks how a save that changes existing keys is put to the user and then carried out, in three
 * layers. The model_save functions build the text from the key edits and the known masks.
 * prepare_model_save_confirmation checks the request, opens the confirmation gate, reads the
 * source list and the masks from the scripted daemon, and returns the message with a permit.
 * apply_compute_save does this behind the window and the session lock, asks the page if needed,
 * submits the request and records it as pending. The same documents and masks serve all three, so
 * one masked key can be followed from its text to the dialog.
 */
#include "norvane/product_session/model_save.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "change_test_support.hpp"
#include "model_save_test_support.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/product_session/commands/model_connections.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "session_test_support.hpp"

// The compute save's confirmation: the key lines, the prepared confirmation and the command that runs it.
namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeManagementChangeV2;
using norvane_application_api::compute_read_model::ComputeKeyMasksViewV1;
using norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1;
using norvane_domain::testing::parsed;
using norvane_domain::testing::read_value_record;
using testing::data_reply;
using testing::error_reply;

// Twenty letters, more than the eight that a key line shows, so the tail mnopqrst can be told from
// the whole id.
const std::string long_key = "abcdefghijklmnopqrst";
const std::string saved = testing::saved_subject;
const std::string candidate = testing::candidate_subject;
const std::string save_digest = testing::save_digest;
const std::string save_key = testing::save_key;
using testing::add_edit;
using testing::remove_edit;
using testing::replace_edit;
using testing::set_enabled_edit;
using testing::set_order_edit;

// edits is a bare list joined with commas, without brackets. more goes in as it stands, so it must
// bring its own leading comma, as the validation member further down does.
std::string document(std::string_view subject, std::string_view edits, std::string_view more = "") {
  return testing::change_document(subject, edits, more);
}
// Puts a complete change document inside the v6 wrapper; the key edits then sit one level deeper
// and must still be found.
std::string version_six(std::string_view inner) {
  return R"({"schema":"norvane.compute-management-change/v6","change":)" + std::string(inner) +
         R"(,"key_budget_edits":[]})";
}

// The masks of src-alpha at revision 5: the long key twice at generation 7 (the first entry is the one shown)
// and key-2 at generation 1.
const std::string masks_json = R"({"source_id":"src-alpha","source_revision":5,"keys":[)"
                               R"({"key_id":"abcdefghijklmnopqrst","generation":7,"masked_key":"sk-…wxyz"},)"
                               R"({"key_id":"abcdefghijklmnopqrst","generation":7,"masked_key":"sk-…late"},)"
                               R"({"key_id":"key-2","generation":1,"masked_key":"sk-…0002"}]})";

// Opened as binary so the bytes come through unchanged. A file that cannot be opened gives an
// empty string here, and the trouble shows only when that text is read as a reply.
std::string standin_fixture(std::string_view name) {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copied into a string so that tests can append the key lines with +.
std::string question(bool english) {
  return std::string(english ? model_save::english_question : model_save::chinese_question);
}

TEST(ModelSaveText, TheQuestionsAreTheProductsOwnBytes) {
  // size() counts bytes, not characters: a Chinese character takes three bytes in UTF-8. A
  // rewording that changes the length has to change these numbers too.
  EXPECT_EQ(model_save::english_question.size(), 179U);
  EXPECT_EQ(model_save::chinese_question.size(), 145U);
  EXPECT_TRUE(model_save::english_question.starts_with("Change existing source credentials?\nThis will"));
  EXPECT_TRUE(model_save::chinese_question.starts_with("修改既有来源凭据？\n"));
}

// An id of eight values or fewer comes back whole. The count is by code point: each Greek letter
// takes two bytes, so a cut at eight bytes would leave εζηθ where αβγδεζηθ is expected.
TEST(ModelSaveText, KeyTailIsTheLastEightScalarValues) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abcdefghijklmnopqrst", "mnopqrst"},
      {"ab12c", "ab12c"},
      {"12345678", "12345678"},
      {"123456789", "23456789"},
      {"", ""},
      {"密钥-αβγδεζηθ", "αβγδεζηθ"},
      {"键αβγδεζηθ", "αβγδεζηθ"},
  };
  for (const auto& [key_id, tail] : cases) EXPECT_EQ(model_save::key_tail(key_id), tail) << key_id;
}

// Each row: the key edits, whether masks are known, the language, and the lines appended to the question.
TEST(ModelSaveText, EveryKindOfKeyLine) {
  struct Case {
    const char* name;
    std::string edits;
    bool with_masks;
    bool english;
    std::string expected;
  };
  // Holds the quotes between the two ids but not the outer ones, which the row that uses it
  // supplies.
  const std::string both = long_key + "\",\"key-2";
  // A key with a known mask is written as the mask, a dot and the tail, any other as ID and the
  // tail. Replacing and switching match on id and generation together: the long key at generation
  // 8 becomes ID mnopqrst although a mask for generation 7 is known. An order edit carries ids
  // alone and matches on those. Lines follow the order of the edits; an add gives none, while an
  // empty order still gets its heading.
  const std::vector<Case> cases = {
      {"a replace whose mask matches", replace_edit(long_key, 7), true, true,
       "\nReplace: sk-…wxyz · mnopqrst"},
      {"a replace at another generation", replace_edit(long_key, 8), true, true, "\nReplace: ID mnopqrst"},
      {"a new order ignores generations", set_order_edit(R"([")" + long_key + R"(","key-2","other"])"), true,
       true, "\nKeep in order: sk-…wxyz · mnopqrst → sk-…0002 · key-2 → ID other"},
      {"a short key id is shown whole", remove_edit("ab12c", 1), true, true, "\nRemove: ID ab12c"},
      {"switched on", set_enabled_edit("key-2", 1, true), true, true, "\nEnable: sk-…0002 · key-2"},
      {"switched off at another generation", set_enabled_edit("key-2", 2, false), true, true,
       "\nDisable: ID key-2"},
      {"adds have no line", add_edit("candidate/native/a"), true, true, ""},
      {"no edits", "", true, true, ""},
      {"no masks at all", replace_edit(long_key, 7) + "," + set_order_edit(R"([")" + long_key + R"("])"),
       false, true, "\nReplace: ID mnopqrst\nKeep in order: ID mnopqrst"},
      {"an empty order", set_order_edit("[]"), true, true, "\nKeep in order: "},
      {"in the order of the edits",
       remove_edit("key-2", 1) + "," + add_edit("candidate/native/a") + "," + replace_edit(long_key, 7), true,
       true, "\nRemove: sk-…0002 · key-2\nReplace: sk-…wxyz · mnopqrst"},
      {"a key id of other scripts", remove_edit("密钥-αβγδεζηθ", 0), true, true, "\nRemove: ID αβγδεζηθ"},
      {"Chinese verbs",
       replace_edit(long_key, 7) + "," + remove_edit("key-2", 1) + "," + set_enabled_edit("key-2", 1, true) +
           "," + set_enabled_edit("k", 0, false) + "," + set_order_edit(R"([")" + both + R"("])"),
       true, false,
       "\n替换: sk-…wxyz · mnopqrst\n移除: sk-…0002 · key-2\n启用: sk-…0002 · key-2\n停用: ID k"
       "\n保存后保留的顺序: sk-…wxyz · mnopqrst → sk-…0002 · key-2"},
  };
  const auto masks = read_value_record<ComputeKeyMasksViewV1>(masks_json);
  for (const auto& each : cases) {
    const auto change = read_value_record<ComputeManagementChangeV2>(document(saved, each.edits));
    // Called directly, without a session or a daemon, so that unknown masks are simply an empty
    // optional.
    const auto got = model_save::confirmation_key_details(
        change, each.with_masks ? std::optional(masks) : std::nullopt, each.english);
    EXPECT_EQ(got, each.expected) << each.name;
  }
}

// ----- the prepared confirmation -----

struct Prepared {
  // daemon and host come before session, whose initialiser uses both. The fixture keeps its own
  // pointer to the daemon to read afterwards what was asked.
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();
  ProductSession session{testing::client_of(daemon), host};

  // Fills in the native request directly, so these tests skip the conversion from the page's form.
  // Only the change document and the language vary.
  Result<ModelSaveConfirmation> prepare(std::string desired_state, std::string language) {
    ComputeConnectionApplyRequestV1 request;
    request.spec.schema_version = {1, 0};
    request.spec.command_id = "compute.save";
    // The document goes in as plain JSON, so one that is not a valid change still reaches the
    // preparation and is refused there.
    request.spec.desired_state = parsed(desired_state);
    request.accept_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(save_digest);
    request.expected_revisions = {5, {}};
    request.idempotency_key = save_key;
    // The request is moved in and comes back inside the confirmation, where the tests read it
    // again.
    return session.prepare_model_save_confirmation(std::move(request), std::move(language));
  }
};

// Each row: the change, the language, what the daemon answers, and the lines after the question.
TEST(PrepareModelSave, TheQuestionNamesTheTouchedKeysByWhatTheDaemonMasks) {
  struct Case {
    const char* name;
    std::string desired_state;
    std::string language;
    std::optional<testing::MachineEnvelope> snapshot;  // none: the read fails in transport
    std::optional<testing::MachineEnvelope> masks;
    std::string details;
    bool requires_confirmation;
    // The daemon calls expected, in order; an empty list means that nothing may be read.
    std::vector<std::string> operations;
  };
  // The mask read follows only if this list contains the source; src-gone is not in it, so that
  // row stops after the first call.
  const auto snapshot = data_reply(standin_fixture("ListComputeV3.json"));
  const auto masks = data_reply(masks_json);
  const std::vector<std::string> both = {"ListComputeV3", "GetComputeKeyMasksV1"};
  // Trouble in getting the masks does not fail the preparation: a transport failure, a refusal or
  // an unlisted source each leave ID and the tail in the line. After a failed list read the masks
  // are not asked for. A candidate's remove needs confirmation but reads nothing. Adds with a new
  // order need no confirmation, so nothing is read and even the Keep in order line is left out.
  const std::vector<Case> cases = {
      {"a replace on a saved source", document(saved, replace_edit(long_key, 7)), "en", snapshot, masks,
       "\nReplace: sk-…wxyz · mnopqrst", true, both},
      {"in Chinese", document(saved, replace_edit(long_key, 7)), "zh", snapshot, masks,
       "\n替换: sk-…wxyz · mnopqrst", true, both},
      {"inside a version 6 envelope", version_six(document(saved, replace_edit(long_key, 7))), "en", snapshot,
       masks, "\nReplace: sk-…wxyz · mnopqrst", true, both},
      {"the snapshot read fails",
       document(saved, replace_edit(long_key, 7)),
       "en",
       std::nullopt,
       std::nullopt,
       "\nReplace: ID mnopqrst",
       true,
       {"ListComputeV3"}},
      {"the snapshot read is refused",
       document(saved, replace_edit(long_key, 7)),
       "en",
       error_reply("CAPABILITY_DENIED", "authorization"),
       std::nullopt,
       "\nReplace: ID mnopqrst",
       true,
       {"ListComputeV3"}},
      {"the source is not in the snapshot",
       document(R"({"kind":"saved_source","source_id":"src-gone"})", replace_edit(long_key, 7)),
       "en",
       snapshot,
       std::nullopt,
       "\nReplace: ID mnopqrst",
       true,
       {"ListComputeV3"}},
      {"the masks are refused", document(saved, replace_edit(long_key, 7)), "en", snapshot,
       error_reply("REVISION_CONFLICT", "conflict"), "\nReplace: ID mnopqrst", true, both},
      {"a candidate's remove reads nothing",
       document(candidate, remove_edit(long_key, 7)),
       "en",
       std::nullopt,
       std::nullopt,
       "\nRemove: ID mnopqrst",
       true,
       {}},
      {"only adds and a new order",
       document(saved, add_edit("candidate/native/a") + "," + set_order_edit(R"(["key-2"])")),
       "en",
       std::nullopt,
       std::nullopt,
       "",
       false,
       {}},
      {"no key edits", document(saved, ""), "zh", std::nullopt, std::nullopt, "", false, {}},
  };
  for (const auto& each : cases) {
    // A fresh session for each row, since a prepared confirmation holds the gate open and a second
    // one would be refused.
    Prepared fixture;
    if (each.snapshot) fixture.daemon->answer("ListComputeV3", *each.snapshot);
    if (each.masks) fixture.daemon->answer("GetComputeKeyMasksV1", *each.masks);
    auto prepared = fixture.prepare(each.desired_state, each.language);
    ASSERT_TRUE(prepared) << each.name << ": " << prepared.error().to_compact();
    // The question is there even when nothing needs confirming, so a caller must go by
    // requires_confirmation and not by an empty message.
    EXPECT_EQ(prepared->message, question(each.language == "en") + each.details) << each.name;
    EXPECT_EQ(prepared->requires_confirmation, each.requires_confirmation) << each.name;
    EXPECT_EQ(prepared->language, each.language) << each.name;
    EXPECT_EQ(fixture.daemon->operations(), each.operations) << each.name;
    // The gate is open whether or not the page will be asked.
    EXPECT_TRUE(fixture.session.confirmation.is_open()) << each.name;
    // The permit must belong to the opening that is current now, not to an earlier one.
    EXPECT_EQ(prepared->permit.generation(), fixture.session.confirmation.current_generation()) << each.name;
    EXPECT_EQ(prepared->request.idempotency_key, save_key) << each.name;
    // The document must come back as it was sent, with the v6 wrapper still around it where there
    // was one.
    EXPECT_EQ(json::codec::to_compact(prepared->request.spec.desired_state),
              json::codec::to_compact(parsed(each.desired_state)))
        << each.name;
  }
}

// All saved sources are listed, and the masks are asked for at the listed source's revision.
TEST(PrepareModelSave, TheMasksAreAskedForAtTheListedRevision) {
  Prepared fixture;
  fixture.daemon->answer("ListComputeV3", data_reply(standin_fixture("ListComputeV3.json")));
  fixture.daemon->answer("GetComputeKeyMasksV1", data_reply(masks_json));
  ASSERT_TRUE(fixture.prepare(document(saved, remove_edit(long_key, 7)), "en"));
  const auto requests = fixture.daemon->requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(json::codec::to_compact(requests[0].payload), "{}");
  // Sending the listed revision lets the daemon refuse when the source has moved on. The
  // REVISION_CONFLICT row above shows how such a refusal ends: the line falls back to ID and the
  // tail.
  EXPECT_EQ(json::codec::to_compact(requests[1].payload),
            R"({"source_id":"src-alpha","expected_source_revision":5})");
  // The two reads are separate requests and must not share an id.
  EXPECT_NE(requests[0].request_id, requests[1].request_id);
}

// Adds and replaces each name a candidate, while a remove and a switch have none, so these five
// edits give three references. Their order is that of the edits, not grouped by kind.
TEST(PrepareModelSave, TheInputsAreTheAddsAndReplacesInOrder) {
  Prepared fixture;
  const std::string edits = add_edit("candidate/native/a") + "," + remove_edit("key-2", 1) + "," +
                            replace_edit(long_key, 7, "candidate/native/b") + "," +
                            set_enabled_edit("key-2", 1, false) + "," + add_edit("candidate/native/c");
  auto prepared = fixture.prepare(document(candidate, edits), "en");
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->candidate_references,
            (std::vector<ComputeCandidateRefV2>{
                {"candidate/native/a", 1}, {"candidate/native/b", 1}, {"candidate/native/c", 1}}));
}

// Every refusal comes before any daemon call and leaves the gate as it was.
TEST(PrepareModelSave, Refusals) {
  struct Case {
    const char* name;
    std::string desired_state;
    std::string language;
    bool gate_open;
    std::string expected;
  };
  const std::string good = document(saved, replace_edit(long_key, 7));
  // Language tags are not folded: EN and en-US are refused where en is accepted. The last two rows
  // have the gate open. A wrong language is reported even then, so it is checked before the gate,
  // and a valid request gets CONFIRMATION_ALREADY_OPEN.
  const std::vector<Case> cases = {
      {"language EN", good, "EN", false, "REQUEST_INVALID"},
      {"language en-US", good, "en-US", false, "REQUEST_INVALID"},
      {"no language", good, "", false, "REQUEST_INVALID"},
      {"not a change document", R"({"schema":"norvane.compute-management-change/v9"})", "en", false,
       "REQUEST_INVALID"},
      {"not an object", R"("change")", "en", false, "REQUEST_INVALID"},
      {"a blank source id", document(R"({"kind":"saved_source","source_id":" "})", replace_edit(long_key, 7)),
       "en", false, "REQUEST_INVALID"},
      {"a candidate without revision",
       document(R"({"kind":"candidate","candidate":{"candidate_ref":"c","candidate_revision":0}})", ""), "en",
       false, "REQUEST_INVALID"},
      {"language before an open gate", good, "EN", true, "REQUEST_INVALID"},
      {"another confirmation is open", good, "en", true, "CONFIRMATION_ALREADY_OPEN"},
  };
  for (const auto& each : cases) {
    Prepared fixture;
    // Holds the first permit for the whole row, so the gate stays open while prepare runs. It is
    // optional because only the last two rows need it.
    std::optional<confirmation::ConfirmationPermit> other;
    if (each.gate_open) other.emplace(fixture.session.confirmation.begin().value());
    // Read after begin(), so a later difference can come only from the refused call.
    const auto generation = fixture.session.confirmation.current_generation();
    auto prepared = fixture.prepare(each.desired_state, each.language);
    ASSERT_FALSE(prepared) << each.name;
    // Compares the whole failure, not just its code.
    EXPECT_EQ(prepared.error().to_compact(), failure::DesktopFailure::from(each.expected).to_compact())
        << each.name;
    EXPECT_TRUE(fixture.daemon->operations().empty()) << each.name;
    EXPECT_EQ(fixture.session.confirmation.current_generation(), generation) << each.name;
  }
}

}  // namespace
}  // namespace norvane_product_session::session

// ----- the command -----

namespace norvane_product_session::commands {
namespace {

using session::document;
using session::long_key;

// This is the page's form of the request, unlike the native one that Prepared fills in;
// apply_compute_save converts it itself.
model_connection_web::WebComputeConnectionApplyRequestV1 request_of(std::string_view desired_state) {
  return testing::web_apply_request(desired_state);
}

struct SaveDesktop {
  // Declared before desktop, whose client is made from it.
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  testing::ChangeDesktop desktop{testing::client_of(daemon)};

  std::expected<ModelSaveAccepted, failure::DesktopFailure> save(std::string_view desired_state,
                                                                 std::string language = "en",
                                                                 std::uint64_t captured = 3) {
    // captured is the number taken when the command began. In a new desktop 3 still matches, so it
    // is the default; 2 counts as overtaken by an expiry.
    return apply_compute_save(desktop.window(), desktop.scope(), captured, request_of(desired_state),
                              std::move(language));
  }
};

testing::MachineEnvelope applied(std::string_view state) {
  // The state is written both in the data and in the operation, because the accepted save carries
  // both. The tests use running for a save that is still open and succeeded for one that has
  // ended.
  return testing::envelope(
      R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"operation_id":"op-1","accepted_digest":")" +
      session::save_digest + R"(","state":")" + std::string(state) +
      R"("},"operation":{"operation_id":"op-1","state":")" + std::string(state) +
      R"(","sequence":4,"cancellable":false}})");
}

// Each row fails before the page is asked, sends nothing and leaves the lock free and the gate closed.
TEST(ApplyComputeSave, FailuresInTheOrderOfTheSteps) {
  struct Case {
    const char* name;
    std::string desired_state;
    std::string language;
    std::uint64_t captured;
    bool window_active;
    bool slot_empty;
    std::string expected;
  };
  const std::string good = document(session::saved, session::replace_edit(long_key, 7));
  // A validation revision that is not canonical decimal text does not convert.
  const std::string unconvertible = document(
      session::saved, "",
      R"(,"validation":{"approval_operation":{"operation_id":"op-v","state":"succeeded","sequence":1,)"
      R"("cancellable":false},"validation_ref":"validation/1","validation_revision":"07"})");
  // Where two causes hold at once, the row fixes which one is found first. The failing conversion
  // with captured 2 gives REQUEST_INVALID, so converting comes before the stale check. Language EN
  // gives CONFIRMATION_STALE with captured 2 and RESIDENT_UNAVAILABLE with an empty slot, so the
  // language is looked at after both; only with neither does it give REQUEST_INVALID.
  const std::vector<Case> cases = {
      {"a window that is gone", good, "en", 3, false, false, "CLIENT_CONTEXT_INVALID"},
      {"a request that does not convert, before the lock", unconvertible, "en", 2, true, false,
       "REQUEST_INVALID"},
      {"an expiry since the command began", good, "en", 2, true, false, "CONFIRMATION_STALE"},
      {"no session", good, "en", 3, true, true, "RESIDENT_UNAVAILABLE"},
      {"language EN after the lock: stale first", good, "EN", 2, true, false, "CONFIRMATION_STALE"},
      {"language EN after the lock: no session first", good, "EN", 3, true, true, "RESIDENT_UNAVAILABLE"},
      {"language EN", good, "EN", 3, true, false, "REQUEST_INVALID"},
  };
  for (const auto& each : cases) {
    SaveDesktop fixture;
    fixture.desktop.active = each.window_active;
    if (each.slot_empty) fixture.desktop.session.reset();
    auto saved = fixture.save(each.desired_state, each.language, each.captured);
    ASSERT_FALSE(saved) << each.name;
    EXPECT_EQ(saved.error().to_compact(), failure::DesktopFailure::from(each.expected).to_compact())
        << each.name;
    EXPECT_TRUE(fixture.daemon->operations().empty()) << each.name;
    // The page must not be asked about a save that cannot go ahead.
    EXPECT_TRUE(fixture.desktop.shown.empty()) << each.name;
    EXPECT_TRUE(fixture.desktop.lock_is_free()) << each.name;
    // The rows that empty the slot leave no session, and so no gate to look at.
    if (fixture.desktop.session) {
      EXPECT_FALSE(fixture.desktop.session->confirmation.is_open()) << each.name;
    }
  }
}

TEST(ApplyComputeSave, AnotherOpenConfirmationRefusesTheSave) {
  SaveDesktop fixture;
  // Kept in a variable so that the gate is still open when the save starts.
  auto other = fixture.desktop.open_gate();
  // An add alone needs no dialog, yet it is refused: an open gate holds back every save, not just
  // those that would ask a question.
  auto saved = fixture.save(document(session::saved, session::add_edit("candidate/native/a")));
  ASSERT_FALSE(saved);
  EXPECT_EQ(*saved.error().native_code(), "CONFIRMATION_ALREADY_OPEN");
  EXPECT_TRUE(fixture.daemon->operations().empty());
}

// A save that touches no existing key is not shown, but still goes through the gate and is applied once.
TEST(ApplyComputeSave, AddsAndANewOrderAreAppliedWithoutADialog) {
  SaveDesktop fixture;
  // Only the apply call is given an answer. A read of the list or the masks would also show up in
  // operations() and fail the comparison.
  fixture.daemon->answer("ApplyComputeSave", applied("running"));
  const std::string desired = document(session::saved, session::add_edit("candidate/native/a") + "," +
                                                           session::set_order_edit(R"(["key-2"])"));
  auto saved = fixture.save(desired);
  ASSERT_TRUE(saved) << saved.error().to_compact();
  EXPECT_TRUE(fixture.desktop.shown.empty());
  EXPECT_EQ(fixture.daemon->operations(), std::vector<std::string>{"ApplyComputeSave"});
  // The gate is closed again once the command returns, although the operation itself is still
  // running.
  EXPECT_FALSE(fixture.desktop.session->confirmation.is_open());
  EXPECT_EQ(saved->operation.operation_id, "op-1");
  EXPECT_EQ(saved->result.state, "running");
  // The request goes out as converted: the page's `spec`, digest, revisions and key.
  const auto native = model_connection_web::to_native(request_of(desired));
  ASSERT_TRUE(native);
  EXPECT_EQ(norvane_domain::json::codec::to_compact(fixture.daemon->requests().at(0).payload),
            norvane_domain::json::codec::to_compact(*native));
  // Submitted for the interactive user, with the resource as its plan id and the save's intent.
  const auto& pending = *fixture.desktop.session->pending;
  EXPECT_EQ(pending.plan_id, "src-alpha");
  EXPECT_EQ(pending.principal_kind, norvane_application_api::protocol::PrincipalKind::interactive_user);
  EXPECT_EQ(pending.idempotency_key, session::save_key);
  // The evidence is built from the converted request, so it must hold the spec and revisions that
  // were sent.
  EXPECT_EQ(pending.intent,
            operation_observation::IntentEvidence::model_save(native->spec, native->expected_revisions));
  // Still running: the input stays pending under the key.
  EXPECT_EQ(fixture.desktop.session->pending_model_inputs.at(session::save_key),
            (std::vector<norvane_application_api::compute_change::ComputeCandidateRefV2>{
                {"candidate/native/a", 1}}));
}

// Each row: the language and the page's answer; the dialog's texts and what the save comes to.
TEST(ApplyComputeSave, AReplaceIsShownWithItsMaskedKeyAndAppliedOnlyWhenAccepted) {
  struct Case {
    const char* name;
    std::string language;
    bool accepted;
    std::string title;
    std::string confirm_label;
    std::string expected;  // "accepted" or the failure's code
  };
  // Title and button text change with the language, as the question does. Declining is a failure
  // with its own code, so the page can tell it from a save that was refused.
  const std::vector<Case> cases = {
      {"accepted in English", "en", true, "Norvane · Confirm change", "Apply change", "accepted"},
      {"accepted in Chinese", "zh", true, "Norvane · 确认更改", "应用更改", "accepted"},
      {"declined", "en", false, "Norvane · Confirm change", "Apply change", "MODEL_SAVE_CANCELLED"},
  };
  for (const auto& each : cases) {
    SaveDesktop fixture;
    fixture.daemon->answer("ListComputeV3",
                           testing::data_reply(session::standin_fixture("ListComputeV3.json")));
    fixture.daemon->answer("GetComputeKeyMasksV1", testing::data_reply(session::masks_json));
    // Answered in the declined row too, so the call missing from operations() there is due to the
    // page's answer and not to a daemon with nothing to say.
    fixture.daemon->answer("ApplyComputeSave", applied("succeeded"));
    // Set before the save starts, because the dialog is shown and answered inside the save call.
    fixture.desktop.answers(each.accepted);
    auto saved = fixture.save(document(session::saved, session::replace_edit(long_key, 7)), each.language);
    EXPECT_EQ(saved ? "accepted" : *saved.error().native_code(), each.expected) << each.name;
    // Fatal, because shown[0] below would be out of range if no dialog had been shown.
    ASSERT_EQ(fixture.desktop.shown.size(), 1U) << each.name;
    const auto& shown = fixture.desktop.shown[0];
    const std::string line = each.language == "en" ? "\nReplace: " : "\n替换: ";
    EXPECT_EQ(shown.message, session::question(each.language == "en") + line + "sk-…wxyz · mnopqrst")
        << each.name;
    EXPECT_EQ(shown.title, each.title) << each.name;
    EXPECT_EQ(shown.confirm_label, each.confirm_label) << each.name;
    std::vector<std::string> operations = {"ListComputeV3", "GetComputeKeyMasksV1"};
    // Both reads come before the question, whose text needs the mask; only an accepted answer adds
    // the apply call.
    if (each.accepted) operations.push_back("ApplyComputeSave");
    EXPECT_EQ(fixture.daemon->operations(), operations) << each.name;
    // Empty for two different reasons: a declined save was not sent, and an operation that has
    // already succeeded keeps no pending input, unlike the running one in the test above.
    EXPECT_EQ(fixture.desktop.session->pending_model_inputs.empty(), true) << each.name;
    // Declining also closes the gate and frees the lock, so another save can start afterwards.
    EXPECT_FALSE(fixture.desktop.session->confirmation.is_open()) << each.name;
    EXPECT_TRUE(fixture.desktop.lock_is_free()) << each.name;
  }
}

// ----- the results -----

TEST(ModelSaveResults, WrittenInMemberOrder) {
  // The values are positional. The first group is the result: operation id, accepted digest,
  // state. The second is the operation: id, state, sequence and the cancellable flag. A reordering
  // of members in either type would show here.
  const ModelSaveAccepted accepted{
      {"op-1", norvane_domain::change::CanonicalDigest::from_unchecked_text(session::save_digest),
       "succeeded"},
      {"op-1", "succeeded", 4, false}};
  EXPECT_EQ(
      norvane_domain::json::codec::to_compact(accepted),
      R"({"result":{"operation_id":"op-1","accepted_digest":")" + session::save_digest +
          R"(","state":"succeeded"},"operation":{"operation_id":"op-1","state":"succeeded","sequence":4,)"
          R"("cancellable":false}})");
  // A missing key id is left out of the text and not written as null; when there is one, it
  // follows the candidate.
  const std::pair<ProtectedModelInputRegistration, std::string> registrations[] = {
      {{{"candidate/native/a", 2}, std::nullopt},
       R"({"input_candidate":{"candidate_ref":"candidate/native/a","candidate_revision":2}})"},
      {{{"candidate/native/a", 2}, "key-1"},
       R"({"input_candidate":{"candidate_ref":"candidate/native/a","candidate_revision":2},"key_id":"key-1"})"},
  };
  for (const auto& [registration, expected] : registrations) {
    EXPECT_EQ(norvane_domain::json::codec::to_compact(registration), expected);
  }
}

}  // namespace
}  // namespace norvane_product_session::commands
