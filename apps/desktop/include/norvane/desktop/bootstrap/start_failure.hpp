#pragma once

#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace norvane_desktop::bootstrap {

// A failed start: its start-up failure code and, where the code alone would not point at what to fix, a
// sentence that does. Almost every failure is a bare code, so one is made from a code implicitly.
struct StartFailure {
  std::string code;
  std::optional<std::string> cause;

  StartFailure(std::string failure_code, std::optional<std::string> failure_cause = std::nullopt)
      : code(std::move(failure_code)), cause(std::move(failure_cause)) {}
  StartFailure(const char* failure_code) : code(failure_code) {}

  // Codes are compared exactly; the cause is an explanation, not part of the failure's identity.
  friend bool operator==(const StartFailure& failure, std::string_view other_code) { return failure.code == other_code; }
};

std::ostream& operator<<(std::ostream& out, const StartFailure& failure);

// A step of the start that failed with a bare code.
inline std::unexpected<std::string> failure(std::string_view code) { return std::unexpected(std::string(code)); }

}  // namespace norvane_desktop::bootstrap
