#include "norvane/application_api/compute_change/management_change.hpp"

#include <cstddef>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_application_api::compute_change {

namespace {

namespace unicode = norvane_domain::text;

constexpr std::size_t display_name_most_scalars = 60;

// Which subject, model references and key edits each edit allows.
struct EditFit {
  bool on_candidate;
  bool on_saved_source;
  bool models_allowed;  // when false, selected_model_refs must be empty
  bool models_needed;   // at least one model reference
  bool key_edits_allowed;
};

EditFit edit_fit(const ComputeManagementEditV1& edit, bool on_candidate) {
  struct Fits {
    EditFit operator()(const edit::Rename&) const {
      // A candidate is still being prepared, so its models and keys may change with its name; a saved
      // source is renamed alone.
      return on_candidate ? EditFit{true, true, true, false, true} : EditFit{true, true, false, false, false};
    }
    EditFit operator()(const edit::AppendModels&) const { return {true, false, true, true, false}; }
    EditFit operator()(const edit::RemoveModels&) const { return {false, true, true, true, false}; }
    EditFit operator()(const edit::Delete&) const { return {false, true, false, false, false}; }
    bool on_candidate;
  };
  return std::visit(Fits{on_candidate}, edit);
}

}  // namespace

bool valid_source_display_name(std::string_view name) {
  std::size_t count = 0;
  bool control = false;
  const bool decoded = unicode::for_each_scalar(name, [&](char32_t c) {
    ++count;
    control = control || unicode::is_control(c);
  });
  return decoded && !control && count <= display_name_most_scalars && !unicode::is_blank(name);
}

ShapeChecked ComputeManagementChangeV2::validate_shape() const {
  using enum ComputeShapeError;
  if (schema != compute_management_change_v2_schema) return std::unexpected(wrong_schema);

  const auto* candidate = std::get_if<subject::Candidate>(&subject);
  if (candidate != nullptr) {
    if (!candidate->candidate.validate_shape()) return std::unexpected(invalid_shape);
  } else if (unicode::is_blank(std::get<subject::SavedSource>(subject).source_id)) {
    return std::unexpected(invalid_shape);
  }
  for (const auto& model_ref : selected_model_refs) {
    if (unicode::is_blank(model_ref)) return std::unexpected(invalid_shape);
  }
  if (validation && !validation->validate_shape()) return std::unexpected(invalid_validation);
  if (!edit) return {};

  const EditFit fit = edit_fit(*edit, candidate != nullptr);
  const bool subject_fits = candidate != nullptr ? fit.on_candidate : fit.on_saved_source;
  const bool models_fit = selected_model_refs.empty() ? !fit.models_needed : fit.models_allowed;
  const bool keys_fit = key_edits.empty() || fit.key_edits_allowed;
  if (!subject_fits || !models_fit || !keys_fit) return std::unexpected(invalid_shape);
  if (const auto* rename = std::get_if<edit::Rename>(&*edit);
      rename != nullptr && !valid_source_display_name(rename->display_name)) {
    return std::unexpected(invalid_shape);
  }
  return {};
}

NORVANE_JSON_DEFINE(ComputeManagementSubjectV2);
NORVANE_JSON_DEFINE(ComputeManagementEditV1);
NORVANE_JSON_DEFINE(ComputeKeyEditV2);
NORVANE_JSON_DEFINE(ComputeManagementIntentV2);
NORVANE_JSON_DEFINE(ComputeManagementChangeV2);

}  // namespace norvane_application_api::compute_change
