/*
 * Drives the registration methods that HostAuthority provides and checks what arrives at the few
 * members a concrete host overrides. Each test calls an inherited method on a RecordingHost, which
 * answers with success and keeps the arguments in vectors that the test then reads. Operations end
 * in register_operation with a kind and a digest, secrets in register_input with a candidate
 * reference. Observation reads are first parsed from JSON, so their table also covers the codec
 * and the mapping from a view to its operation. Refused secrets must leave no trace in the host,
 * which the counts in the last test establish.
 */
#include "norvane/product_session/authority.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_product_session::authority {
namespace {

namespace codec = norvane_domain::json::codec;
namespace observation_read = norvane_application_api::observation_read;

// Records what the provided operations ask of the host.
class RecordingHost final : public HostAuthority {
 public:
  AnyAuthority as_any() override { return {&typeid(RecordingHost), this}; }
  bool has_authority() override { return authority; }
  std::optional<NativeConnectionStatus> native_connection() override { return std::nullopt; }
  // Every registration succeeds with the same capability, so a test looks at what was asked and
  // not at the answer. The revisions are dropped; the kind is copied because a string_view does
  // not own its text.
  Result<SecretText> register_operation(const CanonicalDigest& digest, const RevisionSetV1&,
                                        std::string_view kind) override {
    kinds.emplace_back(kind);
    digests.push_back(digest);
    return SecretText("capability");
  }
  Result<void> register_input(const ComputeCandidateRefV2& candidate, SecretText secret) override {
    inputs.push_back(candidate);
    // The parameter owns the secret and ends with this call, so its text is copied into a string
    // that outlives it.
    secrets.emplace_back(secret.view());
    return {};
  }
  Result<void> release_model_input(const ComputeCandidateRefV2&) override { return {}; }
  Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    return std::unexpected(std::string("SERVICE_UNAVAILABLE"));
  }
  LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }

  // A test clears this to make has_authority answer false while everything else about the host
  // stays the same.
  bool authority = true;
  std::vector<std::string> kinds;
  std::vector<CanonicalDigest> digests;
  std::vector<ComputeCandidateRefV2> inputs;
  std::vector<std::string> secrets;
};

// Both constants have static storage, which is why the lambdas in the tables can use them without
// capturing anything.
const auto digest = CanonicalDigest::of_bytes(std::string_view("x"));
const RevisionSetV1 revisions{};

TEST(HostAuthority, FixedOperationKinds) {
  RecordingHost host;
  using Call = std::function<void(HostAuthority&)>;
  // A method that takes a flag has one row for true and one for false, since the flag alone picks
  // the kind: register_for gives the price kind for true and the plan kind for false. Note that
  // register_retention takes its flag last, the other two first.
  const std::vector<std::pair<Call, const char*>> cases = {
      {[](auto& h) { (void)h.register_plan_change(digest, revisions); }, "ApplyAgentPlanChange"},
      {[](auto& h) { (void)h.register_for(true, digest, revisions); }, "ApplyPriceOverrideChange"},
      {[](auto& h) { (void)h.register_for(false, digest, revisions); }, "ApplyAgentPlanChange"},
      {[](auto& h) { (void)h.register_retention(digest, revisions, true); }, "ApplySessionDeletionV2"},
      {[](auto& h) { (void)h.register_retention(digest, revisions, false); }, "PreviewSessionDeletionV2"},
      {[](auto& h) { (void)h.register_agent_settings(true, digest, revisions); },
       "ApplyAgentConnectionRestore"},
      {[](auto& h) { (void)h.register_agent_settings(false, digest, revisions); },
       "ApplyAgentConnectionChange"},
      {[](auto& h) { (void)h.register_agent_check(digest, revisions); }, "CheckAgentConnection"},
      {[](auto& h) { (void)h.register_model_check(digest, revisions); }, "CheckNativeModelConnection"},
      {[](auto& h) { (void)h.register_registered_model_check(digest, revisions); },
       "CheckRegisteredModelConnection"},
      {[](auto& h) { (void)h.register_discovered_model_prepare(digest, revisions); },
       "PrepareDiscoveredModelConnection"},
      {[](auto& h) { (void)h.register_saved_model_check(digest, revisions); }, "CheckSavedModelConnection"},
      {[](auto& h) { (void)h.register_model_save(digest, revisions); }, "ApplyComputeSave"},
      {[](auto& h) { (void)h.register_subscription_check(digest, revisions); }, "ApplySubscriptionCheck"},
      {[](auto& h) { (void)h.register_subscription_release(digest, revisions); }, "ReleaseSubscriptionCheck"},
      {[](auto& h) { (void)h.register_operation_cancel(digest, revisions); }, "CancelOperation"},
  };
  for (const auto& [call, kind] : cases) {
    // One host serves all rows, so a call that registered nothing would leave the previous row's
    // kind at the back. That still fails because neighbouring rows expect different kinds; keep it
    // so when adding a row.
    call(host);
    ASSERT_FALSE(host.kinds.empty());
    EXPECT_EQ(host.kinds.back(), kind);
  }
}

