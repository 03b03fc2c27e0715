#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/management/defaults.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// The per-model defaults of one saved source as the daemon computed them. The desktop relays them: the
// values, intents and origins are the daemon's words, stored as read and written back as read; only the
// member names and JSON forms are checked.
namespace norvane_application_api::compute_defaults {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::management::defaults::ModelDefaultFieldV1;
using norvane_domain::compute::management::defaults::OfficialModelLocatorV1;
using norvane_domain::routing::reasoning::NativeReasoningCapabilityV1;

// The payload of "GetComputeDefaults". The flag is written only when set, so a query that does not ask for
// the reasoning reference is the bare source id.
struct ComputeDefaultsQueryV1 {
  std::string source_id;
  bool include_native_reference = false;  // absent reads false; null is refused
  friend bool operator==(const ComputeDefaultsQueryV1&, const ComputeDefaultsQueryV1&) = default;
};
NORVANE_JSON_RECORD(ComputeDefaultsQueryV1, "ComputeDefaultsQueryV1", codec::object_only,
                    field("source_id", &ComputeDefaultsQueryV1::source_id),
                    field("include_native_reference", &ComputeDefaultsQueryV1::include_native_reference)
                        .or_default()
                        .omit_false());

// One fact of one binding. The two values are any JSON (null when none) and the two words any text.
struct ComputeDefaultFieldViewV1 {
  norvane_domain::json::Value saved_value;
  norvane_domain::json::Value effective_value;
  std::string intent;
  std::string origin;
  std::optional<OfficialModelLocatorV1> locator;
};
NORVANE_JSON_RECORD(ComputeDefaultFieldViewV1, "ComputeDefaultFieldViewV1", codec::object_only,
                    field("saved_value", &ComputeDefaultFieldViewV1::saved_value),
                    field("effective_value", &ComputeDefaultFieldViewV1::effective_value),
                    field("intent", &ComputeDefaultFieldViewV1::intent),
                    field("origin", &ComputeDefaultFieldViewV1::origin),
                    field("locator", &ComputeDefaultFieldViewV1::locator).write_null());

// The defaults of one binding, held by field in the field's declaration order (tool first), whatever order
// the daemon sent; a member name outside the six fields refuses the record.
using ComputeDefaultFieldsV1 = std::map<ModelDefaultFieldV1, ComputeDefaultFieldViewV1>;

struct ComputeModelDefaultsV1 {
  std::string binding_id;
  std::optional<std::string> model_configuration_id;
  ComputeDefaultFieldsV1 fields;  // required, may be empty
  // The reference a custom native_reasoning default is edited against, when the query asked for it.
  std::optional<NativeReasoningCapabilityV1> native_reasoning_reference;
};
NORVANE_JSON_RECORD(
    ComputeModelDefaultsV1, "ComputeModelDefaultsV1", codec::object_only,
    field("binding_id", &ComputeModelDefaultsV1::binding_id),
    field("model_configuration_id", &ComputeModelDefaultsV1::model_configuration_id).write_null(),
    field("fields", &ComputeModelDefaultsV1::fields),
    field("native_reasoning_reference", &ComputeModelDefaultsV1::native_reasoning_reference).omit_none());

// The reply to "GetComputeDefaults"; `revisions` are what a later change of these defaults expects.
struct ComputeDefaultsResultV1 {
  std::string source_id;
  std::uint64_t source_revision = 0;
  RevisionSetV1 revisions;
  std::string reviewed_on;  // the daemon's wording, shown unchanged
  std::vector<ComputeModelDefaultsV1> models;
};
NORVANE_JSON_RECORD(ComputeDefaultsResultV1, "ComputeDefaultsResultV1", codec::object_only,
                    field("source_id", &ComputeDefaultsResultV1::source_id),
                    field("source_revision", &ComputeDefaultsResultV1::source_revision),
                    field("revisions", &ComputeDefaultsResultV1::revisions),
                    field("reviewed_on", &ComputeDefaultsResultV1::reviewed_on),
                    field("models", &ComputeDefaultsResultV1::models));

}  // namespace norvane_application_api::compute_defaults
