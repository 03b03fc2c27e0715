#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>

#include "norvane/diagnostics/event/common.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// How a process of the system comes up: its start, the stages of bringing the daemon up, the ready
// channel, the end of a start, the exit of a spawned child and a spawn repeated on another gateway port.
namespace norvane_diagnostics::event::startup {

namespace codec = norvane_domain::json::codec;
using codec::field;

// Also the vocabulary of the daemon's start-up failure frame, which is translated by position: the order
// is part of the format.
enum class StartupFailureCode : std::uint8_t {
  invalid_configuration,
  codex_home_conflict,
  storage_unavailable,
  storage_access_denied,
  storage_locked,
  storage_key_unavailable,
  upgrade_source_unsupported,
  upgrade_storage_failed,
  release_facts_invalid,
  dependency_unavailable,
  worker_rejected,
  gateway_unavailable,
  control_unavailable,
  ready_channel_failed,
  cancelled,
  internal,
};
NORVANE_JSON_ENUM(StartupFailureCode, "StartupFailureCode", codec::EnumOptions{},
                  {StartupFailureCode::invalid_configuration, "invalid_configuration"},
                  {StartupFailureCode::codex_home_conflict, "codex_home_conflict"},
                  {StartupFailureCode::storage_unavailable, "storage_unavailable"},
                  {StartupFailureCode::storage_access_denied, "storage_access_denied"},
                  {StartupFailureCode::storage_locked, "storage_locked"},
                  {StartupFailureCode::storage_key_unavailable, "storage_key_unavailable"},
                  {StartupFailureCode::upgrade_source_unsupported, "upgrade_source_unsupported"},
                  {StartupFailureCode::upgrade_storage_failed, "upgrade_storage_failed"},
                  {StartupFailureCode::release_facts_invalid, "release_facts_invalid"},
                  {StartupFailureCode::dependency_unavailable, "dependency_unavailable"},
                  {StartupFailureCode::worker_rejected, "worker_rejected"},
                  {StartupFailureCode::gateway_unavailable, "gateway_unavailable"},
                  {StartupFailureCode::control_unavailable, "control_unavailable"},
                  {StartupFailureCode::ready_channel_failed, "ready_channel_failed"},
                  {StartupFailureCode::cancelled, "cancelled"}, {StartupFailureCode::internal, "internal"});

// Reads the "code" of the daemon's start-up failure frame.
std::expected<StartupFailureCode, norvane_domain::json::JsonError> read_startup_failure_code(
    const norvane_domain::json::Value& value);

// The desktop opens the first five, in this order; the daemon the rest.
enum class StartupStage : std::uint8_t {
  root_validate,
  resident_lock,
  artifact_validate,
  spawn,
  ready_wait,
  catalog_load,
  gateway_start,
  worker_revalidate,
  control_bind,
  publication_reconcile,
};
NORVANE_JSON_ENUM(StartupStage, "StartupStage", codec::EnumOptions{}, {StartupStage::root_validate, "root_validate"},
                  {StartupStage::resident_lock, "resident_lock"},
                  {StartupStage::artifact_validate, "artifact_validate"}, {StartupStage::spawn, "spawn"},
                  {StartupStage::ready_wait, "ready_wait"}, {StartupStage::catalog_load, "catalog_load"},
                  {StartupStage::gateway_start, "gateway_start"},
                  {StartupStage::worker_revalidate, "worker_revalidate"},
                  {StartupStage::control_bind, "control_bind"},
                  {StartupStage::publication_reconcile, "publication_reconcile"});

struct StageCompleted {
  friend bool operator==(StageCompleted, StageCompleted) = default;
};
struct StageFailed {
  StartupFailureCode code{};
  friend bool operator==(StageFailed, StageFailed) = default;
};
struct StageSkipped {
  friend bool operator==(StageSkipped, StageSkipped) = default;
};

// The end of one stage.
struct StageOutcome : std::variant<StageCompleted, StageFailed, StageSkipped> {
  using variant::variant;
};
NORVANE_JSON_UNION(StageOutcome, "StageOutcome", codec::externally_tagged, codec::unit<StageCompleted>("completed"),
                   codec::fields<StageFailed>("failed", field("code", &StageFailed::code))
                       .with_texts({.unknown = codec::Unknown::skip}),
                   codec::unit<StageSkipped>("skipped"));

struct StartupSuccess {
  friend bool operator==(StartupSuccess, StartupSuccess) = default;
};
struct StartupFailure {
  StartupFailureCode code{};
  friend bool operator==(StartupFailure, StartupFailure) = default;
};
struct StartupCancelled {
  friend bool operator==(StartupCancelled, StartupCancelled) = default;
};

// The end of a whole start.
struct StartupOutcome : std::variant<StartupSuccess, StartupFailure, StartupCancelled> {
  using variant::variant;
};
NORVANE_JSON_UNION(StartupOutcome, "StartupOutcome", codec::externally_tagged,
                   codec::unit<StartupSuccess>("success"),
                   codec::fields<StartupFailure>("failure", field("code", &StartupFailure::code))
                       .with_texts({.unknown = codec::Unknown::skip}),
                   codec::unit<StartupCancelled>("cancelled"));

enum class ReadyDirection : std::uint8_t { read, write };
NORVANE_JSON_ENUM(ReadyDirection, "ReadyDirection", codec::EnumOptions{}, {ReadyDirection::read, "read"},
                  {ReadyDirection::write, "write"});

enum class ReadyIoError : std::uint8_t { broken_pipe, closed, timeout, protocol, io };
NORVANE_JSON_ENUM(ReadyIoError, "ReadyIoError", codec::EnumOptions{}, {ReadyIoError::broken_pipe, "broken_pipe"},
                  {ReadyIoError::closed, "closed"}, {ReadyIoError::timeout, "timeout"},
                  {ReadyIoError::protocol, "protocol"}, {ReadyIoError::io, "io"});

struct ProcessStart {
  common::ProcessRole role{};
  // "unknown" when the program's version text is not a valid token.
  identity::VersionToken version;
  identity::VersionToken source_revision;
  identity::TargetTriple target;
  std::optional<identity::SessionId> parent_session_id;
  friend bool operator==(const ProcessStart&, const ProcessStart&) = default;
};
NORVANE_JSON_RECORD(ProcessStart, "ProcessStart", codec::strict, field("role", &ProcessStart::role),
                    field("version", &ProcessStart::version),
                    field("source_revision", &ProcessStart::source_revision),
                    field("target", &ProcessStart::target),
                    field("parent_session_id", &ProcessStart::parent_session_id).omit_none().omissible_at_end());

struct StartupEnd {
  StartupOutcome outcome;
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const StartupEnd&, const StartupEnd&) = default;
};
NORVANE_JSON_RECORD(StartupEnd, "StartupEnd", codec::strict, field("outcome", &StartupEnd::outcome),
                    field("elapsed_ms", &StartupEnd::elapsed_ms));

