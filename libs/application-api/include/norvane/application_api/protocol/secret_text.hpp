#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_application_api::protocol {

// Overwrites with zeros every byte the string may have held: its whole capacity, as a short text lives in the
// object itself and a long one may have been longer before.
void wipe_whole(std::string& text) noexcept;

// Text that must not outlive its holder: every byte it ever held is overwritten with zeros before its memory
// is released or reused, and a moved-from holder is wiped too. Copies are independent and wipe themselves.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : text_(text) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe(); }

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const SecretText& a, const SecretText& b) { return a.text_ == b.text_; }

 private:
  void wipe() noexcept;
  std::string text_;
};

NORVANE_JSON_SHAPE(SecretText,
                   norvane_domain::json::codec::text<SecretText>(
                       +[](const SecretText& secret) -> std::string_view { return secret.view(); },
                       +[](std::string_view text) { return SecretText(text); }));

}  // namespace norvane_application_api::protocol
