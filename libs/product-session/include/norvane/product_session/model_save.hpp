#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/application_api/compute_read_model/key_masks.hpp"

// What the page is asked before a compute save touches keys a source already has: the question, and one line
// per key edit that names the key by the daemon's mask of it, never in any other form.
namespace norvane_product_session::session::model_save {

using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeKeyEditV2;
using norvane_application_api::compute_change::ComputeManagementChangeV2;
using norvane_application_api::compute_read_model::ComputeKeyMasksViewV1;

inline constexpr std::string_view english_question =
    "Change existing source credentials?\nThis will replace, remove or change the availability/order of the "
    "credentials selected in the editor. Future calls will use the saved settings.";
inline constexpr std::string_view chinese_question =
    "修改既有来源凭据？\n将替换、移除或调整编辑器中选定凭据的可用性或顺序。后续调用将使用保存后的设置。";

// A replace, a remove or a switch on or off: the edits the page must confirm.
bool touches_existing_key(const ComputeKeyEditV2& edit);

// The protected inputs a save uses: the input of every add and replace, in the order of the edits.
std::vector<ComputeCandidateRefV2> input_candidates(const ComputeManagementChangeV2& change);

// The last 8 Unicode scalar values of a key id, or the whole id when it is shorter.
std::string key_tail(std::string_view key_id);

// One line per edit that touches a key, in order, each a line feed, the verb, ": " and the key's label: its
// mask, " · " and its tail when the masks hold the key (at the edit's generation, except in a new key order,
// where any generation will do; the first entry wins), else "ID " and the tail. Adds have no line; a key
// order joins its labels with " → ". Empty for a change without such edits.
std::string confirmation_key_details(const ComputeManagementChangeV2& change,
                                     const std::optional<ComputeKeyMasksViewV1>& masks, bool english);

}  // namespace norvane_product_session::session::model_save
