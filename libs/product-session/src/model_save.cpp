/*
 * Prepares the confirmation of a model save: it reads the change out of the request, collects the
 * candidates its key edits bring in, and words the question in English or Chinese. If an existing
 * key is touched, the question also lists the key edits, labelled with masks fetched through the
 * client. Masks are optional, and without them labels fall back to the tail of the key id. The
 * confirmation gate is opened last, and its permit leaves with the result.
 */
#include "norvane/product_session/model_save.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/domain/text/unicode.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session::session {

namespace compute_change = norvane_application_api::compute_change;
namespace compute_read_model = norvane_application_api::compute_read_model;
namespace key_edit = compute_change::key_edit;

namespace model_save {

namespace {

// The key's label: the daemon's mask and the tail, or "ID " and the tail when the daemon has no mask of it.
std::string key_label(std::string_view key_id, const compute_read_model::ComputeKeyMaskViewV1* mask) {
  if (mask != nullptr) return mask->masked_key + " \u00b7 " + key_tail(key_id);
  return "ID " + key_tail(key_id);
}

// Null both when no masks were fetched and when this generation of the key has none; key_label
// treats the two alike.
const compute_read_model::ComputeKeyMaskViewV1* mask_at(const std::optional<ComputeKeyMasksViewV1>& masks,
                                                        std::string_view key_id, std::uint64_t generation) {
  return masks ? masks->mask_for(key_id, generation) : nullptr;
}

}  // namespace

// Adding a key and changing the order don't count. A change that only reorders keys therefore gets
// the bare question, although confirmation_key_details has a line for it.
bool touches_existing_key(const ComputeKeyEditV2& edit) {
  return std::holds_alternative<key_edit::Replace>(edit) || std::holds_alternative<key_edit::Remove>(edit) ||
         std::holds_alternative<key_edit::SetEnabled>(edit);
}

// Candidates come in the order of the edits, and repeated ones are kept. Remove, SetEnabled and
// SetOrder contribute nothing.
std::vector<ComputeCandidateRefV2> input_candidates(const ComputeManagementChangeV2& change) {
  std::vector<ComputeCandidateRefV2> candidates;
  for (const auto& edit : change.key_edits) {
    if (const auto* add = std::get_if<key_edit::Add>(&edit)) candidates.push_back(add->input_candidate);
    if (const auto* replace = std::get_if<key_edit::Replace>(&edit))
      candidates.push_back(replace->input_candidate);
  }
  return candidates;
}

// The last eight code points of the id, or the whole id if it has no more than that. For
// "key-12345678" there are twelve starts, the cut is at starts[4], and the tail is "12345678".
std::string key_tail(std::string_view key_id) {
  constexpr std::size_t shown = 8;
  std::vector<std::size_t> starts;
  // Offsets are gathered per character so that the cut can't split a multibyte one. The loop ends
  // only if decode_at reports a size of at least one byte.
  for (std::size_t offset = 0; offset < key_id.size();
       offset += norvane_domain::text::decode_at(key_id, offset).size) {
    starts.push_back(offset);
  }
  if (starts.size() <= shown) return std::string(key_id);
  return std::string(key_id.substr(starts[starts.size() - shown]));
}

// Each line begins with a line break, so the result can be appended straight to the question.
// Removing "key-12345678" with no mask gives "Remove: ID 12345678" on a new line. Added keys get
// no line.
std::string confirmation_key_details(const ComputeManagementChangeV2& change,
                                     const std::optional<ComputeKeyMasksViewV1>& masks, bool english) {
  std::string details;
  auto line = [&](std::string_view english_verb, std::string_view chinese_verb, const std::string& detail) {
    details += "\n";
    details += english ? english_verb : chinese_verb;
    details += ": ";
    details += detail;
  };
  for (const auto& edit : change.key_edits) {
    std::visit(
        [&](const auto& each) {
          using Edit = std::decay_t<decltype(each)>;
          if constexpr (std::is_same_v<Edit, key_edit::Replace>) {
            line("Replace", "替换",
                 key_label(each.key_id, mask_at(masks, each.key_id, each.expected_generation)));
          } else if constexpr (std::is_same_v<Edit, key_edit::Remove>) {
            line("Remove", "移除",
                 key_label(each.key_id, mask_at(masks, each.key_id, each.expected_generation)));
          } else if constexpr (std::is_same_v<Edit, key_edit::SetEnabled>) {
            const auto label = key_label(each.key_id, mask_at(masks, each.key_id, each.expected_generation));
            each.enabled ? line("Enable", "启用", label) : line("Disable", "停用", label);
          } else if constexpr (std::is_same_v<Edit, key_edit::SetOrder>) {
            // A new order names keys without generations: any mask of the key will do.
            std::string labels;
            for (const auto& key_id : each.key_ids) {
              if (!labels.empty()) labels += " \u2192 ";
              labels += key_label(key_id, masks ? masks->first_mask_of(key_id) : nullptr);
            }
            line("Keep in order", "保存后保留的顺序", labels);
          }
        },
        static_cast<const ComputeKeyEditV2::variant&>(edit));
  }
  return details;
}

}  // namespace model_save

