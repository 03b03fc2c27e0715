#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "norvane/platform/io_error.hpp"

namespace norvane_platform {

// The SHA-256 of a whole file, as 64 lower-case hex digits: read from its start through the open
// descriptor, 65,536 bytes at a time, so memory does not grow with the file.
std::expected<std::string, IoError> file_sha256_hex(int descriptor);

// The SHA-256 of the bytes, as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// A SHA-256 fed piece by piece, for bytes that are never held whole.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(std::string_view bytes);
  // The digest of everything fed so far, as 64 lower-case hex digits; the digest is spent afterwards.
  std::string finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace norvane_platform
