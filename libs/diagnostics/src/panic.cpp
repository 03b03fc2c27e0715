#include "norvane/diagnostics/panic.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>

#ifndef NORVANE_SOURCE_ROOT
#define NORVANE_SOURCE_ROOT ""
#endif

namespace norvane_diagnostics::panic {

namespace {

// Always parses; stands in for a location whose path does not.
constexpr std::string_view own_source_file = "libs/diagnostics/src/panic.cpp";

struct HookCell {
  std::once_flag once;
  std::atomic<bool> ready{false};
  context::DiagnosticHandle handle;
  std::function<void(std::chrono::nanoseconds)> flush;
};

// Never destroyed: a fatal error may come while static objects are being torn down.
HookCell& cell() {
  static HookCell* hook = new HookCell();
  return *hook;
}

void record(std::string_view file, std::uint32_t line) {
  HookCell& hook = cell();
  if (!hook.ready.load(std::memory_order_acquire)) return;
  auto source = identity::SourceFileRef::parse(relative_source_path(file));
  if (!source) source = identity::SourceFileRef::parse(own_source_file);
  hook.handle.try_emit(event::system::PanicObserved{*source, line});
  if (hook.flush) hook.flush(fatal_flush_limit);
}

[[noreturn]] void on_terminate() {
  // An uncaught exception or std::terminate carries no location of its own.
  record(own_source_file, __LINE__);
  std::abort();
}

}  // namespace

std::string_view relative_source_path(std::string_view path) {
  constexpr std::string_view root = NORVANE_SOURCE_ROOT;
  if (!root.empty() && path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/') {
    path.remove_prefix(root.size() + 1);
  }
  return path;
}

bool install_panic_hook(context::DiagnosticHandle handle, std::function<void(std::chrono::nanoseconds)> flush) {
  HookCell& hook = cell();
  bool installed = false;
  std::call_once(hook.once, [&] {
    hook.handle = std::move(handle);
    hook.flush = std::move(flush);
    hook.ready.store(true, std::memory_order_release);
    std::set_terminate(on_terminate);
    installed = true;
  });
  return installed;
}

void fatal_error(std::source_location location) {
  record(location.file_name(), location.line());
  std::abort();
}

}  // namespace norvane_diagnostics::panic
