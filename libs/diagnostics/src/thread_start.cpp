/*
 * Starts named background threads that nobody joins, reporting a failed start as false.
 */
#include "thread_start.hpp"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

namespace norvane_diagnostics::detail {

bool start_detached(std::string_view name, std::function<void()> body) {
  std::string short_name(name.substr(0, 15));
  try {
    // Both values are captured by value, since the detached thread outlives this call.
    std::thread thread([short_name, body = std::move(body)] {
      (void)::pthread_setname_np(::pthread_self(), short_name.c_str());
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace norvane_diagnostics::detail
