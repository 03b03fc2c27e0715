/*
 * Decodes startup event values and turns a raw wait status into an exit code or a signal.
 */
#include "norvane/diagnostics/event/startup.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::startup {

std::expected<StartupFailureCode, norvane_domain::json::JsonError> read_startup_failure_code(
    const norvane_domain::json::Value& value) {
  return codec::from_value<StartupFailureCode>(value);
}

// Uses the Linux wait status layout. A status of 0x0100 gives exit code 1. A status of 0x8b gives
// signal 11, as the mask removes the core dump bit 0x80. Low bits of 0x7f mean stopped or
// continued, so neither field is set.
ChildExit ChildExit::from_wait_status(int status) {
  ChildExit exit;
  exit.verified = true;
  const int low = status & 0x7f;
  if (low == 0) {
    exit.exit_code = (status >> 8) & 0xff;
  } else if (low != 0x7f) {
    exit.signal = low;
  }
  return exit;
}

}  // namespace norvane_diagnostics::event::startup

namespace norvane_diagnostics::event::startup {
NORVANE_JSON_DEFINE(StartupFailureCode);
NORVANE_JSON_DEFINE(StartupStage);
NORVANE_JSON_DEFINE(StageOutcome);
NORVANE_JSON_DEFINE(StartupOutcome);
NORVANE_JSON_DEFINE(ReadyDirection);
NORVANE_JSON_DEFINE(ReadyIoError);
NORVANE_JSON_DEFINE(ProcessStart);
NORVANE_JSON_DEFINE(StartupEnd);
NORVANE_JSON_DEFINE(StageBegin);
NORVANE_JSON_DEFINE(StageEnd);
NORVANE_JSON_DEFINE(StageProgress);
NORVANE_JSON_DEFINE(ReadyIo);
NORVANE_JSON_DEFINE(ChildExit);
NORVANE_JSON_DEFINE(GatewayPortRetry);
}  // namespace norvane_diagnostics::event::startup
