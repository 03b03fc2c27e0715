/*
 * Turns a diagnostic level into its codec text and reads one back from a JSON value, returning a
 * JsonError when the value cannot be read as a level.
 */
#include "norvane/diagnostics/level.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::level {

std::string_view level_name(DiagnosticLevel level) { return codec::Codec<DiagnosticLevel>::text(level); }

std::expected<DiagnosticLevel, norvane_domain::json::JsonError> read_level(const norvane_domain::json::Value& value) {
  return codec::from_value<DiagnosticLevel>(value);
}

}  // namespace norvane_diagnostics::level

namespace norvane_diagnostics::level {
NORVANE_JSON_DEFINE(DiagnosticLevel);
NORVANE_JSON_DEFINE(LevelSource);
NORVANE_JSON_DEFINE(Component);
}  // namespace norvane_diagnostics::level
