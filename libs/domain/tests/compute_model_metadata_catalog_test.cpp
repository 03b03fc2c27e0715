/*
 * Checks the reading and writing of the model metadata catalogue, from single records up to a
 * whole document. Each record kind tested by itself has one constant in written form, and the rows
 * derive their inputs from it: edited() replaces, adds or removes members, and positional() turns
 * the leading members into an array. check_value_rows then compares the outcome with the expected
 * text or error. Because the rows build on these constants, a change to a constant's values or key
 * order reaches many rows at once. The last tests put the records together in one catalogue and
 * show that a fault in a nested record fails the whole document.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "metadata_rows.hpp"
#include "norvane/domain/compute/decision_metadata.hpp"
#include "norvane/domain/compute/model_metadata_catalog.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::model_metadata {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;
using testing::edited;
using testing::from_value_written;
using testing::parsed;
using testing::positional;

// ----- Decision constraints -----

constexpr std::string_view constraint_written =
    R"({"constraint_key":"c1","interface_key":"i1","condition":"corvatel_long_context","request_tokens":1000000,)"
    R"("per_question_tokens":null,"basis":"documented","note":"","evidence_refs":["s1","s1"]})";

// A missing `per_question_tokens` is read as null and written as null, so the output has all eight
// keys whatever was left out. Repeated evidence references are kept as they are: the constant
// lists "s1" twice and must come back with both.
TEST(MetadataDecisionConstraint, ReadsBothFormsAndWritesEveryKey) {
  // 4294967295 is 2^32 - 1, the largest value a u32 field can hold.
  const std::string with_question = edited(constraint_written, {{"per_question_tokens", "4294967295"}});
  // Enum fields accept a plain name or an object with that name and null, so {"always":null} is
  // written back as "always"; the same holds for the basis. The row with its keys in reverse order
  // shows that the written order comes from the type and not from the input. A request limit of 0
  // is accepted on reading.
  check_value_rows<MetadataDecisionConstraintV1>({
      {constraint_written, constraint_written},
      {edited(constraint_written, {}, {"per_question_tokens"}), constraint_written},
      {with_question, with_question},
      {positional(constraint_written, 8), constraint_written},
      {edited(constraint_written, {{"condition", R"({"always":null})"}}),
       edited(constraint_written, {{"condition", R"("always")"}})},
      {edited(constraint_written, {{"request_tokens", "0"}, {"evidence_refs", "[]"}}),
       edited(constraint_written, {{"request_tokens", "0"}, {"evidence_refs", "[]"}})},
      {R"({"evidence_refs":[],"note":"","basis":"inferred","request_tokens":1,"condition":"always",)"
       R"("interface_key":"","constraint_key":""})",
       R"({"constraint_key":"","interface_key":"","condition":"always","request_tokens":1,)"
       R"("per_question_tokens":null,"basis":"inferred","note":"","evidence_refs":[]})"},
      {edited(constraint_written, {{"basis", R"("maintainer_policy")"}}),
       edited(constraint_written, {{"basis", R"("maintainer_policy")"}})},
      {edited(constraint_written, {{"basis", R"({"inferred":null})"}}),
       edited(constraint_written, {{"basis", R"("inferred")"}})},
  });
}

// The basis is the decision context's own vocabulary, with its messages.
TEST(MetadataDecisionConstraint, BasisIsTheDecisionContextBasis) {
  // Names must match exactly: neither a capital letter nor a hyphen in place of the underscore is
  // accepted. In the object form there must be exactly one key and its value must be null, so {}
  // and {"inferred":1} fail in different ways. The basis has no default, and leaving it out is an
  // error.
  check_value_rows<MetadataDecisionConstraintV1>({
      {edited(constraint_written, {{"basis", R"("guessed")"}}),
       "error: unknown variant `guessed`, expected one of `documented`, `inferred`, `maintainer_policy`"},
      {edited(constraint_written, {{"basis", R"("Documented")"}}),
       "error: unknown variant `Documented`, expected one of `documented`, `inferred`, `maintainer_policy`"},
      {edited(constraint_written, {{"basis", R"({"maintainer-policy":null})"}}),
       "error: unknown variant `maintainer-policy`, expected one of `documented`, `inferred`, `maintainer_policy`"},
      {edited(constraint_written, {{"basis", "{}"}}), "error: invalid value: map, expected map with a single key"},
      {edited(constraint_written, {{"basis", R"({"inferred":1})"}}), "error: invalid type: integer `1`, expected unit"},
      {edited(constraint_written, {{"basis", "null"}}), "error: invalid type: null, expected string or map"},
      {edited(constraint_written, {}, {"basis"}), "error: missing field `basis`"},
  });
}

// The two token fields differ: `request_tokens` is required and refuses null, while
// `per_question_tokens` may be null or absent. Both share the u32 range, whose first refused value
// is 4294967296.
TEST(MetadataDecisionConstraint, RefusesWhatItCannotHold) {
  // With `note` and `interface_key` both removed, the message names `interface_key`, since it
  // comes first in field order and not because of the order of the removal list. The nine-element
  // row first adds a ninth member and then turns all nine into an array, as positional() can only
  // use members that are there.
  check_value_rows<MetadataDecisionConstraintV1>({
      {edited(constraint_written, {{"request_tokens", "4294967296"}}),
       "error: invalid value: integer `4294967296`, expected u32"},
      {edited(constraint_written, {{"request_tokens", "-1"}}), "error: invalid value: integer `-1`, expected u32"},
      {edited(constraint_written, {{"request_tokens", "null"}}), "error: invalid type: null, expected u32"},
      {edited(constraint_written, {{"per_question_tokens", "1.5"}}),
       "error: invalid type: floating point `1.5`, expected u32"},
      {edited(constraint_written, {}, {"evidence_refs"}), "error: missing field `evidence_refs`"},
      {edited(constraint_written, {}, {"note", "interface_key"}), "error: missing field `interface_key`"},
      {edited(constraint_written, {{"condition", R"("sometimes")"}}),
       "error: unknown variant `sometimes`, expected one of `always`, `corvatel_long_context`, "
       "`corvatel_default`"},
      {edited(constraint_written, {{"condition", "{}"}}),
       "error: invalid value: map, expected map with a single key"},
      {edited(constraint_written, {{"condition", R"({"always":1})"}}),
       "error: invalid type: integer `1`, expected unit"},
      {edited(constraint_written, {{"condition", "true"}}),
       "error: invalid type: boolean `true`, expected string or map"},
      {edited(constraint_written, {{"evidence_refs", R"("s1")"}}),
       "error: invalid type: string \"s1\", expected a sequence"},
      {edited(constraint_written, {{"limit", "1"}}),
       "error: unknown field `limit`, expected one of `constraint_key`, `interface_key`, `condition`, "
       "`request_tokens`, `per_question_tokens`, `basis`, `note`, `evidence_refs`"},
      {positional(constraint_written, 7),
       "error: invalid length 7, expected struct MetadataDecisionConstraintV1 with 8 elements"},
      {positional(edited(constraint_written, {{"extra", "1"}}), 9),
       "error: invalid length 9, expected fewer elements in array"},
      {R"("c1")", "error: invalid type: string \"c1\", expected struct MetadataDecisionConstraintV1"},
  });
}

// ----- Endpoint bindings -----

constexpr std::string_view binding_written =
    R"({"binding_key":"b1","product_key":"p1","model_key":"m1","upstream_model_id":"M1-2026",)"
    R"("upstream_identity_role":null,"lifecycle":null,"replaced_by_upstream_id":null,)"
    R"("interface_candidates":["i1"],"availability":{"state":"available","condition":""},)"
    R"("protocol_qualification":"native","capability_overrides":{},"evidence_refs":["s1"]})";

// Three different treatments of absent data meet here. The optional texts are written as null, the
// capability overrides as an empty object, and an empty list of decision constraints is not
// written at all.
TEST(MetadataEndpointBinding, DefaultsAndWhatIsLeftOut) {
  // Has all thirteen members, where binding_written has twelve because its constraint list is
  // empty and left out. The row that needs a full thirteen-element array is therefore built from
  // this text. The override of 0 tokens must be kept, as zero is not the same as no override.
  const std::string with_constraint =
      R"({"binding_key":"b1","product_key":"p1","model_key":"m1","upstream_model_id":"M1-2026",)"
      R"("upstream_identity_role":"alias","lifecycle":"deprecated","replaced_by_upstream_id":"",)"
      R"("interface_candidates":["i1"],"availability":{"state":"available","condition":""},)"
      R"("protocol_qualification":"native","capability_overrides":{"context_tokens":0},)"
      R"("decision_constraints":[)" +
      std::string(constraint_written) + R"(],"evidence_refs":["s1"]})";
  // Removes the members that have a fallback, so reading it must give the nulls and the empty
  // overrides of binding_written.
  const std::string bare = edited(binding_written, {},
                                  {"upstream_identity_role", "lifecycle", "replaced_by_upstream_id",
                                   "capability_overrides"});
  // Inside the overrides a null means no override and is dropped, so five nulls in a row become
  // {}. The array form follows the order context, output, tool, vision, streaming:
  // [1,18446744073709551615,true,false,true] sets tool and streaming to true and vision to false.
  // A constraint list given as [] disappears from the output.
  check_value_rows<MetadataEndpointBindingV1>({
      {binding_written, binding_written},
      {bare, binding_written},
      {edited(binding_written, {{"decision_constraints", "[]"}}), binding_written},
      {with_constraint, with_constraint},
      {positional(with_constraint, 13), with_constraint},
      {edited(binding_written, {{"capability_overrides", R"({"tool":null,"vision":false})"}}),
       edited(binding_written, {{"capability_overrides", R"({"vision":false})"}})},
      {edited(binding_written, {{"capability_overrides", "[null,null,null,null,null]"}}), binding_written},
      {edited(binding_written, {{"capability_overrides", R"([1,18446744073709551615,true,false,true])"}}),
       edited(binding_written,
              {{"capability_overrides",
                R"({"context_tokens":1,"max_output_tokens":18446744073709551615,"tool":true,"vision":false,)"
                R"("streaming":true})"}})},
      {edited(binding_written, {{"availability", R"(["",""])"}}),
       edited(binding_written, {{"availability", R"({"state":"","condition":""})"}})},
  });
}

// Absent is not the same as null for members with a fallback. The overrides and the constraints
// may be left out of an object, but an explicit null is refused for both.
TEST(MetadataEndpointBinding, RefusesWhatItCannotHold) {
  // Up to "protocol_qualification": the overrides and constraints may follow, "evidence_refs" must.
  const std::string ten = R"(["b1","p1","m1","M1",null,null,null,["i1"],["a",""],"native")";
  // The length in the message is the position of the first required element that is missing, not
  // always the number of elements given. The overrides and constraints at positions 10 and 11,
  // counted from zero, fall back when absent, so arrays of 10, 11 and 12 elements all fail at
  // `evidence_refs` with length 12. An array of nine stops at `protocol_qualification`, which has
  // no fallback, and reports 9. Errors from a nested constraint or availability come through with
  // their own text.
  check_value_rows<MetadataEndpointBindingV1>({
      {ten + R"(,{},[]])", "error: invalid length 12, expected struct MetadataEndpointBindingV1 with 13 elements"},
      {ten + ",{}]", "error: invalid length 12, expected struct MetadataEndpointBindingV1 with 13 elements"},
      {ten + "]", "error: invalid length 12, expected struct MetadataEndpointBindingV1 with 13 elements"},
      {positional(binding_written, 9),
       "error: invalid length 9, expected struct MetadataEndpointBindingV1 with 13 elements"},
      {R"(["b1","p1","m1","M1",null,null,null,["i1"],["a",""],"native",{},[],["s1"],1])",
       "error: invalid length 14, expected fewer elements in array"},
      {edited(binding_written, {{"capability_overrides", "null"}}),
       "error: invalid type: null, expected struct MetadataBindingCapabilityOverridesV1"},
      {edited(binding_written, {{"decision_constraints", "null"}}), "error: invalid type: null, expected a sequence"},
      {edited(binding_written, {{"decision_constraints",
                                 "[" + edited(constraint_written, {{"request_tokens", "4294967296"}}) + "]"}}),
       "error: invalid value: integer `4294967296`, expected u32"},
      {edited(binding_written, {}, {"evidence_refs"}), "error: missing field `evidence_refs`"},
      {edited(binding_written, {}, {"availability", "binding_key"}), "error: missing field `binding_key`"},
      {edited(binding_written, {{"lifecycle", "1"}}), "error: invalid type: integer `1`, expected a string"},
      {edited(binding_written, {{"availability", "null"}}),
       "error: invalid type: null, expected struct MetadataAvailabilityV1"},
      {edited(binding_written, {{"availability", R"({"state":"x"})"}}), "error: missing field `condition`"},
      {edited(binding_written, {{"availability", R"({"state":"x","condition":"","when":""})"}}),
       "error: unknown field `when`, expected `state` or `condition`"},
      {edited(binding_written, {{"availability", R"(["x"])"}}),
       "error: invalid length 1, expected struct MetadataAvailabilityV1 with 2 elements"},
      {edited(binding_written, {{"capability_overrides", "[null,null,null,null]"}}),
       "error: invalid length 4, expected struct MetadataBindingCapabilityOverridesV1 with 5 elements"},
      {edited(binding_written, {{"capability_overrides", R"({"max_output_tokens":-1})"}}),
       "error: invalid value: integer `-1`, expected u64"},
      {edited(binding_written, {{"capability_overrides", R"({"context_tokens":"1"})"}}),
       "error: invalid type: string \"1\", expected u64"},
      {edited(binding_written, {{"capability_overrides", R"({"tool":1})"}}),
       "error: invalid type: integer `1`, expected a boolean"},
      {edited(binding_written, {{"capability_overrides", R"({"reasoning":true})"}}),
       "error: unknown field `reasoning`, expected one of `context_tokens`, `max_output_tokens`, `tool`, "
       "`vision`, `streaming`"},
      {edited(binding_written, {{"model", R"("")"}}),
       "error: unknown field `model`, expected one of `binding_key`, `product_key`, `model_key`, "
       "`upstream_model_id`, `upstream_identity_role`, `lifecycle`, `replaced_by_upstream_id`, "
       "`interface_candidates`, `availability`, `protocol_qualification`, `capability_overrides`, "
       "`decision_constraints`, `evidence_refs`"},
      {"[]", "error: invalid length 0, expected struct MetadataEndpointBindingV1 with 13 elements"},
      {"true", "error: invalid type: boolean `true`, expected struct MetadataEndpointBindingV1"},
  });
}

// ----- Dynamic routes -----

constexpr std::string_view route_written =
    R"({"route_key":"r1","product_key":"p1","upstream_route_ids":["auto","auto"],"identity_stability":"",)"
    R"("rated_model_identity":null,"require_actual_response_model":false,)"
    R"("require_actual_response_provider":false,"evidence_refs":[]})";

// Both flags must be given: a missing flag is an error and is never read as false, and neither 1
// nor null stands in for a boolean. `rated_model_identity` can be left out and is then written as
// null. Repeated route ids are kept.
TEST(MetadataDynamicRoute, FlagsAreRequiredAndEveryKeyIsWritten) {
  // Only one of the two flags is true here, so an array reader that swapped the neighbouring flags
  // would give a different text in the positional row.
  const std::string rated = edited(route_written, {{"rated_model_identity", R"("")"},
                                                   {"require_actual_response_model", "true"}});
  // With `require_actual_response_provider` and `route_key` both gone, the earlier field is the
  // one reported. Keys are matched with their letter case, so `Route_key` is an unknown field even
  // though `route_key` is present as well.
  check_value_rows<MetadataDynamicRouteV1>({
      {route_written, route_written},
      {edited(route_written, {}, {"rated_model_identity"}), route_written},
      {rated, rated},
      {positional(rated, 8), rated},
      {edited(route_written, {}, {"require_actual_response_model"}),
       "error: missing field `require_actual_response_model`"},
      {edited(route_written, {}, {"require_actual_response_provider", "route_key"}),
       "error: missing field `route_key`"},
      {edited(route_written, {{"require_actual_response_model", "1"}}),
       "error: invalid type: integer `1`, expected a boolean"},
      {edited(route_written, {{"require_actual_response_provider", "null"}}),
       "error: invalid type: null, expected a boolean"},
      {edited(route_written, {{"identity_stability", "null"}}), "error: invalid type: null, expected a string"},
      {positional(route_written, 7),
       "error: invalid length 7, expected struct MetadataDynamicRouteV1 with 8 elements"},
      {positional(edited(route_written, {{"x", "1"}}), 9),
       "error: invalid length 9, expected fewer elements in array"},
      {edited(route_written, {{"Route_key", R"("")"}}),
       "error: unknown field `Route_key`, expected one of `route_key`, `product_key`, `upstream_route_ids`, "
       "`identity_stability`, `rated_model_identity`, `require_actual_response_model`, "
       "`require_actual_response_provider`, `evidence_refs`"},
      {"null", "error: invalid type: null, expected struct MetadataDynamicRouteV1"},
  });
}

// ----- The catalogue -----

constexpr std::string_view empty_catalog =
    R"({"schema":"","as_of":"yesterday","source_catalog_digest":"not a digest","evidence_sources":[],)"
    R"("client_runs":[],"access_products":[],"canonical_models":[],"endpoint_bindings":[],"dynamic_routes":[],)"
    R"("inference_rules":[],"provider_records":[],"model_records":[]})";

// The catalogue has no optional parts at the top: each list must be present, even if empty, and
// null is refused in its place. The date and the digest are read as plain text, which is why
// "yesterday" and "not a digest" pass; a caller that needs real ones must check them itself.
TEST(ModelMetadataCatalog, TopLevelRules) {
  // The array form needs all twelve members, and eleven or thirteen are refused with different
  // messages. With the first and the last member missing, only `schema` is named. A source record
  // with nothing but its key fails on `authority`, its second field, and that message is passed up
  // without saying which list or record it came from.
  check_value_rows<ModelMetadataCatalogV1>({
      {empty_catalog, empty_catalog},
      {positional(empty_catalog, 12), empty_catalog},
      {R"({"model_records":[],"provider_records":[],"inference_rules":[],"dynamic_routes":[],)"
       R"("endpoint_bindings":[],"canonical_models":[],"access_products":[],"client_runs":[],)"
       R"("evidence_sources":[],"source_catalog_digest":"not a digest","as_of":"yesterday","schema":""})",
       empty_catalog},
      {positional(empty_catalog, 11),
       "error: invalid length 11, expected struct ModelMetadataCatalogV1 with 12 elements"},
      {positional(edited(empty_catalog, {{"x", "1"}}), 13),
       "error: invalid length 13, expected fewer elements in array"},
      {edited(empty_catalog, {}, {"schema", "model_records"}), "error: missing field `schema`"},
      {edited(empty_catalog, {}, {"evidence_sources"}), "error: missing field `evidence_sources`"},
      {edited(empty_catalog, {{"as_of", "1"}}), "error: invalid type: integer `1`, expected a string"},
      {edited(empty_catalog, {{"source_catalog_digest", "1"}}),
       "error: invalid type: integer `1`, expected a string"},
      {edited(empty_catalog, {{"dynamic_routes", "null"}}), "error: invalid type: null, expected a sequence"},
      {edited(empty_catalog, {{"evidence_sources", R"([{"source_key":"s1"}])"}}),
       "error: missing field `authority`"},
      {edited(empty_catalog, {{"notes", "[]"}}),
       "error: unknown field `notes`, expected one of `schema`, `as_of`, `source_catalog_digest`, "
       "`evidence_sources`, `client_runs`, `access_products`, `canonical_models`, `endpoint_bindings`, "
       "`dynamic_routes`, `inference_rules`, `provider_records`, `model_records`"},
      {R"("catalog")", "error: invalid type: string \"catalog\", expected struct ModelMetadataCatalogV1"},
  });
  // A repeated key of a reply's data counts once, with its last value.
  std::string repeated(empty_catalog);
  // Position 1 is just after the opening brace, and the trailing comma joins the new member to the
  // rest. The text then has `as_of` twice, "first" and later "yesterday", and the second must win
  // for the result to equal the unchanged catalogue.
  repeated.insert(1, R"("as_of":"first",)");
  EXPECT_EQ(from_value_written<ModelMetadataCatalogV1>(repeated), empty_catalog);
}

// An optional catalogue has two layers: the outer result says whether reading worked, the inner
// optional whether there is a catalogue. Null is a successful read with nothing in it, while a
// broken catalogue is an error and must not turn into an empty optional.
TEST(ModelMetadataCatalog, OptionalCatalogIsNoneOnlyForNull) {
  using Optional = std::optional<ModelMetadataCatalogV1>;
  auto none = json::codec::from_value<Optional>(parsed("null"));
  // Checks the outer layer first, since the next line reaches through it to the inner optional.
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  // Anything other than null goes through the catalogue's own rules, so the messages name
  // ModelMetadataCatalogV1 and its fields just as they do without the optional.
  check_value_rows<Optional>({
      {empty_catalog, empty_catalog},
      {"1", "error: invalid type: integer `1`, expected struct ModelMetadataCatalogV1"},
      {edited(empty_catalog, {}, {"client_runs"}), "error: missing field `client_runs`"},
  });
}

// One record of every kind, each in its written form: the whole document reads and writes back byte for
// byte.
constexpr std::string_view full_catalog =
    R"({"schema":"norvane.metadata.v1","as_of":"2026-01-02","source_catalog_digest":"sha256:ab",)"
    R"("evidence_sources":[{"source_key":"s1","authority":"maker","source_kind":"docs",)"
    R"("locator":"https://example.test/a\"b","collected_on":"2026-01-02","bytes_digest":null,)"
    R"("digest_state":"verified"}],)"
    R"("client_runs":[{"source_key":"run-1","profile_digest":"sha256:01","repository_url":"https://git.test/c",)"
    R"("commit":"abc","tree":"def","result_digest":"sha256:02"}],)"
    R"("access_products":[{"product_key":"p1","provider":"maker","product":"API","product_kind":"api",)"
    R"("region_scope":"global","billing":"metered","restriction":"","credential":"api_key","interfaces":[)"
    R"({"interface_key":"i1","protocol":"openai-chat","base_url":"https://api.maker.test/v1",)"
    R"("base_url_template":null,"request_path":"/chat/completions","request_path_template":null}],)"
    R"("documented_upstream_model_ids":["m1"],"quota_facts":[],"evidence_refs":["s1"],"disposition":[]}],)"
    R"("canonical_models":[{"model_key":"m1","publisher":"maker","display_name":"Model One",)"
    R"("canonical_identity":"maker/m1","upstream_ids":["m1-2026"],"upstream_id_state":null,)"
    R"("context_tokens":{"state":"known","value":200000},"context_variants":[],"max_input_tokens":null,)"
    R"("max_output_tokens":{"state":"known","value":8192},"max_output_scope":null,"max_output_note":null,)"
    R"("modalities":{"image":"supported","text":"supported"},"capabilities":{"tool":"conditional"},)"
    R"("reasoning":{"kind":"discrete","profiles":["ultra","high"],"default":"high","note":null},)"
    R"("identity_stability":"stable","lifecycle":"active","source_stability_note":"","evidence_refs":["s1"],)"
    R"("data_note":null}],)"
    R"("endpoint_bindings":[{"binding_key":"b1","product_key":"p1","model_key":"m1","upstream_model_id":"m1-2026",)"
    R"("upstream_identity_role":null,"lifecycle":"active","replaced_by_upstream_id":null,)"
    R"("interface_candidates":["i1"],"availability":{"state":"available","condition":"always"},)"
    R"("protocol_qualification":"native","capability_overrides":{"max_output_tokens":16384,"streaming":true},)"
    R"("decision_constraints":[{"constraint_key":"c1","interface_key":"i1","condition":"always",)"
    R"("request_tokens":128000,"per_question_tokens":4000,"basis":"maintainer_policy","note":"",)"
    R"("evidence_refs":[]}],"evidence_refs":["s1"]}],)"
    R"("dynamic_routes":[{"route_key":"r1","product_key":"p1","upstream_route_ids":["auto"],)"
    R"("identity_stability":"volatile","rated_model_identity":"maker/m1","require_actual_response_model":true,)"
    R"("require_actual_response_provider":false,"evidence_refs":["s1"]}],)"
    R"("inference_rules":[{"rule_key":"r1","record_kind":"model","basis":"inferred","reason":"same family",)"
    R"("evidence_refs":["s1"],"collected_on":"2026-01-02"}],)"
    R"("provider_records":[{"provider_record_key":"prov-1","provenance_refs":[{"kind":"evidence-source",)"
    R"("source_key":"s1"}],"provider_id":"maker","display_name":"Maker","description_candidates":[],)"
    R"("aliases":[],"base_url_candidates":["https://api.maker.test/v1"],"protocol_candidates":["chat_completions"],)"
    R"("unsupported_api_styles":[],"unsupported_transport_locators":[],"authentication_candidates":["api_key"],)"
    R"("environment_variable_names":[],"default_model_ids":[],"discovery_modes":[],"models_url_candidates":[],)"
    R"("signup_url_candidates":[],"metadata_completeness":{"authentication":"complete","discovery":"partial",)"
    R"("endpoint":"missing","identity":"not_applicable"},"usable_for":["provider-directory"]}],)"
    R"("model_records":[{"model_record_key":"mod-1","provider_record_key":"prov-1",)"
    R"("provenance_refs":[{"kind":"client-discovery-run","source_key":"run-1"}],"provider_id":"maker",)"
    R"("upstream_model_id":"m1-2026","display_name":"Model One","context_tokens":{"state":"known","value":200000},)"
    R"("max_output_tokens":{"state":"unknown","value":null},"input_modalities":["text"],)"
    R"("capability_hints":{"reasoning":"supported","streaming":"supported","tool":"conditional","vision":"unknown"},)"
    R"("reasoning_rendering_hints":{"reasoning_effort_maps":[],"supported_reasoning_efforts":[],)"
    R"("thinking_level_maps":[]},"cost_hints":[],"lifecycle":"active","status_candidates":[],)"
    R"("replacement_upstream_ids":[],"roles":[],"normalized_model_matches":[],)"
    R"("metadata_completeness":{"capabilities":"complete","cost":"partial","identity":"complete",)"
    R"("lifecycle":"complete","limits":"partial","modalities":"complete","reasoning_rendering":"missing"},)"
    R"("usable_for":["model-directory"],"execution_fit":{"state":"native_text_representable","reason":""},)"
    R"("cost_hint_state":"not_recorded"}]})";

// Input and expected output are the same constant, so a reordered key, a dropped null, an added
// default or a changed escape in any record would show up. The source locator contains an escaped
// quotation mark for the last of these. A new field that is always written has to be added to
// full_catalog too, at its place in the field order.
TEST(ModelMetadataCatalog, FullDocumentWritesBackByteForByte) {
  check_text_rows<ModelMetadataCatalogV1>({{full_catalog, full_catalog}});
  // One faulty record anywhere fails the whole document with that record's message.
  std::string faulty(full_catalog);
  // The searched text is 25 bytes long: 14 for the quoted key, 1 for the colon and 10 for the
  // quoted value. The replacement repeats it and adds a member `x` inside the same evidence
  // source. If full_catalog no longer held this text, find() would return npos and replace() would
  // throw std::out_of_range, so keep the text, the length and the constant in step.
  faulty.replace(faulty.find(R"("digest_state":"verified")"), 25, R"("digest_state":"verified","x":1)");
  // The list of expected names is that of the evidence source and not of the catalogue, which
  // shows that the nested record refused the member.
  EXPECT_EQ(from_value_written<ModelMetadataCatalogV1>(faulty),
            "error: unknown field `x`, expected one of `source_key`, `authority`, `source_kind`, `locator`, "
            "`collected_on`, `bytes_digest`, `digest_state`");
}

}  // namespace
}  // namespace norvane_domain::compute::model_metadata
