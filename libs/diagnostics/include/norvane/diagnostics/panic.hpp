#pragma once

#include <chrono>
#include <functional>
#include <source_location>
#include <string_view>

#include "norvane/diagnostics/context.hpp"

// The fatal-error hook: every fatal error of the process leaves a "panic_observed" record with its source
// file and line. Its message, thread and stack are never recorded.
namespace norvane_diagnostics::panic {

// The longest the hook waits for the writer to put the record on disk before the process ends.
inline constexpr std::chrono::seconds fatal_flush_limit{1};

// Installs the hook once per process: a terminate handler, and the target of NORVANE_FATAL. `flush`
// (DiagnosticRuntime::fatal_flush) gives the writer its bounded chance; without it the record is only
// queued. A later call changes nothing and answers false.
bool install_panic_hook(context::DiagnosticHandle handle,
                        std::function<void(std::chrono::nanoseconds)> flush = {});

// Records the location, lets the writer finish, and ends the process.
[[noreturn]] void fatal_error(std::source_location location = std::source_location::current());

// The path of a source file relative to the source root, as records carry it.
std::string_view relative_source_path(std::string_view path);

}  // namespace norvane_diagnostics::panic

// Ends the process as a fatal error, after recording where.
#define NORVANE_FATAL() ::norvane_diagnostics::panic::fatal_error(std::source_location::current())
