#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The change a user asks for on a compute source, as the desktop and the daemon exchange it, and the one
// shape test the desktop runs on it before a save is offered for confirmation. What a change does to the
// saved sources is the daemon's business: these are plain records.
namespace norvane_application_api::compute_change {

using codec::field;
using norvane_domain::change::RevisionSetV1;

// ----- What a change is about -----

namespace subject {
// A candidate the daemon holds; the reference stays nested under its own member.
struct Candidate {
  ComputeCandidateRefV2 candidate;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};
// A saved source. An empty or blank id reads; only the change's shape test refuses it.
struct SavedSource {
  std::string source_id;
  friend bool operator==(const SavedSource&, const SavedSource&) = default;
};
}  // namespace subject

struct ComputeManagementSubjectV2 : std::variant<subject::Candidate, subject::SavedSource> {
  using variant::variant;
};
NORVANE_JSON_UNION(ComputeManagementSubjectV2, "ComputeManagementSubjectV2", codec::internally_tagged("kind"),
                   codec::fields<subject::Candidate>("candidate", field("candidate", &subject::Candidate::candidate)),
                   codec::fields<subject::SavedSource>("saved_source",
                                                       field("source_id", &subject::SavedSource::source_id)));

// ----- An edit of the source itself -----

namespace edit {
// The name is held untrimmed; the change's shape test bounds it.
struct Rename {
  std::string display_name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
// The three edits without members act on the models the change selects, or on the whole subject.
struct AppendModels {
  friend bool operator==(const AppendModels&, const AppendModels&) = default;
};
struct RemoveModels {
  friend bool operator==(const RemoveModels&, const RemoveModels&) = default;
};
struct Delete {
  friend bool operator==(const Delete&, const Delete&) = default;
};
}  // namespace edit

// An edit without members ignores whatever else its object holds; its array form holds the tag alone.
struct ComputeManagementEditV1 : std::variant<edit::Rename, edit::AppendModels, edit::RemoveModels, edit::Delete> {
  using variant::variant;
};
NORVANE_JSON_UNION(ComputeManagementEditV1, "ComputeManagementEditV1", codec::internally_tagged("action"),
                   codec::fields<edit::Rename>("rename", field("display_name", &edit::Rename::display_name)),
                   codec::unit<edit::AppendModels>("append_models"), codec::unit<edit::RemoveModels>("remove_models"),
                   codec::unit<edit::Delete>("delete"));

// ----- Edits of the source's API keys -----

// A key edit never holds a secret: a new value is named by the candidate reference of a protected input
// registered beforehand. An existing key is named by its id and the generation the editor saw.
namespace key_edit {
struct Add {
  ComputeCandidateRefV2 input_candidate;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Replace {
  std::string key_id;
  std::uint64_t expected_generation = 0;
  ComputeCandidateRefV2 input_candidate;
  friend bool operator==(const Replace&, const Replace&) = default;
};
struct Remove {
  std::string key_id;
  std::uint64_t expected_generation = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct SetEnabled {
  std::string key_id;
  std::uint64_t expected_generation = 0;
  bool enabled = false;
  friend bool operator==(const SetEnabled&, const SetEnabled&) = default;
};
// The key ids in their new order; any length, repeats kept.
struct SetOrder {
  std::vector<std::string> key_ids;
  friend bool operator==(const SetOrder&, const SetOrder&) = default;
};
}  // namespace key_edit

struct ComputeKeyEditV2
    : std::variant<key_edit::Add, key_edit::Replace, key_edit::Remove, key_edit::SetEnabled, key_edit::SetOrder> {
  using variant::variant;
};
NORVANE_JSON_UNION(
    ComputeKeyEditV2, "ComputeKeyEditV2", codec::internally_tagged("action"),
    codec::fields<key_edit::Add>("add", field("input_candidate", &key_edit::Add::input_candidate)),
    codec::fields<key_edit::Replace>("replace", field("key_id", &key_edit::Replace::key_id),
                                     field("expected_generation", &key_edit::Replace::expected_generation),
                                     field("input_candidate", &key_edit::Replace::input_candidate)),
    codec::fields<key_edit::Remove>("remove", field("key_id", &key_edit::Remove::key_id),
                                    field("expected_generation", &key_edit::Remove::expected_generation)),
    codec::fields<key_edit::SetEnabled>("set_enabled", field("key_id", &key_edit::SetEnabled::key_id),
                                        field("expected_generation", &key_edit::SetEnabled::expected_generation),
                                        field("enabled", &key_edit::SetEnabled::enabled)),
    codec::fields<key_edit::SetOrder>("set_order", field("key_ids", &key_edit::SetOrder::key_ids)));

// ----- The change -----

// How the result is to be saved. Nothing on the desktop branches on it.
enum class ComputeManagementIntentV2 : std::uint8_t { save_ready, save_disabled };
NORVANE_JSON_ENUM(ComputeManagementIntentV2, "ComputeManagementIntentV2", codec::EnumOptions{},
                  {ComputeManagementIntentV2::save_ready, "save_ready"},
                  {ComputeManagementIntentV2::save_disabled, "save_disabled"});

inline constexpr std::string_view compute_management_change_v2_schema = "norvane.compute-management-change/v2";

// The schema is read as any text (a change unwrapped from a later envelope may name another) and compared
// only by the shape test. It comes from the front end's form or the daemon's data, never filled in here.
struct ComputeManagementChangeV2 {
  std::string schema;
  ComputeManagementSubjectV2 subject;
  RevisionSetV1 expected_revisions;  // carried unchanged, never looked into
  std::vector<std::string> selected_model_refs;
  ComputeManagementIntentV2 intent = ComputeManagementIntentV2::save_ready;
  std::vector<ComputeKeyEditV2> key_edits;
  std::optional<ComputeValidationRefV2> validation;
  std::optional<ComputeManagementEditV1> edit;

  // The test a change passes before a save is confirmed, first failure wins: the schema id byte for byte
  // (wrong_schema), the subject and every model reference (invalid_shape), the validation when present
  // (invalid_validation), then which edit fits which subject, model references and key edits, and the
  // display name of a rename (invalid_shape). Changes nothing.
  ShapeChecked validate_shape() const;
};
NORVANE_JSON_RECORD(ComputeManagementChangeV2, "ComputeManagementChangeV2", codec::strict,
                    field("schema", &ComputeManagementChangeV2::schema),
                    field("subject", &ComputeManagementChangeV2::subject),
                    field("expected_revisions", &ComputeManagementChangeV2::expected_revisions),
                    field("selected_model_refs", &ComputeManagementChangeV2::selected_model_refs),
                    field("intent", &ComputeManagementChangeV2::intent),
                    field("key_edits", &ComputeManagementChangeV2::key_edits).or_default().omit_empty(),
                    field("validation", &ComputeManagementChangeV2::validation).omit_none().omissible_at_end(),
                    field("edit", &ComputeManagementChangeV2::edit).omit_none().omissible_at_end());

// The display name a rename may give: not blank, at most 60 Unicode scalar values counted untrimmed, and no
// C0 or C1 control character or DEL anywhere.
bool valid_source_display_name(std::string_view name);

}  // namespace norvane_application_api::compute_change
