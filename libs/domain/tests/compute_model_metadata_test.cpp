/*
 * Pins how the metadata enumerations, structs and maps are decoded from JSON and written back, by
 * comparing exact text. A row pairs an input with either the text written after decoding or an
 * "error: ..." message, so member order, null handling and error wording are all part of the
 * contract. Enumerations go through check_vocabulary, the other types through check_value_rows.
 * For the larger structs one full sample is the base: edited replaces, adds or removes members of
 * it, and positional turns its leading members into an array. The tests share nothing but constant
 * samples, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "metadata_rows.hpp"
#include "norvane/domain/compute/model_metadata.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::model_metadata {
namespace {

using testing::check_value_rows;
using testing::edited;
using testing::from_value_written;
using testing::positional;

// The names in declaration order; all of them read as strings and as one-member objects in one list and
// are written back as strings; a name outside them is refused with the listed names.
template <class E>
void check_vocabulary(std::vector<std::string_view> names, std::string_view stranger,
                      std::string_view listed) {
  // The whole vectors are compared, so a name that is added, dropped or moved in the declaration
  // fails here even when each name still decodes on its own.
  const auto declared = json::codec::Codec<E>::names();
  EXPECT_EQ(std::vector<std::string_view>(declared.begin(), declared.end()), names);
  // Two JSON lists are built side by side: strings is the expected output with plain names, mixed
  // is the input that alternates both accepted forms. For `model` and `provider`, mixed is
  // [{"model":null},"provider"] and strings is ["model","provider"].
  std::string strings;
  std::string mixed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The name goes between the quotes without escaping, so this helper suits names that hold no
    // quote or backslash.
    const std::string quoted = "\"" + std::string(names[i]) + "\"";
    // The opening bracket comes from the first pass of the loop, so the list of names must not be
    // empty; with no names the text would be a lone closing bracket.
    const std::string separator = i == 0 ? "[" : ",";
    strings += separator + quoted;
    // Even positions take the object form and odd ones the plain string. An enumeration with a
    // single name is therefore read here in its object form alone.
    mixed += separator + (i % 2 == 0 ? "{" + quoted + ":null}" : quoted);
  }
  strings += "]";
  mixed += "]";
  // Both forms must decode to the same value in the same place, and the writer must choose the
  // plain string whichever form was read.
  EXPECT_EQ(from_value_written<std::vector<E>>(mixed), strings);
  // A refusal comes back as text with an "error: " prefix, so it can be compared like any result.
  // The list of names is passed in ready made because its wording depends on the count: one name
  // stands alone, two are joined by "or", and three or more follow "one of".
  EXPECT_EQ(from_value_written<E>("\"" + std::string(stranger) + "\""),
            "error: unknown variant `" + std::string(stranger) + "`, expected " + std::string(listed));
}

// Several of the strangers are near misses of a real name, differing in case or separator, to show
// that matching does no folding. When a name is added to an enumeration, its vector and its
// message here must both change, in the same position.
TEST(MetadataVocabulary, EveryEnumerationReadsItsNamesExactly) {
  check_vocabulary<MetadataCapabilityStateV1>(
      {"supported", "unsupported", "conditional", "unknown", "not_applicable"}, "Supported",
      "one of `supported`, `unsupported`, `conditional`, `unknown`, `not_applicable`");
  // The declared order is not alphabetical: `conflict` stands before `known`. The message repeats
  // the declared order, so sorting the enumeration would change the error text as well.
  check_vocabulary<MetadataTokenStateV1>(
      {"conflict", "known", "unknown", "runtime_required", "shared_total_budget", "entitlement_dependent",
       "not_applicable"},
      "Known",
      "one of `conflict`, `known`, `unknown`, `runtime_required`, `shared_total_budget`, "
      "`entitlement_dependent`, `not_applicable`");
  check_vocabulary<MetadataCompletenessV1>({"complete", "partial", "missing", "not_applicable"}, "",
                                           "one of `complete`, `partial`, `missing`, `not_applicable`");
  // With two names the message drops "one of" and joins them with "or".
  check_vocabulary<MetadataCostHintStateV1>({"not_recorded", "recorded"}, "yes",
                                            "`not_recorded` or `recorded`");
  // A single name is listed bare, with neither "one of" nor "or".
  check_vocabulary<MetadataReasoningRenderingStateV1>({"not_applicable"}, "none", "`not_applicable`");
  // `supported` is a valid capability state but is refused here, so a state cannot be carried over
  // from one enumeration to the other by its text.
  check_vocabulary<MetadataExecutionFitStateV1>(
      {"native_text_representable", "unsupported", "not_applicable"}, "supported",
      "one of `native_text_representable`, `unsupported`, `not_applicable`");
  // These names are spelled with hyphens, unlike the underscores of the other enumerations. The
  // stranger `adapter_planning` differs from the first name in its separator alone and is still
  // refused.
  check_vocabulary<MetadataUsageScenarioV1>(
      {"adapter-planning", "context-limit-prefill", "cost-hint-display", "credential-setup-hint",
       "custom-api-endpoint-prefill", "custom-api-model-prefill", "lifecycle-warning", "model-directory",
       "model-discovery-setup", "output-limit-prefill", "provider-directory", "reasoning-capability-prefill",
       "reasoning-rendering-hint", "request-limit-prefill", "vision-capability-prefill"},
      "adapter_planning",
      "one of `adapter-planning`, `context-limit-prefill`, `cost-hint-display`, `credential-setup-hint`, "
      "`custom-api-endpoint-prefill`, `custom-api-model-prefill`, `lifecycle-warning`, `model-directory`, "
      "`model-discovery-setup`, `output-limit-prefill`, `provider-directory`, "
      "`reasoning-capability-prefill`, "
      "`reasoning-rendering-hint`, `request-limit-prefill`, `vision-capability-prefill`");
  // The stranger is the first name in capitals, which shows that case counts here too.
  check_vocabulary<MetadataAuthenticationHintV1>(
      {"api_key", "aws_sdk", "copilot", "external_process", "oauth_device_code", "oauth_external", "vertex"},
      "API_KEY",
      "one of `api_key`, `aws_sdk`, `copilot`, `external_process`, `oauth_device_code`, `oauth_external`, "
      "`vertex`");
  // `inferred` is the one basis that exists, so a record claiming `documented` fails to decode
  // instead of being taken as inferred.
  check_vocabulary<MetadataInferenceBasisV1>({"inferred"}, "documented", "`inferred`");
  check_vocabulary<MetadataInferenceRecordKindV1>({"model", "provider"}, "Model", "`model` or `provider`");
}

// In the object form the key names the variant and its value has to be null. The number of members
// is checked too: none and two give the same error, even when both keys are valid names.
TEST(MetadataVocabulary, OneMemberObjectForm) {
  // A bare null is an error and does not turn into `unknown`, so a caller that has no state must
  // write one of the names. A list holding a valid name is refused as well.
  check_value_rows<MetadataCapabilityStateV1>({
      {R"({"supported":null})", R"("supported")"},
      {R"({"Supported":null})",
       "error: unknown variant `Supported`, expected one of `supported`, `unsupported`, `conditional`, "
       "`unknown`, "
       "`not_applicable`"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"supported":null,"unknown":null})", "error: invalid value: map, expected map with a single key"},
      {R"({"supported":1})", "error: invalid type: integer `1`, expected unit"},
      {"null", "error: invalid type: null, expected string or map"},
      {R"(["supported"])", "error: invalid type: sequence, expected string or map"},
  });
}

// The two members that may be absent are treated differently on writing: a missing value comes out
// as null, while an empty candidates list is left out. Reading
// {"state":"known","value":0,"candidates":[]} therefore gives back a shorter text. Null is
// accepted for value but not for candidates. State and value are not checked against each other:
// `unknown` with 5 and `known` with null both decode.
TEST(MetadataTokenLimit, FormsPresenceAndNumbers) {
  // Numbers must be unsigned 64-bit integers. 18446744073709551615 is the largest accepted; one
  // more is parsed as floating point and refused by type, as is 1e3 although it is whole. In the
  // array form candidates may be dropped from the end, so two elements are enough, but one is too
  // few because value needs its slot even when null. An unknown key is reported ahead of the
  // missing state.
  check_value_rows<MetadataTokenLimitV1>({
      {R"({"state":"unknown"})", R"({"state":"unknown","value":null})"},
      {R"({"state":"known","value":0,"candidates":[]})", R"({"state":"known","value":0})"},
      {R"({"candidates":[7,7],"value":5,"state":"unknown"})",
       R"({"state":"unknown","value":5,"candidates":[7,7]})"},
      {R"({"state":{"conflict":null},"value":null,"candidates":[128000,200000]})",
       R"({"state":"conflict","value":null,"candidates":[128000,200000]})"},
      // A repeated key of the reply text has already collapsed to its last value.
      {R"({"state":"known","state":"unknown"})", R"({"state":"unknown","value":null})"},
      {R"(["known",200000])", R"({"state":"known","value":200000})"},
      {R"(["known",null,[1]])", R"({"state":"known","value":null,"candidates":[1]})"},
      {"[]", "error: invalid length 0, expected struct MetadataTokenLimitV1 with 3 elements"},
      {R"(["known"])", "error: invalid length 1, expected struct MetadataTokenLimitV1 with 3 elements"},
      {R"(["known",null,[1],2])", "error: invalid length 4, expected fewer elements in array"},
      {"{}", "error: missing field `state`"},
      {R"({"value":1,"extra":1})",
       "error: unknown field `extra`, expected one of `state`, `value`, `candidates`"},
      {"true", "error: invalid type: boolean `true`, expected struct MetadataTokenLimitV1"},
      {"null", "error: invalid type: null, expected struct MetadataTokenLimitV1"},
      {R"({"state":null})", "error: invalid type: null, expected string or map"},
      {R"({"state":"known","candidates":null})", "error: invalid type: null, expected a sequence"},
      {R"({"state":"known","value":5})", R"({"state":"known","value":5})"},
      {R"({"state":"known","value":18446744073709551615})",
       R"({"state":"known","value":18446744073709551615})"},
      {R"({"state":"known","value":18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"state":"known","value":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"state":"known","value":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"state":"known","value":1e3})", "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"state":"known","value":true})", "error: invalid type: boolean `true`, expected u64"},
      {R"({"state":"known","value":"5"})", "error: invalid type: string \"5\", expected u64"},
      {R"({"state":"known","candidates":[1,-2]})", "error: invalid value: integer `-2`, expected u64"},
      {R"({"state":"Known"})",
       "error: unknown variant `Known`, expected one of `conflict`, `known`, `unknown`, `runtime_required`, "
       "`shared_total_budget`, `entitlement_dependent`, `not_applicable`"},
  });
}

// A null reason and an absent one both decode to none, and none is written by leaving the key out.
// The value of a token limit behaves the other way and is written as null, so the two must not be
// given the same writer.
TEST(MetadataExecutionFit, ReasonIsLeftOutOnlyWhenNone) {
  // Because reason is last and may be left out, an array with the state alone is enough, yet the
  // message for an empty array still speaks of 2 elements. Three elements are refused even when
  // the second is null. `supported` belongs to another enumeration and fails here.
  check_value_rows<MetadataExecutionFitV1>({
      {"{}", "error: missing field `state`"},
      {R"({"extra":1})", "error: unknown field `extra`, expected `state` or `reason`"},
      {R"({"state":"native_text_representable","reason":null})", R"({"state":"native_text_representable"})"},
      {R"({"state":"unsupported","reason":""})", R"({"state":"unsupported","reason":""})"},
      {R"({"reason":"r","state":"unsupported"})", R"({"state":"unsupported","reason":"r"})"},
      {R"(["unsupported"])", R"({"state":"unsupported"})"},
      {R"(["not_applicable","r"])", R"({"state":"not_applicable","reason":"r"})"},
      {"[]", "error: invalid length 0, expected struct MetadataExecutionFitV1 with 2 elements"},
      {R"(["unsupported",null,1])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"state":"unsupported","reason":1})", "error: invalid type: integer `1`, expected a string"},
      {R"({"state":"supported"})",
       "error: unknown variant `supported`, expected one of `native_text_representable`, `unsupported`, "
       "`not_applicable`"},
  });
}

// The four keys are fixed and none has a default, so a missing hint is an error and is not read as
// `unknown`. The first missing key in declaration order is the one named.
TEST(MetadataCapabilityHints, EveryKeyIsRequiredAndWrittenInOrder) {
  // The first row gives the keys in reverse and expects them back in declaration order. Array
  // elements are matched by that same order: the third one, `conditional`, lands in tool. Moving a
  // member in the struct would silently change what an array means, and this row would catch it.
  check_value_rows<ModelCapabilityHintsV1>({
      {R"({"vision":"unknown","tool":{"supported":null},"streaming":"conditional","reasoning":"not_applicable"})",
       R"({"reasoning":"not_applicable","streaming":"conditional","tool":"supported","vision":"unknown"})"},
      {R"(["supported","unsupported","conditional","unknown"])",
       R"({"reasoning":"supported","streaming":"unsupported","tool":"conditional","vision":"unknown"})"},
      {"{}", "error: missing field `reasoning`"},
      {R"({"reasoning":"supported","streaming":"supported","vision":"supported"})",
       "error: missing field `tool`"},
      {R"(["supported","supported","supported"])",
       "error: invalid length 3, expected struct ModelCapabilityHintsV1 with 4 elements"},
      {R"({"Tool":"supported"})",
       "error: unknown field `Tool`, expected one of `reasoning`, `streaming`, `tool`, `vision`"},
      {R"({"reasoning":"Supported"})",
       "error: unknown variant `Supported`, expected one of `supported`, `unsupported`, `conditional`, "
       "`unknown`, "
       "`not_applicable`"},
  });
}

// Both tables hold completeness states under fixed keys and accept an object or an array with
// every slot filled.
TEST(MetadataCompleteness, ProviderAndModelTables) {
  // The four elements are all different, so any two slots that changed places would show in the
  // written text. Here the third element, `missing`, has to arrive under endpoint.
  check_value_rows<ProviderMetadataCompletenessV1>({
      {R"(["complete","partial","missing","not_applicable"])",
       R"({"authentication":"complete","discovery":"partial","endpoint":"missing","identity":"not_applicable"})"},
      {"{}", "error: missing field `authentication`"},
      {R"(["complete","partial","missing"])",
       "error: invalid length 3, expected struct ProviderMetadataCompletenessV1 with 4 elements"},
      {R"({"auth":"complete"})",
       "error: unknown field `auth`, expected one of `authentication`, `discovery`, `endpoint`, `identity`"},
  });
  // One full sample serves as the expected text and as the base of the inputs, so its keys must
  // stay in the order in which the writer puts them out.
  const std::string model = R"({"capabilities":"complete","cost":"partial","identity":"missing",)"
                            R"("lifecycle":"not_applicable","limits":"complete","modalities":"partial",)"
                            R"("reasoning_rendering":"missing"})";
  // Removing limits and cost together reports cost, since the search for missing members follows
  // the declaration and not the order of removal. The misspelled `costs` is added next to a valid
  // cost and still fails, so extra keys are never ignored here. Null is no state, so it is refused
  // for cost.
  check_value_rows<ModelMetadataCompletenessV1>({
      {positional(model, 7), model},
      {edited(model, {}, {"reasoning_rendering"}), "error: missing field `reasoning_rendering`"},
      {edited(model, {}, {"limits", "cost"}), "error: missing field `cost`"},
      {positional(model, 6),
       "error: invalid length 6, expected struct ModelMetadataCompletenessV1 with 7 elements"},
      {edited(model, {{"costs", R"("complete")"}}),
       "error: unknown field `costs`, expected one of `capabilities`, `cost`, `identity`, `lifecycle`, "
       "`limits`, "
       "`modalities`, `reasoning_rendering`"},
      {edited(model, {{"cost", "null"}}), "error: invalid type: null, expected string or map"},
  });
}

// Unlike the hints with their four fixed keys, this is an open map: any key is accepted and the
// values alone are checked against the enumeration. An empty map is valid and is written as one.
TEST(MetadataCapabilityStates, KeysAreWrittenInByteOrder) {
  // Keys come out sorted by their UTF-8 bytes, not by alphabet or by input order: `Z` is 5A, `z`
  // is 7A and `é` begins with C3, so they follow in that order. An array is refused, since a map
  // has no fixed slots to fill from positions.
  check_value_rows<MetadataCapabilityStatesV1>({
      {R"({"vision":"supported","audio":"unknown"})", R"({"audio":"unknown","vision":"supported"})"},
      {"{}", "{}"},
      {R"({"z":"unknown","é":{"conditional":null},"Z":"unknown","":"supported"})",
       R"({"":"supported","Z":"unknown","z":"unknown","é":"conditional"})"},
      {"null", "error: invalid type: null, expected a map"},
      {"[]", "error: invalid type: sequence, expected a map"},
      {R"({"a":"Supported"})",
       "error: unknown variant `Supported`, expected one of `supported`, `unsupported`, `conditional`, "
       "`unknown`, "
       "`not_applicable`"},
  });
}

// ----- Evidence and provenance -----

constexpr std::string_view evidence_source =
    R"({"source_key":"s1","authority":"maker","source_kind":"docs","locator":"https://example.test/a\"b",)"
    R"("collected_on":"2026-01-02","bytes_digest":"sha256:00","digest_state":"verified"})";

// A missing digest and a null one decode alike and are both written as null in the usual place, so
// readers of the output can count on seven keys. The sample's locator holds an escaped quote,
// which makes the first row check escaping on the way out as well.
TEST(MetadataEvidenceSource, DigestIsOptionalButAlwaysWritten) {
  // Replacing the value keeps the key where it was, between collected_on and digest_state, so this
  // text can stand as the exact expected output.
  const std::string without_digest = edited(evidence_source, {{"bytes_digest", "null"}});
  // The digest text is not checked for form: "abc" is held as read. In an array the null has to be
  // present, because digest_state comes after it and would otherwise move into the wrong slot.
  // Cutting the array to six loses digest_state, which is required.
  check_value_rows<MetadataEvidenceSourceV1>({
      {evidence_source, evidence_source},
      {edited(evidence_source, {}, {"bytes_digest"}), without_digest},
      {without_digest, without_digest},
      {edited(evidence_source, {{"bytes_digest", R"("abc")"}}),
       edited(evidence_source, {{"bytes_digest", R"("abc")"}})},
      {positional(without_digest, 7), without_digest},
      {positional(evidence_source, 6),
       "error: invalid length 6, expected struct MetadataEvidenceSourceV1 with 7 elements"},
      {edited(evidence_source, {{"bytes_digest", "5"}}),
       "error: invalid type: integer `5`, expected a string"},
      {edited(evidence_source, {}, {"digest_state"}), "error: missing field `digest_state`"},
      {"{}", "error: missing field `source_key`"},
      {edited(evidence_source, {{"digest", R"("x")"}}),
       "error: unknown field `digest`, expected one of `source_key`, `authority`, `source_kind`, `locator`, "
       "`collected_on`, `bytes_digest`, `digest_state`"},
  });
}

// All six members are required strings. Null is refused for profile_digest, unlike bytes_digest of
// an evidence source, where it means none.
TEST(MetadataClientRun, DigestsAreAnyString) {
  // The values are deliberately irregular: an upper-case digest, a tree that is not hexadecimal
  // and a result digest without an algorithm prefix. All must pass through unchanged, so code that
  // needs a well-formed digest has to check it after decoding.
  const std::string run =
      R"({"source_key":"run-1","profile_digest":"sha256:AB","repository_url":"https://git.test/c",)"
      R"("commit":"c0ffee","tree":"7ree","result_digest":"abc"})";
  check_value_rows<MetadataClientRunV1>({
      {run, run},
      {positional(run, 6), run},
      {positional(run, 5), "error: invalid length 5, expected struct MetadataClientRunV1 with 6 elements"},
      {edited(run, {{"result_digest", "5"}}), "error: invalid type: integer `5`, expected a string"},
      {edited(run, {{"profile_digest", "null"}}), "error: invalid type: null, expected a string"},
      {edited(run, {}, {"result_digest"}), "error: missing field `result_digest`"},
      {edited(run, {{"revision", R"("x")"}}),
       "error: unknown field `revision`, expected one of `source_key`, `profile_digest`, `repository_url`, "
       "`commit`, "
       "`tree`, `result_digest`"},
  });
}

// References and field provenance are decoded on their own here, with no surrounding record, so a
// source_key or rule_key that points at nothing is not an error at this stage.
TEST(MetadataProvenance, ReferencesAndFieldProvenance) {
  // The kind is held as free text: "other" is accepted and written back, so code that branches on
  // it must handle a value it does not know.
  check_value_rows<MetadataProvenanceRefV1>({
      {R"({"kind":"other","source_key":""})", R"({"kind":"other","source_key":""})"},
      {R"(["client-discovery-run","run-1"])", R"({"kind":"client-discovery-run","source_key":"run-1"})"},
      {R"({"kind":"evidence-source","source_key":"s1","source":"x"})",
       "error: unknown field `source`, expected `kind` or `source_key`"},
      {R"({"kind":"evidence-source"})", "error: missing field `source_key`"},
  });
  // When both members are missing, basis is named first because it is declared first. The basis
  // may be given in its object form and comes back as a plain string, while rule_key is plain
  // text.
  check_value_rows<MetadataFieldProvenanceV1>({
      {R"({"basis":"inferred"})", "error: missing field `rule_key`"},
      {"{}", "error: missing field `basis`"},
      {R"({"basis":{"inferred":null},"rule_key":"r"})", R"({"basis":"inferred","rule_key":"r"})"},
      {R"(["inferred","r"])", R"({"basis":"inferred","rule_key":"r"})"},
      {R"({"basis":"documented","rule_key":"r"})",
       "error: unknown variant `documented`, expected `inferred`"},
      {R"({"basis":"inferred","rule_key":"r","note":""})",
       "error: unknown field `note`, expected `basis` or `rule_key`"},
  });
  // Values may mix objects and two-element arrays within one map, and all are written as objects.
  // A dotted key such as `capability_hints.tool` is one plain string, not a nested path. In the
  // second row `b` is read first but written after `a`, and each key keeps its own rule: `b` still
  // carries r2.
  check_value_rows<MetadataFieldProvenanceMapV1>({
      {R"({"capability_hints.tool":["inferred","r2"],"context_tokens":{"basis":"inferred","rule_key":"r1"}})",
       R"({"capability_hints.tool":{"basis":"inferred","rule_key":"r2"},)"
       R"("context_tokens":{"basis":"inferred","rule_key":"r1"}})"},
      {R"({"b":["inferred","r2"],"a":["inferred","r1"]})",
       R"({"a":{"basis":"inferred","rule_key":"r1"},"b":{"basis":"inferred","rule_key":"r2"}})"},
      {"null", "error: invalid type: null, expected a map"},
  });
}

// An empty evidence_refs is a valid statement and is written as [], whereas a missing one is an
// error. This differs from the candidates of a token limit, which vanish when empty.
TEST(MetadataInferenceRule, EvidenceRefsAreRequiredButMayBeEmpty) {
  const std::string rule =
      R"({"rule_key":"r1","record_kind":"model","basis":"inferred","reason":"same family",)"
      R"("evidence_refs":[],"collected_on":"2026-01-02"})";
  // The references are a list and not a set: "s1" given twice is written twice, so anything that
  // counts sources must remove duplicates itself. A record_kind in object form comes back as a
  // plain string. An element of the wrong type fails the whole rule, and the message does not say
  // which element it was.
  check_value_rows<MetadataInferenceRuleV1>({
      {rule, rule},
      {edited(rule, {{"evidence_refs", R"(["s1","s1"])"}}),
       edited(rule, {{"evidence_refs", R"(["s1","s1"])"}})},
      {edited(rule, {{"record_kind", R"({"provider":null})"}}),
       edited(rule, {{"record_kind", R"("provider")"}})},
      {positional(rule, 6), rule},
      {edited(rule, {}, {"evidence_refs"}), "error: missing field `evidence_refs`"},
      {edited(rule, {{"evidence_refs", "[1]"}}), "error: invalid type: integer `1`, expected a string"},
      {edited(rule, {{"record_kind", R"("Model")"}}),
       "error: unknown variant `Model`, expected `model` or `provider`"},
      {edited(rule, {{"rule", R"("x")"}}),
       "error: unknown field `rule`, expected one of `rule_key`, `record_kind`, `basis`, `reason`, "
       "`evidence_refs`, "
       "`collected_on`"},
  });
}

// ----- Canonical models -----

constexpr std::string_view canonical_required =
    R"({"model_key":"m1","publisher":"maker","display_name":"Model One","canonical_identity":"maker/m1",)"
    R"("upstream_ids":["m1-2026"],"context_tokens":{"state":"known","value":200000},)"
    R"("context_variants":[{"upstream_id":"m1-2026","tokens":1000000,"condition":"beta header"}],)"
    R"("max_output_tokens":{"state":"unknown","value":null},"modalities":{"text":"supported","image":"unknown"},)"
    R"("capabilities":{},"reasoning":{"kind":"effort","profiles":["low","high"]},"identity_stability":"stable",)"
    R"("lifecycle":"active","source_stability_note":"","evidence_refs":["s1"]})";

// The text expected after reading canonical_required. Five top-level members are added as null,
// which takes the 15 given to 20, and reasoning gains a null default and note. In modalities,
// image moves ahead of text because map keys are sorted. The two constants have to be changed
// together.
constexpr std::string_view canonical_written =
    R"({"model_key":"m1","publisher":"maker","display_name":"Model One","canonical_identity":"maker/m1",)"
    R"("upstream_ids":["m1-2026"],"upstream_id_state":null,"context_tokens":{"state":"known","value":200000},)"
    R"("context_variants":[{"upstream_id":"m1-2026","tokens":1000000,"condition":"beta header"}],)"
    R"("max_input_tokens":null,"max_output_tokens":{"state":"unknown","value":null},"max_output_scope":null,)"
    R"("max_output_note":null,"modalities":{"image":"unknown","text":"supported"},"capabilities":{},)"
    R"("reasoning":{"kind":"effort","profiles":["low","high"],"default":null,"note":null},)"
    R"("identity_stability":"stable","lifecycle":"active","source_stability_note":"","evidence_refs":["s1"],)"
    R"("data_note":null})";

// Decoding fills in the optional members, and writing then names every one, so a text that has
// been written once stays the same when it is read and written again.
TEST(MetadataCanonicalModel, EveryKeyIsWrittenNullForNone) {
  // Gives each of the five optional top-level members a value. The zero for max_input_tokens
  // matters: it must come back as 0, which shows that none is not represented by zero.
  const std::string all_set = edited(canonical_written, {{"upstream_id_state", R"("pinned")"},
                                                         {"max_input_tokens", "0"},
                                                         {"max_output_scope", R"("per request")"},
                                                         {"max_output_note", R"("")"},
                                                         {"data_note", R"("n")"}});
  // An array needs all 20 slots: 19 fail although the last, data_note, would be null, because this
  // struct writes its empty members instead of dropping them. The 21-element input is made by
  // adding one member before the conversion. Empty lists and maps are accepted and stay empty, but
  // null in their place is refused, as it is for reasoning. With lifecycle and publisher both
  // gone, publisher is named because it is declared earlier.
  check_value_rows<MetadataCanonicalModelV1>({
      {canonical_required, canonical_written},
      {all_set, all_set},
      {positional(canonical_written, 20), canonical_written},
      {positional(all_set, 20), all_set},
      {edited(canonical_written, {{"upstream_ids", "[]"},
                                  {"context_variants", "[]"},
                                  {"evidence_refs", "[]"},
                                  {"modalities", "{}"}}),
       edited(canonical_written, {{"upstream_ids", "[]"},
                                  {"context_variants", "[]"},
                                  {"evidence_refs", "[]"},
                                  {"modalities", "{}"}})},
      {edited(canonical_written, {{"max_input_tokens", "18446744073709551615"}}),
       edited(canonical_written, {{"max_input_tokens", "18446744073709551615"}})},
      {positional(canonical_written, 19),
       "error: invalid length 19, expected struct MetadataCanonicalModelV1 with 20 elements"},
      {positional(edited(canonical_written, {{"extra", "null"}}), 21),
       "error: invalid length 21, expected fewer elements in array"},
      {edited(canonical_required, {}, {"lifecycle", "publisher"}), "error: missing field `publisher`"},
      {edited(canonical_required, {}, {"context_variants"}), "error: missing field `context_variants`"},
      {edited(canonical_required, {{"display_name", "null"}}),
       "error: invalid type: null, expected a string"},
      {edited(canonical_required, {{"max_input_tokens", "-1"}}),
       "error: invalid value: integer `-1`, expected u64"},
      {edited(canonical_required, {{"max_input_tokens", "1.5"}}),
       "error: invalid type: floating point `1.5`, expected u64"},
      {edited(canonical_required, {{"max_input_tokens", R"("1000")"}}),
       "error: invalid type: string \"1000\", expected u64"},
      {edited(canonical_required, {{"reasoning", "null"}}),
       "error: invalid type: null, expected struct MetadataReasoningHintV1"},
      {edited(canonical_required, {{"capabilities", "null"}}), "error: invalid type: null, expected a map"},
      {R"("m1")", "error: invalid type: string \"m1\", expected struct MetadataCanonicalModelV1"},
      {edited(canonical_required, {{"Model_key", R"("m")"}}),
       "error: unknown field `Model_key`, expected one of `model_key`, `publisher`, `display_name`, "
       "`canonical_identity`, `upstream_ids`, `upstream_id_state`, `context_tokens`, `context_variants`, "
       "`max_input_tokens`, `max_output_tokens`, `max_output_scope`, `max_output_note`, `modalities`, "
       "`capabilities`, `reasoning`, `identity_stability`, `lifecycle`, `source_stability_note`, "
       "`evidence_refs`, "
       "`data_note`"},
  });
}

// The two structs nested in a canonical model are checked alone, so a failure here points at the
// part and not at the large sample.
TEST(MetadataCanonicalModel, LimitVariantsAndReasoningHints) {
  // A variant has no optional member, so two elements or a missing tokens key are errors. The
  // token count takes the full unsigned 64-bit range, and code that adds to it must allow for the
  // largest value.
  check_value_rows<MetadataLimitVariantV1>({
      {R"(["u",18446744073709551615,""])",
       R"({"upstream_id":"u","tokens":18446744073709551615,"condition":""})"},
      {R"(["u",5])", "error: invalid length 2, expected struct MetadataLimitVariantV1 with 3 elements"},
      {R"({"upstream_id":"u","tokens":-1,"condition":""})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"upstream_id":"u","condition":""})", "error: missing field `tokens`"},
      {R"({"upstream_id":"u","tokens":1,"condition":"","id":1})",
       "error: unknown field `id`, expected one of `upstream_id`, `tokens`, `condition`"},
  });
  // An object may leave out default and note, but an array must carry both, with null for none;
  // three elements are refused. The default is not compared with the profiles: "max" is accepted
  // beside an empty list, so whoever uses it must check that it is one of them.
  check_value_rows<MetadataReasoningHintV1>({
      {R"({"kind":"k","profiles":["low"]})", R"({"kind":"k","profiles":["low"],"default":null,"note":null})"},
      {R"({"note":"n","default":"max","profiles":[],"kind":""})",
       R"({"kind":"","profiles":[],"default":"max","note":"n"})"},
      {R"(["k",["low"],"low",null])", R"({"kind":"k","profiles":["low"],"default":"low","note":null})"},
      {R"(["k",[],null])",
       "error: invalid length 3, expected struct MetadataReasoningHintV1 with 4 elements"},
      {R"({"kind":"k"})", "error: missing field `profiles`"},
      {R"({"kind":"k","profiles":[],"defaults":null})",
       "error: unknown field `defaults`, expected one of `kind`, `profiles`, `default`, `note`"},
  });
}

// ----- Access products -----

constexpr std::string_view interface_written =
    R"({"interface_key":"i1","protocol":"openai-chat","base_url":null,"base_url_template":"https://{region}.test",)"
    R"("request_path":null,"request_path_template":null})";

// Only interface_key and protocol are required; the four URL and path members are optional and
// written as null when absent. A product embeds interfaces by the same rules.
TEST(MetadataAccessProduct, InterfacesWriteEveryKey) {
  // The first row gives three members out of order and expects all six in declaration order. The
  // {region} placeholder is plain text to the codec and comes back unexpanded. Five elements are
  // refused because even a null request_path_template needs its slot.
  check_value_rows<MetadataProductInterfaceV1>({
      {R"({"protocol":"openai-chat","base_url_template":"https://{region}.test","interface_key":"i1"})",
       interface_written},
      {positional(interface_written, 6), interface_written},
      {R"({"interface_key":"","protocol":"","base_url":"","base_url_template":"","request_path":"",)"
       R"("request_path_template":""})",
       R"({"interface_key":"","protocol":"","base_url":"","base_url_template":"","request_path":"",)"
       R"("request_path_template":""})"},
      {positional(interface_written, 5),
       "error: invalid length 5, expected struct MetadataProductInterfaceV1 with 6 elements"},
      {R"({"protocol":"p"})", "error: missing field `interface_key`"},
      {R"({"interface_key":"i"})", "error: missing field `protocol`"},
      {R"({"interface_key":"i","protocol":null})", "error: invalid type: null, expected a string"},
      {R"({"interface_key":"i","protocol":"p","path":null})",
       "error: unknown field `path`, expected one of `interface_key`, `protocol`, `base_url`, "
       "`base_url_template`, "
       "`request_path`, `request_path_template`"},
      {"1", "error: invalid type: integer `1`, expected struct MetadataProductInterfaceV1"},
  });

  // The sample embeds interface_written, so both tests of an interface rest on one text. The view
  // is turned into a std::string so that + can join it to the literals. The repeated "m1" must
  // survive, since the documented ids are a list without duplicate removal.
  const std::string product =
      R"({"product_key":"p1","provider":"maker","product":"API","product_kind":"api","region_scope":"global",)"
      R"("billing":"metered","restriction":"","credential":"api_key","interfaces":[)" +
      std::string(interface_written) +
      R"(],"documented_upstream_model_ids":["m1","m1"],"quota_facts":[],)"
      R"("evidence_refs":["s1"],"disposition":[]})";
  // Holds the same interface twice, once as an object and once as an array of its six values, to
  // show that the accepted forms may be mixed inside one list.
  const std::string mixed_interfaces =
      "[" + std::string(interface_written) + "," + positional(interface_written, 6) + "]";
  // Both interfaces must come back as objects. All 13 members are required, including the lists,
  // which may be empty but not absent, and disposition is a list as well, so a bare string is
  // refused. Twelve elements are too few, and a fourteenth is refused rather than ignored. Of the
  // two removed members, provider is named because it comes first in the declaration.
  check_value_rows<MetadataAccessProductV1>({
      {product, product},
      {positional(product, 13), product},
      {edited(product, {{"interfaces", "[]"}}), edited(product, {{"interfaces", "[]"}})},
      {edited(product, {{"interfaces", mixed_interfaces}}),
       edited(product, {{"interfaces", "[" + std::string(interface_written) + "," +
                                           std::string(interface_written) + "]"}})},
      {edited(product, {}, {"disposition"}), "error: missing field `disposition`"},
      {edited(product, {}, {"credential", "provider"}), "error: missing field `provider`"},
      {edited(product, {{"disposition", R"("retired")"}}),
       "error: invalid type: string \"retired\", expected a sequence"},
      {edited(product, {{"quota_facts", "[1]"}}), "error: invalid type: integer `1`, expected a string"},
      {positional(product, 12),
       "error: invalid length 12, expected struct MetadataAccessProductV1 with 13 elements"},
      {positional(edited(product, {{"extra", "[]"}}), 14),
       "error: invalid length 14, expected fewer elements in array"},
      {edited(product, {{"Billing", R"("")"}}),
       "error: unknown field `Billing`, expected one of `product_key`, `provider`, `product`, "
       "`product_kind`, "
       "`region_scope`, `billing`, `restriction`, `credential`, `interfaces`, "
       "`documented_upstream_model_ids`, "
       "`quota_facts`, `evidence_refs`, `disposition`"},
      {"null", "error: invalid type: null, expected struct MetadataAccessProductV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::model_metadata
