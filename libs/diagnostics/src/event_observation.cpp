/*
 * Expands the JSON definition macro for the observation event types. The names are unqualified, so
 * a line has to stay in the namespace of its type.
 */
#include "norvane/diagnostics/event/observation.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::observation {
NORVANE_JSON_DEFINE(ObservationChannel);
NORVANE_JSON_DEFINE(GapReason);
NORVANE_JSON_DEFINE(NackReason);
NORVANE_JSON_DEFINE(ProjectionReason);
NORVANE_JSON_DEFINE(ObservationHealth);
NORVANE_JSON_DEFINE(ObservationGap);
NORVANE_JSON_DEFINE(SinkNack);
NORVANE_JSON_DEFINE(ProjectionRejected);
NORVANE_JSON_DEFINE(WriterHealth);
}  // namespace norvane_diagnostics::event::observation
