/*
 * Computes SHA-256 digests as lowercase hex with OpenSSL's EVP interface, either from a descriptor
 * in chunks or from bytes in memory. Sha256 takes its input piece by piece: any number of update
 * calls, then one finish.
 */
#include "norvane/platform/sha256.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "norvane/platform/random_id.hpp"

namespace norvane_platform {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string finish(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The buffer fits the largest digest OpenSSL has; length says how much was used, 32 bytes for
  // SHA-256, so the text has 64 characters.
  EVP_DigestFinal_ex(context, digest, &length);
  return lower_hex(std::span<const unsigned char>(digest, length));
}

}  // namespace

std::expected<std::string, IoError> file_sha256_hex(int descriptor) {
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(IoError::bare(IoErrorKind::Other));
  }
  std::vector<unsigned char> buffer(65536);
  off_t offset = 0;
  while (true) {
    // Reads from offset 0 whatever the descriptor's position is, and leaves that position alone.
    // An interrupted read is repeated at the same offset.
    const ssize_t got = ::pread(descriptor, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return finish(context.get());
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

struct Sha256::Context {
  DigestContext state{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context_->state.get(), EVP_sha256(), nullptr);
}
// Defined here, where Context is a complete type, because unique_ptr needs that to destroy it.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(context_->state.get(), bytes.data(), bytes.size());
}

std::string Sha256::finish() {
  // The qualified name is needed: plain finish would find this member. The context is finalized
  // afterwards and takes no further update.
  return norvane_platform::finish(context_->state.get());
}

}  // namespace norvane_platform
