#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/domain/compute/management/key_budget.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Spend budgets of managed keys, read page by page, and the save of budget assignments sent for preview.
// The desktop pages, checks and computes nothing here: cursors and ids are the daemon's opaque texts, carried
// between the front end and the daemon unchanged.
namespace norvane_application_api::compute_defaults {

namespace codec = norvane_domain::json::codec;
using codec::field;
using compute_change::ComputeManagementChangeV3;
using native_network::NativeNetworkEditV1;
using norvane_domain::compute::management::key_budget::KeyBudgetEditV1;
using norvane_domain::compute::management::key_budget::KeyBudgetViewV1;

// One page of budgets; no source asks for the budgets alone, no cursor for the first page. Both members
// are always written, null when none, so the daemon sees the same two members on every page.
struct ComputeKeyBudgetsQueryV1 {
  std::optional<std::string> source_id;
  std::optional<std::string> cursor;
  friend bool operator==(const ComputeKeyBudgetsQueryV1&, const ComputeKeyBudgetsQueryV1&) = default;
};
NORVANE_JSON_RECORD(ComputeKeyBudgetsQueryV1, "ComputeKeyBudgetsQueryV1", codec::object_only,
                    field("source_id", &ComputeKeyBudgetsQueryV1::source_id).write_null(),
                    field("cursor", &ComputeKeyBudgetsQueryV1::cursor).write_null());

// A page of budgets with the queried source's key bindings (managed key id to budget id, in key byte order).
// `bindings` is required even for a source without keys: its absence means the daemon did not answer the
// question at all.
struct ComputeKeyBudgetsResultV1 {
  std::optional<std::string> source_id;
  std::map<std::string, std::string> bindings;
  std::vector<KeyBudgetViewV1> budgets;
  std::optional<std::string> next_cursor;  // none on the last page
  friend bool operator==(const ComputeKeyBudgetsResultV1&, const ComputeKeyBudgetsResultV1&) = default;
};
NORVANE_JSON_RECORD(ComputeKeyBudgetsResultV1, "ComputeKeyBudgetsResultV1", codec::object_only,
                    field("source_id", &ComputeKeyBudgetsResultV1::source_id).write_null(),
                    field("bindings", &ComputeKeyBudgetsResultV1::bindings),
                    field("budgets", &ComputeKeyBudgetsResultV1::budgets),
                    field("next_cursor", &ComputeKeyBudgetsResultV1::next_cursor).write_null());

// The payload of "PreviewComputeKeyBudgets": a compute change with the budget assignments of its keys and,
// optionally, a network edit of the source. Written only, every member always (null, [] when empty).
struct ComputeKeyBudgetSaveRequestV1 {
  ComputeManagementChangeV3 change;
  std::optional<NativeNetworkEditV1> network_edit;
  std::vector<KeyBudgetEditV1> key_budget_edits;  // in the order given
};
NORVANE_JSON_RECORD(ComputeKeyBudgetSaveRequestV1, "ComputeKeyBudgetSaveRequestV1", codec::object_only,
                    field("change", &ComputeKeyBudgetSaveRequestV1::change),
                    field("network_edit", &ComputeKeyBudgetSaveRequestV1::network_edit).write_null(),
                    field("key_budget_edits", &ComputeKeyBudgetSaveRequestV1::key_budget_edits));

}  // namespace norvane_application_api::compute_defaults
