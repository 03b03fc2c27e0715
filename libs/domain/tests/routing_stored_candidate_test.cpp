/*
 * Tests how routing candidates, protocol choices and groups move between a compact stored form and
 * the full form used in a plan. Building derives adapters, paths and digests from stored facts,
 * validating checks a full candidate in numbered steps, and freezing drops what can be derived
 * again. A stored record that builds should therefore come back equal after a freeze. Most cases
 * are tables: a helper makes a valid sample, a row alters it, and the outcome is compared as text.
 * A change to the target or the profiles needs fresh digests before validation, or the digest
 * steps refuse first.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"
#include "norvane/domain/routing/stored.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

namespace norvane_domain::routing {
namespace {

namespace gw = gateway_execution;
namespace sc = stored_capability;
using compute::registry::BillingClass;
using compute::registry::UpstreamProtocol;
using testing::check_value_rows;
using AuthFact = gw::GatewayCriticalFactV1<gw::GatewayAuthenticationSemanticsV1>;

// Steps 1 to 16 of the candidate check share this text with a refused build or freeze of a
// protocol choice. A failing row cannot show which step refused, so its change should leave the
// other steps satisfied.
const std::string not_closed_text = "compiled AgentPlan candidate is not closed";
// In these tables this text belongs to step 17, which is what lets a row with two faults prove
// that an earlier step wins.
const std::string reasoning_invalid_text = "compiled AgentPlan exact reasoning is invalid";
using testing::stored_choice;
using testing::stored_digest;
using testing::stored_endpoint;
using testing::stored_sample;

AttemptOwnedCandidateV1 built_sample() {
  // A fatal assertion needs a function returning void, so a failed build is recorded without
  // stopping and an empty candidate is returned. Callers that depend on a good sample check it
  // themselves.
  auto built = stored_sample().build_for_plan();
  EXPECT_TRUE(built);
  return built ? *built : AttemptOwnedCandidateV1{};
}

// The derived digests made true again after a change to what they cover.
void stored_redigest(AttemptOwnedCandidateV1& candidate) {
  // Each digest is taken over the JSON value of its member, so a change to the target or the
  // profiles makes it stale. Call this after the last such change: steps 6 and 7 compare these
  // digests and would otherwise refuse before the step a row is aimed at.
  candidate.operational_target_digest =
      change::CanonicalDigest::of(json::codec::to_value(candidate.operational_target));
  candidate.protocol_profile_digest =
      change::CanonicalDigest::of(json::codec::to_value(candidate.protocol_profiles));
}

// Turns both outcomes into one string, so that a table can hold success and failure in the same
// column.
std::string stored_outcome(const std::expected<void, CompiledPlanError>& result) {
  return result ? "ok" : result.error().display();
}

// Rows over texts built in the test, which a row of views could not keep alive.
struct StoredTextRow {
  std::string input;
  // Either the JSON that is written back after reading the input, or the reader's message starting
  // with "error: ".
  std::string expected;
};

// Reads each input as T and writes it again, so one comparison covers accepted forms, defaults,
// member order in the output and error texts. The input is added to a failure because the rows
// have no names.
template <class T>
void check_stored_rows(const std::vector<StoredTextRow>& rows) {
  for (const auto& row : rows)
    EXPECT_EQ(testing::from_value_written<T>(row.input), row.expected) << row.input;
}

// Counts the top-level members of the written object. An optional that is left out lowers the
// count, while one written as null does not, which is how the two candidate forms are told apart
// below.
std::size_t stored_member_count(const auto& record) {
  const json::Value value = json::codec::to_value(record);
  return value.as_object().size();
}

// The number that starts a row's label is the step its change is aimed at. The unchanged sample
// must pass first, since otherwise the refusals below would prove nothing.
TEST(AttemptOwnedCandidate, ClosureCheckRunsItsStepsInOrder) {
  ASSERT_EQ(stored_outcome(built_sample().validate()), "ok");
  using Change = std::function<void(AttemptOwnedCandidateV1&)>;
  // Makes a consistent free candidate: the offer repeats the candidate's own offer_ref and has a
  // revision above zero. Neither the target nor the profiles change, so no new digests are needed.
  // Rows that want a broken offer overwrite a member after this call.
  const auto free_offer = [](AttemptOwnedCandidateV1& c) {
    c.billing_class = BillingClass::free;
    c.free_offer = MaterializedFreeOfferRefV1{"free-1", 1, c.offer_ref, compute::registry::FreeAccess::direct,
                                              stored_digest("free")};
  };
  // Removes the authentication and the pool together, because a paid candidate with bearer
  // authentication is refused without a pool. The authentication lies inside a profile, so the
  // profile digest has to be taken again.
  const auto unauthenticated = [](AttemptOwnedCandidateV1& c) {
    c.protocol_profiles[0].connector.authentication = AuthFact::exact(gw::None{});
    c.credential_pool_id.reset();
    stored_redigest(c);
  };
  // A model sent upstream as "m" and spoken to natively as "m-native".
  const auto renamed = [](AttemptOwnedCandidateV1& c) {
    // The profile's capability repeats the native model, so it is changed along with
    // native_transport_model. What remains is a difference between the upstream name and the
    // native name, the subject of step 9.
    c.upstream_model_id = "m";
    c.native_transport_model = "m-native";
    c.protocol_profiles[0].capability.native_model = "m-native";
    stored_redigest(c);
  };
  // The renaming comes last because it also renews the digests, and the target digest must cover
  // the loopback target set just before. Run the other way round, the row would fail at step 6 and
  // say nothing about model names.
  const auto bridged = [&](AttemptOwnedCandidateV1& c) {
    c.connector_runtime = compute::registry::ConnectorRuntimeKind::cpa_bridge;
    c.operational_target = gw::ManagedSidecarLoopback{"http://127.0.0.1:8317/v1/responses", 1, 1};
    renamed(c);
  };
  const struct {
    // Limits are tried on both sides. For the destination, the prefix "compute-target/" has 15
    // bytes, so 241 more letters give 256 and pass, while 242 give 257 and are refused.
    const char* step;
    Change change;
    // A reference is enough here: the two shared texts live at namespace scope, and a temporary
    // string made from "ok" lives as long as the array, because brace initialization of an
    // aggregate extends it.
    const std::string& expected;
  } rows[] = {
      {"1 binding id of 256 bytes", [](auto& c) { c.binding_id = std::string(256, 'b'); }, "ok"},
      {"1 binding id of 257 bytes", [](auto& c) { c.binding_id = std::string(257, 'b'); }, not_closed_text},
      {"1 empty binding id", [](auto& c) { c.binding_id = ""; }, not_closed_text},
      {"1 two slashes", [](auto& c) { c.source_id = "a//b"; }, not_closed_text},
      {"1 two dots", [](auto& c) { c.offer_ref = "a..b"; }, not_closed_text},
      {"1 a blank", [](auto& c) { c.connector_id = "a b"; }, not_closed_text},
      {"1 a non-ASCII letter", [](auto& c) { c.protocol_endpoint_id = "\xc3\xa9"; }, not_closed_text},
      {"1 the adapter, last of ten", [](auto& c) { c.adapter_ref = ""; }, not_closed_text},
      {"2 upstream model with outer white space", [](auto& c) { c.upstream_model_id = " model-1"; },
       not_closed_text},
      {"2 native model empty", [](auto& c) { c.native_transport_model = ""; }, not_closed_text},
      {"3 binding revision 0", [](auto& c) { c.binding_revision = 0; }, not_closed_text},
      {"3 adapter revision 0", [](auto& c) { c.adapter_revision = 0; }, not_closed_text},
      {"4 billed unknown", [](auto& c) { c.billing_class = BillingClass::unknown; }, not_closed_text},
      {"5 target not for the endpoint",
       [](auto& c) { c.endpoint = "https://other.example.com/v1/responses"; }, not_closed_text},
      {"6 target digest in upper case",
       [](auto& c) {
         // Keeps the same digest value and changes the case of its hex digits, so the refusal
         // shows that the text must match exactly and not just the bytes it stands for.
         std::string text = c.operational_target_digest.text();
         // The cast to unsigned char is required because toupper is undefined for negative values
         // other than EOF.
         for (auto& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         // The loop also raised the seven characters of the prefix. Putting them back leaves the
         // case of the digits as the one difference.
         text.replace(0, 7, "sha256:");
         // The unchecked constructor keeps the text as given, so a digest can be made here that
         // would not come from hashing.
         c.operational_target_digest = change::CanonicalDigest::from_unchecked_text(text);
       },
       not_closed_text},
      {"7 profile digest of something else", [](auto& c) { c.protocol_profile_digest = stored_digest("x"); },
       not_closed_text},
      {"8 no profiles",
       [](auto& c) {
         // An empty list has a digest too. Renewing it lets step 7 pass, so the refusal comes from
         // the missing profiles.
         c.protocol_profiles.clear();
         stored_redigest(c);
       },
       not_closed_text},
      {"9 native model differs in case",
       [](auto& c) {
         // Both native names change together and the upstream name stays, which leaves a mismatch
         // between upstream and native as the one fault.
         c.native_transport_model = "Model-1";
         c.protocol_profiles[0].capability.native_model = "Model-1";
         stored_redigest(c);
       },
       not_closed_text},
      {"9 a bridge may speak another model name", bridged, "ok"},
      {"9 a native connector may not", renamed, not_closed_text},
      {"10 digest of empty input", [](auto& c) { c.offer_evidence_digest = stored_digest(""); },
       not_closed_text},
      {"10 digest text malformed",
       [](auto& c) {
         c.capability_evidence_digest = change::CanonicalDigest::from_unchecked_text("sha256:x");
       },
       not_closed_text},
      {"11 no credentials", [](auto& c) { c.credential_refs.clear(); }, not_closed_text},
      {"11 64 credentials",
       [](auto& c) {
         // The names run from credential/0 to credential/63 and are all different, so the rule
         // against repeats stays out of the way and 64 is shown to be an accepted size.
         c.credential_refs.clear();
         for (int i = 0; i < 64; ++i) c.credential_refs.push_back("credential/" + std::to_string(i));
       },
       "ok"},
      {"11 65 credentials",
       [](auto& c) {
         // One more than the row above, again with distinct names, so the refusal is due to the
         // count.
         c.credential_refs.clear();
         for (int i = 0; i < 65; ++i) c.credential_refs.push_back("credential/" + std::to_string(i));
       },
       not_closed_text},
      {"11 a repeated credential",
       [](auto& c) {
         // The two equal names are not neighbours, so a check that compares adjacent entries would
         // miss them.
         c.credential_refs = {"a", "b", "a"};
       },
       not_closed_text},
      {"11 a credential with two dots", [](auto& c) { c.credential_refs = {"a..b"}; }, not_closed_text},
      {"12 destination is the bare prefix", [](auto& c) { c.credential_destination_ref = "compute-target/"; },
       "ok"},
      {"12 destination of another prefix",
       [](auto& c) { c.credential_destination_ref = "compute-targets/a"; }, not_closed_text},
      {"12 destination of 257 bytes",
       [](auto& c) { c.credential_destination_ref = "compute-target/" + std::string(242, 'a'); },
       not_closed_text},
      {"12 destination of 256 bytes",
       [](auto& c) { c.credential_destination_ref = "compute-target/" + std::string(241, 'a'); }, "ok"},
      {"13 bad pool", [](auto& c) { c.credential_pool_id = "pool one"; }, not_closed_text},
      {"14 a repeated ingress protocol",
       [](auto& c) {
         // A copy of a valid profile is itself valid, and its digest is renewed, so what is left
         // to refuse is the second profile for the same ingress protocol.
         c.protocol_profiles.push_back(c.protocol_profiles[0]);
         stored_redigest(c);
       },
       not_closed_text},
      {"14 the profile's own check",
       [](auto& c) {
         // Profiles built from the sample choice carry connector revision "3", as the build test
         // below shows. With the digest renewed, the altered value gets past step 7 and is left to
         // the check of the profile itself.
         c.protocol_profiles[0].connector.connector_revision = "4";
         stored_redigest(c);
       },
       not_closed_text},
      {"15 paid, bearer, no pool", [](auto& c) { c.credential_pool_id.reset(); }, not_closed_text},
      {"15 free, bearer, no pool",
       [&](auto& c) {
         // Paid with bearer authentication and no pool is refused in the row above. The same
         // candidate passes when it is free with direct access, so the pool rule depends on
         // billing as well as authentication.
         free_offer(c);
         c.credential_pool_id.reset();
       },
       "ok"},
      {"15 no authentication, no pool", unauthenticated, "ok"},
      {"15 unknown authentication, no pool",
       [&](auto& c) {
         // The helper clears the pool and renews the digests, but the authentication is then
         // overwritten, so the digests have to be taken a second time.
         unauthenticated(c);
         // Unknown is not treated as no authentication: the row above passes without a pool and
         // this one does not.
         c.protocol_profiles[0].connector.authentication = AuthFact::unknown();
         stored_redigest(c);
       },
       not_closed_text},
      {"16 free with its offer", free_offer, "ok"},
      {"16 free without offer", [](auto& c) { c.billing_class = BillingClass::free; }, not_closed_text},
      {"16 paid with an offer",
       [&](auto& c) {
         // The order matters, because the helper sets the billing class to free and would undo an
         // earlier assignment of paid.
         free_offer(c);
         c.billing_class = BillingClass::paid;
       },
       not_closed_text},
      {"16 offer of another offer ref",
       [&](auto& c) {
         // The helper copies the candidate's offer_ref into the offer, so the mismatch must be
         // written after it.
         free_offer(c);
         c.free_offer->offer_ref = "offer/2";
       },
       not_closed_text},
      {"16 offer revision 0",
       [&](auto& c) {
         free_offer(c);
         c.free_offer->free_offer_revision = 0;
       },
       not_closed_text},
      {"16 offer id with two slashes",
       [&](auto& c) {
         free_offer(c);
         c.free_offer->free_offer_id = "a//b";
       },
       not_closed_text},
      {"16 offer evidence of empty input",
       [&](auto& c) {
         free_offer(c);
         c.free_offer->evidence_digest = stored_digest("");
       },
       not_closed_text},
      {"16 key required without pool",
       [&](auto& c) {
         // Without authentication a missing pool is acceptable to step 15. The refusal therefore
         // comes from the offer, whose access asks for a key that no pool can supply. The next row
         // keeps the pool and passes with the same access.
         unauthenticated(c);
         free_offer(c);
         c.free_offer->access = compute::registry::FreeAccess::api_key_required;
       },
       not_closed_text},
      {"16 key required with a pool",
       [&](auto& c) {
         free_offer(c);
         c.free_offer->access = compute::registry::FreeAccess::api_key_required;
       },
       "ok"},
      {"17 reasoning parameter not an identifier",
       [](auto& c) { std::get<reasoning::BudgetControl>(c.exact_reasoning).parameter = "budget tokens"; },
       reasoning_invalid_text},
      {"17 reasoning after an earlier failure",
       [](auto& c) {
         // Two faults at once: the reasoning parameter would fail step 17 and the zero revision
         // fails step 3. Getting the text of the earlier step shows that the check ends at its
         // first failure.
         std::get<reasoning::BudgetControl>(c.exact_reasoning).parameter = "budget tokens";
         c.connector_revision = 0;
       },
       not_closed_text},
  };
  for (const auto& row : rows) {
    // Each row starts from a fresh sample, so changes do not add up and rows can be moved or
    // removed freely.
    auto candidate = built_sample();
    row.change(candidate);
    EXPECT_EQ(stored_outcome(candidate.validate()), row.expected) << row.step;
  }
}

TEST(AttemptOwnedCandidate, WritesTheOptionalsOnlyWhenPresent) {
  // This full form leaves absent optionals out, unlike the stored form, which writes them as null.
  // A candidate with none of the three has 34 members, and setting all three gives 37.
  auto candidate = built_sample();
  candidate.credential_pool_id.reset();
  EXPECT_EQ(stored_member_count(candidate), 34u);
  const std::string written = json::codec::to_compact(candidate);
  // The start and the end of the text pin the order of the members as well as their presence,
  // since the text is compared as written.
  EXPECT_TRUE(
      written.starts_with(R"({"binding_id":"binding-1","binding_revision":1,"binding_digest":"sha256:)"))
      << written;
  EXPECT_TRUE(written.ends_with(
      R"("credential_refs":["credential/a"],"exact_reasoning":{"kind":"budget","parameter":"budget_tokens","tokens":8192,"render_mode":"explicit_native"}})"))
      << written;
  // The values need not pass validation, because this test writes the candidate without checking
  // it. The offer even has a default digest.
  candidate.credential_pool_id = "pool";
  candidate.credential_destination_ref = "compute-target/a";
  candidate.free_offer = MaterializedFreeOfferRefV1{"f", 1, "o", compute::registry::FreeAccess::direct, {}};
  EXPECT_EQ(stored_member_count(candidate), 37u);
}

// ----- Stored protocol choice -----

using ChoiceChange = std::function<void(StoredProtocolChoiceV1&)>;

// A native target is half of a pair: a choice that has it without a credential_profile_identity,
// or the identity without the target, does not build.
gw::GatewayNativeProfileTargetV2 stored_native_target() {
  return {gw::UserConfiguredNative{stored_endpoint}, "compute-target/x"};
}

// The outcomes show how the adapter is picked. With a native target its identity is used, with a
// dialect alone the standard JSON adapter, and otherwise "adapter/native/" plus the upstream
// protocol and "@1". A dialect and the standard identity must agree: each is refused when paired
// with something else.
TEST(StoredProtocolChoice, BuildClosesTheChoiceAndDerivesTheProfile) {
  const auto dialect = [](StoredProtocolChoiceV1& c) {
    c.responses_dialect = gw::ResponsesDialectV1::standard_json;
  };
  // The returned function captures the name by value, because the parameter is gone by the time a
  // row calls it.
  const auto native = [](std::string identity) {
    return [identity](StoredProtocolChoiceV1& c) {
      c.native_target = stored_native_target();
      c.credential_profile_identity = identity;
    };
  };
  // A key header joins the forbidden forward headers unless it is already there. The comparison is
  // by exact text: "x-api-key" adds nothing, while "X-Api-Key" is appended as a third entry.
  const auto key_header = [](std::string name) {
    return [name](StoredProtocolChoiceV1& c) {
      c.connector.authentication = AuthFact::exact(gw::ApiKeyHeader{name});
    };
  };
  // Sets the connector's side of the choice. The path id combines both sides, so messages here
  // gives "responses-to-messages" while the ingress stays responses.
  const auto upstream = [](UpstreamProtocol protocol) {
    return [protocol](StoredProtocolChoiceV1& c) { c.connector.upstream_protocol = protocol; };
  };
  // Applies two changes in the order given, for rows in which one setting is judged together with
  // another.
  const auto both = [](ChoiceChange first, ChoiceChange second) {
    return [first, second](StoredProtocolChoiceV1& c) {
      first(c);
      second(c);
    };
  };
  const struct {
    const char* name;
    ChoiceChange change;
    // "path_id adapter_revision forbidden,headers" or the failure
    std::string expected;
  } rows[] = {
      {"plain", [](auto&) {}, "responses-to-responses adapter/native/responses@1 authorization,x-api-key"},
      {"to messages", upstream(UpstreamProtocol::messages),
       "responses-to-messages adapter/native/messages@1 authorization,x-api-key"},
      {"to chat completions", upstream(UpstreamProtocol::chat_completions),
       "responses-to-chat-completions adapter/native/chat-completions@1 authorization,x-api-key"},
      {"from chat completions", [](auto& c) { c.ingress_protocol = UpstreamProtocol::chat_completions; },
       "chat-completions-to-responses adapter/native/responses@1 authorization,x-api-key"},
      {"native target without identity", [](auto& c) { c.native_target = stored_native_target(); },
       not_closed_text},
      {"identity without native target", [](auto& c) { c.credential_profile_identity = "profile/x@1"; },
       not_closed_text},
      {"native target with identity", native("profile/x@1"),
       "responses-to-responses profile/x@1 authorization,x-api-key"},
      {"dialect alone", dialect,
       "responses-to-responses adapter.standard-responses-json.v1@1 authorization,x-api-key"},
      {"dialect on chat completions", both(dialect, upstream(UpstreamProtocol::chat_completions)),
       not_closed_text},
      {"dialect with its identity", both(dialect, native("adapter.standard-responses-json.v1@1")),
       "responses-to-responses adapter.standard-responses-json.v1@1 authorization,x-api-key"},
      {"dialect with another identity", both(dialect, native("profile/x@1")), not_closed_text},
      {"standard identity without dialect", native("adapter.standard-responses-json.v1@1"), not_closed_text},
      {"key header x-api-key", key_header("x-api-key"),
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key"},
      {"key header authorization", key_header("authorization"),
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key"},
      {"key header in other case", key_header("X-Api-Key"),
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key,X-Api-Key"},
      {"key header of its own", key_header("api-key"),
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key,api-key"},
      {"no authentication", [](auto& c) { c.connector.authentication = AuthFact::exact(gw::None{}); },
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key"},
      {"unknown authentication", [](auto& c) { c.connector.authentication = AuthFact::unknown(); },
       "responses-to-responses adapter/native/responses@1 authorization,x-api-key"},
  };
  for (const auto& row : rows) {
    auto choice = stored_choice();
    row.change(choice);
    const auto profile = choice.build();
    // A refused build leaves its error text as the outcome, so the same comparison serves both
    // kinds of row.
    std::string outcome = profile ? "" : profile.error().display();
    if (profile) {
      outcome = profile->path_id + " " + profile->adapter_revision + " ";
      // The value is reached through a pointer that is null when the headers are not exact, so it
      // has to be checked before the loop reads it.
      const auto* headers = profile->connector.headers.value();
      ASSERT_NE(headers, nullptr) << row.name;
      for (const auto& header : headers->forbidden_forward_headers) outcome += header + ",";
      // Drops the comma after the last header. This relies on at least one header being listed, as
      // otherwise it would remove the blank after the adapter.
      outcome.pop_back();
    }
    EXPECT_EQ(outcome, row.expected) << row.name;
  }
}

// Uses an ingress protocol that differs from the connector's, so a build that took the wrong one
// of the two would be noticed.
TEST(StoredProtocolChoice, BuildFillsTheProfileFromConstantsAndStoredFacts) {
  auto choice = stored_choice();
  choice.ingress_protocol = UpstreamProtocol::messages;
  choice.follow_request_reasoning = true;
  // Given out of alphabetical order on purpose of the check: the expected text below lists x-b
  // before x-a, so the build must keep the stored order.
  choice.connector.required_headers = {{"x-b", "2"}, {"x-a", "1"}};
  const auto profile = choice.build();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->follow_request_reasoning);
  EXPECT_EQ(profile->ingress_protocol, UpstreamProtocol::messages);
  // These three revisions are not members of the stored choice, so the build has to supply them
  // itself.
  EXPECT_EQ(profile->schema_version, "norvane.candidate-protocol-profile/v1");
  EXPECT_EQ(profile->serializer_revision, "norvane-target-json/v1");
  EXPECT_EQ(profile->decoder_revision, "norvane-native-response/v1");
  // Compiled for the connector's protocol, not the ingress one.
  EXPECT_EQ(profile->capability, choice.capability.compile(UpstreamProtocol::responses));
  // Compares the whole connector as text. The content type, the forbidden headers and the error
  // rules appear here although the stored connector was not given them in this test.
  EXPECT_EQ(
      json::codec::to_compact(profile->connector),
      R"({"schema_version":"norvane.connector-profile/v1","provider_id":"provider","endpoint_id":"endpoint",)"
      R"("entitlement_id":"entitlement","connector_id":"conn","connector_revision":"3",)"
      R"("upstream_protocol":"responses","request_path":"/v1/responses",)"
      R"("authentication":{"state":"exact","value":{"kind":"bearer"}},)"
      R"("headers":{"state":"exact","value":{"content_type":"application/json",)"
      R"("required_headers":[["x-b","2"],["x-a","1"]],"forbidden_forward_headers":["authorization","x-api-key"]}},)"
      R"("errors":{"state":"exact","value":{"http_status_typed":true,"sse_error_typed":true,"retry_after_header":"retry-after"}}})");
}

// The first change in a row acts on the choice before it is built, the second on the finished
// profile. The second can therefore make profiles that no build returns, which shows what freezing
// drops, replaces or refuses.
TEST(StoredProtocolChoice, FreezeKeepsWhatBuildCannotMake) {
  using ProfileChange = std::function<void(gw::GatewayCandidateProtocolProfileV1&)>;
  // The change passed in must leave a choice that builds, because the result is dereferenced at
  // once.
  const auto built = [](ChoiceChange change) {
    auto choice = stored_choice();
    change(choice);
    return *choice.build();
  };
  const struct {
    const char* name;
    ChoiceChange choice;
    ProfileChange profile;
    // "adapter_revision after a new build, identity, dialect" or the failure
    std::string expected;
  } rows[] = {
      {"native adapter", [](auto&) {}, [](auto&) {}, "adapter/native/responses@1 - -"},
      {"an adapter of its own is dropped without target", [](auto&) {},
       [](auto& p) { p.adapter_revision = "profile/y@2"; }, "adapter/native/responses@1 - -"},
      {"a native target keeps its adapter",
       [](auto& c) {
         // Both halves are set together, as the build requires. With a target present, freezing
         // keeps the adapter as the identity, whereas the row above loses its own adapter for want
         // of a target.
         c.native_target = stored_native_target();
         c.credential_profile_identity = "profile/x@1";
       },
       [](auto&) {}, "profile/x@1 profile/x@1 -"},
      {"standard adapter", [](auto& c) { c.responses_dialect = gw::ResponsesDialectV1::standard_json; },
       [](auto&) {}, "adapter.standard-responses-json.v1@1 - standard_json"},
      {"standard adapter on messages", [](auto&) {},
       [](auto& p) {
         // The standard adapter stands for the JSON dialect, which goes with the responses
         // protocol. On messages there is no choice that would build back to this profile, so
         // freezing refuses it.
         p.adapter_revision = "adapter.standard-responses-json.v1@1";
         p.connector.upstream_protocol = UpstreamProtocol::messages;
       },
       not_closed_text},
      {"unknown header rules", [](auto&) {},
       [](auto& p) {
         // The stored connector keeps the required headers, and an unknown fact has none to give,
         // so freezing fails instead of storing an empty list.
         p.connector.headers = gw::GatewayCriticalFactV1<gw::GatewayHeaderSemanticsV1>::unknown();
       },
       not_closed_text},
      {"unknown error rules are lost", [](auto&) {},
       [](auto& p) {
         // The stored choice has no place for error rules. Freezing accepts the loss, and the next
         // build puts the usual rules back.
         p.connector.errors = gw::GatewayCriticalFactV1<gw::GatewayErrorSemanticsV1>::unknown();
       },
       "adapter/native/responses@1 - -"},
  };
  for (const auto& row : rows) {
    auto profile = built(row.choice);
    row.profile(profile);
    const auto frozen = StoredProtocolChoiceV1::freeze(profile);
    std::string outcome = frozen ? "" : frozen.error().display();
    if (frozen) {
      // The outcome is read from a second build, so a row tests what a plan would get after
      // storage and not just what was stored.
      const auto rebuilt = frozen->build();
      ASSERT_TRUE(rebuilt) << row.name;
      outcome =
          rebuilt->adapter_revision + " " + frozen->credential_profile_identity.value_or("-") + " " +
          (frozen->responses_dialect
               ? std::string(json::codec::Codec<gw::ResponsesDialectV1>::text(*frozen->responses_dialect))
               : std::string("-"));
      // Compares with a profile that was built and never altered, which proves that the error
      // rules come from the build and not from the frozen profile.
      EXPECT_EQ(rebuilt->connector.errors, built(row.choice).connector.errors) << row.name;
    }
    EXPECT_EQ(outcome, row.expected) << row.name;
  }

  // What freeze keeps comes back whole.
  auto choice = stored_choice();
  // Sets values that differ from the defaults, so a member forgotten by freeze would make the
  // comparison fail. The dialect stays unset, because with this identity the choice would not
  // build.
  choice.follow_request_reasoning = true;
  choice.ingress_protocol = UpstreamProtocol::chat_completions;
  choice.connector.required_headers = {{"x-a", "1"}};
  choice.connector.authentication = AuthFact::exact(gw::ApiKeyHeader{"api-key"});
  choice.native_target = stored_native_target();
  choice.credential_profile_identity = "profile/x@1";
  // An expected compared with a plain value is equal only if it holds a value, so this line also
  // checks that freezing succeeded.
  EXPECT_EQ(StoredProtocolChoiceV1::freeze(*choice.build()), choice);
}

// Reading is looser than writing. Object members may come in any order, and the flag, the target,
// the identity and the dialect may be missing. Writing leaves out a false flag and an absent
// dialect but writes the target and the identity as null.
TEST(StoredProtocolChoice, Forms) {
  const std::string capability = json::codec::to_compact(stored_choice().capability);
  const std::string connector = json::codec::to_compact(stored_choice().connector);
  const std::string tail = R"("capability":)" + capability + R"(,"connector":)" + connector;
  const std::string plain = R"({"ingress_protocol":"responses",)" + tail +
                            R"(,"native_target":null,"credential_profile_identity":null})";
  // Six elements without brackets, so that rows can add more. The array form may stop here, as the
  // dialect in seventh place is optional. Five elements are too few and eight too many.
  const std::string positional = R"(false,"responses",)" + capability + "," + connector + ",null,null";
  check_stored_rows<StoredProtocolChoiceV1>({
      {R"({"ingress_protocol":"responses",)" + tail + "}", plain},
      {R"({"follow_request_reasoning":false,"native_target":null,"responses_dialect":null,"ingress_protocol":"responses",)" +
           tail + "}",
       plain},
      {R"({"follow_request_reasoning":true,"ingress_protocol":"responses",)" + tail + "}",
       R"({"follow_request_reasoning":true,"ingress_protocol":"responses",)" + tail +
           R"(,"native_target":null,"credential_profile_identity":null})"},
      {R"({"ingress_protocol":"responses","responses_dialect":"standard_json",)" + tail + "}",
       R"({"ingress_protocol":"responses",)" + tail +
           R"(,"native_target":null,"credential_profile_identity":null,"responses_dialect":"standard_json"})"},
      {R"({"follow_request_reasoning":null,"ingress_protocol":"responses",)" + tail + "}",
       "error: invalid type: null, expected a boolean"},
      {R"({"ingress_protocol":"responses","capability":)" + capability + "}",
       "error: missing field `connector`"},
      {R"({"ingress_protocol":"responses","x":1,)" + tail + "}",
       "error: unknown field `x`, expected one of `follow_request_reasoning`, `ingress_protocol`, "
       "`capability`, "
       "`connector`, `native_target`, `credential_profile_identity`, `responses_dialect`"},
      {"[" + positional + "]", plain},
      {"[" + positional + R"(,"standard_json"])",
       R"({"ingress_protocol":"responses",)" + tail +
           R"(,"native_target":null,"credential_profile_identity":null,"responses_dialect":"standard_json"})"},
      {"[" + positional + ",null]", plain},
      {R"([false,"responses",)" + capability + "," + connector + ",null]",
       "error: invalid length 5, expected struct StoredProtocolChoiceV1 with 7 elements"},
      {"[" + positional + ",null,null]", "error: invalid length 8, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct StoredProtocolChoiceV1"},
  });
}

// ----- Stored candidate -----

TEST(StoredCandidate, BuildDerivesDigestsAndAdapter) {
  const struct {
    UpstreamProtocol protocol;
    const char* adapter;
  } rows[] = {{UpstreamProtocol::responses, "adapter/native/responses"},
              {UpstreamProtocol::chat_completions, "adapter/native/chat-completions"},
              {UpstreamProtocol::messages, "adapter/native/messages"}};
  for (const auto& row : rows) {
    auto stored = stored_sample();
    // The adapter follows the candidate's own upstream protocol. The stored choices keep their
    // connector as it was, so these builds also show that the two protocols are not compared at
    // this stage.
    stored.upstream_protocol = row.protocol;
    const auto built = stored.build_for_plan();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->adapter_ref, row.adapter);
    EXPECT_EQ(built->adapter_revision, 1u);
  }

  auto stored = stored_sample();
  // Neither an empty protocol list nor a malformed digest stops the build. Judging such values is
  // left to validate, so a successful build does not mean a valid candidate.
  stored.protocols.clear();
  stored.binding_digest = change::CanonicalDigest::from_unchecked_text("not a digest");
  const auto built = stored.build_for_plan();
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->protocol_profiles.empty());
  // The digest for a candidate without profiles is fixed as text, so a change in how an empty list
  // is hashed shows up here.
  EXPECT_EQ(built->protocol_profile_digest.text(),
            "sha256:4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
  EXPECT_EQ(built->binding_digest.text(), "not a digest");
  // Recomputes the digest from hand-written JSON, which ties it to the written form of the target,
  // including its "kind" member.
  EXPECT_EQ(
      built->operational_target_digest.text(),
      change::CanonicalDigest::of(
          json::parse(R"({"kind":"user_configured_native","uri":")" + stored_endpoint + R"("})").value())
          .text());
}

TEST(StoredCandidate, BuildStopsAtTheFirstChoiceThatFails) {
  // The faulty choice stands between two good ones, so a build that looked just at the first or
  // the last would wrongly succeed.
  auto stored = stored_sample();
  auto failing = stored_choice();
  failing.ingress_protocol = UpstreamProtocol::messages;
  failing.credential_profile_identity = "profile/x@1";  // without its native target
  stored.protocols = {stored_choice(), failing, stored_choice()};
  const auto built = stored.build_for_plan();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().display(), not_closed_text);
}

TEST(StoredCandidate, FreezeAndBuildGiveTheSameCandidate) {
  // The second choice has another ingress protocol, because validation refuses two profiles for
  // the same one. Its dialect is allowed since the sample connector speaks responses.
  auto stored = stored_sample();
  auto second = stored_choice();
  second.ingress_protocol = UpstreamProtocol::messages;
  second.follow_request_reasoning = true;
  second.responses_dialect = gw::ResponsesDialectV1::standard_json;
  stored.protocols.push_back(second);
  stored.credential_destination_ref = "compute-target/a";
  const auto built = stored.build_for_plan();
  ASSERT_TRUE(built);
  // Checked before freezing, so that the round trip is shown for a candidate that is really valid.
  ASSERT_EQ(stored_outcome(built->validate()), "ok");
  const auto frozen = StoredCandidateV1::freeze_validated(*built);
  ASSERT_TRUE(frozen);
  // Both directions are compared: the frozen record equals the one that was stored, and building
  // it again gives the same full candidate.
  EXPECT_EQ(*frozen, stored);
  EXPECT_EQ(frozen->build_for_plan(), built);

  // Freezing assumes nothing of the candidate: derived members are dropped unread.
  auto unchecked = AttemptOwnedCandidateV1{};
  unchecked.adapter_ref = "//";
  unchecked.protocol_profile_digest = change::CanonicalDigest::from_unchecked_text("");
  EXPECT_TRUE(StoredCandidateV1::freeze_validated(unchecked));
  auto unknown_headers = *built;
  // The fault is put in the second profile, so the refusal shows that a single profile that cannot
  // be stored fails the whole candidate.
  unknown_headers.protocol_profiles[1].connector.headers =
      gw::GatewayCriticalFactV1<gw::GatewayHeaderSemanticsV1>::unknown();
  ASSERT_FALSE(StoredCandidateV1::freeze_validated(unknown_headers));
}

// Every combination of protocols, dialect, native target, authentication and reasoning flag that builds.
std::vector<StoredProtocolChoiceV1> stored_generated_choices() {
  constexpr UpstreamProtocol protocols[] = {UpstreamProtocol::responses, UpstreamProtocol::chat_completions,
                                            UpstreamProtocol::messages};
  const AuthFact authentications[] = {AuthFact::exact(gw::Bearer{}),
                                      AuthFact::exact(gw::ApiKeyHeader{"api-key"}),
                                      AuthFact::exact(gw::None{}), AuthFact::unknown()};
  std::vector<StoredProtocolChoiceV1> choices;
  for (const auto ingress : protocols) {
    for (const auto upstream : protocols) {
      // The four values combine two settings: odd ones have a native target, and those from 2 up
      // have the dialect. Value 3 has both and so needs the standard adapter as its identity,
      // while 1 uses an identity of its own.
      for (int adapter = 0; adapter < 4; ++adapter) {
        for (const auto& authentication : authentications) {
          auto choice = stored_choice();
          choice.ingress_protocol = ingress;
          choice.connector.upstream_protocol = upstream;
          choice.connector.authentication = authentication;
          // The current size serves as a running number, which makes each choice different from
          // the others even where the remaining settings agree.
          choice.connector.required_headers = {{"x-n", std::to_string(choices.size())}};
          // The flag alternates instead of doubling the list. Choices are added in fours, one for
          // each authentication, so bearer and none get false while the key header and unknown get
          // true.
          choice.follow_request_reasoning = choices.size() % 2 == 1;
          if (adapter % 2 == 1) {
            choice.native_target = stored_native_target();
            choice.credential_profile_identity =
                adapter == 1 ? "profile/x@1" : std::string(standard_responses_adapter);
          }
          if (adapter >= 2) {
            // The dialect builds for an upstream of responses and not for the other two, so these
            // are skipped. Nothing is added, and the running number does not move.
            if (upstream != UpstreamProtocol::responses) continue;
            choice.responses_dialect = gw::ResponsesDialectV1::standard_json;
          }
          choices.push_back(std::move(choice));
        }
      }
    }
  }
  return choices;
}

TEST(StoredCandidate, GeneratedRecordsSurviveBuildFreezeBuild) {
  const auto choices = stored_generated_choices();
  // Each of 3 ingress protocols has 3 upstreams with 2 plain adapter forms, plus 2 dialect forms
  // for responses: 3 * 8 * 4 = 96. A wrong skip in the generator changes this count.
  ASSERT_EQ(choices.size(), 3u * (3u * 2u + 2u) * 4u);
  StoredGroupV1 group{CustomGroup{}, ExplicitOrder{}, {}, {}};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto stored = stored_sample();
    stored.binding_id = "binding-" + std::to_string(i);
    stored.upstream_protocol = choices[i].connector.upstream_protocol;
    // Pairs each choice with the one 7 places on, wrapping at the end: number 95 goes with 6. The
    // two may share an ingress protocol, as 0 and 7 do, which validate would refuse, but this test
    // just builds and freezes.
    stored.protocols = {choices[i], choices[(i + 7) % choices.size()]};
    const auto built = stored.build_for_plan();
    ASSERT_TRUE(built) << i;
    const auto frozen = StoredCandidateV1::freeze_validated(*built);
    ASSERT_TRUE(frozen) << i;
    EXPECT_EQ(*frozen, stored) << i;
    EXPECT_EQ(frozen->build_for_plan(), built) << i;
    // Moved last, because the comparisons above still need the stored record.
    group.candidates.push_back(std::move(stored));
  }
  const auto built = group.build();
  ASSERT_TRUE(built);
  const auto frozen = StoredGroupV1::freeze(*built);
  ASSERT_TRUE(frozen);
  // The group now holds all 96 candidates, so this repeats the round trip through the group's own
  // build and freeze and also checks their order.
  EXPECT_EQ(*frozen, group);
  EXPECT_EQ(frozen->build(), built);
}

TEST(StoredCandidate, Forms) {
  auto stored = stored_sample();
  // With no protocols the record ends in "[]", which has no comma inside. The shortened array
  // below depends on that.
  stored.protocols.clear();
  stored.credential_pool_id.reset();
  // All 33 members are counted although the pool is unset, since this form writes absent optionals
  // as null.
  EXPECT_EQ(stored_member_count(stored), 33u);
  const std::string written = json::codec::to_compact(stored);
  EXPECT_NE(written.find(R"("credential_destination_ref":null,"credential_pool_id":null,"free_offer":null,)"),
            std::string::npos)
      << written;

  const json::Value value = json::codec::to_value(stored);
  // The other input forms are put together from the record's own members in written order, so they
  // follow the record if its sample values change.
  std::string positional = "[";
  std::string without_free_offer = "{";
  for (const auto& member : value.as_object()) {
    const std::string member_text = json::to_compact(member.value());
    positional += member_text + ",";
    // Leaving this member out checks that a missing optional is read as absent and then written as
    // null again.
    if (member.key() != "free_offer") {
      without_free_offer += "\"" + std::string(member.key()) + "\":" + member_text + ",";
    }
  }
  // Each member was followed by a comma, so the last one is replaced by the closing bracket.
  positional.back() = ']';
  without_free_offer.back() = '}';
  // Reopens the written object and adds a member of the built form. It is refused as unknown, so a
  // derived value cannot slip into storage unnoticed.
  const std::string extra =
      written.substr(0, written.size() - 1) + R"(,"adapter_ref":"adapter/native/responses"})";
  // Cuts at the last comma, which removes exactly the final element and leaves 32. Unlike the
  // protocol choice, this record has no optional tail in its array form.
  const std::string short_array = positional.substr(0, positional.rfind(',')) + "]";
  const std::string long_array = positional.substr(0, positional.size() - 1) + ",null]";
  check_stored_rows<StoredCandidateV1>({
      {written, written},
      {without_free_offer, written},
      {positional, written},
      {extra,
       "error: unknown field `adapter_ref`, expected one of `binding_id`, `binding_revision`, "
       "`binding_digest`, "
       "`source_id`, `source_revision`, `source_identity_digest`, `connection_option_id`, `offer_ref`, "
       "`offer_revision`, `offer_evidence_digest`, `billing_class`, `model_configuration_id`, "
       "`model_configuration_revision`, `upstream_model_id`, `native_transport_model`, `capability_id`, "
       "`capability_revision`, `capability_evidence_digest`, `connector_id`, `connector_revision`, "
       "`endpoint_profile_id`, `endpoint_profile_revision`, `protocol_endpoint_id`, `endpoint`, "
       "`connector_runtime`, `operational_target`, `upstream_protocol`, `credential_refs`, "
       "`credential_destination_ref`, `credential_pool_id`, `free_offer`, `exact_reasoning`, `protocols`"},
      {short_array, "error: invalid length 32, expected struct StoredCandidateV1 with 33 elements"},
      {long_array, "error: invalid length 34, expected fewer elements in array"},
      {"null", "error: invalid type: null, expected struct StoredCandidateV1"},
  });
}

// ----- Stored groups -----

StoredGroupV1 stored_group() {
  // Two candidates with different binding ids, so that order can be checked and a fault can be
  // placed in either of them. The guard and the pinned rating both name "binding-1".
  auto second = stored_sample();
  second.binding_id = "binding-2";
  return {BranchGroup{3},
          CheapestWithRatingGuard{"binding-1", 5},
          {{"binding-1", {"cfg", 42, 7}}},
          {stored_sample(), second}};
}

TEST(StoredGroup, BuildAndFreezeMirrorEachOther) {
  const auto stored = stored_group();
  const auto built = stored.build();
  ASSERT_TRUE(built);
  // The id, the ordering evidence and the ratings pass through the build unchanged. The candidates
  // are the part that is converted.
  EXPECT_EQ(built->group_id, stored.group_id);
  EXPECT_EQ(built->ordering_evidence, stored.ordering_evidence);
  EXPECT_EQ(built->pinned_ratings, stored.pinned_ratings);
  ASSERT_EQ(built->candidates.size(), 2u);
  EXPECT_EQ(built->candidates[1].binding_id, "binding-2");
  const auto frozen = StoredGroupV1::freeze(*built);
  ASSERT_TRUE(frozen);
  EXPECT_EQ(*frozen, stored);
  EXPECT_EQ(frozen->build(), built);

  auto failing = stored_group();
  // A native target without its identity makes one choice unbuildable. The error passes through
  // candidate and group with its text unchanged.
  failing.candidates[0].protocols[0].native_target = stored_native_target();
  const auto refused = failing.build();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), not_closed_text);

  auto unfreezable = *built;
  // Uses the second candidate this time, so freezing has to get past a good one before it meets
  // the fault.
  unfreezable.candidates[1].protocol_profiles[0].connector.headers =
      gw::GatewayCriticalFactV1<gw::GatewayHeaderSemanticsV1>::unknown();
  ASSERT_FALSE(StoredGroupV1::freeze(unfreezable));
}

// All four members are required here, in the object form as well as the array form. Neither an
// empty array in place of the ratings nor a missing member is read as an empty map.
TEST(StoredGroup, Forms) {
  const StoredGroupV1 empty{FreeGroup{}, QualityFirst{}, {}, {}};
  const std::string written =
      R"({"group_id":"free","ordering_evidence":{"kind":"quality_first"},"pinned_ratings":{},"candidates":[]})";
  EXPECT_EQ(json::codec::to_compact(empty), written);
  // In the row with two ratings the input gives "b" before "a" and writes "b" as an array. The
  // output lists "a" first and spells both out as objects, so the written form does not depend on
  // how the input was arranged.
  check_value_rows<StoredGroupV1>({
      {R"({"candidates":[],"pinned_ratings":{},"ordering_evidence":{"kind":"quality_first"},"group_id":"free"})",
       written},
      {R"(["free",["quality_first"],{},[]])", written},
      {R"({"group_id":{"branch":2},"ordering_evidence":{"kind":"explicit_order"},"pinned_ratings":{"b":["m",9,1],"a":{"model_configuration_id":"m","overall_score_tenths":8,"rating_count":0}},"candidates":[]})",
       R"({"group_id":{"branch":2},"ordering_evidence":{"kind":"explicit_order"},"pinned_ratings":{"a":{"model_configuration_id":"m","overall_score_tenths":8,"rating_count":0},"b":{"model_configuration_id":"m","overall_score_tenths":9,"rating_count":1}},"candidates":[]})"},
      {R"({"group_id":"free","ordering_evidence":{"kind":"quality_first"},"pinned_ratings":{},"candidates":[],"x":1})",
       "error: unknown field `x`, expected one of `group_id`, `ordering_evidence`, `pinned_ratings`, "
       "`candidates`"},
      {R"({"group_id":"free","ordering_evidence":{"kind":"quality_first"},"candidates":[]})",
       "error: missing field `pinned_ratings`"},
      {R"(["free",["quality_first"],{}])",
       "error: invalid length 3, expected struct StoredGroupV1 with 4 elements"},
      {R"(["free",["quality_first"],{},[],[]])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"group_id":"free","ordering_evidence":{"kind":"quality_first"},"pinned_ratings":[],"candidates":[]})",
       "error: invalid type: sequence, expected a map"},
      {"1", "error: invalid type: integer `1`, expected struct StoredGroupV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing
