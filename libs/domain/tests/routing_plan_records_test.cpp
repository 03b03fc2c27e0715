/*
 * Pins how the routing plan records move between JSON and C++: a row gives an input and either the
 * text the record is written back as or the error the reader reports. Inputs come as objects in
 * varying key order and as positional arrays, and both forms must end in the same output. Two
 * tests go past reading: one checks that routes differing by an explicit null compare and digest
 * alike, the other that validate_snapshot refuses versions and digests the reader lets through.
 * Many fixtures are cut from or appended to one good text, so the key order in that text matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/materialized_route.hpp"
#include "norvane/domain/routing/stored.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing {
namespace {

using testing::check_value_rows;
using testing::repeated;

// Spliced in as the classifier value, in the inputs and in the expected output alike. Its keys
// must therefore stay in the order the writer uses, or the round-trip rows stop matching.
constexpr std::string_view records_classifier_text = R"({"revision":"r","mode":{"kind":"local_rules"},"user_keywords":[]})";

TEST(RequestOwnedRoute, Forms) {
  // Used as input and as expected output, which fixes the written key order with strategy first.
  // It omits native_protocol and judgment because the writer drops both when they hold nothing.
  const std::string classified = std::string(R"({"strategy":"classified","classifier":)") + std::string(records_classifier_text) +
                                 R"(,"reselect_on_user_message":true,"simple_groups":["economy"],)"
                                 R"("complex_groups":["primary",{"branch":2}]})";
  const std::string ordered = R"({"strategy":"ordered","cost_policy":"strict_free","ordered_groups":[]})";
  const std::string branches =
      std::string(R"({"strategy":"branches","classifier":)") + std::string(records_classifier_text) +
      R"(,"branches":[],"default_branch_id":"b","reselect_on_user_message":false})";
  // Puts the tag last, so the reader has to hold the other members back until it knows which
  // variant they belong to. The two explicit nulls are accepted here and vanish from the output.
  const std::string tail_first = std::string(R"({"classifier":)") + std::string(records_classifier_text) +
                                 R"(,"reselect_on_user_message":true,"simple_groups":["economy"],)"
                                 R"("complex_groups":["primary",{"branch":2}],"native_protocol":null,)"
                                 R"("judgment":null,"strategy":"classified"})";
  // The positional form is the tag followed by the variant's members in declared order. Optional
  // members keep their slot as null: native_protocol, classifier, judgment, the reselect flag,
  // then the two group lists, six in all.
  const std::string classified_array = std::string(R"(["classified",null,)") + std::string(records_classifier_text) +
                                       R"(,null,true,["economy"],["primary",{"branch":2}]])";
  const std::string branches_array =
      std::string(R"(["branches",null,)") + std::string(records_classifier_text) + R"(,[],"b",false])";
  // Drops the closing brace and appends one more member. A null judgment is fine for classified,
  // but branches has no such field, so even null is refused.
  const std::string branches_with_judgment = branches.substr(0, branches.size() - 1) + R"(,"judgment":null})";
  // Empty group lists are present, which leaves the reselect flag as the one required member
  // missing; it has no default.
  const std::string classified_without_reselect = std::string(R"({"strategy":"classified","classifier":)") +
                                                  std::string(records_classifier_text) +
                                                  R"(,"simple_groups":[],"complex_groups":[]})";
  // Lengths in the tagged-array errors leave out the tag: ["ordered","strict_free"] reports length
  // 1 against 2 elements, and one value too many reports length 3. Too few and too many have
  // different wording. A plain enum value such as cost_policy may also be written as a one-key
  // object holding null or {}, and it comes back as the bare string. An empty array gives the same
  // missing strategy error as an empty object.
  check_value_rows<RequestOwnedRouteV1>({
      {classified, classified},
      {tail_first, classified},
      {classified_array, classified},
      {branches, branches},
      {branches_array, branches},
      {ordered, ordered},
      {R"({"ordered_groups":[],"cost_policy":{"strict_free":null},"strategy":"ordered"})", ordered},
      {R"({"ordered_groups":[],"cost_policy":{"strict_free":{}},"strategy":"ordered"})", ordered},
      {R"(["ordered","strict_free",[]])", ordered},
      {R"(["ordered","strict_free"])",
       "error: invalid length 1, expected struct variant RequestOwnedRouteV1::Ordered with 2 elements"},
      {R"(["ordered","strict_free",[],1])", "error: invalid length 3, expected 2 elements in sequence"},
      {R"(["classified"])",
       "error: invalid length 0, expected struct variant RequestOwnedRouteV1::Classified with 6 elements"},
      {R"(["branches"])",
       "error: invalid length 0, expected struct variant RequestOwnedRouteV1::Branches with 5 elements"},
      {"[]", "error: missing field `strategy`"},
      {"{}", "error: missing field `strategy`"},
      {R"({"strategy":"Ordered"})", "error: unknown variant `Ordered`, expected one of `branches`, `classified`, `ordered`"},
      {R"({"strategy":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"("ordered")", "error: invalid type: string \"ordered\", expected internally tagged enum RequestOwnedRouteV1"},
      {"null", "error: invalid type: null, expected internally tagged enum RequestOwnedRouteV1"},
      {R"({"strategy":"ordered","cost_policy":"Strict_free","ordered_groups":[]})",
       "error: unknown variant `Strict_free`, expected `api_equivalent` or `strict_free`"},
      {branches_with_judgment,
       "error: unknown field `judgment`, expected one of `native_protocol`, `classifier`, `branches`, "
       "`default_branch_id`, `reselect_on_user_message`"},
      {classified_without_reselect, "error: missing field `reselect_on_user_message`"},
      {R"({"strategy":"ordered","cost_policy":"api_equivalent","ordered_groups":null})",
       "error: invalid type: null, expected a sequence"},
  });
}

// A stored digest must not depend on whether a client spelled out an empty native_protocol, so
// both spellings have to give one record and one digest.
TEST(RequestOwnedRoute, NullProtocolDigestsAsAbsent) {
  const std::string without = std::string(R"({"strategy":"branches","classifier":)") + std::string(records_classifier_text) +
                              R"(,"branches":[],"default_branch_id":"b","reselect_on_user_message":true})";
  const std::string with_null = std::string(R"({"native_protocol":null,"strategy":"branches","classifier":)") +
                                std::string(records_classifier_text) +
                                R"(,"branches":[],"default_branch_id":"b","reselect_on_user_message":true})";
  auto first = json::codec::from_value<RequestOwnedRouteV1>(testing::parsed(without));
  auto second = json::codec::from_value<RequestOwnedRouteV1>(testing::parsed(with_null));
  // Both reads must succeed before the results are dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The digest is taken from the rewritten value and not from the input text. Reading and writing
  // back is what removes the null, so digesting the two input texts directly would not test the
  // same thing.
  EXPECT_EQ(change::CanonicalDigest::of(json::codec::to_value(*first)),
            change::CanonicalDigest::of(json::codec::to_value(*second)));
}

// A well-formed digest: the prefix and 64 lowercase hex digits, made from 32 copies of a two-digit
// pair.
const std::string plan_digest = "sha256:" + repeated("ab", 32);

// Builds a complete object in which just the first version and the last digest vary, so a
// validation failure can be traced to an argument. The arguments are inserted without JSON
// escaping; pass no quotes, backslashes or control characters.
std::string fact_refs_text(std::string_view version, std::string_view digest) {
  const std::string v(version);
  const std::string d(digest);
  return R"({"connector_registry_version":")" + v + R"(","connector_registry_digest":")" + plan_digest +
         R"(","model_data_bundle_version":"m","model_data_digest":")" + plan_digest +
         R"(","capability_slice_version":"c","capability_slice_digest":")" + plan_digest +
         R"(","ratings_slice_version":"r","ratings_slice_digest":")" + plan_digest +
         R"(","free_offers_slice_version":"f","free_offers_slice_digest":")" + plan_digest +
         R"(","inventory_revision":0,"inventory_digest":")" + d + R"(","price_tracking":"follow_latest"})";
}

// This record has no tag, so array lengths count from the first element: ["v1"] is length 1 of 13.
TEST(AgentPlanFactRefs, Forms) {
  const std::string refs = fact_refs_text("v1", plan_digest);
  const std::string array = R"(["v1",")" + plan_digest + R"(","m",")" + plan_digest + R"(","c",")" + plan_digest +
                            R"(","r",")" + plan_digest + R"(","f",")" + plan_digest + R"(",0,")" + plan_digest +
                            R"(","follow_latest"])";
  const std::string fourteen = refs.substr(0, refs.size() - 1) + R"(,"extra":1})";
  // The cut starts at the comma before price_tracking, which keeps the remainder valid JSON. It
  // relies on that key being the last one.
  const std::string without_tracking = refs.substr(0, refs.find(R"(,"price_tracking")")) + "}";
  // An uppercase prefix with a one-letter body still reads and writes back unchanged. Reading
  // checks the shape alone; the digest format is left to validate_snapshot.
  const std::string unchecked = fact_refs_text("v1", "SHA256:x");
  check_value_rows<AgentPlanFactRefsV1>({
      {refs, refs},
      {array, refs},
      {unchecked, unchecked},
      {fourteen, "error: unknown field `extra`, expected one of `connector_registry_version`, "
                 "`connector_registry_digest`, `model_data_bundle_version`, `model_data_digest`, "
                 "`capability_slice_version`, `capability_slice_digest`, `ratings_slice_version`, "
                 "`ratings_slice_digest`, `free_offers_slice_version`, `free_offers_slice_digest`, "
                 "`inventory_revision`, `inventory_digest`, `price_tracking`"},
      {without_tracking, "error: missing field `price_tracking`"},
      {R"(["v1"])", "error: invalid length 1, expected struct AgentPlanFactRefsV1 with 13 elements"},
      {"1", "error: invalid type: integer `1`, expected struct AgentPlanFactRefsV1"},
  });
  check_value_rows<PriceTrackingMode>({
      {R"("follow_latest")", R"("follow_latest")"},
      {R"({"follow_latest":null})", R"("follow_latest")"},
      {R"("follow")", "error: unknown variant `follow`, expected `follow_latest`"},
  });
}

TEST(AgentPlanFactRefs, ValidateSnapshot) {
  // This digest has the correct format, so the row using it fails because of what it stands for
  // and not how it is spelled.
  const std::string empty_digest = change::CanonicalDigest::of_bytes(std::string_view()).text();
  // Versions may be 1 to 256 characters long: 256 passes, while 257 and the empty string fail. A
  // lone dot or slash passes, but doubling either one fails, as do a space and a non-ASCII letter.
  // Digests need lowercase hex and the full 64 digits, so 63 is too short.
  const struct {
    std::string version;
    std::string digest;
    bool valid;
  } rows[] = {
      {"v1.2:a/b_c-d", plan_digest, true},
      {repeated("a", 256), plan_digest, true},
      {".", plan_digest, true},
      {"/", plan_digest, true},
      {"", plan_digest, false},
      {repeated("a", 257), plan_digest, false},
      {"a//b", plan_digest, false},
      {"a..b", plan_digest, false},
      {"a b", plan_digest, false},
      {"caf\u00e9", plan_digest, false},
      {"v1", "sha256:" + repeated("AB", 32), false},
      {"v1", "sha256:" + repeated("a", 63), false},
      {"v1", empty_digest, false},
  };
  for (const auto& row : rows) {
    auto refs = json::codec::from_value<AgentPlanFactRefsV1>(testing::parsed(fact_refs_text(row.version, row.digest)));
    // Bad rows must still read successfully, which shows that the refusal comes from
    // validate_snapshot.
    ASSERT_TRUE(refs) << row.version;
    const auto result = refs->validate_snapshot();
    EXPECT_EQ(result.has_value(), row.valid) << row.version << " " << row.digest;
    // One message covers every refused row, so a caller cannot learn from it which field was at
    // fault.
    if (!result) {
      EXPECT_EQ(result.error().display(), "compiled AgentPlan fact reference is invalid");
    }
  }
  // The digest of no content is refused in every position, and the inventory revision is not looked at.
  auto refs = json::codec::from_value<AgentPlanFactRefsV1>(testing::parsed(fact_refs_text("v1", plan_digest)));
  ASSERT_TRUE(refs);
  EXPECT_EQ(refs->inventory_revision, 0u);
  // The unchanged record has to pass first. Otherwise the loops below would see failures that
  // their single change did not cause.
  EXPECT_TRUE(refs->validate_snapshot());
  // Walks the digest fields through member pointers and spoils one per pass on a fresh copy. A new
  // digest field has to be added to this list by hand to be covered.
  for (auto member : {&AgentPlanFactRefsV1::connector_registry_digest, &AgentPlanFactRefsV1::model_data_digest,
                      &AgentPlanFactRefsV1::capability_slice_digest, &AgentPlanFactRefsV1::ratings_slice_digest,
                      &AgentPlanFactRefsV1::free_offers_slice_digest, &AgentPlanFactRefsV1::inventory_digest}) {
    auto changed = *refs;
    changed.*member = change::CanonicalDigest::from_unchecked_text(empty_digest);
    EXPECT_FALSE(changed.validate_snapshot());
  }
  // Leaves out connector_registry_version, which the rows above already vary through the first
  // argument of fact_refs_text.
  for (auto member : {&AgentPlanFactRefsV1::model_data_bundle_version, &AgentPlanFactRefsV1::capability_slice_version,
                      &AgentPlanFactRefsV1::ratings_slice_version, &AgentPlanFactRefsV1::free_offers_slice_version}) {
    auto changed = *refs;
    changed.*member = "a..b";
    EXPECT_FALSE(changed.validate_snapshot());
  }
}

TEST(MaterializedFreeOfferRef, Forms) {
  const std::string offer = R"({"free_offer_id":"o","free_offer_revision":2,"offer_ref":"r","access":"direct",)"
                            R"("evidence_digest":"e"})";
  // A null evidence_digest and an absent one are both refused, but with different errors: the
  // first is a type error, the second a missing field.
  check_value_rows<MaterializedFreeOfferRefV1>({
      {offer, offer},
      {R"(["o",2,"r","direct","e"])", offer},
      {R"({"evidence_digest":"e","access":"direct","offer_ref":"r","free_offer_revision":2,"free_offer_id":"o"})",
       offer},
      {R"(["o",2,"r","direct"])", "error: invalid length 4, expected struct MaterializedFreeOfferRefV1 with 5 elements"},
      {R"({"free_offer_id":"o","free_offer_revision":2,"offer_ref":"r","access":"api_key_required",)"
       R"("evidence_digest":null})",
       "error: invalid type: null, expected a string"},
      {R"({"free_offer_id":"o","free_offer_revision":2,"offer_ref":"r","access":"direct"})",
       "error: missing field `evidence_digest`"},
      {"null", "error: invalid type: null, expected struct MaterializedFreeOfferRefV1"},
  });
}

TEST(StoredConnectorFacts, Forms) {
  // Keep required_headers as the last key. The variants below cut the text at that key and would
  // lose whatever followed it.
  const std::string facts = R"({"provider_id":"p","endpoint_id":"e","entitlement_id":"n","connector_id":"c",)"
                            R"("connector_revision":"1","upstream_protocol":"messages","request_path":"/v1/messages",)"
                            R"("authentication":{"state":"exact","value":{"kind":"bearer"}},)"
                            R"("content_type":"application/json","required_headers":[["a","1"],["b","2"]]})";
  const std::string empty_headers = facts.substr(0, facts.find(R"("required_headers")")) + R"("required_headers":[]})";
  const std::string array = R"(["p","e","n","c","1","messages","/v1/messages",{"state":"exact","value":)"
                            R"({"kind":"bearer"}},"application/json",[["a","1"],["b","2"]]])";
  const std::string without_headers = facts.substr(0, facts.find(R"(,"required_headers")")) + "}";
  // Keeps the text before required_headers, then writes the key again with the given JSON value
  // and closes the object.
  const auto with_headers = [&](std::string_view headers) {
    return facts.substr(0, facts.find(R"("required_headers")")) + R"("required_headers":)" + std::string(headers) +
           "}";
  };
  // Headers are name and value pairs, so an entry of one string and an entry of three are both
  // refused, each with its actual length in the message.
  const std::string one_string = with_headers(R"([["a"]])");
  const std::string three_strings = with_headers(R"([["a","1","x"]])");
  // Five later members are missing too, yet the expected error is the wrong type of
  // connector_revision: a bad value is reported before the check for absent fields.
  const std::string numeric_revision = R"({"provider_id":"p","endpoint_id":"e","entitlement_id":"n",)"
                                       R"("connector_id":"c","connector_revision":1})";
  const std::string extra = facts.substr(0, facts.size() - 1) + R"(,"x":null})";
  // Untagged arrays word the overlong case differently from tagged ones: 11 values for 10 members
  // ask for fewer elements in array, whereas 9 values name the struct and its size.
  check_value_rows<StoredConnectorFactsV1>({
      {facts, facts},
      {array, facts},
      {empty_headers, empty_headers},
      {without_headers, "error: missing field `required_headers`"},
      {one_string, "error: invalid length 1, expected a tuple of size 2"},
      {three_strings, "error: invalid length 3, expected a tuple of size 2"},
      {numeric_revision, "error: invalid type: integer `1`, expected a string"},
      {extra, "error: unknown field `x`, expected one of `provider_id`, `endpoint_id`, `entitlement_id`, "
              "`connector_id`, `connector_revision`, `upstream_protocol`, `request_path`, `authentication`, "
              "`content_type`, `required_headers`"},
      {R"(["p","e","n","c","1","messages","/v1/messages",{"state":"unknown"},"application/json"])",
       "error: invalid length 9, expected struct StoredConnectorFactsV1 with 10 elements"},
      {R"(["p","e","n","c","1","messages","/v1/messages",{"state":"unknown"},"application/json",[],1])",
       "error: invalid length 11, expected fewer elements in array"},
      {R"("p")", "error: invalid type: string \"p\", expected struct StoredConnectorFactsV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing
