// Deleting a recorded session and sizing the observation store, over a scripted daemon and a page that
// answers the dialog as each case says.
#include "norvane/product_session/commands/observation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "change_test_support.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_product_session::commands::observation {
namespace {

namespace codec = norvane_domain::json::codec;
using testing::ChangeDesktop;
using testing::ScriptedDaemon;

const std::string status_json =
    R"({"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
    R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":9}})";
// Made of another letter than the session's own `change_digest` inside the preview, so that a test
// can tell which of the two digests an apply accepts.
const std::string preview_digest = "sha256:" + std::string(64, 'b');

// Used both inside the scripted preview and for the expected request payload, so member order
// matters: the tests compare the whole text.
std::string spec_json(std::string_view session_id, std::string_view data_class) {
  return R"({"workspace_id":"personal/default","session_id":")" + std::string(session_id) +
         R"(","data_class":")" + std::string(data_class) + R"(","delete_rollups":false})";
}

// Only the reference count varies, because it is the number that linked_content_items adds up
// across scopes.
std::string scope_json(std::uint64_t references) {
  return R"({"workspace_id":"personal/default","task_id":"task-1","run_id":"run-1","visibility_generation":2,)"
         R"("reference_count":)" +
         std::to_string(references) + "}";
}

// The defaults match what ObservationDesktop::remove asks for; another session or class gives a
// preview that does not answer the request. `scopes` holds scope objects joined by commas, and
// empty means no managed scopes. The counts (5 content instances, 3 requests) come back in the
// dialog's message.
std::string preview_json(std::string_view session_id = "sess-1", std::string_view data_class = "content_only",
                         std::string_view scopes = "") {
  return R"({"session":{"spec":)" + spec_json(session_id, data_class) +
         R"(,"store_revision":7,"change_digest":"sha256:)" + std::string(64, 'a') +
         R"(","content_instances":5,"turns":2,"requests":3,"receipts":3,"value_entries":1,)"
         R"("rollup_contributions":0,"tombstones":0},"through_ms":1700000000000,"managed_scopes":[)" +
         std::string(scopes) + R"(],"change_digest":")" + preview_digest + R"("})";
}

// Kept compact and in the codec's member order, because the tests compare it as text with the
// encoded result. A space or a swapped member would fail them.
const std::string outcome_json =
    R"({"session":{"new_store_revision":8,"tombstone_reason":"user_deleted","garbage_collected_blobs":2},)"
    R"("managed_native_cleanup_pending":false,"managed_object_cleanup_pending":true,"object_cleanup_pending":false})";

// Compared as text with the encoded status, so it has to stay compact and in the codec's member
// order too.
const std::string capacity_json =
    R"({"max_active_bytes":null,"active_bytes":4096,"measured_at_ms":1700000000000,"state":"ok","reason":"none"})";

// Joins a scripted daemon to a desktop and folds the outcome of a deletion into one string, so
// that a table of cases can name success, cancellation and failure alike.
struct ObservationDesktop {
  std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();
  // Built from `daemon`, so it must stay declared after it: members are initialised in the order
  // of declaration.
  ChangeDesktop desktop{testing::client_of(daemon)};

  // The daemon of a deletion: a status before each step, the preview, then the apply.
  void answers(const testing::MachineEnvelope& preview, const testing::MachineEnvelope& apply) {
    daemon->answer("GetClientServiceStatus", testing::data_reply(status_json));
    daemon->answer("PreviewSessionDeletion", preview);
    daemon->answer("GetClientServiceStatus", testing::data_reply(status_json));
    daemon->answer("ApplySessionDeletion", apply);
  }
  // Gives the encoded result on success, including a cancellation, and the bare code of a native
  // failure. A refusal passed on from the daemon becomes "backend" and anything else "transport",
  // so neither can be mistaken for a code.
  std::string remove(ObservationDeleteInput input) {
    auto result = observation_delete(desktop.window(), desktop.scope(), input);
    if (result) return codec::to_compact(*result);
    if (const auto* native = result.error().native_code()) return *native;
    return std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
  }
  // The language defaults to "en", so leaving it out here is not the same as sending none; pass
  // std::nullopt for that. The data class is fixed to content_only, which is also the default of
  // preview_json.
  std::string remove(std::string session_id = "sess-1", std::optional<std::string> language = "en") {
    return remove(
        ObservationDeleteInput{std::move(session_id), DeletionDataClass::content_only, std::move(language)});
  }
};

