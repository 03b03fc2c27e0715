/*
 * Binds plain structs to their JSON names, so that one list of entries in each macro call serves
 * both the reading of a daemon reply and its writing for the page. A struct is filled from an
 * object or from a positional array, whose slots follow the order of the field entries. The
 * reasoning hints are declared ahead of the model record because it holds them by value. Nothing
 * here checks one record against another, so a key shared by a provider and its models is just
 * text on both sides.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/compute/model_metadata.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// The catalogue's per-provider and per-model digests. Like the rest of the catalogue they are read strictly
// from the daemon's reply, held as plain values and written back for the page; the desktop decides nothing
// with them. Reading and writing again changes only key order, form and whitespace, drops an empty
// "field_provenance" and a none "reasoning_rendering_state", and nothing else.
namespace norvane_domain::compute::model_metadata_records {

namespace codec = json::codec;
using codec::field;
using model_metadata::MetadataAuthenticationHintV1;
using model_metadata::MetadataCostHintStateV1;
using model_metadata::MetadataExecutionFitV1;
using model_metadata::MetadataFieldProvenanceMapV1;
using model_metadata::MetadataProvenanceRefV1;
using model_metadata::MetadataReasoningRenderingStateV1;
using model_metadata::MetadataTokenLimitV1;
using model_metadata::MetadataUsageScenarioV1;
using model_metadata::ModelCapabilityHintsV1;
using model_metadata::ModelMetadataCompletenessV1;
using model_metadata::ProviderMetadataCompletenessV1;

// Eighteen members are required and the nineteenth is optional, so a positional array holds 18 or
// 19 values. The vectors keep the order and the repeats of the reply. An empty one is still
// written, as an empty array, unlike an empty field_provenance.
struct ProviderMetadataRecordV1 {
  std::string provider_record_key;
  std::vector<MetadataProvenanceRefV1> provenance_refs;
  std::string provider_id;
  std::string display_name;
  std::vector<std::string> description_candidates;
  std::vector<std::string> aliases;
  std::vector<std::string> base_url_candidates;
  // Typed by the registry's enum of three dialects, so a new dialect needs an enumerator and a
  // table row there before it can be held here.
  std::vector<registry::UpstreamProtocol> protocol_candidates;
  // Free text, so it can name a style for which UpstreamProtocol has no enumerator.
  std::vector<std::string> unsupported_api_styles;
  std::vector<std::string> unsupported_transport_locators;
  std::vector<MetadataAuthenticationHintV1> authentication_candidates;
  std::vector<std::string> environment_variable_names;
  std::vector<std::string> default_model_ids;
  std::vector<std::string> discovery_modes;
  std::vector<std::string> models_url_candidates;
  std::vector<std::string> signup_url_candidates;
  ProviderMetadataCompletenessV1 metadata_completeness;
  std::vector<MetadataUsageScenarioV1> usable_for;
  MetadataFieldProvenanceMapV1 field_provenance;  // may be absent, or end the positional form early
};
// Entry order is part of the positional form: swapping two entries of the same member type, such
// as aliases and base_url_candidates, still compiles but exchanges slots 6 and 7 when an array is
// read. The optional entry has to stay last, because an array can leave out values only at its
// end.
NORVANE_JSON_RECORD(
    ProviderMetadataRecordV1, "ProviderMetadataRecordV1", codec::strict,
    field("provider_record_key", &ProviderMetadataRecordV1::provider_record_key),
    field("provenance_refs", &ProviderMetadataRecordV1::provenance_refs),
    field("provider_id", &ProviderMetadataRecordV1::provider_id),
    field("display_name", &ProviderMetadataRecordV1::display_name),
    field("description_candidates", &ProviderMetadataRecordV1::description_candidates),
    field("aliases", &ProviderMetadataRecordV1::aliases),
    field("base_url_candidates", &ProviderMetadataRecordV1::base_url_candidates),
    field("protocol_candidates", &ProviderMetadataRecordV1::protocol_candidates),
    field("unsupported_api_styles", &ProviderMetadataRecordV1::unsupported_api_styles),
    field("unsupported_transport_locators", &ProviderMetadataRecordV1::unsupported_transport_locators),
    field("authentication_candidates", &ProviderMetadataRecordV1::authentication_candidates),
    field("environment_variable_names", &ProviderMetadataRecordV1::environment_variable_names),
    field("default_model_ids", &ProviderMetadataRecordV1::default_model_ids),
    field("discovery_modes", &ProviderMetadataRecordV1::discovery_modes),
    field("models_url_candidates", &ProviderMetadataRecordV1::models_url_candidates),
    field("signup_url_candidates", &ProviderMetadataRecordV1::signup_url_candidates),
    field("metadata_completeness", &ProviderMetadataRecordV1::metadata_completeness),
    field("usable_for", &ProviderMetadataRecordV1::usable_for),
    field("field_provenance", &ProviderMetadataRecordV1::field_provenance).or_default().omit_empty());

// A map's none value is written as null.
using MetadataHintMapV1 = std::map<std::string, std::optional<std::string>>;

// Maps are kept side by side and not merged, so two maps in one list may give different texts for
// the same key.
struct MetadataReasoningRenderingHintsV1 {
  // A null entry differs from a missing key: {"high":"x","low":null} is held as two entries, the
  // second without a value, and both are written back.
  std::vector<MetadataHintMapV1> reasoning_effort_maps;
  std::vector<std::string> supported_reasoning_efforts;
  std::vector<MetadataHintMapV1> thinking_level_maps;
};
// All three entries are required, so a model without hints still carries three empty lists. The
// first and third have the same type; exchanging them would compile and swap the maps of a
// positional array.
NORVANE_JSON_RECORD(MetadataReasoningRenderingHintsV1, "MetadataReasoningRenderingHintsV1", codec::strict,
                    field("reasoning_effort_maps", &MetadataReasoningRenderingHintsV1::reasoning_effort_maps),
                    field("supported_reasoning_efforts",
                          &MetadataReasoningRenderingHintsV1::supported_reasoning_efforts),
                    field("thinking_level_maps", &MetadataReasoningRenderingHintsV1::thinking_level_maps));

// A cost hint is carried, not interpreted: any JSON object, its own keys written in byte order and each
// value written as it came (a nested object keeps the order in which its keys arrived).
using MetadataCostHintV1 = std::map<std::string, json::Value>;

// Of the 23 members the first 21 are required, so a positional array holds 21, 22 or 23 values.
struct ModelMetadataRecordV1 {
  std::string model_record_key;
  // Has the name and type of the key in ProviderMetadataRecordV1, but no lookup here confirms that
  // such a provider record exists.
  std::string provider_record_key;
  std::vector<MetadataProvenanceRefV1> provenance_refs;
  std::string provider_id;
  std::string upstream_model_id;
  std::string display_name;
  MetadataTokenLimitV1 context_tokens;
  MetadataTokenLimitV1 max_output_tokens;
  std::vector<std::string> input_modalities;
  ModelCapabilityHintsV1 capability_hints;
  MetadataReasoningRenderingHintsV1 reasoning_rendering_hints;
  // For example, {"b":1,"a":{"z":1,"y":2}} is written as {"a":{"z":1,"y":2},"b":1}: the map sorts
  // the outer keys, while the nested object stays as it came.
  std::vector<MetadataCostHintV1> cost_hints;
  // Plain text rather than an enum, so a new word from the daemon passes through without a change
  // here.
  std::string lifecycle;
  std::vector<std::string> status_candidates;
  std::vector<std::string> replacement_upstream_ids;
  std::vector<std::string> roles;
  std::vector<std::string> normalized_model_matches;
  ModelMetadataCompletenessV1 metadata_completeness;
  std::vector<MetadataUsageScenarioV1> usable_for;
  MetadataExecutionFitV1 execution_fit;
  // The braces value-initialize the member, so a record that has not been read yet holds no
  // indeterminate value here.
  MetadataCostHintStateV1 cost_hint_state{};
  // The last two may be absent, or end the positional form early, and are left out when none or empty.
  std::optional<MetadataReasoningRenderingStateV1> reasoning_rendering_state;
  // In an array this is slot 23, which can be filled only if slot 22 is there too; an object can
  // name it without reasoning_rendering_state.
  MetadataFieldProvenanceMapV1 field_provenance;
};
// The or_default calls govern reading and the omit calls writing, and they belong together: a
// member left out on writing can be read again only because its absence is accepted.
NORVANE_JSON_RECORD(
    ModelMetadataRecordV1, "ModelMetadataRecordV1", codec::strict,
    field("model_record_key", &ModelMetadataRecordV1::model_record_key),
    field("provider_record_key", &ModelMetadataRecordV1::provider_record_key),
    field("provenance_refs", &ModelMetadataRecordV1::provenance_refs),
    field("provider_id", &ModelMetadataRecordV1::provider_id),
    field("upstream_model_id", &ModelMetadataRecordV1::upstream_model_id),
    field("display_name", &ModelMetadataRecordV1::display_name),
    field("context_tokens", &ModelMetadataRecordV1::context_tokens),
    field("max_output_tokens", &ModelMetadataRecordV1::max_output_tokens),
    field("input_modalities", &ModelMetadataRecordV1::input_modalities),
    field("capability_hints", &ModelMetadataRecordV1::capability_hints),
    field("reasoning_rendering_hints", &ModelMetadataRecordV1::reasoning_rendering_hints),
    field("cost_hints", &ModelMetadataRecordV1::cost_hints),
    field("lifecycle", &ModelMetadataRecordV1::lifecycle),
    field("status_candidates", &ModelMetadataRecordV1::status_candidates),
    field("replacement_upstream_ids", &ModelMetadataRecordV1::replacement_upstream_ids),
    field("roles", &ModelMetadataRecordV1::roles),
    field("normalized_model_matches", &ModelMetadataRecordV1::normalized_model_matches),
    field("metadata_completeness", &ModelMetadataRecordV1::metadata_completeness),
    field("usable_for", &ModelMetadataRecordV1::usable_for),
    field("execution_fit", &ModelMetadataRecordV1::execution_fit),
    field("cost_hint_state", &ModelMetadataRecordV1::cost_hint_state),
    field("reasoning_rendering_state", &ModelMetadataRecordV1::reasoning_rendering_state)
        .or_default()
        .omit_none(),
    field("field_provenance", &ModelMetadataRecordV1::field_provenance).or_default().omit_empty());

}  // namespace norvane_domain::compute::model_metadata_records
