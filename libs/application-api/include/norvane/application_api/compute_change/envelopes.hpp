#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/domain/compute/management/api_link.hpp"
#include "norvane/domain/compute/management/defaults.hpp"
#include "norvane/domain/compute/management/key_budget.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// The later versions of a compute change. None redefines the change: each wraps the previous document in
// an envelope (`schema`, the wrapped `change`) and adds what its version brought. Envelopes are read by
// member name only, and their readers leave `schema` unchecked: the version is chosen before reading, by
// saved_compute_change or by whoever builds the document.
namespace norvane_application_api::compute_change {

using norvane_domain::compute::management::api_link::ComputeSubscriptionApiLinkIntentV1;
using norvane_domain::compute::management::defaults::ChangeDefaultPreferencesV1;
using norvane_domain::compute::management::key_budget::KeyBudgetEditV1;

// Each id is 36 bytes and is compared whole.
inline constexpr std::string_view compute_management_change_v3_schema = "norvane.compute-management-change/v3";
inline constexpr std::string_view compute_management_change_v4_schema = "norvane.compute-management-change/v4";
inline constexpr std::string_view compute_management_change_v5_schema = "norvane.compute-management-change/v5";
inline constexpr std::string_view compute_management_change_v6_schema = "norvane.compute-management-change/v6";

// The change with the per-model default preferences saved with it (by binding id, then by field) and,
// optionally, a change of the subscription source's link to an API source. The desktop builds this one
// itself, with the v3 schema id, whenever the front end asks for a save preview.
struct ComputeManagementChangeV3 {
  std::string schema;
  ComputeManagementChangeV2 change;
  ChangeDefaultPreferencesV1 default_preferences;  // written always, {} when empty
  std::optional<ComputeSubscriptionApiLinkIntentV1> api_link;
  friend bool operator==(const ComputeManagementChangeV3&, const ComputeManagementChangeV3&) = default;
};
NORVANE_JSON_RECORD(ComputeManagementChangeV3, "ComputeManagementChangeV3", codec::object_only,
                    field("schema", &ComputeManagementChangeV3::schema),
                    field("change", &ComputeManagementChangeV3::change),
                    field("default_preferences", &ComputeManagementChangeV3::default_preferences),
                    field("api_link", &ComputeManagementChangeV3::api_link).omit_none());

// A version 3 document with the link intent carried outside it, where it is required.
struct ComputeManagementChangeV5 {
  std::string schema;
  ComputeManagementChangeV3 change;
  ComputeSubscriptionApiLinkIntentV1 api_link;
  friend bool operator==(const ComputeManagementChangeV5&, const ComputeManagementChangeV5&) = default;
};
NORVANE_JSON_RECORD(ComputeManagementChangeV5, "ComputeManagementChangeV5", codec::object_only,
                    field("schema", &ComputeManagementChangeV5::schema),
                    field("change", &ComputeManagementChangeV5::change),
                    field("api_link", &ComputeManagementChangeV5::api_link));

// Any change document with the budget assignments of managed keys saved with it. The wrapped document is
// kept as the value it was read as (null included) and written back unchanged.
struct ComputeManagementChangeV6 {
  std::string schema;
  norvane_domain::json::Value change;
  std::vector<KeyBudgetEditV1> key_budget_edits;  // written always, [] when empty
};
NORVANE_JSON_RECORD(ComputeManagementChangeV6, "ComputeManagementChangeV6", codec::object_only,
                    field("schema", &ComputeManagementChangeV6::schema),
                    field("change", &ComputeManagementChangeV6::change),
                    field("key_budget_edits", &ComputeManagementChangeV6::key_budget_edits));

// The payload of "PreviewComputeSaveV3". Written only.
struct ComputeSavePreviewRequestV3 {
  ComputeManagementChangeV3 change;
};
NORVANE_JSON_RECORD(ComputeSavePreviewRequestV3, "ComputeSavePreviewRequestV3", codec::object_only,
                    field("change", &ComputeSavePreviewRequestV3::change));

// The version 2 change inside a saved change document of any version from 2 to 6, or the first reading
// error met on the way. The schema ids are tried in the order v6, v5 and v4, v3: a v6 envelope is read
// whole (its budget edits too) before its `change` is taken; a v5 or v4 envelope is not read at all, only
// its `change` taken (null when absent); a v3 document is read whole. Anything else, an unknown schema id
// included, is read as a version 2 change, whose schema is left for validate_shape to judge.
//
// Envelopes are taken off one at a time in a loop, so a document nested as deep as the parser allows costs
// no stack.
codec::Result<ComputeManagementChangeV2> saved_compute_change(norvane_domain::json::Value document);

}  // namespace norvane_application_api::compute_change
