#include "norvane/product_session/authority.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_product_session::authority {
namespace {

namespace codec = norvane_domain::json::codec;

// Records what the provided operations ask of the host.
class RecordingHost final : public HostAuthority {
 public:
  AnyAuthority as_any() override { return {&typeid(RecordingHost), this}; }
  bool has_authority() override { return authority; }
  std::optional<NativeConnectionStatus> native_connection() override { return std::nullopt; }
  Result<SecretText> register_operation(const CanonicalDigest& digest, const RevisionSetV1&,
                                        std::string_view kind) override {
    kinds.emplace_back(kind);
    digests.push_back(digest);
    return SecretText("capability");
  }
  Result<void> register_input(const ComputeCandidateRefV2& candidate, SecretText secret) override {
    inputs.push_back(candidate);
    secrets.emplace_back(secret.view());
    return {};
  }
  Result<void> release_model_input(const ComputeCandidateRefV2&) override { return {}; }
  Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    return std::unexpected(std::string("SERVICE_UNAVAILABLE"));
  }
  LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }

  bool authority = true;
  std::vector<std::string> kinds;
  std::vector<CanonicalDigest> digests;
  std::vector<ComputeCandidateRefV2> inputs;
  std::vector<std::string> secrets;
};

const auto digest = CanonicalDigest::of_bytes(std::string_view("x"));
const RevisionSetV1 revisions{};

TEST(HostAuthority, FixedOperationKinds) {
  RecordingHost host;
  using Call = std::function<void(HostAuthority&)>;
  const std::vector<std::pair<Call, const char*>> cases = {
      {[](auto& h) { (void)h.register_plan_change(digest, revisions); }, "ApplyAgentPlanChange"},
      {[](auto& h) { (void)h.register_for(true, digest, revisions); }, "ApplyPriceOverrideChange"},
      {[](auto& h) { (void)h.register_for(false, digest, revisions); }, "ApplyAgentPlanChange"},
      {[](auto& h) { (void)h.register_retention(digest, revisions, true); }, "ApplySessionDeletionV2"},
      {[](auto& h) { (void)h.register_retention(digest, revisions, false); }, "PreviewSessionDeletionV2"},
      {[](auto& h) { (void)h.register_agent_settings(true, digest, revisions); }, "ApplyAgentConnectionRestore"},
      {[](auto& h) { (void)h.register_agent_settings(false, digest, revisions); }, "ApplyAgentConnectionChange"},
      {[](auto& h) { (void)h.register_agent_check(digest, revisions); }, "CheckAgentConnection"},
      {[](auto& h) { (void)h.register_model_check(digest, revisions); }, "CheckNativeModelConnection"},
      {[](auto& h) { (void)h.register_registered_model_check(digest, revisions); }, "CheckRegisteredModelConnection"},
      {[](auto& h) { (void)h.register_discovered_model_prepare(digest, revisions); },
       "PrepareDiscoveredModelConnection"},
      {[](auto& h) { (void)h.register_saved_model_check(digest, revisions); }, "CheckSavedModelConnection"},
      {[](auto& h) { (void)h.register_model_save(digest, revisions); }, "ApplyComputeSave"},
      {[](auto& h) { (void)h.register_subscription_check(digest, revisions); }, "ApplySubscriptionCheck"},
      {[](auto& h) { (void)h.register_subscription_release(digest, revisions); }, "ReleaseSubscriptionCheck"},
      {[](auto& h) { (void)h.register_operation_cancel(digest, revisions); }, "CancelOperation"},
  };
  for (const auto& [call, kind] : cases) {
    call(host);
    ASSERT_FALSE(host.kinds.empty());
    EXPECT_EQ(host.kinds.back(), kind);
  }
}

ObservationReadRequestV2 request(const char* json) {
  auto value = norvane_domain::json::parse(json);
  EXPECT_TRUE(value);
  auto read = codec::from_value<ObservationReadRequestV2>(*value);
  EXPECT_TRUE(read) << read.error().message;
  return *read;
}

TEST(HostAuthority, ObservationReadsRegisterByTheirViewWithTheWholeRequestDigested) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"analysis","query":{"view":"routing","limit":5}}})",
       "GetSessionTimelineV2"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"query":["savings_summary"],"view":"analysis"}})",
       "GetValueV2"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"switches","query":{}}})", nullptr},
      {R"(["norvane.observation.query/v2",["search",{"text":"a"}],true])", "SearchSessionContentV2"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"plan_trust_replay","query":{}}})",
       "ReadPlanTrustReplayV1"},
  };
  for (const auto& [json, kind] : cases) {
    SCOPED_TRACE(json);
    auto read = norvane_domain::json::parse(json);
    auto parsed = codec::from_value<ObservationReadRequestV2>(*read);
    if (kind == nullptr) {
      EXPECT_FALSE(parsed);  // "switches" is an analysis, not an intent view
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error().message;
    RecordingHost host;
    ASSERT_TRUE(host.register_observation(*parsed, revisions));
    EXPECT_EQ(host.kinds.back(), kind);
    EXPECT_EQ(host.digests.back(), CanonicalDigest::of(codec::to_value(*parsed)));
  }
  RecordingHost host;
  auto unreadable = request(R"({"schema":"norvane.observation.query/v2","intent":{"view":"analysis","query":{}}})");
  EXPECT_EQ(host.register_observation(unreadable, revisions).error(), "OBSERVATION_REQUEST_INVALID");
  EXPECT_TRUE(host.kinds.empty());
}

TEST(HostAuthority, CreatedInputsAndSubscriptionCallbackCandidates) {
  RecordingHost host;
  auto token = host.register_agent_token_input(SecretText(std::string(32768, 't')));
  ASSERT_TRUE(token);
  EXPECT_EQ(token->candidate_ref.size(), 93u);
  EXPECT_TRUE(token->candidate_ref.starts_with("candidate/native/agent-token-"));
  EXPECT_EQ(token->candidate_revision, 1u);
  auto model = host.register_model_input(SecretText("k"));
  ASSERT_TRUE(model);
  EXPECT_NE(model->candidate_ref, token->candidate_ref);
  EXPECT_EQ(host.register_model_input(SecretText(std::string(32769, 'k'))).error(), "PROTECTED_INPUT_INVALID");
  EXPECT_EQ(host.register_model_input(SecretText("")).error(), "PROTECTED_INPUT_INVALID");
  host.authority = false;
  EXPECT_EQ(host.register_model_input(SecretText("k")).error(), "PROTECTED_INPUT_INVALID");
  host.authority = true;
  EXPECT_EQ(host.inputs.size(), 2u);

  const std::string id(64, 'a');
  EXPECT_TRUE(host.register_subscription_callback_input({"candidate/subscription-login/" + id, 1}, SecretText("c")));
  for (const ComputeCandidateRefV2& refused : std::vector<ComputeCandidateRefV2>{
           {"candidate/subscription-login/" + id, 2}, {"candidate/subscription-login" + id, 1}, {"   ", 1}}) {
    EXPECT_EQ(host.register_subscription_callback_input(refused, SecretText("c")).error(), "PROTECTED_INPUT_INVALID");
  }
  EXPECT_EQ(host.inputs.size(), 3u);
}

}  // namespace
}  // namespace norvane_product_session::authority
