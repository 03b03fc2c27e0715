/*
 * Applies NORVANE_JSON_DEFINE to the run state and cleanup types, placing their JSON codec code
 * here.
 */
#include "norvane/domain/delegation/progress.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(RunStateV1);
NORVANE_JSON_DEFINE(RunCleanupV1);
}  // namespace norvane_domain::delegation