// Any step that fails gives no masks instead of an error, so a save can still be confirmed without
// them. Only a change to a saved source has masks to ask for.
std::optional<compute_read_model::ComputeKeyMasksViewV1> ProductSession::confirmation_key_masks(
    const compute_change::ComputeManagementChangeV2& change) {
  const auto* saved = std::get_if<compute_change::subject::SavedSource>(&change.subject);
  if (saved == nullptr) return std::nullopt;
  auto request_id = random_id();
  if (!request_id) return std::nullopt;
  // Every saved source is listed: the snapshot read by one source id is not asked for here.
  auto reply = norvane_client_core::compute_management_snapshot_v3(
      client, *request_id, compute_read_model::ComputeManagementQueryV2{});
  if (!reply) return std::nullopt;
  auto snapshot = model_connections::envelope_data(std::move(*reply));
  if (!snapshot) return std::nullopt;
  const auto* source = snapshot->source(saved->source_id);
  if (source == nullptr) return std::nullopt;
  // The revision comes from the snapshot just read, which is why that call has to come first.
  auto masks = query<compute_read_model::ComputeKeyMasksViewV1>(
      client, "GetComputeKeyMasksV1",
      compute_read_model::ComputeKeyMasksQueryV1{.source_id = source->source_id,
                                                 .expected_source_revision = source->revision});
  if (!masks) return std::nullopt;
  return std::move(*masks);
}

Result<ModelSaveConfirmation> ProductSession::prepare_model_save_confirmation(
    norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request, std::string language) {
  // The language is checked before anything else, so the choice between English and Chinese below
  // only meets admitted values.
  if (!text_rules::admitted_language(language))
    return std::unexpected(DesktopFailure::from(failure::request_invalid));
  auto change = compute_change::saved_compute_change(request.spec.desired_state);
  if (!change || !change->validate_shape())
    return std::unexpected(DesktopFailure::from(failure::request_invalid));
  // Refused before the masks are read; the gate itself is opened last.
  if (confirmation.is_open())
    return std::unexpected(DesktopFailure::from(confirmation::confirmation_already_open));

  auto candidates = model_save::input_candidates(*change);
  const bool requires_confirmation = std::ranges::any_of(change->key_edits, model_save::touches_existing_key);
  const bool english = language == "en";
  std::string message(english ? model_save::english_question : model_save::chinese_question);
  // Without a touched key no calls are made for masks.
  if (requires_confirmation) {
    message += model_save::confirmation_key_details(*change, confirmation_key_masks(*change), english);
  }

  // The earlier is_open test just saves needless calls; begin has the final word and can still
  // refuse. Opening the gate after the other steps means that none of their early returns can
  // leave it open.
  auto permit = confirmation.begin();
  if (!permit) return std::unexpected(DesktopFailure::from(permit.error()));
  return ModelSaveConfirmation{.request = std::move(request),
                               .candidate_references = std::move(candidates),
                               .language = std::move(language),
                               .message = std::move(message),
                               .permit = std::move(*permit),
                               .requires_confirmation = requires_confirmation};
}

}  // namespace norvane_product_session::session
