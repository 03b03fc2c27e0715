#include "norvane/diagnostics/level.hpp"

namespace norvane_diagnostics::level {

std::string_view level_name(DiagnosticLevel level) { return codec::Codec<DiagnosticLevel>::text(level); }

std::expected<DiagnosticLevel, norvane_domain::json::JsonError> read_level(const norvane_domain::json::Value& value) {
  return codec::from_value<DiagnosticLevel>(value);
}

}  // namespace norvane_diagnostics::level
