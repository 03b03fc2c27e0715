#pragma once

#include <string>
#include <string_view>
#include <vector>

// Test support only: linked into test programs, never into the application. It lets a test see that a
// secret, and every text derived from it, was held as SecretText and wiped.
namespace norvane_application_api::testing {

// While one lives, each non-empty text a SecretText wipes (on destruction, reassignment or a move away) is
// copied here, in the order wiped, from any thread. One at a time: a second while the first lives is a
// test's mistake and throws.
class SecretWipes {
 public:
  SecretWipes();
  ~SecretWipes();
  SecretWipes(const SecretWipes&) = delete;
  SecretWipes& operator=(const SecretWipes&) = delete;

  std::vector<std::string> texts() const;
  // Whether `text` was wiped at least once.
  bool saw(std::string_view text) const;
};

}  // namespace norvane_application_api::testing