// Every view, and every analysis by its query's own view, with the daemon operation it is sent as and the
// kind the host registers it under, bound to the digest of the whole written request.
TEST(HostAuthority, ObservationReadsRegisterByTheirViewWithTheWholeRequestDigested) {
  // Operation and kind are listed separately because the first does not determine the second:
  // GetSession is registered as a timeline, catalog, ancestry or content read, depending on the
  // view.
  struct ViewRow {
    const char* intent;
    const char* operation;
    const char* kind;
  };
  // Two rows use other spellings that the codec must accept: one puts the query before the view
  // and gives the query as an array, and the session_search row writes the whole intent as a name
  // and query pair.
  const std::vector<ViewRow> view_rows = {
      {R"({"view":"analysis","query":{"view":"conversations"}})", "ListSessions", "ListSessionsV2"},
      {R"({"view":"analysis","query":{"view":"conversation"}})", "GetSession", "GetSessionTimelineV2"},
      {R"({"view":"analysis","query":{"view":"routing","limit":5}})", "GetSession", "GetSessionTimelineV2"},
      {R"({"view":"analysis","query":{"view":"switches"}})", "ListSessions", "ListSessionsV2"},
      {R"({"view":"analysis","query":{"view":"cost_ranking"}})", "GetValue", "GetValueV2"},
      {R"({"query":["savings_summary"],"view":"analysis"})", "GetValue", "GetValueV2"},
      {R"({"view":"status","query":{}})", "ListSessions", "ListSessionsV2"},
      {R"({"view":"sessions","query":{"from_ms":0,"to_ms":1,"limit":1}})", "ListSessions", "ListSessionsV2"},
      {R"({"view":"timeline","query":{"from_ms":0,"to_ms":1,"limit":1}})", "GetSession",
       "GetSessionTimelineV2"},
      {R"({"view":"routing_timeline","query":{"session_id":"s","limit":1}})", "GetRoutingTimeline",
       "ReadRoutingTimelineV1"},
      {R"({"view":"catalog","query":{"request_id":"r","limit":1}})", "GetSession", "ReadSessionCatalogV2"},
      {R"({"view":"ancestry","query":{"request_id":"r","transcript_root":"t"}})", "GetSession",
       "ReadSessionAncestryV2"},
      {R"({"view":"content","query":{"request_id":"r","content_id":"c"}})", "GetSession",
       "ReadSessionContentV2"},
      {R"({"view":"facts","query":{"request_id":"r","limit":1}})", "GetRoutingReceipt", "ReadSessionFactsV2"},
      {R"({"view":"search","query":{"from_ms":0,"to_ms":1,"keyword":"a","limit":1}})", "ListSessions",
       "SearchSessionContentV2"},
      {R"(["session_search",{"from_ms":0,"to_ms":1,"keyword":"a","limit":1}])", "ListSessions",
       "SearchSessionContentV2"},
      {R"({"view":"value","query":{"from_ms":0,"to_ms":1}})", "GetValue", "GetValueV2"},
      {R"({"view":"home_value","query":{}})", "GetValue", "GetValueV2"},
      {R"({"view":"value_report","query":{}})", "GetValue", "GetValueV2"},
      {R"({"view":"api_equivalent_value","query":{"report":{},"reference_binding_id":"b"}})", "GetValue",
       "GetValueV2"},
      {R"({"view":"plan_quality","query":{"limit":1}})", "GetPlanQualitySamples", "ReadPlanQualitySamplesV1"},
      {R"({"view":"plan_trust","query":{"plan_id":"p"}})", "GetPlanTrust", "ReadPlanTrustV1"},
      {R"({"view":"plan_trust_replay","query":{"plan_id":"p","thresholds_millis":[]}})", "GetPlanTrustReplay",
       "ReadPlanTrustReplayV1"},
      {R"({"view":"plan_trust_suggestions","query":{}})", "GetPlanTrustSuggestions",
       "ReadPlanTrustSuggestionsV1"},
  };
  // Holds the index of the alternative each row parsed to, so rows that reach the same one count
  // once.
  std::set<std::size_t> views_seen;
  for (const auto& row : view_rows) {
    SCOPED_TRACE(row.intent);
    const std::string text =
        std::string(R"({"schema":"norvane.observation.query/v2","intent":)") + row.intent + "}";
    auto parsed = codec::from_value<ObservationReadRequestV2>(*norvane_domain::json::parse(text));
    // Fatal on purpose of order: everything below dereferences the parsed request, so an
    // unreadable row has to end the test here.
    ASSERT_TRUE(parsed) << parsed.error().message;
    views_seen.insert(parsed->intent.index());
    EXPECT_EQ(observation_read::observation_operation(parsed->intent).operation, row.operation);
    // A fresh host for each row lets the size check below mean exactly one registration, not
    // merely at least one.
    RecordingHost host;
    ASSERT_TRUE(host.register_observation(*parsed, revisions));
    ASSERT_EQ(host.kinds.size(), 1u);
    EXPECT_EQ(host.kinds.back(), row.kind);
    // The expected digest is taken from the parsed request written back to JSON, not from the
    // row's text, so the order of keys in a row does not matter.
    EXPECT_EQ(host.digests.back(), CanonicalDigest::of(codec::to_value(*parsed)));
  }
  // Fails when a view is counted but has no row above, so a new view needs a row as well.
  EXPECT_EQ(views_seen.size(), observation_read::observation_view_count);

  // An analysis is no view of its own, and an analysis query without its view does not read: nothing is
  // left for the registration to refuse.
  for (const char* unreadable :
       {R"({"schema":"norvane.observation.query/v2","intent":{"view":"switches","query":{}}})",
        R"({"schema":"norvane.observation.query/v2","intent":{"view":"analysis","query":{}}})"}) {
    // Both texts are well-formed JSON, so the refusal comes from from_value and not from the
    // parser.
    EXPECT_FALSE(codec::from_value<ObservationReadRequestV2>(*norvane_domain::json::parse(unreadable)))
        << unreadable;
  }
}

