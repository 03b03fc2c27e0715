/*
 * Defines plain value types for catalogue data and pairs each enumeration and record with a codec
 * declaration right after it, which gives the JSON name of every enumerator or member. There is no
 * behaviour beyond that: reading fills the members through the listed pointers and writing goes
 * back through the same list. The enumerations come first because the records hold them by value,
 * and the small records come before the canonical models and access products that nest them. The
 * order of the fields in a declaration is also the order of the positional form, so moving a line
 * changes what a positional record means.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The vocabulary of the model metadata catalogue and its smaller records: states, token limits,
// completeness, capability hints, evidence and provenance, canonical models and access products. The daemon
// ships and refreshes the catalogue; the desktop reads it strictly from the connection-options reply (one
// record that does not read fails the whole reply), holds it and writes it back for the page unchanged in
// content. Nothing here is checked beyond its JSON shape, and no reference between records is resolved.
//
// Every record takes its object or its positional form and refuses unknown keys; every enumeration takes
// its name or the one-member object {"name": null} and is written as its name.
namespace norvane_domain::compute::model_metadata {

namespace codec = json::codec;
using codec::field;

// ----- State vocabulary -----

enum class MetadataCapabilityStateV1 : std::uint8_t {
  // The first enumerator has the value zero, so a value-initialized state is supported and not
  // unknown. Code that builds a record by hand must set the state itself; a record that was read
  // has it from the JSON.
  supported,
  unsupported,
  conditional,
  unknown,
  not_applicable
};
// The default options accept both "supported" and {"supported": null}, and either comes back as
// "supported". JSON carries the name and not the number, so the order of the enumerators does not
// show there. A new enumerator needs its own row here, or it has no name to be read or written by.
NORVANE_JSON_ENUM(MetadataCapabilityStateV1, "MetadataCapabilityStateV1", codec::EnumOptions{},
                  {MetadataCapabilityStateV1::supported, "supported"},
                  {MetadataCapabilityStateV1::unsupported, "unsupported"},
                  {MetadataCapabilityStateV1::conditional, "conditional"},
                  {MetadataCapabilityStateV1::unknown, "unknown"},
                  {MetadataCapabilityStateV1::not_applicable, "not_applicable"});

// Tells how the number beside it in a token limit is to be taken, or why there may be none. The
// state is a separate member because a lone optional number could not tell unknown from
// not_applicable.
enum class MetadataTokenStateV1 : std::uint8_t {
  // Being first, conflict is what a default-built token limit holds. Putting another enumerator
  // before it would silently change that default.
  conflict,
  known,
  unknown,
  runtime_required,
  shared_total_budget,
  entitlement_dependent,
  not_applicable,
};
// The rows follow the order of the enumerators, so the two lists can be compared line by line when
// one is added. A name without a row here, such as "Known" with a capital, does not read.
NORVANE_JSON_ENUM(MetadataTokenStateV1, "MetadataTokenStateV1", codec::EnumOptions{},
                  {MetadataTokenStateV1::conflict, "conflict"}, {MetadataTokenStateV1::known, "known"},
                  {MetadataTokenStateV1::unknown, "unknown"},
                  {MetadataTokenStateV1::runtime_required, "runtime_required"},
                  {MetadataTokenStateV1::shared_total_budget, "shared_total_budget"},
                  {MetadataTokenStateV1::entitlement_dependent, "entitlement_dependent"},
                  {MetadataTokenStateV1::not_applicable, "not_applicable"});

// A value-initialized completeness is complete, the strongest claim of the four, so a record
// filled in by code must not leave a member untouched to mean missing.
enum class MetadataCompletenessV1 : std::uint8_t { complete, partial, missing, not_applicable };
NORVANE_JSON_ENUM(MetadataCompletenessV1, "MetadataCompletenessV1", codec::EnumOptions{},
                  {MetadataCompletenessV1::complete, "complete"},
                  {MetadataCompletenessV1::partial, "partial"}, {MetadataCompletenessV1::missing, "missing"},
                  {MetadataCompletenessV1::not_applicable, "not_applicable"});

// Here the zero value is the cautious one: a default-built state is not_recorded. Swapping the two
// enumerators would leave the JSON unchanged but turn that default into recorded.
enum class MetadataCostHintStateV1 : std::uint8_t { not_recorded, recorded };
NORVANE_JSON_ENUM(MetadataCostHintStateV1, "MetadataCostHintStateV1", codec::EnumOptions{},
                  {MetadataCostHintStateV1::not_recorded, "not_recorded"},
                  {MetadataCostHintStateV1::recorded, "recorded"});

// One value: a member of this type says something only by being present.
enum class MetadataReasoningRenderingStateV1 : std::uint8_t { not_applicable };
// The table has one row, so "not_applicable" is the sole name that reads. A catalogue that brings
// a second name fails to read until an enumerator and a row are added.
NORVANE_JSON_ENUM(MetadataReasoningRenderingStateV1, "MetadataReasoningRenderingStateV1",
                  codec::EnumOptions{},
                  {MetadataReasoningRenderingStateV1::not_applicable, "not_applicable"});

// native_text_representable comes first and is therefore the zero value, so a default-built fit
// claims that the model can be represented; set the state explicitly when building one.
enum class MetadataExecutionFitStateV1 : std::uint8_t {
  native_text_representable,
  unsupported,
  not_applicable
};
NORVANE_JSON_ENUM(MetadataExecutionFitStateV1, "MetadataExecutionFitStateV1", codec::EnumOptions{},
                  {MetadataExecutionFitStateV1::native_text_representable, "native_text_representable"},
                  {MetadataExecutionFitStateV1::unsupported, "unsupported"},
                  {MetadataExecutionFitStateV1::not_applicable, "not_applicable"});

// The only names of the catalogue joined by hyphens; declared in alphabetical order, which is the order of
// the unknown-variant message.
enum class MetadataUsageScenarioV1 : std::uint8_t {
  adapter_planning,
  context_limit_prefill,
  cost_hint_display,
  credential_setup_hint,
  custom_api_endpoint_prefill,
  custom_api_model_prefill,
  lifecycle_warning,
  model_directory,
  model_discovery_setup,
  output_limit_prefill,
  provider_directory,
  reasoning_capability_prefill,
  reasoning_rendering_hint,
  request_limit_prefill,
  vision_capability_prefill,
};
// The JSON names differ from the enumerators in their separators, so they cannot be derived from
// each other by copying: "context-limit-prefill" reads as context_limit_prefill, while
// "context_limit_prefill" is an unknown variant. Add a new row at its alphabetical place in both
// lists to keep the order of the message.
NORVANE_JSON_ENUM(MetadataUsageScenarioV1, "MetadataUsageScenarioV1", codec::EnumOptions{},
                  {MetadataUsageScenarioV1::adapter_planning, "adapter-planning"},
                  {MetadataUsageScenarioV1::context_limit_prefill, "context-limit-prefill"},
                  {MetadataUsageScenarioV1::cost_hint_display, "cost-hint-display"},
                  {MetadataUsageScenarioV1::credential_setup_hint, "credential-setup-hint"},
                  {MetadataUsageScenarioV1::custom_api_endpoint_prefill, "custom-api-endpoint-prefill"},
                  {MetadataUsageScenarioV1::custom_api_model_prefill, "custom-api-model-prefill"},
                  {MetadataUsageScenarioV1::lifecycle_warning, "lifecycle-warning"},
                  {MetadataUsageScenarioV1::model_directory, "model-directory"},
                  {MetadataUsageScenarioV1::model_discovery_setup, "model-discovery-setup"},
                  {MetadataUsageScenarioV1::output_limit_prefill, "output-limit-prefill"},
                  {MetadataUsageScenarioV1::provider_directory, "provider-directory"},
                  {MetadataUsageScenarioV1::reasoning_capability_prefill, "reasoning-capability-prefill"},
                  {MetadataUsageScenarioV1::reasoning_rendering_hint, "reasoning-rendering-hint"},
                  {MetadataUsageScenarioV1::request_limit_prefill, "request-limit-prefill"},
                  {MetadataUsageScenarioV1::vision_capability_prefill, "vision-capability-prefill"});

// A candidate way of authenticating to a provider; only provider records use it.
enum class MetadataAuthenticationHintV1 : std::uint8_t {
  api_key,
  aws_sdk,
  copilot,
  external_process,
  oauth_device_code,
  oauth_external,
  vertex,
};
// Unlike the usage scenarios, these names keep the underscores of their enumerators:
// "oauth_device_code" reads and "oauth-device-code" does not.
NORVANE_JSON_ENUM(MetadataAuthenticationHintV1, "MetadataAuthenticationHintV1", codec::EnumOptions{},
                  {MetadataAuthenticationHintV1::api_key, "api_key"},
                  {MetadataAuthenticationHintV1::aws_sdk, "aws_sdk"},
                  {MetadataAuthenticationHintV1::copilot, "copilot"},
                  {MetadataAuthenticationHintV1::external_process, "external_process"},
                  {MetadataAuthenticationHintV1::oauth_device_code, "oauth_device_code"},
                  {MetadataAuthenticationHintV1::oauth_external, "oauth_external"},
                  {MetadataAuthenticationHintV1::vertex, "vertex"});

// ----- Token limits, completeness and capability hints -----

// No state forbids or demands a value or candidates: every combination is carried as read.
struct MetadataTokenLimitV1 {
  // Required when read, so the zero value conflict remains only in a limit that code built without
  // setting it.
  MetadataTokenStateV1 state{};
  // None and zero are different: none is written as null, 0 as 0. A caller must test for presence
  // and not for a nonzero number.
  std::optional<std::uint64_t> value;
  // Order and duplicates are kept, since this is a plain list: 128000, 200000, 128000 stays three
  // entries.
  std::vector<std::uint64_t> candidates;
};
// The value is written even when there is none, while empty candidates are left out. So {"state":
// "unknown", "value": null, "candidates": []} comes back as {"state": "unknown", "value": null}:
// the same content, but not the same bytes. When the candidates are absent on reading, they become
// the empty list, which makes leaving them out lossless.
NORVANE_JSON_RECORD(MetadataTokenLimitV1, "MetadataTokenLimitV1", codec::strict,
                    field("state", &MetadataTokenLimitV1::state),
                    field("value", &MetadataTokenLimitV1::value).write_null(),
                    field("candidates", &MetadataTokenLimitV1::candidates).or_default().omit_empty());

struct MetadataExecutionFitV1 {
  // Does not govern the reason: an unsupported fit may lack one and a native_text_representable
  // fit may have one.
  MetadataExecutionFitStateV1 state{};
  std::optional<std::string> reason;  // the empty text is a reason, not none
};
// A reason of null and an absent reason both become none, and none is written by leaving the key
// out. An empty text is present, so {"state": "unsupported", "reason": ""} keeps its "reason" key.
NORVANE_JSON_RECORD(MetadataExecutionFitV1, "MetadataExecutionFitV1", codec::strict,
                    field("state", &MetadataExecutionFitV1::state),
                    field("reason", &MetadataExecutionFitV1::reason).or_default().omit_none());

// A fixed set of four capabilities, unlike the open maps of a canonical model. Default-built, it
// says supported four times, because that is the zero value of the state.
struct ModelCapabilityHintsV1 {
  MetadataCapabilityStateV1 reasoning{};
  MetadataCapabilityStateV1 streaming{};
  MetadataCapabilityStateV1 tool{};
  MetadataCapabilityStateV1 vision{};
};
// The four members share one type, so the positional form depends wholly on this order:
// ["supported", "supported", "unknown", "unsupported"] gives tool unknown and vision unsupported.
// Swapping two lines would still read such an array, without an error, into the wrong members.
NORVANE_JSON_RECORD(ModelCapabilityHintsV1, "ModelCapabilityHintsV1", codec::strict,
                    field("reasoning", &ModelCapabilityHintsV1::reasoning),
                    field("streaming", &ModelCapabilityHintsV1::streaming),
                    field("tool", &ModelCapabilityHintsV1::tool),
                    field("vision", &ModelCapabilityHintsV1::vision));

// Rates four aspects of a provider separately, with no overall grade: one aspect may be missing
// while the others are complete, and nothing here derives one from another.
struct ProviderMetadataCompletenessV1 {
  MetadataCompletenessV1 authentication{};
  MetadataCompletenessV1 discovery{};
  MetadataCompletenessV1 endpoint{};
  MetadataCompletenessV1 identity{};
};
// Same type throughout, so order alone tells positional elements apart: ["complete", "missing",
// "partial", "complete"] means discovery is missing and the endpoint is partial. No field has a
// default, so an aspect that was not looked at must still be stated.
NORVANE_JSON_RECORD(ProviderMetadataCompletenessV1, "ProviderMetadataCompletenessV1", codec::strict,
                    field("authentication", &ProviderMetadataCompletenessV1::authentication),
                    field("discovery", &ProviderMetadataCompletenessV1::discovery),
                    field("endpoint", &ProviderMetadataCompletenessV1::endpoint),
                    field("identity", &ProviderMetadataCompletenessV1::identity));

// The seven grades are stored as given and are not computed from the model's data, so a change to
// the limits of a model does not change its limits grade.
struct ModelMetadataCompletenessV1 {
  MetadataCompletenessV1 capabilities{};
  MetadataCompletenessV1 cost{};
  MetadataCompletenessV1 identity{};
  MetadataCompletenessV1 lifecycle{};
  MetadataCompletenessV1 limits{};
  MetadataCompletenessV1 modalities{};
  MetadataCompletenessV1 reasoning_rendering{};
};
// A positional record needs seven elements in this order. A new aspect added as a plain field
// would make every catalogue without it fail to read, because unlisted defaults are not assumed;
// mark such a field or_default if older documents must still read.
NORVANE_JSON_RECORD(ModelMetadataCompletenessV1, "ModelMetadataCompletenessV1", codec::strict,
                    field("capabilities", &ModelMetadataCompletenessV1::capabilities),
                    field("cost", &ModelMetadataCompletenessV1::cost),
                    field("identity", &ModelMetadataCompletenessV1::identity),
                    field("lifecycle", &ModelMetadataCompletenessV1::lifecycle),
                    field("limits", &ModelMetadataCompletenessV1::limits),
                    field("modalities", &ModelMetadataCompletenessV1::modalities),
                    field("reasoning_rendering", &ModelMetadataCompletenessV1::reasoning_rendering));

// Free names (the empty one included) with their states, held and written in the byte order of the names.
using MetadataCapabilityStatesV1 = std::map<std::string, MetadataCapabilityStateV1>;

// ----- Evidence, client runs, provenance and inference rules -----
// Records name one another by key texts only; a key that names nothing is carried like any other text.

struct MetadataEvidenceSourceV1 {
  // The text by which other records refer to this source, for instance from their evidence_refs.
  // Uniqueness is not tested, so a lookup must decide what to do when two sources share a key.
  std::string source_key;
  std::string authority;
  std::string source_kind;
  std::string locator;
  std::string collected_on;                             // no date form is checked
  std::optional<change::CanonicalDigest> bytes_digest;  // any string, carried unchecked
  // Free text with no tie to bytes_digest: either may change without the other, and a none digest
  // is accepted beside any state.
  std::string digest_state;
};
NORVANE_JSON_RECORD(MetadataEvidenceSourceV1, "MetadataEvidenceSourceV1", codec::strict,
                    field("source_key", &MetadataEvidenceSourceV1::source_key),
                    field("authority", &MetadataEvidenceSourceV1::authority),
                    field("source_kind", &MetadataEvidenceSourceV1::source_kind),
                    field("locator", &MetadataEvidenceSourceV1::locator),
                    field("collected_on", &MetadataEvidenceSourceV1::collected_on),
                    field("bytes_digest", &MetadataEvidenceSourceV1::bytes_digest).write_null(),
                    field("digest_state", &MetadataEvidenceSourceV1::digest_state));

// One discovery run over a client's repository at a fixed revision. Digests are any strings, unchecked.
struct MetadataClientRunV1 {
  // Keys of client runs and of evidence sources are not kept apart by any check, so the same text
  // may occur in both lists; a reference needs its kind as well as its key to be looked up.
  std::string source_key;
  change::CanonicalDigest profile_digest;
  std::string repository_url;
  // Commit and tree are plain texts. Neither their length nor a hexadecimal form is tested, and
  // the two are not compared with each other.
  std::string commit;
  std::string tree;
  change::CanonicalDigest result_digest;
};
NORVANE_JSON_RECORD(MetadataClientRunV1, "MetadataClientRunV1", codec::strict,
                    field("source_key", &MetadataClientRunV1::source_key),
                    field("profile_digest", &MetadataClientRunV1::profile_digest),
                    field("repository_url", &MetadataClientRunV1::repository_url),
                    field("commit", &MetadataClientRunV1::commit), field("tree", &MetadataClientRunV1::tree),
                    field("result_digest", &MetadataClientRunV1::result_digest));

// `kind` is free text: the page knows "evidence-source" and "client-discovery-run" and passes over others.
struct MetadataProvenanceRefV1 {
  // Kept as text and not as an enumeration so that an unfamiliar kind does not fail the reading of
  // the catalogue.
  std::string kind;
  std::string source_key;
};
NORVANE_JSON_RECORD(MetadataProvenanceRefV1, "MetadataProvenanceRefV1", codec::strict,
                    field("kind", &MetadataProvenanceRefV1::kind),
                    field("source_key", &MetadataProvenanceRefV1::source_key));

// With one enumerator, a provenance entry can only mark a field as inferred. A field that was not
// inferred is told by having no entry, not by another basis.
enum class MetadataInferenceBasisV1 : std::uint8_t { inferred };
NORVANE_JSON_ENUM(MetadataInferenceBasisV1, "MetadataInferenceBasisV1", codec::EnumOptions{},
                  {MetadataInferenceBasisV1::inferred, "inferred"});

enum class MetadataInferenceRecordKindV1 : std::uint8_t { model, provider };
NORVANE_JSON_ENUM(MetadataInferenceRecordKindV1, "MetadataInferenceRecordKindV1", codec::EnumOptions{},
                  {MetadataInferenceRecordKindV1::model, "model"},
                  {MetadataInferenceRecordKindV1::provider, "provider"});

struct MetadataFieldProvenanceV1 {
  MetadataInferenceBasisV1 basis{};
  // Meant to match the rule_key of an inference rule, which holds the reason and the evidence. The
  // match is by equal text and is left to whoever looks it up; a miss is not an error here.
  std::string rule_key;
};
NORVANE_JSON_RECORD(MetadataFieldProvenanceV1, "MetadataFieldProvenanceV1", codec::strict,
                    field("basis", &MetadataFieldProvenanceV1::basis),
                    field("rule_key", &MetadataFieldProvenanceV1::rule_key));

// Keyed by the name of a field of the holding record ("context_tokens"), or by a nested one joined with
// "." ("capability_hints.tool"); any key is accepted.
using MetadataFieldProvenanceMapV1 = std::map<std::string, MetadataFieldProvenanceV1>;

struct MetadataInferenceRuleV1 {
  std::string rule_key;
  // Says which kind of record the rule speaks of. Its zero value is model, so a rule built in code
  // for providers must set it.
  MetadataInferenceRecordKindV1 record_kind{};
  MetadataInferenceBasisV1 basis{};
  std::string reason;
  std::vector<std::string> evidence_refs;  // required, but may be empty
  std::string collected_on;
};
// None of the six fields has a default. A rule without evidence is still written as
// "evidence_refs": [], and leaving that key out makes the rule unreadable.
NORVANE_JSON_RECORD(MetadataInferenceRuleV1, "MetadataInferenceRuleV1", codec::strict,
                    field("rule_key", &MetadataInferenceRuleV1::rule_key),
                    field("record_kind", &MetadataInferenceRuleV1::record_kind),
                    field("basis", &MetadataInferenceRuleV1::basis),
                    field("reason", &MetadataInferenceRuleV1::reason),
                    field("evidence_refs", &MetadataInferenceRuleV1::evidence_refs),
                    field("collected_on", &MetadataInferenceRuleV1::collected_on));

// ----- Canonical models -----
// Every member is written, a none as null, and the positional form needs all of them.

struct MetadataLimitVariantV1 {
  std::string upstream_id;
  // The zero here is only the value before reading, since the field is required. A tokens value of
  // 0 in the JSON is accepted like any other count.
  std::uint64_t tokens = 0;
  std::string condition;
};
NORVANE_JSON_RECORD(MetadataLimitVariantV1, "MetadataLimitVariantV1", codec::strict,
                    field("upstream_id", &MetadataLimitVariantV1::upstream_id),
                    field("tokens", &MetadataLimitVariantV1::tokens),
                    field("condition", &MetadataLimitVariantV1::condition));

// `default` need not be one of `profiles`.
struct MetadataReasoningHintV1 {
  std::string kind;
  std::vector<std::string> profiles;
  // Named default_profile because default is a C++ keyword; the JSON key remains "default", so the
  // two names must not be brought into line.
  std::optional<std::string> default_profile;
  std::optional<std::string> note;
};
// With nothing to say, the record still has four keys: "profiles" is [] and "default" and "note"
// are null. Dropping write_null from either would change what the page receives.
NORVANE_JSON_RECORD(MetadataReasoningHintV1, "MetadataReasoningHintV1", codec::strict,
                    field("kind", &MetadataReasoningHintV1::kind),
                    field("profiles", &MetadataReasoningHintV1::profiles),
                    field("default", &MetadataReasoningHintV1::default_profile).write_null(),
                    field("note", &MetadataReasoningHintV1::note).write_null());

struct MetadataCanonicalModelV1 {
  std::string model_key;
  std::string publisher;
  std::string display_name;
  std::string canonical_identity;
  // May be empty, and is not compared with upstream_id_state, which can be present or none in
  // either case.
  std::vector<std::string> upstream_ids;
  std::optional<std::string> upstream_id_state;
  // A nested record and not an optional, so an unknown window is expressed by its state and not by
  // null in place of the record. max_input_tokens below is a bare optional count and has no state
  // to explain a missing number.
  MetadataTokenLimitV1 context_tokens;
  std::vector<MetadataLimitVariantV1> context_variants;
  std::optional<std::uint64_t> max_input_tokens;
  MetadataTokenLimitV1 max_output_tokens;
  std::optional<std::string> max_output_scope;
  std::optional<std::string> max_output_note;
  // A map sorts its names, so {"text": …, "image": …} is written with "image" first. The incoming
  // order is lost here, whereas the lists of this record keep theirs.
  MetadataCapabilityStatesV1 modalities;
  MetadataCapabilityStatesV1 capabilities;
  // Required even for a model that does not reason; such a model needs a hint with its own kind
  // and, at the least, an empty profiles list.
  MetadataReasoningHintV1 reasoning;
  std::string identity_stability;
  std::string lifecycle;
  std::string source_stability_note;
  std::vector<std::string> evidence_refs;
  std::optional<std::string> data_note;
};
// Twenty fields, none with or_default and none left out on writing, so the set of keys is the same
// for every model. A new member needs both a declaration above and a line here; without the line,
// its JSON key would be refused as unknown.
NORVANE_JSON_RECORD(MetadataCanonicalModelV1, "MetadataCanonicalModelV1", codec::strict,
                    field("model_key", &MetadataCanonicalModelV1::model_key),
                    field("publisher", &MetadataCanonicalModelV1::publisher),
                    field("display_name", &MetadataCanonicalModelV1::display_name),
                    field("canonical_identity", &MetadataCanonicalModelV1::canonical_identity),
                    field("upstream_ids", &MetadataCanonicalModelV1::upstream_ids),
                    field("upstream_id_state", &MetadataCanonicalModelV1::upstream_id_state).write_null(),
                    field("context_tokens", &MetadataCanonicalModelV1::context_tokens),
                    field("context_variants", &MetadataCanonicalModelV1::context_variants),
                    field("max_input_tokens", &MetadataCanonicalModelV1::max_input_tokens).write_null(),
                    field("max_output_tokens", &MetadataCanonicalModelV1::max_output_tokens),
                    field("max_output_scope", &MetadataCanonicalModelV1::max_output_scope).write_null(),
                    field("max_output_note", &MetadataCanonicalModelV1::max_output_note).write_null(),
                    field("modalities", &MetadataCanonicalModelV1::modalities),
                    field("capabilities", &MetadataCanonicalModelV1::capabilities),
                    field("reasoning", &MetadataCanonicalModelV1::reasoning),
                    field("identity_stability", &MetadataCanonicalModelV1::identity_stability),
                    field("lifecycle", &MetadataCanonicalModelV1::lifecycle),
                    field("source_stability_note", &MetadataCanonicalModelV1::source_stability_note),
                    field("evidence_refs", &MetadataCanonicalModelV1::evidence_refs),
                    field("data_note", &MetadataCanonicalModelV1::data_note).write_null());

// ----- Access products and interfaces -----
// `protocol` is the catalogue's own free text ("openai-chat", …), not an upstream protocol of the registry.

struct MetadataProductInterfaceV1 {
  // Interface keys are the texts that an endpoint binding can list among its interface candidates.
  // Nothing tests that they are unique within a product or across products.
  std::string interface_key;
  std::string protocol;
  // The fixed and the template form are independent optionals: both, one or neither may be
  // present, for the URL and for the path alike. A user of this record must choose between them
  // and handle the case where neither is given.
  std::optional<std::string> base_url;
  std::optional<std::string> base_url_template;
  std::optional<std::string> request_path;
  std::optional<std::string> request_path_template;
};
NORVANE_JSON_RECORD(
    MetadataProductInterfaceV1, "MetadataProductInterfaceV1", codec::strict,
    field("interface_key", &MetadataProductInterfaceV1::interface_key),
    field("protocol", &MetadataProductInterfaceV1::protocol),
    field("base_url", &MetadataProductInterfaceV1::base_url).write_null(),
    field("base_url_template", &MetadataProductInterfaceV1::base_url_template).write_null(),
    field("request_path", &MetadataProductInterfaceV1::request_path).write_null(),
    field("request_path_template", &MetadataProductInterfaceV1::request_path_template).write_null());

struct MetadataAccessProductV1 {
  std::string product_key;
  std::string provider;
  std::string product;
  std::string product_kind;
  std::string region_scope;
  std::string billing;
  std::string restriction;
  std::string credential;
  std::vector<MetadataProductInterfaceV1> interfaces;
  std::vector<std::string> documented_upstream_model_ids;
  std::vector<std::string> quota_facts;
  std::vector<std::string> evidence_refs;
  // A list despite its singular name, so the JSON holds an array of texts, and a bare string does
  // not read.
  std::vector<std::string> disposition;
};
// Takes thirteen required fields. The first eight are texts, so a positional product with two of
// them exchanged reads without complaint; the remaining five are lists, which are written as []
// when empty.
NORVANE_JSON_RECORD(MetadataAccessProductV1, "MetadataAccessProductV1", codec::strict,
                    field("product_key", &MetadataAccessProductV1::product_key),
                    field("provider", &MetadataAccessProductV1::provider),
                    field("product", &MetadataAccessProductV1::product),
                    field("product_kind", &MetadataAccessProductV1::product_kind),
                    field("region_scope", &MetadataAccessProductV1::region_scope),
                    field("billing", &MetadataAccessProductV1::billing),
                    field("restriction", &MetadataAccessProductV1::restriction),
                    field("credential", &MetadataAccessProductV1::credential),
                    field("interfaces", &MetadataAccessProductV1::interfaces),
                    field("documented_upstream_model_ids",
                          &MetadataAccessProductV1::documented_upstream_model_ids),
                    field("quota_facts", &MetadataAccessProductV1::quota_facts),
                    field("evidence_refs", &MetadataAccessProductV1::evidence_refs),
                    field("disposition", &MetadataAccessProductV1::disposition));

}  // namespace norvane_domain::compute::model_metadata