// The three numbers are requests, content items and linked items, in that order. They differ in
// the first call, so a swap would show in the text.
TEST(DeletionConfirmation, SaysWhatTheDeletionReaches) {
  const auto english = localized_confirmation(true, DeletionDataClass::content_only, 3, 5, 2);
  EXPECT_EQ(english.title, "Norvane · Clear this session");
  EXPECT_EQ(english.confirm_label, "Clear session");
  EXPECT_EQ(english.cancel_label, "Cancel");
  EXPECT_EQ(english.message,
            "This removes prompts, answers and tool content while keeping the run record.\n\nAffected: 3 "
            "requests, 5 "
            "content items and 2 linked task content items.\n\nThis affects only this session and cannot be "
            "undone. "
            "Your working folders will not be deleted.");
  // A count of one still reads "1 requests": the wording does not change with the number. Zero
  // counts are written out as well.
  EXPECT_EQ(
      localized_confirmation(true, DeletionDataClass::facts_and_content, 1, 0, 0).message,
      "This removes the session and its per-request records.\n\nAffected: 1 requests, 0 content items and 0 "
      "linked task content items.\n\nThis affects only this session and cannot be undone. Your working "
      "folders "
      "will not be deleted.");

  // The linked count is 2^64 - 1, the largest std::uint64_t, and has to be printed in full without
  // turning negative or being shortened.
  const auto chinese =
      localized_confirmation(false, DeletionDataClass::facts_and_content, 12, 0, 18446744073709551615U);
  EXPECT_EQ(chinese.title, "Norvane · 清理此会话");
  EXPECT_EQ(chinese.confirm_label, "确认清理");
  EXPECT_EQ(chinese.cancel_label, "取消");
  EXPECT_EQ(chinese.message,
            "将删除这条会话及其逐请求记录。\n\n影响范围：12 个请求、0 段会话正文、18446744073709551615 "
            "条关联任务正文。\n\n只影响这条会话且不可撤销；不会删除工作目录。");
  // substr counts bytes, not characters: the first sentence has 21 characters of 3 bytes each in
  // UTF-8, which makes 63. A change to the sentence needs a new length, or the cut falls inside a
  // character.
  EXPECT_EQ(localized_confirmation(false, DeletionDataClass::content_only, 0, 0, 0).message.substr(0, 63),
            "将清理问题、回答和工具内容，保留运行记录。");
}

// The sum stops at the largest value instead of wrapping round. With wrapping, most - 1 and 5
// would give 3, and the dialog would tell the user of far fewer items than are linked.
TEST(DeletionConfirmation, AddsLinkedItemsUpToTheLargestCount) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // The pair most - 1 and 1 reaches the limit exactly, the next one passes it, and the
  // three-element case checks that the sum stays there when more is added.
  const struct {
    std::vector<std::uint64_t> references;
    std::uint64_t expected;
  } cases[] = {
      {{}, 0},           {{1, 1}, 2}, {{most - 1, 1}, most}, {{most - 1, 5}, most}, {{most, most, 3}, most},
      {{0, most}, most},
  };
  for (const auto& each : cases) {
    std::vector<ManagedScopeDeletionV2> scopes;
    for (auto references : each.references) {
      ManagedScopeDeletionV2 scope;
      scope.reference_count = references;
      scopes.push_back(scope);
    }
    EXPECT_EQ(linked_content_items(scopes), each.expected) << each.references.size();
  }
}

