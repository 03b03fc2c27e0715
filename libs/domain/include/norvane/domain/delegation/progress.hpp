#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// How far a delegated run has come, and whether what it held has been released. The two move apart: a run
// can have ended while its clean-up is still pending or unknown. Only the daemon moves either.
namespace norvane_domain::delegation {

enum class RunStateV1 { accepted, preparing, running, cancelling, succeeded, failed, cancelled, unknown };
NORVANE_JSON_ENUM(RunStateV1, "RunStateV1", json::codec::strings_only, {RunStateV1::accepted, "accepted"},
                  {RunStateV1::preparing, "preparing"}, {RunStateV1::running, "running"},
                  {RunStateV1::cancelling, "cancelling"}, {RunStateV1::succeeded, "succeeded"},
                  {RunStateV1::failed, "failed"}, {RunStateV1::cancelled, "cancelled"},
                  {RunStateV1::unknown, "unknown"});

// "residual_acknowledged": the user confirmed that what remained was dealt with; the run's result stands.
enum class RunCleanupV1 { pending, complete, unknown, residual_acknowledged };
NORVANE_JSON_ENUM(RunCleanupV1, "RunCleanupV1", json::codec::strings_only, {RunCleanupV1::pending, "pending"},
                  {RunCleanupV1::complete, "complete"}, {RunCleanupV1::unknown, "unknown"},
                  {RunCleanupV1::residual_acknowledged, "residual_acknowledged"});

}  // namespace norvane_domain::delegation
