/*
 * Assembles the whole catalogue from the types of the included headers and adds what connects
 * them: a binding ties a canonical model to an access product under an upstream id, and a dynamic
 * route names upstream routes of a product. The connections are texts to be matched by key, so a
 * user of the catalogue looks up model_key or product_key in the lists and must handle a miss.
 * Each record is followed by its codec declaration, and the nested records stand before the ones
 * that hold them by value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/decision_metadata.hpp"
#include "norvane/domain/compute/model_metadata.hpp"
#include "norvane/domain/compute/model_metadata_records.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The catalogue as one document, with the records that tie its canonical models to access products. The
// desktop reads it strictly from the daemon's reply and writes it back for the page field for field; it
// resolves no key and tests no reference between its lists. An optional catalogue is
// `std::optional<ModelMetadataCatalogV1>`: null is none, and a malformed catalogue stays an error.
namespace norvane_domain::compute::model_metadata {

using decision_metadata::MetadataDecisionConstraintV1;
using model_metadata_records::ModelMetadataRecordV1;
using model_metadata_records::ProviderMetadataRecordV1;

// Both members are free text, not one of the state enumerations, so a state with an unfamiliar
// name reads without an error and users need a fallback for it.
struct MetadataAvailabilityV1 {
  std::string state;
  std::string condition;
};
NORVANE_JSON_RECORD(MetadataAvailabilityV1, "MetadataAvailabilityV1", codec::strict,
                    field("state", &MetadataAvailabilityV1::state),
                    field("condition", &MetadataAvailabilityV1::condition));

// Each member has a third case besides its values: none means that the binding states nothing for
// it. Test for presence before using the value, since a tool of false or a context_tokens of 0 is
// a stated override and not an absent one.
struct MetadataBindingCapabilityOverridesV1 {
  std::optional<std::uint64_t> context_tokens;
  std::optional<std::uint64_t> max_output_tokens;
  std::optional<bool> tool;
  std::optional<bool> vision;
  std::optional<bool> streaming;
};
// A none is left out, not written as null, so overrides with only tool set to false are written as
// {"tool": false} and overrides with nothing set as {}.
NORVANE_JSON_RECORD(MetadataBindingCapabilityOverridesV1, "MetadataBindingCapabilityOverridesV1", codec::strict,
                    field("context_tokens", &MetadataBindingCapabilityOverridesV1::context_tokens).omit_none(),
                    field("max_output_tokens", &MetadataBindingCapabilityOverridesV1::max_output_tokens)
                        .omit_none(),
                    field("tool", &MetadataBindingCapabilityOverridesV1::tool).omit_none(),
                    field("vision", &MetadataBindingCapabilityOverridesV1::vision).omit_none(),
                    field("streaming", &MetadataBindingCapabilityOverridesV1::streaming).omit_none());

// The overrides and the constraints may be left out, but "evidence_refs" after them may not: a short
// positional binding of 10 to 12 elements is reported at the first element it truly lacks, the 13th.
struct MetadataEndpointBindingV1 {
  std::string binding_key;
  std::string product_key;
  std::string model_key;
  // The id for this product's upstream. It is not checked against the upstream_ids of the
  // canonical model that model_key names, so the two may differ.
  std::string upstream_model_id;
  std::optional<std::string> upstream_identity_role;
  std::optional<std::string> lifecycle;
  std::optional<std::string> replaced_by_upstream_id;
  // Texts to be matched with the interface_key of the product's interfaces. The order is kept as
  // read, and an empty list is accepted.
  std::vector<std::string> interface_candidates;
  MetadataAvailabilityV1 availability;
  std::string protocol_qualification;
  MetadataBindingCapabilityOverridesV1 capability_overrides;
  std::vector<MetadataDecisionConstraintV1> decision_constraints;
  std::vector<std::string> evidence_refs;
};
// The two defaulted fields are the 11th and 12th of thirteen. An array of 9 elements is therefore
// reported at the 10th, protocol_qualification, and not at the 13th. The two also differ on
// writing: left-out overrides come back as "capability_overrides": {}, because that field has no
// omit mark, while empty constraints stay out.
NORVANE_JSON_RECORD(
    MetadataEndpointBindingV1, "MetadataEndpointBindingV1", codec::strict,
    field("binding_key", &MetadataEndpointBindingV1::binding_key),
    field("product_key", &MetadataEndpointBindingV1::product_key),
    field("model_key", &MetadataEndpointBindingV1::model_key),
    field("upstream_model_id", &MetadataEndpointBindingV1::upstream_model_id),
    field("upstream_identity_role", &MetadataEndpointBindingV1::upstream_identity_role).write_null(),
    field("lifecycle", &MetadataEndpointBindingV1::lifecycle).write_null(),
    field("replaced_by_upstream_id", &MetadataEndpointBindingV1::replaced_by_upstream_id).write_null(),
    field("interface_candidates", &MetadataEndpointBindingV1::interface_candidates),
    field("availability", &MetadataEndpointBindingV1::availability),
    field("protocol_qualification", &MetadataEndpointBindingV1::protocol_qualification),
    field("capability_overrides", &MetadataEndpointBindingV1::capability_overrides).or_default(),
    field("decision_constraints", &MetadataEndpointBindingV1::decision_constraints).or_default().omit_empty(),
    field("evidence_refs", &MetadataEndpointBindingV1::evidence_refs));

// Has no model_key, unlike a binding: the route is tied to a product only, and
// rated_model_identity is an optional text that may be none.
struct MetadataDynamicRouteV1 {
  std::string route_key;
  std::string product_key;
  std::vector<std::string> upstream_route_ids;
  std::string identity_stability;
  std::optional<std::string> rated_model_identity;
  // Both flags are required when read, so false is not assumed for a missing key; the initializers
  // only keep a route built in code from holding indeterminate values. Nothing here acts on the
  // flags.
  bool require_actual_response_model = false;
  bool require_actual_response_provider = false;
  std::vector<std::string> evidence_refs;
};
NORVANE_JSON_RECORD(MetadataDynamicRouteV1, "MetadataDynamicRouteV1", codec::strict,
                    field("route_key", &MetadataDynamicRouteV1::route_key),
                    field("product_key", &MetadataDynamicRouteV1::product_key),
                    field("upstream_route_ids", &MetadataDynamicRouteV1::upstream_route_ids),
                    field("identity_stability", &MetadataDynamicRouteV1::identity_stability),
                    field("rated_model_identity", &MetadataDynamicRouteV1::rated_model_identity).write_null(),
                    field("require_actual_response_model",
                          &MetadataDynamicRouteV1::require_actual_response_model),
                    field("require_actual_response_provider",
                          &MetadataDynamicRouteV1::require_actual_response_provider),
                    field("evidence_refs", &MetadataDynamicRouteV1::evidence_refs));

// Holds its lists by value, so copying a catalogue copies every record in it; pass it by reference
// or move it where one copy is enough.
struct ModelMetadataCatalogV1 {
  // Plain text that is not compared with a known schema name, so a catalogue with another name
  // still reads if its shape fits.
  std::string schema;
  std::string as_of;
  change::CanonicalDigest source_catalog_digest;  // any string, carried unchecked
  std::vector<MetadataEvidenceSourceV1> evidence_sources;
  std::vector<MetadataClientRunV1> client_runs;
  std::vector<MetadataAccessProductV1> access_products;
  std::vector<MetadataCanonicalModelV1> canonical_models;
  // Kept apart from the models and products they join, so one model can be offered by several
  // products, each with its own binding, without repeating the model.
  std::vector<MetadataEndpointBindingV1> endpoint_bindings;
  std::vector<MetadataDynamicRouteV1> dynamic_routes;
  std::vector<MetadataInferenceRuleV1> inference_rules;
  std::vector<ProviderMetadataRecordV1> provider_records;
  std::vector<ModelMetadataRecordV1> model_records;
};
// Each of the twelve fields is required, and an empty list must be given as []. Strict reading
// works in both directions: a catalogue with an added list fails on the unknown key, and one
// without "dynamic_routes" fails on the missing key, so the two sides must agree on the set of
// fields.
NORVANE_JSON_RECORD(ModelMetadataCatalogV1, "ModelMetadataCatalogV1", codec::strict,
                    field("schema", &ModelMetadataCatalogV1::schema),
                    field("as_of", &ModelMetadataCatalogV1::as_of),
                    field("source_catalog_digest", &ModelMetadataCatalogV1::source_catalog_digest),
                    field("evidence_sources", &ModelMetadataCatalogV1::evidence_sources),
                    field("client_runs", &ModelMetadataCatalogV1::client_runs),
                    field("access_products", &ModelMetadataCatalogV1::access_products),
                    field("canonical_models", &ModelMetadataCatalogV1::canonical_models),
                    field("endpoint_bindings", &ModelMetadataCatalogV1::endpoint_bindings),
                    field("dynamic_routes", &ModelMetadataCatalogV1::dynamic_routes),
                    field("inference_rules", &ModelMetadataCatalogV1::inference_rules),
                    field("provider_records", &ModelMetadataCatalogV1::provider_records),
                    field("model_records", &ModelMetadataCatalogV1::model_records));

}  // namespace norvane_domain::compute::model_metadata
