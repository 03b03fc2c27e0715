#pragma once

#include <compare>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::workspace {

// A refused workspace text. The rule has no failure kind: callers only need to know it failed.
struct InvalidWorkspaceId {
  friend bool operator==(InvalidWorkspaceId, InvalidWorkspaceId) = default;
};

// The identifier of a workspace: 1 to 128 bytes of ASCII letters, digits, "-", ".", "/" and "_", with no
// leading or trailing "/" and no "//" (".." is allowed). A default-made one names the default workspace.
class WorkspaceId {
 public:
  static constexpr std::string_view default_text = "personal/default";

  WorkspaceId() : text_(default_text) {}
  static std::expected<WorkspaceId, InvalidWorkspaceId> parse(std::string_view text);
  static WorkspaceId from_unchecked_text(std::string_view text) { return WorkspaceId(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const WorkspaceId&, const WorkspaceId&) = default;
  friend std::strong_ordering operator<=>(const WorkspaceId&, const WorkspaceId&) = default;

 private:
  explicit WorkspaceId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

NORVANE_JSON_SHAPE(WorkspaceId, json::codec::text<WorkspaceId>(
                                    +[](const WorkspaceId& id) -> std::string_view { return id.text(); },
                                    &WorkspaceId::from_unchecked_text));

}  // namespace norvane_domain::workspace
