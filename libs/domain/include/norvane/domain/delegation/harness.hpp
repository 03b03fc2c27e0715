#pragma once

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::delegation {

// The agent program that runs as a delegated worker.
enum class WorkerHarnessV1 { codex_cli, claude_code, qoder_cli, pi, deepseek_harness, opencode };
NORVANE_JSON_ENUM(WorkerHarnessV1, "WorkerHarnessV1", json::codec::strings_only,
                  {WorkerHarnessV1::codex_cli, "codex_cli"}, {WorkerHarnessV1::claude_code, "claude_code"},
                  {WorkerHarnessV1::qoder_cli, "qoder_cli"}, {WorkerHarnessV1::pi, "pi"},
                  {WorkerHarnessV1::deepseek_harness, "deepseek_harness"},
                  {WorkerHarnessV1::opencode, "opencode"});

// How a worker's permission requests are answered. The desktop only carries it.
enum class WorkerPermissionPolicyV1 { approve_all, approve_reads, deny_all };
NORVANE_JSON_ENUM(WorkerPermissionPolicyV1, "WorkerPermissionPolicyV1", json::codec::strings_only,
                  {WorkerPermissionPolicyV1::approve_all, "approve_all"},
                  {WorkerPermissionPolicyV1::approve_reads, "approve_reads"},
                  {WorkerPermissionPolicyV1::deny_all, "deny_all"});

}  // namespace norvane_domain::delegation
