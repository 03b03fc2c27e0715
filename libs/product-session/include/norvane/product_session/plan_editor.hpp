#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/authoring.hpp"

// The plan editor's six actions on one draft and the plan it publishes: what the page sends, and the check
// of the revisions the editor was opened on against the daemon's catalogue. The preview itself is
// ProductSession::preview_editor (plan_editor.cpp).
namespace norvane_product_session::session {

inline constexpr std::string_view draft_id_invalid = "DRAFT_ID_INVALID";
inline constexpr std::string_view editor_invalid = "EDITOR_INVALID";
inline constexpr std::string_view plan_head_stale = "PLAN_HEAD_STALE";
inline constexpr std::string_view draft_revision_stale = "DRAFT_REVISION_STALE";
inline constexpr std::string_view plan_unchanged = "PLAN_UNCHANGED";
inline constexpr std::string_view draft_invalid = "DRAFT_INVALID";

// Publish, save draft and enable apply at once; discard draft, disable and delete ask in the page first.
enum class EditorAction : std::uint8_t { publish, save_draft, discard_draft, disable, enable, delete_plan };
NORVANE_JSON_ENUM(EditorAction, "EditorAction", norvane_domain::json::codec::EnumOptions{},
                  {EditorAction::publish, "publish"}, {EditorAction::save_draft, "save_draft"},
                  {EditorAction::discard_draft, "discard_draft"}, {EditorAction::disable, "disable"},
                  {EditorAction::enable, "enable"}, {EditorAction::delete_plan, "delete"});

// The page's argument of an editor action. The draft id and the language are checked by the preview.
struct EditorInput {
  EditorAction action = EditorAction::publish;
  // The published plan the editor works on; none for a plan not yet published.
  std::optional<std::string> plan_id;
  std::string draft_id;
  // The plan's head revision when the editor was opened; none when there was no plan.
  std::optional<std::uint64_t> expected_head_revision;
  // The stored draft's revision when the editor was opened; none when no draft was stored.
  std::optional<std::uint64_t> expected_draft_revision;
  norvane_domain::routing::PlanEditorStateV2 editor;
  std::string language;
};
NORVANE_JSON_RECORD(EditorInput, "EditorInput", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("action", &EditorInput::action),
                    norvane_domain::json::codec::field("plan_id", &EditorInput::plan_id).write_null(),
                    norvane_domain::json::codec::field("draft_id", &EditorInput::draft_id),
                    norvane_domain::json::codec::field("expected_head_revision",
                                                       &EditorInput::expected_head_revision)
                        .write_null(),
                    norvane_domain::json::codec::field("expected_draft_revision",
                                                       &EditorInput::expected_draft_revision)
                        .write_null(),
                    norvane_domain::json::codec::field("editor", &EditorInput::editor),
                    norvane_domain::json::codec::field("language", &EditorInput::language));

// The editor was opened on the catalogue as it is now: an expected revision is given exactly when the plan
// (the draft) exists, and equals its current one. The plan's head is checked first (PLAN_HEAD_STALE), then
// the draft's (DRAFT_REVISION_STALE).
std::expected<void, std::string_view> validate_editor_base(
    std::optional<std::uint64_t> expected_head_revision, std::optional<std::uint64_t> expected_draft_revision,
    std::optional<std::uint64_t> current_head_revision, std::optional<std::uint64_t> current_draft_revision);

}  // namespace norvane_product_session::session
