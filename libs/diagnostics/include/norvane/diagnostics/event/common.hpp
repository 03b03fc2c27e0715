#pragma once

#include <cstdint>

#include "norvane/domain/json/codec.hpp"

// Values that payloads of several event families share.
namespace norvane_diagnostics::event::common {

namespace codec = norvane_domain::json::codec;

// The outcome of a unit of work.
enum class OutcomeKind : std::uint8_t { completed, failed, rejected, cancelled, skipped };
NORVANE_JSON_ENUM(OutcomeKind, "OutcomeKind", codec::EnumOptions{}, {OutcomeKind::completed, "completed"},
                  {OutcomeKind::failed, "failed"}, {OutcomeKind::rejected, "rejected"},
                  {OutcomeKind::cancelled, "cancelled"}, {OutcomeKind::skipped, "skipped"});

// The role of the process that writes a log.
enum class ProcessRole : std::uint8_t { desktop, daemon, control, cli };
NORVANE_JSON_ENUM(ProcessRole, "ProcessRole", codec::EnumOptions{}, {ProcessRole::desktop, "desktop"},
                  {ProcessRole::daemon, "daemon"}, {ProcessRole::control, "control"}, {ProcessRole::cli, "cli"});

}  // namespace norvane_diagnostics::event::common
