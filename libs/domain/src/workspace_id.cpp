#include "norvane/domain/workspace/workspace_id.hpp"

#include "text_rules.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::workspace {

std::expected<WorkspaceId, InvalidWorkspaceId> WorkspaceId::parse(std::string_view text) {
  bool valid = !text.empty() && text.size() <= 128 && text_rules::only_bytes(text, "-./_") &&
               text.front() != '/' && text.back() != '/' && text.find("//") == std::string_view::npos;
  if (!valid) return std::unexpected(InvalidWorkspaceId{});
  return WorkspaceId(std::string(text));
}

}  // namespace norvane_domain::workspace

namespace norvane_domain::workspace {
NORVANE_JSON_DEFINE(WorkspaceId);
}  // namespace norvane_domain::workspace
