/*
 * Expands the JSON definition macro for two types, one of them the process role that arm()
 * reports.
 */
#include "norvane/diagnostics/event/common.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::common {
NORVANE_JSON_DEFINE(OutcomeKind);
NORVANE_JSON_DEFINE(ProcessRole);
}  // namespace norvane_diagnostics::event::common