TEST(HostAuthority, CreatedInputsAndSubscriptionCallbackCandidates) {
  RecordingHost host;
  // 32768 bytes is the longest secret accepted; one more byte is refused below.
  auto token = host.register_agent_token_input(SecretText(std::string(32768, 't')));
  ASSERT_TRUE(token);
  // The prefix has 29 characters and 64 follow it, which makes 93.
  EXPECT_EQ(token->candidate_ref.size(), 93u);
  EXPECT_TRUE(token->candidate_ref.starts_with("candidate/native/agent-token-"));
  EXPECT_EQ(token->candidate_revision, 1u);
  auto model = host.register_model_input(SecretText("k"));
  ASSERT_TRUE(model);
  EXPECT_NE(model->candidate_ref, token->candidate_ref);
  EXPECT_THAT(host.register_model_input(SecretText(std::string(32769, 'k'))),
              FailedWith("PROTECTED_INPUT_INVALID"));
  EXPECT_THAT(host.register_model_input(SecretText("")), FailedWith("PROTECTED_INPUT_INVALID"));
  // The same one-character secret was accepted above, so the missing authority is the only reason
  // for this refusal.
  host.authority = false;
  EXPECT_THAT(host.register_model_input(SecretText("k")), FailedWith("PROTECTED_INPUT_INVALID"));
  host.authority = true;
  // One token and one model input; the three refused calls never reached register_input.
  EXPECT_EQ(host.inputs.size(), 2u);

  const std::string id(64, 'a');
  EXPECT_TRUE(
      host.register_subscription_callback_input({"candidate/subscription-login/" + id, 1}, SecretText("c")));
  // Each entry breaks the accepted reference differently: revision 2 in place of 1, no slash
  // before the id, and a blank reference.
  for (const ComputeCandidateRefV2& refused : std::vector<ComputeCandidateRefV2>{
           {"candidate/subscription-login/" + id, 2}, {"candidate/subscription-login" + id, 1}, {"   ", 1}}) {
    EXPECT_THAT(host.register_subscription_callback_input(refused, SecretText("c")),
                FailedWith("PROTECTED_INPUT_INVALID"));
  }
  // Two created inputs and the one accepted callback.
  EXPECT_EQ(host.inputs.size(), 3u);
}

}  // namespace
}  // namespace norvane_product_session::authority
