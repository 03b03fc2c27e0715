/*
 * Checks the JSON forms of the client-access records and the small decisions built on them. Most
 * tests hand pairs of texts to check_value_rows: the first is the JSON to read, the second is
 * either the compact text expected back or "error: " with the exact failure text. Many rows start
 * from a shared valid text and alter it in one place through replaced or with_member, so an edit
 * to a shared text shifts the rows built on it. The other tests build records in C++ and check
 * status comparison, launch fitness and how a lookup result moves the state tracked for a
 * submission.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/client_access/plan_catalog.hpp"
#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::client_access {
namespace {

using namespace test_support;

// Spliced into status_text as a bare JSON object, so it has to stay valid JSON. The hand-written
// rows below repeat the same object and must change along with it.
constexpr std::string_view revisions = R"({"target":3,"dependencies":{"a":1}})";

// Both arguments are raw JSON rather than plain strings. A text value brings its own quotes, as
// the default gateway does, which lets a row put null, an object or an unknown word in the same
// place.
std::string status_text(std::string_view publication, std::string_view gateway = R"("ready")") {
  return R"({"schema":"s","daemon_role":"r","recovery_ready":true,"mutation_available":false,"gateway":)" +
         std::string(gateway) + R"(,"active_publication":)" + std::string(publication) + R"(,"revisions":)" +
         std::string(revisions) + "}";
}

// A missing active_publication reads as none and is still written as null, which is why the output
// holds seven members even when the input held six. An array cut off before revisions fails by its
// length, not by a missing field. An enumeration value may also arrive as an object with one null
// member, {"ready":null}, and is written back as the plain string.
TEST(ClientServiceStatus, ReadsStrictlyAndWritesAllSevenMembers) {
  const std::string none = status_text("null");
  // 18446744073709551615 is 2^64 - 1, the largest u64, so a revision that passed through a signed
  // or floating type would not come back the same. The digest keeps its upper-case letters, which
  // shows that reading does not fold case.
  const std::string largest = status_text(R"({"revision":18446744073709551615,"digest":"sha256:AB"})");
  check_value_rows<ClientServiceStatusV1>({
      {none, none},
      {R"({"schema":"s","daemon_role":"r","recovery_ready":true,"mutation_available":false,"gateway":"ready","revisions":{"target":3,"dependencies":{"a":1}}})",
       none},
      {largest, largest},
      {status_text("null", R"({"ready":null})"), none},
      {R"(["s","r",true,false,"ready",null,{"target":3,"dependencies":{"a":1}}])", none},
      {R"(["s","r",true,false,"ready",null])", "error: invalid length 6, expected struct ClientServiceStatusV1 with 7 elements"},
      {status_text("null", R"("paused")"),
       "error: unknown variant `paused`, expected one of `not_composed`, `empty`, `no_new_calls`, `ready`, `unavailable`"},
      {status_text(R"({"revision":-1,"digest":"d"})"), "error: invalid value: integer `-1`, expected u64"},
      {status_text(R"({"revision":1})"), "error: missing field `digest`"},
      {R"({"schema":"s","daemon_role":"r","recovery_ready":true,"mutation_available":false,"gateway":"ready","active_publication":null,"revisions":{"target":3},"added":1})",
       "error: unknown field `added`, expected one of `schema`, `daemon_role`, `recovery_ready`, `mutation_available`, `gateway`, `active_publication`, `revisions`"},
  });
}

// Returns a fresh value on each call, with a publication and one dependency already present. Cases
// below write straight through active_publication, so it must not be empty here.
ClientServiceStatusV1 base_status() {
  ClientServiceStatusV1 status;
  status.schema = "s";
  status.daemon_role = "r";
  status.recovery_ready = true;
  status.mutation_available = true;
  status.gateway = ClientGatewayStateV1::ready;
  status.active_publication =
      PublicationIdentityViewV1{7, norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:ab")};
  status.revisions.target = 3;
  status.revisions.dependencies = {{"a", 1}};
  return status;
}

// Each case changes a new copy and compares it with an untouched one. Gateway, schema and daemon
// role may differ; a change to the publication, the revisions or either of the two flags makes the
// states different. A member added to the status needs a case here to settle on which side it
// falls.
TEST(ClientServiceStatus, SameServiceStateIgnoresOnlySchemaRoleAndGateway) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing; one that captured a
    // local would not convert to this type.
    void (*change)(ClientServiceStatusV1&);
    bool same;
  };
  const Case cases[] = {
      {"unchanged", [](ClientServiceStatusV1&) {}, true},
      {"gateway", [](ClientServiceStatusV1& s) { s.gateway = ClientGatewayStateV1::unavailable; }, true},
      {"schema and role", [](ClientServiceStatusV1& s) { s.schema = "t"; s.daemon_role = "u"; }, true},
      {"digest case", [](ClientServiceStatusV1& s) {
         // The two digests differ only in letter case, ab against AB, and still count as a change:
         // they are compared as exact text.
         s.active_publication->digest = norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:AB");
       }, false},
      {"publication revision", [](ClientServiceStatusV1& s) { s.active_publication->revision = 8; }, false},
      {"no publication", [](ClientServiceStatusV1& s) { s.active_publication.reset(); }, false},
      {"dependency revision", [](ClientServiceStatusV1& s) { s.revisions.dependencies["a"] = 2; }, false},
      {"extra dependency", [](ClientServiceStatusV1& s) { s.revisions.dependencies["b"] = 1; }, false},
      {"target", [](ClientServiceStatusV1& s) { s.revisions.target = 4; }, false},
      {"recovery", [](ClientServiceStatusV1& s) { s.recovery_ready = false; }, false},
      {"mutation", [](ClientServiceStatusV1& s) { s.mutation_available = false; }, false},
  };
  for (const auto& c : cases) {
    ClientServiceStatusV1 later = base_status();
    c.change(later);
    EXPECT_EQ(same_service_state(base_status(), later), c.same) << c.name;
  }
}

// A status with mutation_available false is refused on either side, so checking only the later one
// would not be enough. The moved status is open but has target 9 against 3, which is refused as a
// change. A gateway that went from ready to empty does not stand in the way, in line with
// same_service_state.
TEST(ClientServiceStatus, LaunchNeedsBothStatusesOpenAndUnchanged) {
  ClientServiceStatusV1 closed = base_status();
  closed.mutation_available = false;
  ClientServiceStatusV1 moved = base_status();
  moved.revisions.target = 9;
  ClientServiceStatusV1 other_gateway = base_status();
  other_gateway.gateway = ClientGatewayStateV1::empty;
  EXPECT_TRUE(fit_for_launch(base_status(), base_status()));
  EXPECT_TRUE(fit_for_launch(base_status(), other_gateway));
  EXPECT_FALSE(fit_for_launch(closed, base_status()));
  EXPECT_FALSE(fit_for_launch(base_status(), closed));
  EXPECT_FALSE(fit_for_launch(base_status(), moved));
}

// Written in the member order and compact form of the writer, because the first row of
// ReadsElevenMembersStrictly expects it back unchanged. Its revisions object has no dependencies
// member, and that absence is expected back as well. The largest u64 stands in
// agent_plan_revision, and rows find it by its digits to put a bad number there.
const std::string plan_status =
    R"({"protocol_advice":{"supported":["responses"],"native":[]},"agent_plan_id":"plan-a","desired":)" +
    std::string(norvane_domain::testing::sample_plan_authoring) +
    R"(,"head":{"reference":{"workspace_id":"default","plan_id":"plan-a","content_revision":1,"content_digest":"sha256:c"},"head_revision":2,"model_alias":"alias-a","status":"enabled"},)"
    R"("editable_route_digest":"abc","agent_plan_revision":18446744073709551615,"model_alias":"alias-a",)"
    R"("materialized_route_digest":"sha256:m","publication":{"revision":4,"digest":"sha256:p"},"execution":"no_new_calls",)"
    R"("revisions":{"target":1}})";

// Drops the closing brace and appends the member, so the record must be a JSON object that already
// holds at least one: {"a":1} with key b and value 2 becomes {"a":1,"b":2}. The value is raw JSON
// and the key is not escaped.
std::string with_member(std::string_view record, std::string_view key, std::string_view value) {
  std::string text(record);
  text.pop_back();
  return text + ",\"" + std::string(key) + "\":" + std::string(value) + "}";
}

// Only the first match is changed, so `from` must not occur earlier than the place meant. It also
// has to occur at all: otherwise find gives npos and replace throws std::out_of_range, which stops
// the test instead of letting an unaltered record through.
std::string replaced(std::string_view record, std::string_view from, std::string_view to) {
  std::string text(record);
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The positional text holds the same values as plan_status in member order, so both have to be
// written back as the same object. Removing its last element leaves ten and gives the length
// error.
TEST(AgentPlanStatus, ReadsElevenMembersStrictly) {
  const std::string positional =
      R"([{"supported":["responses"],"native":[]},"plan-a",)" +
      std::string(norvane_domain::testing::sample_plan_authoring) + "," +
      R"({"reference":{"workspace_id":"default","plan_id":"plan-a","content_revision":1,"content_digest":"sha256:c"},"head_revision":2,"model_alias":"alias-a","status":"enabled"},)"
      R"("abc",18446744073709551615,"alias-a","sha256:m",{"revision":4,"digest":"sha256:p"},"no_new_calls",{"target":1}])";
  // The nested plan is read strictly too. The failure text lists the fields of the plan record and
  // does not say that the trouble lies under desired.
  const std::string placeholder_desired =
      replaced(plan_status, norvane_domain::testing::sample_plan_authoring, R"({"k":1})");
  // A null publication is refused here, while the service status accepts null for its
  // active_publication. The number rows separate two kinds of failure: -1 is an integer out of
  // range and so an invalid value, whereas 1.5 and the quoted "7" are an invalid type, with no
  // conversion tried.
  check_value_rows<AgentPlanStatusV2>({
      {plan_status, plan_status},
      {positional, plan_status},
      {placeholder_desired,
       "error: unknown field `k`, expected one of `schema`, `display_name`, `purpose`, `mode`, "
       "`follow_request_reasoning`, `requirements`, `limits`, `strategy`, `delegation_enabled`, `work`"},
      {with_member(plan_status, "restore_point_ref", "1"),
       "error: unknown field `restore_point_ref`, expected one of `protocol_advice`, `agent_plan_id`, `desired`, "
       "`head`, `editable_route_digest`, `agent_plan_revision`, `model_alias`, `materialized_route_digest`, "
       "`publication`, `execution`, `revisions`"},
      {replaced(plan_status, R"("publication":{"revision":4,"digest":"sha256:p"})", R"("publication":null)"),
       "error: invalid type: null, expected struct PublicationIdentityViewV1"},
      {replaced(plan_status, R"("execution":"no_new_calls")", R"("execution":"paused")"),
       "error: unknown variant `paused`, expected one of `not_composed`, `empty`, `no_new_calls`, `ready`, `unavailable`"},
      {replaced(plan_status, "18446744073709551615", "-1"), "error: invalid value: integer `-1`, expected u64"},
      {replaced(plan_status, "18446744073709551615", "1.5"), "error: invalid type: floating point `1.5`, expected u64"},
      {replaced(plan_status, "18446744073709551615", R"("7")"), R"(error: invalid type: string "7", expected u64)"},
      {replaced(positional, R"(,{"target":1}])", "]"),
       "error: invalid length 10, expected struct AgentPlanStatusV2 with 11 elements"},
  });
}

// The members come as raw JSON with their own commas; only the braces are added.
std::string page(std::string_view members) {
  return "{" + std::string(members) + "}";
}

// The query writes a cursor of null when it has none, but the view leaves next_cursor out. In the
// view, drafts may be missing yet not null, and plans is required. The positional form starts with
// the cursor, so a null has to hold its place: [null,"x",[]] has three elements and fails,
// although the object form without a cursor is accepted.
TEST(AgentPlanCatalog, QueryPageAndCursorForms) {
  EXPECT_EQ(codec::to_compact(AgentPlanCatalogQueryV2{}), R"({"limit":128,"cursor":null})");
  AgentPlanCatalogQueryV2 next{128, AgentPlanCatalogCursorV2{CanonicalDigest::from_unchecked_text("d"), 5}};
  EXPECT_EQ(codec::to_compact(next), R"({"limit":128,"cursor":{"snapshot_digest":"d","offset":5}})");
  // The schema name is a default for writing only; the rows below read a schema of "x" and write
  // it back as it came.
  EXPECT_EQ(codec::to_compact(AgentPlanCatalogViewV2{}),
            R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})");
  // The expected text for the array row with one plan, in object form: the null cursor is gone and
  // the plan is unchanged.
  const std::string last = R"({"schema":"x","drafts":[],"plans":[)" + std::string(plan_status) + "]}";
  check_value_rows<AgentPlanCatalogViewV2>({
      {page(R"("schema":"x","plans":[])"), R"({"schema":"x","drafts":[],"plans":[]})"},
      {page(R"("next_cursor":null,"schema":"x","drafts":[],"plans":[])"), R"({"schema":"x","drafts":[],"plans":[]})"},
      {R"([{"snapshot_digest":"d","offset":0},"x",[],[]])",
       R"({"next_cursor":{"snapshot_digest":"d","offset":0},"schema":"x","drafts":[],"plans":[]})"},
      {"[null,\"x\",[],[" + std::string(plan_status) + "]]", last},
      {page(R"("schema":"x","drafts":null,"plans":[])"), "error: invalid type: null, expected a sequence"},
      {page(R"("schema":"x","drafts":[])"), "error: missing field `plans`"},
      {R"([null,"x",[]])", "error: invalid length 3, expected struct AgentPlanCatalogViewV2 with 4 elements"},
      {page(R"("next_cursor":{"snapshot_digest":"d"},"schema":"x","plans":[])"), "error: missing field `offset`"},
      {"{\"schema\":\"x\",\"plans\":[" + with_member(plan_status, "model_budget_conflict", "{}") + "]}",
       "error: unknown field `model_budget_conflict`, expected one of `protocol_advice`, `agent_plan_id`, "
       "`desired`, `head`, `editable_route_digest`, `agent_plan_revision`, `model_alias`, "
       "`materialized_route_digest`, `publication`, `execution`, `revisions`"},
  });
}

// The state is deliberately an unknown word. A view carries its state as free text, so reading
// must succeed and hand the word back. safe_error_code is written as null when absent, while
// model_budget_conflict and failure_detail are left out.
constexpr std::string_view bare_view =
    R"({"operation_id":"op-1","state":"brand_new_state","sequence":4,"cancellable":true,"accepted_digest":"sha256:a","safe_error_code":null})";

// model_budget_conflict is the first member, so the arrays begin with null when there is no
// conflict. failure_detail is the last and may be left off: seven and eight elements read the
// same, six fail, and the message still counts 8. The row that swaps "4" for "-4" relies on the
// sequence holding the first 4 in bare_view.
TEST(ClientOperationView, OptionalMembersAndForms) {
  const std::string full =
      R"({"model_budget_conflict":{"schema":"s","blockers":[]},"operation_id":"op-1","state":"failed","sequence":4,"cancellable":false,"accepted_digest":"d","safe_error_code":"E","failure_detail":{"schema":"f","step":"prepare","code":"x","cause":"conflict"}})";
  check_value_rows<ClientOperationViewV1>({
      {R"({"operation_id":"op-1","state":"brand_new_state","sequence":4,"cancellable":true,"accepted_digest":"sha256:a"})",
       bare_view},
      {full, full},
      {R"([null,"op-1","brand_new_state",4,true,"sha256:a",null])", bare_view},
      {R"([null,"op-1","brand_new_state",4,true,"sha256:a",null,null])", bare_view},
      {R"([null,"op-1","brand_new_state",4,true,"sha256:a"])",
       "error: invalid length 6, expected struct ClientOperationViewV1 with 8 elements"},
      {replaced(bare_view, "4", "-4"), "error: invalid value: integer `-4`, expected u64"},
      {replaced(bare_view, R"("cancellable":true)", R"("cancellable":"true")"),
       R"(error: invalid type: string "true", expected a boolean)"},
      {with_member(bare_view, "extra", "1"),
       "error: unknown field `extra`, expected one of `model_budget_conflict`, `operation_id`, `state`, `sequence`, "
       "`cancellable`, `accepted_digest`, `safe_error_code`, `failure_detail`"},
  });
  EXPECT_TRUE(is_final_state("succeeded"));
  EXPECT_TRUE(is_final_state("needs_attention"));
  EXPECT_TRUE(is_final_state("rolled_back"));
  // An unknown state counts as not final, so a caller that meets a new word does not take the
  // operation for finished.
  EXPECT_FALSE(is_final_state("brand_new_state"));
}

// A flag that is false is left out of the text altogether, not written as false. The save lookup
// sets one of the two, so just include_failure_detail shows up in its text.
TEST(OperationIdempotencyLookup, WritesFlagsOnlyWhenSet) {
  OperationIdempotencyLookupV1 lookup{PrincipalKind::desktop, "ApplyComputeSave", "key-1",
                                      CanonicalDigest::from_unchecked_text("sha256:a"), false, false};
  EXPECT_EQ(codec::to_compact(lookup),
            R"({"principal_kind":"desktop","operation_kind":"ApplyComputeSave","idempotency_key":"key-1","accepted_digest":"sha256:a"})");
  lookup.include_model_budget_conflict = lookup.include_failure_detail = true;
  EXPECT_EQ(codec::to_compact(lookup),
            R"({"principal_kind":"desktop","operation_kind":"ApplyComputeSave","idempotency_key":"key-1","accepted_digest":"sha256:a","include_model_budget_conflict":true,"include_failure_detail":true})");
  // The expected digest is worked out here from a fixed text, with no part taken from the key.
  // Changing that text in one place only breaks this check.
  EXPECT_EQ(codec::to_compact(compute_save_lookup("k")),
            R"({"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave","idempotency_key":"k","accepted_digest":")" +
                CanonicalDigest::of_bytes(std::string_view("subscription-api-sync-lookup/v1")).text() +
                R"(","include_failure_detail":true})");
}

// The default digest differs from the "sha256:mine" that JudgementTable gives its submissions, so
// the test can tell which of the two a submission ended up with.
ClientOperationViewV1 view(std::string id, std::uint64_t sequence, std::string digest = "sha256:daemon") {
  ClientOperationViewV1 made;
  made.operation_id = std::move(id);
  made.state = "running";
  made.sequence = sequence;
  made.accepted_digest = CanonicalDigest::from_unchecked_text(std::move(digest));
  return made;
}

// A judgement ends in one of three ways: a refusal, success without a view, or success with one. A
// digest that does not match is refused as a reused key when no operation came with it; with an
// operation, the view is accepted and the submission takes over its digest.
TEST(OperationIdempotencyLookup, JudgementTable) {
  struct Case {
    const char* name;
    std::optional<std::string> known_id;
    std::uint64_t highest;
    OperationIdempotencyResultV1 result;
    std::optional<LookupRefusal> refusal;
    // Read only when refusal is empty. False then means that the lookup succeeded but found no
    // operation.
    bool yields_view;
  };
  // A view is stale only when its sequence is below the highest seen: with 5 held, 5 passes and 4
  // is refused. In the "identity before staleness" case both checks would refuse, since op-2 is
  // not op-1 and 4 is below 5, and the identity mismatch must be the one reported.
  const Case cases[] = {
      {"nothing held", std::nullopt, 0, {std::nullopt, true}, std::nullopt, false},
      {"key reused", std::nullopt, 0, {std::nullopt, false}, LookupRefusal::idempotency_key_reused, false},
      {"first sight", std::nullopt, 0, {view("op-1", 0), true}, std::nullopt, true},
      {"equal sequence", "op-1", 5, {view("op-1", 5), true}, std::nullopt, true},
      {"older view", "op-1", 5, {view("op-1", 4), true}, LookupRefusal::operation_snapshot_stale, false},
      {"identity before staleness", "op-1", 5, {view("op-2", 4), true}, LookupRefusal::operation_identity_mismatch,
       false},
      {"digest replaced", "op-1", 1, {view("op-1", 2), false}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SubmissionTrack submission{c.known_id, CanonicalDigest::from_unchecked_text("sha256:mine"), false, c.highest};
    // judge_lookup changes the submission in place, so the copy has to be taken before the call.
    // The refusal checks compare against it to show that a refused result leaves the tracked id,
    // sequence and digest as they were.
    const SubmissionTrack before = submission;
    auto judged = judge_lookup(submission, c.result);
    if (c.refusal) {
      ASSERT_FALSE(judged) << c.name;
      EXPECT_EQ(judged.error(), *c.refusal) << c.name;
      EXPECT_EQ(submission.operation_id, before.operation_id) << c.name;
      EXPECT_EQ(submission.highest_sequence, before.highest_sequence) << c.name;
      EXPECT_EQ(submission.accepted_digest, before.accepted_digest) << c.name;
      // A refusal holds no value, so the checks below, which dereference the judgement, must not
      // run for it.
      continue;
    }
    ASSERT_TRUE(judged) << c.name;
    EXPECT_EQ(judged->has_value(), c.yields_view) << c.name;
    if (!c.yields_view) continue;
    // Two layers are opened here: the first * gives the optional inside the judgement, the second
    // gives the view inside the optional.
    EXPECT_EQ(**judged, *c.result.operation) << c.name;
    EXPECT_EQ(submission.operation_id, c.result.operation->operation_id) << c.name;
    EXPECT_EQ(submission.highest_sequence, c.result.operation->sequence) << c.name;
    EXPECT_EQ(submission.digest_replaced, !c.result.digest_matches) << c.name;
    // With a matching digest the submission keeps its own "sha256:mine", even though the view
    // carries "sha256:daemon". Only the "digest replaced" case, where digest_matches is false,
    // ends with the daemon's digest.
    EXPECT_EQ(submission.accepted_digest.text(), c.result.digest_matches ? "sha256:mine" : "sha256:daemon") << c.name;
  }
  EXPECT_EQ(code_of(LookupRefusal::operation_snapshot_stale), "OPERATION_SNAPSHOT_STALE");
}

// A missing operation reads as none and is written as null, but digest_matches has no default and
// must be present. For a record of two fields the failure text joins the names with "or" instead
// of "expected one of".
TEST(OperationIdempotencyResult, ReadsOperationOrNone) {
  check_value_rows<OperationIdempotencyResultV1>({
      {R"({"digest_matches":true})", R"({"operation":null,"digest_matches":true})"},
      {R"([null,false])", R"({"operation":null,"digest_matches":false})"},
      {R"({"operation":null})", "error: missing field `digest_matches`"},
      {R"({"operation":null,"digest_matches":true,"x":1})",
       "error: unknown field `x`, expected `operation` or `digest_matches`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::client_access