// The input may be an object or an array in the order session, class, language. A missing
// language, a null one and a two-element array all read as no language, while an unknown member or
// class is refused.
TEST(ObservationDeleteInput, ReadsAnObjectOrTwoOrThreeElements) {
  const struct {
    std::string input;
    std::string expected;  // session, class, language; or the reader's message
  } cases[] = {
      {R"({"session_id":"s","data_class":"content_only","language":"en"})", "s content_only en"},
      {R"({"session_id":"s","data_class":"facts_and_content"})", "s facts_and_content -"},
      {R"({"session_id":"s","data_class":"content_only","language":null})", "s content_only -"},
      {R"(["s","content_only"])", "s content_only -"},
      {R"(["s","facts_and_content","zh"])", "s facts_and_content zh"},
      {R"(["s"])", "invalid length 1, expected struct ObservationDeleteInput"},
      {R"(["s","content_only","en",1])", "invalid length 4, expected"},
      {R"({"session_id":"s","data_class":"content_only","extra":1})", "unknown"},
      {R"({"session_id":"s","data_class":"everything"})", "unknown"},
      {R"(7)", "invalid type: integer `7`, expected struct ObservationDeleteInput"},
  };
  for (const auto& each : cases) {
    auto read = codec::from_text<ObservationDeleteInput>(each.input);
    // Holds either the fields that were read or the error message, so one comparison serves both
    // kinds of case. An absent language is written as "-".
    std::string got;
    if (read) {
      got = read->session_id + " " + std::string(codec::Codec<DeletionDataClass>::text(read->data_class)) +
            " " + read->language.value_or("-");
    } else {
      got = read.error().message;
    }
    // Here "unknown" is a marker rather than a full text: the message only has to contain the
    // word. An input that was wrongly accepted still fails, since its fields do not contain it.
    if (each.expected == "unknown") {
      EXPECT_NE(got.find("unknown"), std::string::npos) << each.input << ": " << got;
    } else {
      // Only the beginning is compared, so an expected text such as "invalid length 4, expected"
      // may stop before the rest of the message.
      EXPECT_EQ(got.substr(0, each.expected.size()), each.expected) << each.input << ": " << got;
    }
  }
}

// Follows a whole deletion: status, preview, dialog, status again, apply. The preview and the
// apply each carry a grant of their own, and the status requests come before them.
TEST(ObservationDelete, PreviewsAsksAndAppliesWithOneGrantPerStep) {
  ObservationDesktop observation;
  observation.answers(
      testing::data_reply(preview_json("sess-1", "content_only", scope_json(1) + "," + scope_json(1))),
      testing::data_reply(outcome_json));
  auto& desktop = observation.desktop;
  bool slot_free_while_asking = false;
  // Runs while the command waits for its answer, so this is the moment to see whether the session
  // slot was given up. The answer has to come last, because it lets the command go on.
  desktop.page = [&](const web_confirmation::WebConfirmationRequest& request) {
    slot_free_while_asking = desktop.lock_is_free();
    (void)desktop.broker.resolve("main", request.confirmation_id, true);
  };

  EXPECT_EQ(observation.remove(), outcome_json);
  EXPECT_TRUE(slot_free_while_asking);
  EXPECT_TRUE(desktop.lock_is_free());
  ASSERT_EQ(desktop.shown.size(), 1U);
  EXPECT_EQ(desktop.shown[0].title, "Norvane · Clear this session");
  // 3 and 5 are the preview's requests and content instances; the 2 is the sum of its two scopes,
  // 1 + 1.
  EXPECT_EQ(desktop.shown[0].message,
            "This removes prompts, answers and tool content while keeping the run record.\n\nAffected: 3 "
            "requests, 5 "
            "content items and 2 linked task content items.\n\nThis affects only this session and cannot be "
            "undone. "
            "Your working folders will not be deleted.");
  // The names registered with the host end in V2, while the operations sent to the daemon do not.
  // A rename on one side has to leave the other as it is.
  EXPECT_EQ(desktop.host->calls, (std::vector<std::string>{"register:PreviewSessionDeletionV2",
                                                           "register:ApplySessionDeletionV2"}));

  const auto requests = observation.daemon->requests();
  // Stops the test here if a request is absent, because the checks below index up to requests[3].
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(observation.daemon->operations(),
            (std::vector<std::string>{"GetClientServiceStatus", "PreviewSessionDeletion",
                                      "GetClientServiceStatus", "ApplySessionDeletion"}));
  EXPECT_EQ(codec::to_compact(requests[0].payload), "{}");
  EXPECT_EQ(codec::to_compact(requests[1].payload),
            R"({"spec":)" + spec_json("sess-1", "content_only") + "}");
  // An assertion rather than an expectation, since the next line dereferences the grant.
  ASSERT_TRUE(requests[1].protected_grant);
  EXPECT_EQ(requests[1].protected_grant->capability.view(), "capability");
  // The apply sends back the entire preview as the daemon gave it, scopes included, and accepts
  // the outer digest, not the session's own.
  EXPECT_EQ(codec::to_compact(requests[3].payload),
            R"({"preview":)" + preview_json("sess-1", "content_only", scope_json(1) + "," + scope_json(1)) +
                R"(,"accepted_digest":")" + preview_digest + R"("})");
  EXPECT_TRUE(requests[3].protected_grant);
}