struct StageBegin {
  StartupStage stage{};
  friend bool operator==(const StageBegin&, const StageBegin&) = default;
};
NORVANE_JSON_RECORD(StageBegin, "StageBegin", codec::strict, field("stage", &StageBegin::stage));

struct StageEnd {
  StartupStage stage{};
  // 0 when the stage that ends is not the one that was open.
  std::uint64_t elapsed_ms = 0;
  StageOutcome outcome;
  friend bool operator==(const StageEnd&, const StageEnd&) = default;
};
NORVANE_JSON_RECORD(StageEnd, "StageEnd", codec::strict, field("stage", &StageEnd::stage),
                    field("elapsed_ms", &StageEnd::elapsed_ms), field("outcome", &StageEnd::outcome));

struct StageProgress {
  StartupStage stage{};
  std::uint64_t elapsed_ms = 0;
  std::optional<std::uint64_t> budget_ms;
  friend bool operator==(const StageProgress&, const StageProgress&) = default;
};
NORVANE_JSON_RECORD(StageProgress, "StageProgress", codec::strict, field("stage", &StageProgress::stage),
                    field("elapsed_ms", &StageProgress::elapsed_ms),
                    field("budget_ms", &StageProgress::budget_ms).omit_none().omissible_at_end());

// One side of the daemon's ready channel.
struct ReadyIo {
  ReadyDirection direction{};
  bool ok = false;
  std::uint64_t elapsed_ms = 0;
  std::optional<ReadyIoError> error;
  std::optional<std::int32_t> os_errno;
  friend bool operator==(const ReadyIo&, const ReadyIo&) = default;
};
NORVANE_JSON_RECORD(ReadyIo, "ReadyIo", codec::strict, field("direction", &ReadyIo::direction),
                    field("ok", &ReadyIo::ok), field("elapsed_ms", &ReadyIo::elapsed_ms),
                    field("error", &ReadyIo::error).omit_none().omissible_at_end(),
                    field("os_errno", &ReadyIo::os_errno).omit_none().omissible_at_end());

// At most one of exit_code and signal is present.
struct ChildExit {
  std::optional<std::int32_t> exit_code;
  std::optional<std::int32_t> signal;
  bool verified = false;

  // From the status a wait for the child returned: an exit, a terminating signal, or (for a stopped
  // child) neither.
  static ChildExit from_wait_status(int status);

  friend bool operator==(const ChildExit&, const ChildExit&) = default;
};
NORVANE_JSON_RECORD(ChildExit, "ChildExit", codec::strict, field("exit_code", &ChildExit::exit_code).omit_none(),
                    field("signal", &ChildExit::signal).omit_none(), field("verified", &ChildExit::verified));

// The daemon could not listen on the gateway port the start had just chosen for it (another process took
// the port after the desktop let go of it); the start reserved `port` instead and spawns the daemon again.
struct GatewayPortRetry {
  std::uint16_t taken_port = 0;
  std::uint16_t port = 0;
  friend bool operator==(const GatewayPortRetry&, const GatewayPortRetry&) = default;
};
NORVANE_JSON_RECORD(GatewayPortRetry, "GatewayPortRetry", codec::strict,
                    field("taken_port", &GatewayPortRetry::taken_port), field("port", &GatewayPortRetry::port));

}  // namespace norvane_diagnostics::event::startup
