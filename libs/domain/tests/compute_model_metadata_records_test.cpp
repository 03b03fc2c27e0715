/*
 * Checks how provider, model and reasoning-hint metadata records are read from JSON and written
 * back. Each table row pairs an input with either the exact JSON that must be written or the exact
 * error text, marked by a leading "error: ". Most inputs derive from one full sample per record:
 * edited() sets members to raw JSON or removes them by key, and positional() turns the first N
 * member values into an array. Member order in the samples therefore matters, because an array
 * element has no key and is matched to a field by its place.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "metadata_rows.hpp"
#include "norvane/domain/compute/model_metadata_records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::model_metadata_records {
namespace {

using testing::check_value_rows;
using testing::edited;
using testing::positional;

// ----- Provider records -----

constexpr std::string_view provider_written =
    R"({"provider_record_key":"prov-1","provenance_refs":[{"kind":"evidence-source","source_key":"s1"}],)"
    R"("provider_id":"maker","display_name":"Maker","description_candidates":["Models by Maker"],)"
    R"("aliases":["mk","mk"],"base_url_candidates":["https://api.maker.test/v1"],)"
    R"("protocol_candidates":["chat_completions","responses"],"unsupported_api_styles":[],)"
    R"("unsupported_transport_locators":["ws"],"authentication_candidates":["api_key","vertex"],)"
    R"("environment_variable_names":["MAKER_API_KEY"],"default_model_ids":["m1"],"discovery_modes":["list"],)"
    R"("models_url_candidates":[""],"signup_url_candidates":[],)"
    R"("metadata_completeness":{"authentication":"complete","discovery":"partial","endpoint":"missing",)"
    R"("identity":"not_applicable"},"usable_for":["provider-directory","credential-setup-hint"],)"
    R"("field_provenance":{"aliases":{"basis":"inferred","rule_key":"r1"}}})";

// The tail of the unknown-field message for the provider record, listing its 19 keys in the order
// in which they are written. Adding, renaming or moving a field means changing this list, the
// sample above and the lengths 17 to 20 used in the rows below. The row that uses it wraps it in
// std::string because a string literal and a string_view cannot be joined with +.
constexpr std::string_view provider_keys =
    "one of `provider_record_key`, `provenance_refs`, `provider_id`, `display_name`, "
    "`description_candidates`, "
    "`aliases`, `base_url_candidates`, `protocol_candidates`, `unsupported_api_styles`, "
    "`unsupported_transport_locators`, `authentication_candidates`, `environment_variable_names`, "
    "`default_model_ids`, `discovery_modes`, `models_url_candidates`, `signup_url_candidates`, "
    "`metadata_completeness`, `usable_for`, `field_provenance`";

// Covers the input forms a provider record accepts and the single form it is written in. An
// object, an array of values by position and the map form of an enum value all end up as the same
// object text, so a reader of the written form has one shape to handle.
TEST(ProviderMetadataRecord, FormsAndWrittenKeys) {
  // The expected text for three different inputs: the key left out, the key present with an empty
  // map, and an array that stops after 18 values. An empty field_provenance is not written, so the
  // three cannot be told apart afterwards.
  const std::string without_provenance = edited(provider_written, {}, {"field_provenance"});
  // Members in reverse order read the same and are written in declaration order.
  json::Object reversed;
  // The parsed value is held in a named variable so that the object walked below stays alive for
  // the whole loop.
  const json::Value written = testing::parsed(provider_written);
  const auto& members = written.as_object();
  // Walks backwards with a forward iterator pair: the step down comes first in the body because
  // end() must not be dereferenced, and the loop stops once begin() has been handled. An empty
  // object would give no passes.
  for (auto it = members.end(); it != members.begin();) {
    --it;
    // Keys go in as they are visited, so field_provenance is inserted first and
    // provider_record_key last.
    reversed[it->key()] = it->value();
  }
  // The sample has 19 members, so positional 19 supplies the whole record, while 18 ends at
  // usable_for and leaves field_provenance at its default. The last row shows the two spellings of
  // an enum value: {"vertex":null} is read like "vertex" and is written as the plain string. The
  // duplicate alias "mk" in the sample must survive, since the list is neither sorted nor reduced
  // to unique entries.
  check_value_rows<ProviderMetadataRecordV1>({
      {provider_written, provider_written},
      {json::to_compact(json::Value(std::move(reversed))), provider_written},
      {without_provenance, without_provenance},
      {edited(provider_written, {{"field_provenance", "{}"}}), without_provenance},
      {positional(provider_written, 19), provider_written},
      {positional(provider_written, 18), without_provenance},
      {edited(provider_written, {{"authentication_candidates", R"(["api_key",{"vertex":null}])"},
                                 {"protocol_candidates", R"([{"messages":null}])"}}),
       edited(provider_written, {{"authentication_candidates", R"(["api_key","vertex"])"},
                                 {"protocol_candidates", R"(["messages"])"}})},
  });
}

// Pins the exact wording of each refusal, so a change in the order of the checks shows up as well
// as a change in the text. With display_name and provider_record_key both removed, the message
// names provider_record_key, the field declared first, whatever the order of removal. Key matching
// is case sensitive: Aliases is unknown even though aliases is also present.
TEST(ProviderMetadataRecord, RefusedForms) {
  // The length messages differ by side. With 17 values the 18th field, usable_for, has no default,
  // so the text names the record and its full 19 elements; with 20 values it asks for fewer
  // elements. An absent field_provenance is fine but null is not, because the default stands in
  // for a missing key and not for a null value. An enum value given as a map needs exactly one
  // key, and that key's value must be null.
  check_value_rows<ProviderMetadataRecordV1>({
      {positional(provider_written, 17),
       "error: invalid length 17, expected struct ProviderMetadataRecordV1 with 19 elements"},
      {"[]", "error: invalid length 0, expected struct ProviderMetadataRecordV1 with 19 elements"},
      {positional(edited(provider_written, {{"extra", "{}"}}), 20),
       "error: invalid length 20, expected fewer elements in array"},
      {edited(provider_written, {}, {"display_name", "provider_record_key"}),
       "error: missing field `provider_record_key`"},
      {edited(provider_written, {}, {"usable_for"}), "error: missing field `usable_for`"},
      {edited(provider_written, {{"Aliases", "[]"}}),
       "error: unknown field `Aliases`, expected " + std::string(provider_keys)},
      {edited(provider_written, {{"field_provenance", "null"}}), "error: invalid type: null, expected a map"},
      {edited(provider_written, {{"display_name", "null"}}), "error: invalid type: null, expected a string"},
      {edited(provider_written, {{"aliases", "null"}}), "error: invalid type: null, expected a sequence"},
      {edited(provider_written, {{"provenance_refs", "null"}}),
       "error: invalid type: null, expected a sequence"},
      {edited(provider_written, {{"signup_url_candidates", R"("https://x.test")"}}),
       "error: invalid type: string \"https://x.test\", expected a sequence"},
      {edited(provider_written, {{"authentication_candidates", R"(["API_KEY"])"}}),
       "error: unknown variant `API_KEY`, expected one of `api_key`, `aws_sdk`, `copilot`, "
       "`external_process`, "
       "`oauth_device_code`, `oauth_external`, `vertex`"},
      {edited(provider_written, {{"authentication_candidates", R"([{"vertex":true}])"}}),
       "error: invalid type: boolean `true`, expected unit"},
      {edited(provider_written, {{"authentication_candidates", R"([{}])"}}),
       "error: invalid value: map, expected map with a single key"},
      {edited(provider_written, {{"authentication_candidates", "[1]"}}),
       "error: invalid type: integer `1`, expected string or map"},
      {edited(provider_written, {{"protocol_candidates", R"(["openai-chat"])"}}),
       "error: unknown variant `openai-chat`, expected one of `responses`, `chat_completions`, `messages`"},
      {edited(provider_written, {{"usable_for", R"(["provider_directory"])"}}),
       "error: unknown variant `provider_directory`, expected one of `adapter-planning`, "
       "`context-limit-prefill`, "
       "`cost-hint-display`, `credential-setup-hint`, `custom-api-endpoint-prefill`, "
       "`custom-api-model-prefill`, "
       "`lifecycle-warning`, `model-directory`, `model-discovery-setup`, `output-limit-prefill`, "
       "`provider-directory`, `reasoning-capability-prefill`, `reasoning-rendering-hint`, "
       "`request-limit-prefill`, "
       "`vision-capability-prefill`"},
      {R"("prov-1")", "error: invalid type: string \"prov-1\", expected struct ProviderMetadataRecordV1"},
      {"7", "error: invalid type: integer `7`, expected struct ProviderMetadataRecordV1"},
  });
}

// ----- Model records -----

constexpr std::string_view hints_written =
    R"({"reasoning_effort_maps":[{"high":"max","low":null}],"supported_reasoning_efforts":["low","high"],)"
    R"("thinking_level_maps":[{},{"on":"enabled"}]})";

// Holds the 21 members that have no default, in declaration order, which is what lets positional()
// cut it into valid arrays. Some nested parts are deliberately not in their written form: the
// provenance reference and execution_fit are arrays, and the effort map has low before high.
// Reading this text and writing it must therefore change it, while a list such as input_modalities
// keeps its order.
constexpr std::string_view model_required =
    R"({"model_record_key":"mod-1","provider_record_key":"prov-1",)"
    R"("provenance_refs":[["client-discovery-run","run-1"]],"provider_id":"maker","upstream_model_id":"m1-2026",)"
    R"("display_name":"Model One","context_tokens":{"state":"known","value":200000},)"
    R"("max_output_tokens":{"state":"conflict","value":null,"candidates":[8192,16384]},)"
    R"("input_modalities":["text","image"],)"
    R"("capability_hints":{"reasoning":"supported","streaming":"supported","tool":"conditional","vision":"unknown"},)"
    R"("reasoning_rendering_hints":{"reasoning_effort_maps":[{"low":null,"high":"max"}],)"
    R"("supported_reasoning_efforts":["low","high"],"thinking_level_maps":[{},{"on":"enabled"}]},)"
    R"("cost_hints":[{"unit":"token","amount":{"z":1,"a":[2.5,{"y":null,"b":"x"}]}}],"lifecycle":"active",)"
    R"("status_candidates":[],"replacement_upstream_ids":[],"roles":["chat"],"normalized_model_matches":["m1"],)"
    R"("metadata_completeness":{"capabilities":"complete","cost":"partial","identity":"complete",)"
    R"("lifecycle":"complete","limits":"partial","modalities":"complete","reasoning_rendering":"missing"},)"
    R"("usable_for":["model-directory","context-limit-prefill"],"execution_fit":["unsupported","no text"],)"
    R"("cost_hint_state":"recorded"})";

// The same record as written: nested records in object form, the keys of the cost hint object sorted while
// its nested object keeps the order in which its keys arrived.
constexpr std::string_view model_written =
    R"({"model_record_key":"mod-1","provider_record_key":"prov-1",)"
    R"("provenance_refs":[{"kind":"client-discovery-run","source_key":"run-1"}],"provider_id":"maker",)"
    R"("upstream_model_id":"m1-2026","display_name":"Model One","context_tokens":{"state":"known","value":200000},)"
    R"("max_output_tokens":{"state":"conflict","value":null,"candidates":[8192,16384]},)"
    R"("input_modalities":["text","image"],)"
    R"("capability_hints":{"reasoning":"supported","streaming":"supported","tool":"conditional","vision":"unknown"},)"
    R"("reasoning_rendering_hints":{"reasoning_effort_maps":[{"high":"max","low":null}],)"
    R"("supported_reasoning_efforts":["low","high"],"thinking_level_maps":[{},{"on":"enabled"}]},)"
    R"("cost_hints":[{"amount":{"z":1,"a":[2.5,{"y":null,"b":"x"}]},"unit":"token"}],"lifecycle":"active",)"
    R"("status_candidates":[],"replacement_upstream_ids":[],"roles":["chat"],"normalized_model_matches":["m1"],)"
    R"("metadata_completeness":{"capabilities":"complete","cost":"partial","identity":"complete",)"
    R"("lifecycle":"complete","limits":"partial","modalities":"complete","reasoning_rendering":"missing"},)"
    R"("usable_for":["model-directory","context-limit-prefill"],)"
    R"("execution_fit":{"state":"unsupported","reason":"no text"},"cost_hint_state":"recorded"})";

// The 23 keys of the model record for the unknown-field message. The last two,
// reasoning_rendering_state and field_provenance, may be left out, which is why the sample above
// ends at cost_hint_state.
constexpr std::string_view model_keys =
    "one of `model_record_key`, `provider_record_key`, `provenance_refs`, `provider_id`, "
    "`upstream_model_id`, "
    "`display_name`, `context_tokens`, `max_output_tokens`, `input_modalities`, `capability_hints`, "
    "`reasoning_rendering_hints`, `cost_hints`, `lifecycle`, `status_candidates`, "
    "`replacement_upstream_ids`, "
    "`roles`, `normalized_model_matches`, `metadata_completeness`, `usable_for`, `execution_fit`, "
    "`cost_hint_state`, `reasoning_rendering_state`, `field_provenance`";

// Covers the accepted forms of a model record, including how its two optional trailing fields
// behave when absent, null, empty or cut off by a shorter array.
TEST(ModelMetadataRecord, FormsAndWrittenKeys) {
  // A provenance entry may be given as an array, with basis first and rule_key second; the next
  // constant is the object form it is written in.
  const std::string provenance = R"({"context_tokens":["inferred","r1"]})";
  const std::string provenance_written = R"({"context_tokens":{"basis":"inferred","rule_key":"r1"}})";
  // The two optional members are appended in declaration order, making them values 22 and 23. The
  // positional rows depend on this: swapped here, the array form would hand each value to the
  // wrong field.
  const std::string full =
      edited(model_required,
             {{"reasoning_rendering_state", R"({"not_applicable":null})"}, {"field_provenance", provenance}});
  // Built from the written sample rather than from full, because the nested records must already
  // be in object form. The enum given as {"not_applicable":null} appears here as a plain string.
  const std::string full_written = edited(
      model_written,
      {{"reasoning_rendering_state", R"("not_applicable")"}, {"field_provenance", provenance_written}});
  // Lengths 21, 22 and 23 are all accepted. Cutting full to 22 keeps reasoning_rendering_state and
  // drops field_provenance; 22 values ending in null give the same text as 21, since a null state
  // is not written. The last row shows that empty modality, cost hint and role lists are accepted
  // and, unlike an empty field_provenance, are still written as [].
  check_value_rows<ModelMetadataRecordV1>({
      {model_required, model_written},
      {model_written, model_written},
      {full, full_written},
      {edited(model_required, {{"reasoning_rendering_state", "null"}, {"field_provenance", "{}"}}),
       model_written},
      {edited(model_required, {{"field_provenance", provenance}}),
       edited(model_written, {{"field_provenance", provenance_written}})},
      {positional(model_required, 21), model_written},
      {positional(full, 22), edited(model_written, {{"reasoning_rendering_state", R"("not_applicable")"}})},
      {positional(edited(model_required, {{"reasoning_rendering_state", "null"}}), 22), model_written},
      {positional(full, 23), full_written},
      {edited(model_required, {{"input_modalities", "[]"},
                               {"cost_hints", "[]"},
                               {"roles", "[]"},
                               {"model_record_key", R"("")"},
                               {"provider_record_key", R"("")"}}),
       edited(model_written, {{"input_modalities", "[]"},
                              {"cost_hints", "[]"},
                              {"roles", "[]"},
                              {"model_record_key", R"("")"},
                              {"provider_record_key", R"("")"}})},
  });
}

// The refusals that differ from the provider record deserve attention. 20 values are too few
// because cost_hint_state, the 21st, is required, and 24 are one too many. Null is accepted for
// reasoning_rendering_state but refused for field_provenance. A cost hint must be a map, so [[]]
// fails, although other nested records here can be read from arrays.
TEST(ModelMetadataRecord, RefusedForms) {
  // The variant list in a message changes with its size: a single choice is named alone, two are
  // joined with "or", and longer lists start with "one of". The 24-value row fills both optional
  // fields with acceptable values first, so that the extra element is the one thing wrong with it.
  check_value_rows<ModelMetadataRecordV1>({
      {positional(model_required, 20),
       "error: invalid length 20, expected struct ModelMetadataRecordV1 with 23 elements"},
      {"[]", "error: invalid length 0, expected struct ModelMetadataRecordV1 with 23 elements"},
      {positional(edited(model_required,
                         {{"reasoning_rendering_state", "null"}, {"field_provenance", "{}"}, {"extra", "1"}}),
                  24),
       "error: invalid length 24, expected fewer elements in array"},
      // An element that fails ends the read before the length is looked at.
      {"[1]", "error: invalid type: integer `1`, expected a string"},
      {edited(model_required, {}, {"roles", "display_name"}), "error: missing field `display_name`"},
      {edited(model_required, {}, {"cost_hint_state"}), "error: missing field `cost_hint_state`"},
      {edited(model_required, {{"display_name", "null"}}), "error: invalid type: null, expected a string"},
      {edited(model_required, {{"execution_fit", "null"}}),
       "error: invalid type: null, expected struct MetadataExecutionFitV1"},
      {edited(model_required, {{"field_provenance", "null"}}), "error: invalid type: null, expected a map"},
      {edited(model_required, {{"cost_hints", "null"}}), "error: invalid type: null, expected a sequence"},
      {edited(model_required, {{"cost_hints", "[[]]"}}), "error: invalid type: sequence, expected a map"},
      {edited(model_required, {{"Roles", "[]"}}),
       "error: unknown field `Roles`, expected " + std::string(model_keys)},
      {edited(model_required, {{"reasoning_rendering_state", R"("none")"}}),
       "error: unknown variant `none`, expected `not_applicable`"},
      {edited(model_required, {{"cost_hint_state", R"("yes")"}}),
       "error: unknown variant `yes`, expected `not_recorded` or `recorded`"},
      {R"("mod-1")", "error: invalid type: string \"mod-1\", expected struct ModelMetadataRecordV1"},
  });
}

// Exercises the nested hints record by itself. All three of its lists are required, so two values
// are too few and {} reports the first missing key, yet each list may be empty and is still
// written.
TEST(ModelMetadataRecord, ReasoningRenderingHints) {
  // Null is legal as a value inside an effort map, as "low" shows in the sample, but a number
  // there is refused with a message that mentions a string. In thinking_level_maps an element may
  // be an empty map but not null.
  check_value_rows<MetadataReasoningRenderingHintsV1>({
      {hints_written, hints_written},
      {positional(hints_written, 3), hints_written},
      {R"([[],[],[]])",
       R"({"reasoning_effort_maps":[],"supported_reasoning_efforts":[],"thinking_level_maps":[]})"},
      {positional(hints_written, 2),
       "error: invalid length 2, expected struct MetadataReasoningRenderingHintsV1 with 3 elements"},
      {R"([[],[],[],[]])", "error: invalid length 4, expected fewer elements in array"},
      {"{}", "error: missing field `reasoning_effort_maps`"},
      {edited(hints_written, {}, {"thinking_level_maps"}), "error: missing field `thinking_level_maps`"},
      {edited(hints_written, {{"reasoning_effort_maps", R"([{"low":1}])"}}),
       "error: invalid type: integer `1`, expected a string"},
      {edited(hints_written, {{"thinking_level_maps", "[null]"}}),
       "error: invalid type: null, expected a map"},
      {edited(hints_written, {{"levels", "[]"}}),
       "error: unknown field `levels`, expected one of `reasoning_effort_maps`, "
       "`supported_reasoning_efforts`, "
       "`thinking_level_maps`"},
      {"null", "error: invalid type: null, expected struct MetadataReasoningRenderingHintsV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::model_metadata_records