// Only the exact text "en" chooses English. "EN", another language and no language at all give the
// Chinese dialog.
TEST(ObservationDelete, ShowsTheDialogInTheCallersLanguage) {
  const struct {
    std::optional<std::string> language;
    std::string title;
  } cases[] = {
      {"en", "Norvane · Clear this session"},
      {"EN", "Norvane · 清理此会话"},
      {"zh", "Norvane · 清理此会话"},
      {std::nullopt, "Norvane · 清理此会话"},
  };
  for (const auto& each : cases) {
    ObservationDesktop observation;
    observation.answers(testing::data_reply(preview_json()), testing::data_reply(outcome_json));
    // The page declines, so the deletion ends at the dialog and the scripted apply reply stays
    // unused.
    observation.desktop.answers(false);
    // Declining is a result and not a failure: `remove` gives encoded JSON here, where an error
    // would give a bare code.
    EXPECT_EQ(observation.remove("sess-1", each.language), R"({"cancelled":true})");
    ASSERT_EQ(observation.desktop.shown.size(), 1U);
    EXPECT_EQ(observation.desktop.shown[0].title, each.title) << each.language.value_or("absent");
    // A preview without scopes links nothing.
    EXPECT_NE(observation.desktop.shown[0].message.find(each.language == "en" ? " 0 linked" : "0 条关联"),
              std::string::npos);
  }
}

// Each case breaks one step and checks that nothing after it runs: no dialog without a matching
// preview, and no apply without an answer that still holds.
TEST(ObservationDelete, EndsAtTheFirstStepThatDoesNotStand) {
  // `moves_on` and `hides` also accept, but only after the desktop has changed under the open
  // dialog. That separates a stale yes from a no.
  enum class Page { accepts, declines, closes, moves_on, hides };
  const struct {
    std::string name;
    testing::MachineEnvelope preview;
    testing::MachineEnvelope apply;
    Page page;
    // What `remove` returns. A daemon refusal of the preview or the apply shows up as a code of
    // the command's own, not as the daemon's INTERNAL or REVISION_CONFLICT.
    std::string expected;
    // Dialogs shown: 0 when the preview fails or answers another request, 1 once it stands.
    std::size_t shown;
    // The grants registered with the host, in order. The second appears only when the apply is
    // reached, and it is there even if the daemon then refuses.
    std::vector<std::string> registered;
  } cases[] = {
      {"declined",
       testing::data_reply(preview_json()),
       testing::data_reply(outcome_json),
       Page::declines,
       R"({"cancelled":true})",
       1,
       {"register:PreviewSessionDeletionV2"}},
      {"window closed",
       testing::data_reply(preview_json()),
       testing::data_reply(outcome_json),
       Page::closes,
       R"({"cancelled":true})",
       1,
       {"register:PreviewSessionDeletionV2"}},
      {"preview refused",
       testing::error_reply("INTERNAL", "internal"),
       testing::data_reply(outcome_json),
       Page::accepts,
       "DELETION_PREVIEW_UNAVAILABLE",
       0,
       {"register:PreviewSessionDeletionV2"}},
      {"preview of another session",
       testing::data_reply(preview_json("sess-2")),
       testing::data_reply(outcome_json),
       Page::accepts,
       "DELETION_PREVIEW_UNAVAILABLE",
       0,
       {"register:PreviewSessionDeletionV2"}},
      {"preview of another class",
       testing::data_reply(preview_json("sess-1", "facts_and_content")),
       testing::data_reply(outcome_json),
       Page::accepts,
       "DELETION_PREVIEW_UNAVAILABLE",
       0,
       {"register:PreviewSessionDeletionV2"}},
      {"preview without data",
       testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       testing::data_reply(outcome_json),
       Page::accepts,
       "RESPONSE_DATA_MISSING",
       0,
       {"register:PreviewSessionDeletionV2"}},
      {"apply refused",
       testing::data_reply(preview_json()),
       testing::error_reply("REVISION_CONFLICT", "conflict"),
       Page::accepts,
       "DELETION_NOT_CONFIRMED_REFRESH_REQUIRED",
       1,
       {"register:PreviewSessionDeletionV2", "register:ApplySessionDeletionV2"}},
      {"session replaced while asking",
       testing::data_reply(preview_json()),
       testing::data_reply(outcome_json),
       Page::moves_on,
       "CONFIRMATION_STALE",
       1,
       {"register:PreviewSessionDeletionV2"}},
      {"window hidden while asking",
       testing::data_reply(preview_json()),
       testing::data_reply(outcome_json),
       Page::hides,
       "CONFIRMATION_STALE",
       1,
       {"register:PreviewSessionDeletionV2"}},
  };
  for (const auto& each : cases) {
    // A new desktop for each case, so dialogs, grants and requests are counted from zero.
    ObservationDesktop observation;
    observation.answers(each.preview, each.apply);
    auto& desktop = observation.desktop;
    const Page page = each.page;
    desktop.page = [&desktop, page](const web_confirmation::WebConfirmationRequest& request) {
      // A closed window never answers; its pending confirmation is cancelled instead, which ends
      // in the same result as a decline.
      if (page == Page::closes) {
        desktop.broker.cancel_context("main");
        return;
      }
      // The change must come before the answer below, so that the command finds it when it resumes
      // and reports CONFIRMATION_STALE although the user said yes.
      if (page == Page::moves_on) desktop.expiry.fetch_add(1);
      if (page == Page::hides) desktop.visible = false;
      (void)desktop.broker.resolve("main", request.confirmation_id, page != Page::declines);
    };
    EXPECT_EQ(observation.remove(), each.expected) << each.name;
    EXPECT_EQ(desktop.shown.size(), each.shown) << each.name;
    EXPECT_EQ(desktop.host->calls, each.registered) << each.name;
    const auto operations = observation.daemon->operations();
    const bool applied =
        std::find(operations.begin(), operations.end(), "ApplySessionDeletion") != operations.end();
    // Ties the two records together: the apply reaches the daemon exactly in the cases where a
    // second grant was registered.
    EXPECT_EQ(applied, each.registered.size() == 2) << each.name;
    // Every ending has to give the slot back, the early ones included, or the next command would
    // wait for it.
    EXPECT_TRUE(desktop.lock_is_free()) << each.name;
  }
}

