/*
 * Expands the JSON definition macro for three native completion types, inside the namespace that
 * declares them.
 */
#include "norvane/diagnostics/event/native_completion.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::native_completion {
NORVANE_JSON_DEFINE(NativeCompletionReason);
NORVANE_JSON_DEFINE(NativeCompletionEvidence);
NORVANE_JSON_DEFINE(NativeCompletionUnknown);
}  // namespace norvane_diagnostics::event::native_completion
