#include "norvane/application_api/protocol/secret_text.hpp"

#include <string.h>
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::testing {
// Defined only by the test support that observes wipes (norvane_application_api_testing); in every other
// program it has no definition and its address is null.
[[gnu::weak]] void secret_text_wiped(std::string_view text) noexcept;
}  // namespace norvane_application_api::testing

namespace norvane_application_api::protocol {

void wipe_whole(std::string& text) noexcept { explicit_bzero(text.data(), text.capacity()); }

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) {
  other.wipe();
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this == &other) return *this;
  // Wiped first: the assignment may give the old buffer back to the allocator.
  wipe();
  text_ = other.text_;
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this == &other) return *this;
  wipe();
  text_ = std::move(other.text_);
  other.wipe();
  return *this;
}

void SecretText::wipe() noexcept {
  if (testing::secret_text_wiped != nullptr && !text_.empty()) testing::secret_text_wiped(text_);
  wipe_whole(text_);
  text_.clear();
}

}  // namespace norvane_application_api::protocol

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(SecretText);
}  // namespace norvane_application_api::protocol