// The id is checked before the gate is taken and before the daemon hears anything, so a bad id is
// refused even while another command holds the session.
TEST(ObservationDelete, RefusesASessionIdBeforeTheSessionIsLocked) {
  // One id for each reason to refuse: too long at 161 characters, a leading slash, two dots in a
  // row, empty, a trailing slash, and a space.
  const std::string ids[] = {std::string(161, 's'), "/sess-1", "sess..1", "", "sess-1/", "sess 1"};
  for (const auto& id : ids) {
    ObservationDesktop observation;
    // Held, so that a command that reached for the slot would never come back.
    ASSERT_TRUE(observation.desktop.gate.try_acquire());
    EXPECT_EQ(observation.remove(id), "SESSION_INVALID") << id;
    observation.desktop.gate.release();
    // Not even the status request that opens a deletion was sent.
    EXPECT_TRUE(observation.daemon->requests().empty()) << id;
  }
}

// Runs a second command from inside the open dialog. If the deletion kept the slot while asking,
// that command would wait for the deletion, and the deletion for an answer that comes only after
// the command.
TEST(ObservationDelete, LetsOtherCommandsRunWhileTheDialogIsOpen) {
  ObservationDesktop observation;
  observation.answers(testing::data_reply(preview_json()), testing::data_reply(outcome_json));
  // Added after the deletion's four replies but needed in the middle of them, so the daemon has to
  // choose replies by operation and not by the order they were added.
  observation.daemon->answer("GetObservationCapacity", testing::data_reply(capacity_json));
  auto& desktop = observation.desktop;
  std::string meanwhile;
  desktop.page = [&](const web_confirmation::WebConfirmationRequest& request) {
    auto status = observation_capacity_call(desktop.window(), desktop.scope(), std::nullopt);
    // A failure is stored as text too, so the comparison at the end shows what went wrong instead
    // of an empty string.
    meanwhile = status ? codec::to_compact(*status) : status.error().to_compact();
    (void)desktop.broker.resolve("main", request.confirmation_id, true);
  };
  EXPECT_EQ(observation.remove(), outcome_json);
  EXPECT_EQ(meanwhile, capacity_json);
}

