/*
 * Expands the JSON definition macro for the publication stage and timing types.
 */
#include "norvane/diagnostics/publication.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::publication {
NORVANE_JSON_DEFINE(PublicationStage);
NORVANE_JSON_DEFINE(PublicationTiming);
}  // namespace norvane_diagnostics::publication
