/*
 * Expands the JSON definition macro for system events, among them the level, degradation, drop and
 * writer reports that arming and the maintenance loop emit.
 */
#include "norvane/diagnostics/event/system.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::system {
NORVANE_JSON_DEFINE(LevelApplied);
NORVANE_JSON_DEFINE(DiagnosticsDegraded);
NORVANE_JSON_DEFINE(DroppedSummary);
NORVANE_JSON_DEFINE(WriterStats);
NORVANE_JSON_DEFINE(PanicObserved);
NORVANE_JSON_DEFINE(LinkKind);
NORVANE_JSON_DEFINE(CorrelationLink);
}  // namespace norvane_diagnostics::event::system