// One call serves both directions: without an update it reads the capacity, with one it sets the
// limit. Either way it is a single request, with no status before it and no grant.
TEST(ObservationCapacity, ReadsOrSetsWithoutAGrant) {
  using norvane_application_api::observation_read::ObservationCapacityLimit;
  const struct {
    std::string name;
    // Two levels of absence that must not be mixed up: no update means read, while an update whose
    // limit is empty means write null, which lifts the limit.
    std::optional<ObservationCapacityUpdateV1> update;
    std::string operation;
    std::string payload;
  } cases[] = {
      {"read", std::nullopt, "GetObservationCapacity", "{}"},
      {"no limit", ObservationCapacityUpdateV1{ObservationCapacityLimit{std::nullopt}},
       "SetObservationCapacity", R"({"max_active_bytes":null})"},
      {"a limit", ObservationCapacityUpdateV1{ObservationCapacityLimit{1048576}}, "SetObservationCapacity",
       R"({"max_active_bytes":1048576})"},
  };
  for (const auto& each : cases) {
    ObservationDesktop observation;
    observation.daemon->answer(each.operation, testing::data_reply(capacity_json));
    auto& desktop = observation.desktop;
    auto status = observation_capacity_call(desktop.window(), desktop.scope(), each.update);
    ASSERT_TRUE(status) << each.name << " " << status.error().to_compact();
    EXPECT_EQ(codec::to_compact(*status), capacity_json) << each.name;
    const auto requests = observation.daemon->requests();
    ASSERT_EQ(requests.size(), 1U) << each.name;
    EXPECT_EQ(requests[0].operation_id, each.operation);
    EXPECT_EQ(codec::to_compact(requests[0].payload), each.payload) << each.name;
    EXPECT_FALSE(requests[0].protected_grant) << each.name;
    // The host was not asked to register anything, so the missing grant is not one that was made
    // and then left out of the request.
    EXPECT_TRUE(desktop.host->calls.empty()) << each.name;
    EXPECT_TRUE(desktop.lock_is_free()) << each.name;
  }
}

// The first two cases fail on the daemon's reply, the other two before any request. The source in
// the failure tells a daemon's refusal, "backend", from the command's own code, "native".
TEST(ObservationCapacity, AnswersTheDaemonsRefusalAndItsOwnFailures) {
  const struct {
    std::string name;
    // Absent when the command has to fail before it reaches the daemon, which also sets the number
    // of requests expected below.
    std::optional<testing::MachineEnvelope> reply;
    bool window_gone;
    bool empty_slot;
    std::string expected;
  } cases[] = {
      {"refused", testing::error_reply("INVALID_ARGUMENTS", "usage"), false, false,
       R"({"source":"backend","envelope":{)"},
      {"no data", testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       false, false, R"({"source":"native","code":"RESPONSE_DATA_MISSING"})"},
      {"window gone", std::nullopt, true, false, R"({"source":"native","code":"CLIENT_CONTEXT_INVALID"})"},
      {"no session", std::nullopt, false, true, R"({"source":"native","code":"RESIDENT_UNAVAILABLE"})"},
  };
  for (const auto& each : cases) {
    ObservationDesktop observation;
    if (each.reply) observation.daemon->answer("GetObservationCapacity", *each.reply);
    auto& desktop = observation.desktop;
    // Both states are set before the call, because it is the call that looks at the window and the
    // session slot.
    desktop.active = !each.window_gone;
    if (each.empty_slot) desktop.session.reset();
    auto status = observation_capacity_call(desktop.window(), desktop.scope(), std::nullopt);
    ASSERT_FALSE(status) << each.name;
    const std::string failure = status.error().to_compact();
    // Only the start is compared, since a backend failure goes on with the daemon's whole
    // envelope.
    EXPECT_TRUE(failure.starts_with(each.expected)) << each.name << ": " << failure;
    // The refused case matches no further than the opening of the envelope, so the daemon's own
    // code is looked for separately.
    if (each.name == "refused") {
      EXPECT_TRUE(failure.contains(R"("code":"INVALID_ARGUMENTS")")) << failure;
    }
    // One request where a reply was scripted and none otherwise: a lost window or an empty slot
    // must stop the command before it sends.
    EXPECT_EQ(observation.daemon->requests().size(), each.reply ? 1U : 0U) << each.name;
  }
}

}  // namespace
}  // namespace norvane_product_session::commands::observation
