/*
 * Drives confirmed changes and agent-settings previews from a desktop session to a separate
 * resident process, then compares the outcome with what that process logged. A test hands
 * StandinDesktop a JSON state that scripts the resident's answers, and calls preview() to prepare
 * a confirmation or run() to put one through the desktop. The evidence is the returned value, the
 * session's pending submission and gate, the calls recorded by the host, and the request log. A
 * prepared confirmation holds the session's gate while it lives, so how long a test keeps its
 * result decides what a later preview or check sees.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "change_test_support.hpp"
#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/product_session/agent_settings_preview.hpp"
#include "standin_desktop.hpp"

// The plan, price and agent-settings roads against the stand-in resident as a real process: applies
// recorded under their keys, refused, dropped after the request or answered with a result that disagrees.
namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;

using testing::code_of;
using testing::token_ref;

// agent_change and agent_restore are both run as ActionOperation::agent_settings; they differ in
// the spec and in the operation the resident receives.
enum class Kind { plan, price, agent_change, agent_restore };

// One desktop with its own resident, started from the JSON text in `state`. The log and the host's
// call list therefore cover a single test row when the row builds its own object.
struct StandinDesktop : testing::StandinChangeDesktop {
  explicit StandinDesktop(const std::string& state) : StandinChangeDesktop(state) {
    desktop->answers(true);
    testing::register_token(*desktop->session);
    // Whatever the host recorded during set-up is dropped here, because tests compare the call
    // list from its first entry or expect it to be empty.
    desktop->host->calls.clear();
  }
  // Opens the gate, builds the confirmation for `kind` around that permit and runs it. The permit
  // is moved into exactly one confirmation, since each path through the switch returns or leaves
  // for the restore below.
  std::expected<NativeOutcome, failure::DesktopFailure> run(Kind kind) {
    auto permit = desktop->open_gate();
    switch (kind) {
      case Kind::plan:
        return desktop->run(testing::plan_change(std::move(permit)), control::ActionOperation::rename);
      case Kind::price:
        return desktop->run(testing::price_change(std::move(permit)), control::ActionOperation::price_change);
      case Kind::agent_change:
        return desktop->run(testing::agent_change(std::move(permit), testing::configure_spec, false, true),
                            control::ActionOperation::agent_settings);
      // The restore leaves the switch and is run by the return after it. A new enumerator without
      // a case of its own would be run as a restore as well.
      case Kind::agent_restore:
        break;
    }
    return desktop->run(testing::agent_change(std::move(permit), testing::restore_spec, true, true),
                        control::ActionOperation::agent_settings);
  }
  // Compares whole entries, so a release has to be asked for together with its token, as in
  // "release:" + token_ref.
  bool called(const std::string& call) const {
    return std::ranges::find(desktop->host->calls, call) != desktop->host->calls.end();
  }
  // The agent-settings preview of `spec`, with the token registered in the constructor.
  session::Result<session::agents::AgentPreparation> preview(const std::string& spec, std::string language) {
    // A spec that does not decode is reported by the EXPECT, which lets the test go on. The
    // preview then runs with a default spec, so a later mismatch in the same row may just follow
    // from this one.
    auto read = norvane_domain::json::codec::from_value<norvane_domain::agents::AgentSettingsSpecV2>(
        testing::json_of(spec));
    EXPECT_TRUE(read) << spec;
    return session::agents::preview_agent_settings_registered(
        *desktop->session, {read.value_or(norvane_domain::agents::AgentSettingsSpecV2{}), std::move(language), {}},
        norvane_application_api::compute_change::ComputeCandidateRefV2{token_ref, 1});
  }
  // The request lines of the operation as the resident received them.
  std::vector<std::string> lines_of(std::string_view operation) const {
    // The log is read from its start at each call, so the result grows as more requests arrive. A
    // log that cannot be opened gives an empty list, the same as no request at all.
    std::ifstream log(requests);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
      // The match is on raw text and includes the closing quote, so "ListAgent" would not find
      // "ListAgents". It relies on the log having no space after the colon.
      if (line.find(R"("operation_id":")" + std::string(operation) + '"') != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  int received(std::string_view operation) const { return static_cast<int>(lines_of(operation).size()); }
};

// The resident's name for the apply of each kind. The fault table uses it as the key in the state,
// the log search uses it, and the session has to record it as the pending operation's kind.
std::string operation_of(Kind kind) {
  switch (kind) {
    case Kind::plan:
      return "ApplyAgentPlanChange";
    case Kind::price:
      return "ApplyPriceOverrideChange";
    case Kind::agent_change:
      return "ApplyAgentConnectionChange";
    case Kind::agent_restore:
      break;
  }
  return "ApplyAgentConnectionRestore";
}

// Each row: the kind, the fault the resident is told to make (empty: none) and the state its operations end
// in, with what the action comes to.
TEST(StandinChanges, EveryKindThroughEveryFault) {
  struct Case {
    Kind kind;
    std::string fault;
    std::string expected;  // "<outcome state>/<operation state>" or the failure
    bool pending_kept;
  };
  // Four kinds by six faults make 24 rows, each with a resident of its own. The expectations do
  // not depend on the kind.
  std::vector<Case> cases;
  for (Kind kind : {Kind::plan, Kind::price, Kind::agent_change, Kind::agent_restore}) {
    cases.push_back({kind, "", "submitted/succeeded", true});
    // The reply is lost after the resident recorded the apply: its key finds the operation.
    cases.push_back({kind, "drop", "submitted/succeeded", true});
    // A refusal settles the matter: nothing was applied under the key, so the session forgets the
    // submission. In the three rows after it a reply did arrive but disagrees with the request, so
    // the submission is kept.
    cases.push_back({kind, "reject", "backend", false});
    cases.push_back({kind, "other_id", "RESPONSE_OPERATION_MISMATCH", true});
    cases.push_back({kind, "other_state", "RESPONSE_OPERATION_MISMATCH", true});
    cases.push_back({kind, "other_digest", "RESPONSE_OPERATION_MISMATCH", true});
  }
  for (const auto& each : cases) {
    const std::string name = operation_of(each.kind) + " " + each.fault;
    // For a plan change with a lost reply this gives
    // {"change_faults":{"ApplyAgentPlanChange":"drop"}}. Without a fault the entry is still there,
    // with an empty string as its value.
    StandinDesktop standin(R"({"change_faults":{")" + operation_of(each.kind) + R"(":")" + each.fault +
                           R"("}})");
    auto result = standin.run(each.kind);
    // Holds the failure code for a failed row; a result replaces it below with its two states,
    // such as "submitted/succeeded". An outcome without an operation would read "submitted/none".
    std::string got = code_of(result);
    if (result) {
      const auto* mutation = testing::mutation_of(*result);
      // An ASSERT leaves the whole test, so the rows after a failing one are not run.
      ASSERT_NE(mutation, nullptr) << name;
      got = mutation->state + "/" + (mutation->operation ? mutation->operation->state : "none");
    }
    EXPECT_EQ(got, each.expected) << name;
    // One apply in every row, the dropped one included: a lost reply must not lead to a second
    // submission. The requests are counted before find_pending runs below, so nothing that call
    // sends can enter the counts.
    EXPECT_EQ(standin.received(operation_of(each.kind)), 1) << name;
    // Only a lost reply is settled by the key.
    EXPECT_EQ(standin.received("FindOperationByIdempotency"), each.fault == "drop" ? 1 : 0) << name;
    auto& session = *standin.desktop->session;
    // The pending submission outlives a successful apply too; among these rows it is cleared by
    // the refusal alone.
    EXPECT_EQ(session.pending.has_value(), each.pending_kept) << name;
    if (session.pending) {
      EXPECT_EQ(session.pending->operation_kind, operation_of(each.kind)) << name;
      EXPECT_EQ(session.pending->idempotency_key, testing::change_key) << name;
    }
    if (result) {
      // The resident holds the operation under the key the session recorded.
      auto found = session.find_pending();
      // Two layers are tested: the lookup itself has to succeed, and it has to have found an
      // operation.
      ASSERT_TRUE(found && *found) << name;
      EXPECT_EQ((*found)->operation_id, testing::mutation_of(*result)->operation->operation_id) << name;
    }
    if (each.kind == Kind::agent_change || each.kind == Kind::agent_restore) {
      // Released once the operation ended or nothing is pending; kept while the outcome is unclear.
      EXPECT_EQ(standin.called("release:" + token_ref), result.has_value() || !each.pending_kept) << name;
    }
    if (each.kind == Kind::agent_restore) {
      // The login item goes before anything else the host is asked to do, even when the resident
      // later refuses the apply. The refusal brings it back through compensate_login_item. After a
      // mismatch it is left removed, because the restore may have been applied.
      EXPECT_EQ(standin.desktop->host->calls.front(), "remove_login_item") << name;
      EXPECT_EQ(standin.called("compensate_login_item"), each.fault == "reject") << name;
    }
    // Holds for failures as well as results: a row that kept the lock would block the next action
    // of the desktop.
    EXPECT_TRUE(standin.desktop->lock_is_free()) << name;
  }
}

// Unlike a refusal, a rollback arrives as a result with an operation in it, so the host's
// compensation has to follow from the operation's state and not from a failure.
TEST(StandinChanges, ARolledBackRestoreRegistersTheLoginItemAgain) {
  StandinDesktop standin(R"({"apply_state":"rolled_back"})");
  auto result = standin.run(Kind::agent_restore);
  ASSERT_TRUE(result) << code_of(result);
  const auto& agent = *std::get<std::shared_ptr<AgentOutcome>>(*result);
  ASSERT_TRUE(agent.mutation && agent.mutation->operation);
  EXPECT_EQ(agent.mutation->operation->state, "rolled_back");
  // The whole list is compared, so order and number both count: the removal comes first, then the
  // token is released because the operation has ended, then the login item is put back.
  EXPECT_EQ(standin.desktop->host->calls,
            (std::vector<std::string>{"remove_login_item", "release:" + token_ref, "compensate_login_item"}));
  // The caller gets a result, yet the action is recorded as failed, since the change did not take
  // effect.
  EXPECT_EQ(standin.desktop->events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

// A running operation may still need the token, so the session keeps the inputs under the change's
// key and the host gets no release.
TEST(StandinChanges, AStillRunningAgentChangeKeepsItsTokenUntilTheOperationEnds) {
  StandinDesktop standin(R"({"apply_state":"running"})");
  auto result = standin.run(Kind::agent_change);
  ASSERT_TRUE(result) << code_of(result);
  EXPECT_TRUE(standin.desktop->session->pending_model_inputs.contains(testing::change_key));
  EXPECT_FALSE(standin.called("release:" + token_ref));
  // A rolled-back restore ends with this same event, so the event alone does not tell the two
  // apart; the operation's state does.
  EXPECT_EQ(standin.desktop->events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

// ----- the agent-settings preview against the resident -----

const std::string hermes_restore_spec =
    R"({"schema_version":{"major":2,"minor":0},"context_id":"c1","native_target":{"kind":"hermes",)"
    R"("config_root":"/home/u/.hermes"},"collaboration":{"intent":"restore","restore_point_ref":"c"}})";

// One entry for the "agents" list of the state. The arguments go in unescaped, so a quote or
// backslash in them would break the JSON.
std::string listed_agent(std::string_view agent_id, std::string_view context_id) {
  return R"({"agent_id":")" + std::string(agent_id) + R"(","version":"1","configuration_state":"configured",)"
         R"("context_id":")" + std::string(context_id) + R"("})";
}

// Each row: the resident's state, the agent settings and language asked for, and what comes of it: a failure code,
// "preview" (nothing can be applied) or "confirmation:<display name>:<whether a status was read>", with the
// operations the resident received in order.
TEST(StandinAgentPreview, EachRoadOfThePreview) {
  struct Case {
    std::string name;
    std::string state;
    std::string spec;
    std::string language;
    std::string expected;
    std::vector<std::string> operations;
  };
  // The agent list and the status are read after the preview has been accepted, and they serve the
  // wording and content of the confirmation. A preview that is refused or blocked therefore stops
  // after the first three operations.
  const std::vector<std::string> restore_reads = {"GetClientServiceStatus", "ListAgentPlanCatalog",
                                                  "PreviewAgentConnectionRestore", "ListAgents",
                                                  "GetAgentConnectionStatus"};
  const std::vector<std::string> refused_preview = {"GetClientServiceStatus", "ListAgentPlanCatalog",
                                                    "PreviewAgentConnectionRestore"};
  std::string minor_one = testing::restore_spec;
  // The replaced text "minor":0 is nine characters long, quotes included. If restore_spec stopped
  // containing it in this form, find would give npos and replace would throw.
  minor_one.replace(minor_one.find(R"("minor":0)"), 9, R"("minor":1)");
  // Two entries carry c1 and one carries c0. The row that uses this list expects the first match
  // for c1, so changing the order of the entries changes what is tested.
  const std::string pi_and_qoder = R"({"agents":[)" + listed_agent("agent_qoder_default", "c0") + "," +
                                   listed_agent("agent_pi_default", "c1") + "," +
                                   listed_agent("agent_qoder_default", "c1") + "]}";
  // Bad input is refused before the resident is asked anything, hence the empty lists in the first
  // two rows. An agent list that does not read costs only the name, and a status that does not
  // read leaves the status out; the confirmation is prepared all the same. `applicable` and
  // `blockers` have to agree: not applicable without a blocker and applicable with one are both
  // AGENT_PREVIEW_INVALID. A configuring change reads neither list nor status, so its name is
  // empty and its expected text is "confirmation::none".
  const std::vector<Case> cases = {
      {"an upper-case language", "{}", testing::restore_spec, "EN", "AGENT_INPUT_INVALID", {}},
      {"another spec version", "{}", minor_one, "en", "AGENT_INPUT_INVALID", {}},
      {"an unlisted context", "{}", testing::restore_spec, "en", "confirmation:Agent identity unavailable:status",
       restore_reads},
      {"an unlisted context in Chinese", "{}", testing::restore_spec, "zh",
       "confirmation:Agent 名称暂不可得:status", restore_reads},
      {"a scanned agent, first match", pi_and_qoder, testing::restore_spec, "en", "confirmation:Scanned Agent:status",
       restore_reads},
      {"a scanned agent in Chinese", pi_and_qoder, testing::restore_spec, "zh", "confirmation:已扫描 Agent:status",
       restore_reads},
      {"a known agent", R"({"agents":[)" + listed_agent("agent_codex_desktop", "c1") + "]}", testing::restore_spec,
       "en", "confirmation:Codex Desktop:status", restore_reads},
      {"an unreadable list", R"({"replies":{"ListAgents":[{"data":{"agents":7}}]}})", testing::restore_spec, "en",
       "confirmation:Agent identity unavailable:status", restore_reads},
      {"an unreadable status", R"({"agent_status":{"c1":{"schema":7}}})", testing::restore_spec, "en",
       "confirmation:Agent identity unavailable:none", restore_reads},
      {"a configuring change", "{}", testing::configure_spec, "en", "confirmation::none",
       {"GetClientServiceStatus", "ListAgentPlanCatalog", "PreviewAgentConnectionChange"}},
      {"blocked", R"({"agent_preview":{"blockers":[{"code":"busy"}]}})", testing::restore_spec, "en", "preview",
       refused_preview},
      {"not applicable without blockers", R"({"agent_preview":{"applicable":false}})", testing::restore_spec, "en",
       "AGENT_PREVIEW_INVALID", refused_preview},
      {"applicable with blockers", R"({"agent_preview":{"blockers":[1],"applicable":true}})", testing::restore_spec,
       "en", "AGENT_PREVIEW_INVALID", refused_preview},
      {"another preview schema", R"({"agent_preview":{"schema":"norvane.agent-settings-preview/v3"}})",
       testing::restore_spec, "en", "AGENT_PREVIEW_INVALID", refused_preview},
      {"another spec", R"({"agent_preview":{"spec":{"context_id":"c2"}}})", testing::restore_spec, "en",
       "AGENT_PREVIEW_INVALID", refused_preview},
      {"a preview that does not read", R"({"agent_preview":{"model_effect":null,"blockers":7}})",
       testing::restore_spec, "en", "RESPONSE_DATA_INVALID", refused_preview},
      {"no mutations", R"({"service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"standin",)"
                       R"("recovery_ready":true,"mutation_available":false,"gateway":"ready",)"
                       R"("active_publication":null,"revisions":{"target":0}}})",
       testing::restore_spec, "en", "TRUSTED_AUTHORITY_UNAVAILABLE", {"GetClientServiceStatus", "ListAgentPlanCatalog"}},
  };
  for (const auto& each : cases) {
    // A new resident for each row keeps the log down to that row's requests.
    StandinDesktop standin(each.state);
    auto result = standin.preview(each.spec, each.language);
    std::string got;
    if (!result) {
      // native_code() gives a null pointer for a failure that carries no such code, which is then
      // shown under one fixed text.
      const auto* code = result.error().native_code();
      got = code ? *code : "daemon failure";
    } else if (std::holds_alternative<session::agents::AgentPreview>(*result)) {
      got = "preview";
    } else {
      // The two other possibilities are handled above; a restore of a listed agent_codex_desktop
      // gives "confirmation:Codex Desktop:status" here.
      const auto& prepared = std::get<session::AgentConfirmation>(*result);
      got = "confirmation:" + prepared.display_name + ":" + (prepared.status ? "status" : "none");
    }
    EXPECT_EQ(got, each.expected) << each.name;
    std::vector<std::string> operations;
    std::ifstream log(standin.requests);
    for (std::string line; std::getline(log, line);) {
      auto read = norvane_domain::json::parse(line);
      // Checked first because the next line takes the value as an object without asking again.
      ASSERT_TRUE(read && read->is_object()) << line;
      operations.emplace_back(read->as_object().at("operation_id").as_string());
    }
    // Comparing the full sequence catches a repeated or additional read as well as a missing one.
    EXPECT_EQ(operations, each.operations) << each.name;
    // Only a prepared confirmation leaves the gate open; the token is never released here.
    EXPECT_EQ(standin.desktop->session->confirmation.is_open(), got.starts_with("confirmation")) << each.name;
    EXPECT_TRUE(standin.desktop->host->calls.empty()) << each.name;
  }
}

TEST(StandinAgentPreview, APreparedRestoreCarriesThePreviewAndAsksForTheFullStatus) {
  StandinDesktop standin(R"({"agents":[)" + listed_agent("agent_hermes_default", "c1") + "]}");
  auto result = standin.preview(hermes_restore_spec, "en");
  ASSERT_TRUE(result) << code_of(std::unexpected(result.error()));
  const auto& prepared = std::get<session::AgentConfirmation>(*result);
  EXPECT_EQ(prepared.input.spec.context_id, "c1");
  // Both digests and the revision have to reach the apply request as the preview gave them,
  // because they say which preview is being accepted. None of them is set in this test's state.
  EXPECT_EQ(prepared.apply.accept_digest.text(), "sha256:0a1b");
  EXPECT_EQ(prepared.apply.dependency_digest.text(), "sha256:2c3d");
  EXPECT_EQ(prepared.apply.expected_revisions.target, 4U);
  // The key is made anew when no earlier submission can lend one, so its length is checked and not
  // its text.
  EXPECT_EQ(prepared.apply.idempotency_key.size(), 64U);
  EXPECT_FALSE(prepared.apply.login_item);
  EXPECT_EQ(prepared.intent.schema, "norvane.desktop-agent-settings-intent/v2");
  // The agent settings as the page asked for them, each facet written out.
  EXPECT_EQ(prepared.intent.digest.text(),
            norvane_domain::change::CanonicalDigest::of(
                testing::json_of(R"({"access_token":{"intent":"keep"},"model":{"intent":"keep"},)" +
                                 hermes_restore_spec.substr(1)))
                .text());
  EXPECT_EQ(prepared.token_input->candidate_ref, token_ref);
  // The title takes its name from the listed agent and the second paragraph shows the directory
  // from the spec. The model is said to stay unchanged because this restore names collaboration
  // alone.
  EXPECT_EQ(prepared.message(),
            "Disable task routing · Scanned Agent\n\nSelected configuration directory: /home/u/.hermes\n\n"
            "Disable task routing for this Agent. Model configuration stays unchanged.");
  const auto status = standin.lines_of("GetAgentConnectionStatus");
  // Guards the index used next; it also shows that the status was asked for once.
  ASSERT_EQ(status.size(), 1U);
  // The keys are matched as text in the order they are sent. The brace right after "c1" closes the
  // payload, so the match also shows that no projection was sent.
  EXPECT_NE(status[0].find(R"("payload":{"include_skills":true,"native_target":{"kind":"hermes",)"
                           R"("config_root":"/home/u/.hermes"},"schema_version":{"major":2,"minor":0},)"
                           R"("context_id":"c1"})"),
            std::string::npos)
      << status[0];
  // A second preview while this one waits for its answer.
  auto again = standin.preview(hermes_restore_spec, "en");
  // `prepared` still refers into the first result, which holds the gate, so this one is refused.
  // The count below stays at 1 because the refusal comes before a second preview is sent.
  ASSERT_FALSE(again);
  EXPECT_EQ(*again.error().native_code(), "CONFIRMATION_ALREADY_OPEN");
  EXPECT_EQ(standin.received("PreviewAgentConnectionRestore"), 1);
}

// The resident answers the status its state holds for the context, else the reply file of the projection
// asked for; the full one is asked for by leaving the projection out.
TEST(StandinAgentPreview, TheResidentAnswersTheStatusOfTheProjectionAskedFor) {
  using norvane_application_api::agent_settings::AgentSettingsStatusProjectionV2;
  // The state holds a status for c9 and none for c1, so the two contexts take different roads to
  // their answer.
  StandinDesktop standin(R"({"agent_status":{"c9":{"context_id":"held"}}})");
  // Sends one status request and gives back the context named in the answer, which tells the
  // possible sources apart. A failed query or an answer without the field gives "no status".
  auto context_of = [&](std::string context, AgentSettingsStatusProjectionV2 projection) -> std::string {
    norvane_application_api::agent_settings::AgentSettingsStatusRequestV2 request;
    request.context_id = std::move(context);
    request.projection = projection;
    // Read as plain JSON, so the test does not depend on the rest of the status decoding.
    auto answer = session::query<norvane_domain::json::Value>(standin.desktop->session->client,
                                                              "GetAgentConnectionStatus", request);
    if (!answer || !answer->is_object() || !answer->as_object().contains("context_id")) return "no status";
    return std::string(answer->as_object().at("context_id").as_string());
  };
  EXPECT_EQ(context_of("c1", AgentSettingsStatusProjectionV2::full), "ctx-claude");
  EXPECT_EQ(context_of("c1", AgentSettingsStatusProjectionV2::model), "ctx-codex");
  // The held status wins over the projection asked for.
  EXPECT_EQ(context_of("c9", AgentSettingsStatusProjectionV2::model), "held");
  const auto lines = standin.lines_of("GetAgentConnectionStatus");
  ASSERT_EQ(lines.size(), 3U);
  // The log keeps the order of the calls above, so the first line is the request for the full
  // projection.
  EXPECT_EQ(lines[0].find("projection"), std::string::npos) << lines[0];
}

// A repeat of an intent whose submission the resident never saw takes that submission's key again; one the
// resident still runs is refused before anything is previewed.
TEST(StandinAgentPreview, ARepeatedIntentReusesAnUnknownKey) {
  // The passes differ in whether the resident knows an operation under the key; the session's side
  // is the same in both.
  for (const bool known : {false, true}) {
    // Kind of principal, kind of operation, key and accepted digest are those of the pending
    // submission set below, so a lookup by key finds op-9 still running.
    const std::string running =
        R"({"operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyAgentConnectionChange",)"
        R"("idempotency_key":")" + testing::change_key + R"(","view":{"operation_id":"op-9","state":"running",)"
        R"("sequence":1,"cancellable":false,"accepted_digest":"sha256:0a1b","safe_error_code":null}}]})";
    StandinDesktop standin(known ? running : "{}");
    // Made while nothing is pending, to obtain the intent a real submission of this spec would
    // carry.
    auto first = standin.preview(testing::configure_spec, "en");
    ASSERT_TRUE(first) << code_of(std::unexpected(first.error()));
    // Dropping the first confirmation closes its gate.
    const auto intent = session::AgentConfirmation(std::get<session::AgentConfirmation>(std::move(*first))).intent;
    auto& session = *standin.desktop->session;
    EXPECT_FALSE(session.confirmation.is_open());
    // Stands for a submission whose reply was lost: there is no operation id, so the key is the
    // one way to ask about it. The intent has to equal that of the next preview for it to count as
    // a repeat.
    session.pending = operation_observation::SubmittedOperation{
        .plan_id = "",
        .principal_kind = norvane_application_api::protocol::PrincipalKind::interactive_user,
        .operation_kind = "ApplyAgentConnectionChange",
        .idempotency_key = testing::change_key,
        .accepted_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:0a1b"),
        .operation_id = std::nullopt,
        .after_sequence = 0,
        .intent = intent,
        .latest_edit_not_applied = false};
    auto second = standin.preview(testing::configure_spec, "en");
    // The first preview had nothing to look up, so this one request belongs to the second.
    EXPECT_EQ(standin.received("FindOperationByIdempotency"), 1) << known;
    if (known) {
      ASSERT_FALSE(second);
      EXPECT_EQ(*second.error().native_code(), "OPERATION_IN_PROGRESS");
      // The one preview in the log is the first call's; the second was refused after the lookup
      // and before previewing.
      EXPECT_EQ(standin.received("PreviewAgentConnectionChange"), 1);
      continue;
    }
    ASSERT_TRUE(second) << code_of(std::unexpected(second.error()));
    // With the same key, an apply that did arrive late could not become a second operation beside
    // this one.
    EXPECT_EQ(std::get<session::AgentConfirmation>(*second).apply.idempotency_key, testing::change_key);
  }
}

// The whole road: the preview prepares the restore, the hub asks in the page and, accepted, removes the
// login item and applies the restore with its declaration; declined, nothing is sent.
TEST(StandinAgentPreview, ARestoreAsksInThePageAndAppliesOnlyWhenAccepted) {
  for (const bool accepted : {true, false}) {
    StandinDesktop standin(R"({"agent_preview":{"resident_service":{"login_item_removal_required":true}}})");
    // Replaces the acceptance set in the constructor, so the second pass declines.
    standin.desktop->answers(accepted);
    auto result = standin.preview(testing::restore_spec, "en");
    ASSERT_TRUE(result) << code_of(std::unexpected(result.error()));
    // Moves the confirmation out of the result together with its permit, so the gate stays open
    // until the desktop is done with it.
    auto pending = std::make_unique<session::AgentConfirmation>(std::get<session::AgentConfirmation>(std::move(*result)));
    auto outcome = standin.desktop->run(std::move(pending), control::ActionOperation::agent_settings);
    ASSERT_TRUE(outcome) << code_of(outcome);
    // The question is put once in both passes; the answer decides what follows it.
    ASSERT_EQ(standin.desktop->shown.size(), 1U);
    EXPECT_EQ(standin.desktop->shown[0].message,
              "Restore owned model settings · Agent identity unavailable\n\nRestore the previously saved model "
              "configuration.");
    const auto* mutation = testing::mutation_of(*outcome);
    ASSERT_NE(mutation, nullptr);
    const auto applies = standin.lines_of("ApplyAgentConnectionRestore");
    // Declining is an outcome and not a failure. The host's list holds the release and nothing
    // else, so the login item was not touched before the page had answered.
    if (!accepted) {
      EXPECT_EQ(mutation->state, "cancelled_before_apply");
      EXPECT_TRUE(applies.empty());
      EXPECT_EQ(standin.received("ApplyAgentConnectionChange"), 0);
      EXPECT_EQ(standin.desktop->host->calls, std::vector<std::string>{"release:" + token_ref});
      continue;
    }
    EXPECT_EQ(mutation->state, "submitted");
    ASSERT_EQ(applies.size(), 1U);
    // The declaration is expected here because this state reports login_item_removal_required; the
    // prepared restore without that setting carries none.
    EXPECT_NE(applies[0].find(R"("login_item":{)"), std::string::npos) << applies[0];
    EXPECT_NE(applies[0].find(R"("accept_digest":"sha256:0a1b")"), std::string::npos) << applies[0];
    EXPECT_EQ(standin.desktop->host->calls.front(), "remove_login_item");
  }
}

}  // namespace
}  // namespace norvane_product_session::commands
