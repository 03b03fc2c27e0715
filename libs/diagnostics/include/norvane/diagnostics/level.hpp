#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"

// The level vocabulary the whole diagnostics subsystem shares.
namespace norvane_diagnostics::level {

namespace codec = norvane_domain::json::codec;

// From least to most verbose.
enum class DiagnosticLevel : std::uint8_t { error, warn, info, debug };

// Only the exact four names read; anything else that is a string fails with this text.
struct InvalidLevel {
  static constexpr std::string_view text = "invalid diagnostic level";
  friend bool operator==(InvalidLevel, InvalidLevel) = default;
};

NORVANE_JSON_ENUM(DiagnosticLevel, "DiagnosticLevel",
                  (codec::EnumOptions{.object_form = false, .unknown_text = InvalidLevel::text}),
                  {DiagnosticLevel::error, "error"}, {DiagnosticLevel::warn, "warn"},
                  {DiagnosticLevel::info, "info"}, {DiagnosticLevel::debug, "debug"});

// Where the level in force came from.
enum class LevelSource : std::uint8_t { default_level, persisted, smoke_override };
NORVANE_JSON_ENUM(LevelSource, "LevelSource",
                  (codec::EnumOptions{.object_form = false, .unknown_text = "invalid level source"}),
                  {LevelSource::default_level, "default"}, {LevelSource::persisted, "persisted"},
                  {LevelSource::smoke_override, "smoke_override"});

// The part of the system whose runtime emitted a record.
enum class Component : std::uint8_t { desktop, daemon, client_core, gateway, worker, cpa, diagnostics };
NORVANE_JSON_ENUM(Component, "Component", codec::EnumOptions{}, {Component::desktop, "desktop"},
                  {Component::daemon, "daemon"}, {Component::client_core, "client_core"},
                  {Component::gateway, "gateway"}, {Component::worker, "worker"}, {Component::cpa, "cpa"},
                  {Component::diagnostics, "diagnostics"});

// Whether the level setting lets an event of `event` level through.
constexpr bool admits(DiagnosticLevel setting, DiagnosticLevel event) {
  return static_cast<std::uint8_t>(event) <= static_cast<std::uint8_t>(setting);
}

std::string_view level_name(DiagnosticLevel level);

// Reads a level from an already parsed value (a command argument) by the same rule as every other reader.
std::expected<DiagnosticLevel, norvane_domain::json::JsonError> read_level(const norvane_domain::json::Value& value);

}  // namespace norvane_diagnostics::level
