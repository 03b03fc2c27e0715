#include "norvane/diagnostics/event/startup.hpp"

namespace norvane_diagnostics::event::startup {

std::expected<StartupFailureCode, norvane_domain::json::JsonError> read_startup_failure_code(
    const norvane_domain::json::Value& value) {
  return codec::from_value<StartupFailureCode>(value);
}

ReadyIoError ready_read_error_for(std::string_view failure_text) {
  if (failure_text.find("TIMEOUT") != std::string_view::npos) return ReadyIoError::timeout;
  if (failure_text.find("CLOSED") != std::string_view::npos) return ReadyIoError::closed;
  return ReadyIoError::io;
}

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
