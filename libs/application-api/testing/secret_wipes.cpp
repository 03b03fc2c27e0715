/*
 * Records wiped secret texts in process-wide state guarded by one mutex. The wipe hook appends
 * only while a SecretWipes object lives; its constructor starts with an empty list and its
 * destructor drops the copies.
 */
#include "norvane/application_api/testing/secret_wipes.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace norvane_application_api::testing {

namespace {

std::mutex observed_mutex;
bool observing = false;
std::vector<std::string> observed;

}  // namespace

// Called by every SecretText wipe in a program that links this file; see src/protocol/secret_text.cpp.
void secret_text_wiped(std::string_view text) noexcept {
  std::lock_guard lock(observed_mutex);
  if (observing) observed.emplace_back(text);
}

SecretWipes::SecretWipes() {
  std::lock_guard lock(observed_mutex);
  // Throwing before any change leaves the first observer's list intact, and the failed object's
  // destructor does not run to clear it.
  if (observing) throw std::logic_error("secret wipes are observed already");
  observing = true;
  observed.clear();
}

SecretWipes::~SecretWipes() {
  std::lock_guard lock(observed_mutex);
  observing = false;
  observed.clear();
}

std::vector<std::string> SecretWipes::texts() const {
  std::lock_guard lock(observed_mutex);
  return observed;
}

bool SecretWipes::saw(std::string_view text) const {
  std::lock_guard lock(observed_mutex);
  return std::ranges::find(observed, text) != observed.end();
}

}  // namespace norvane_application_api::testing
