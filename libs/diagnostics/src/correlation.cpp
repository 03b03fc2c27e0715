/*
 * Turns an identifier into a token by HMAC-SHA-256 over a fixed prefix, the kind's name and the
 * value. Under one key, equal kinds and values give equal tokens, so records can be matched
 * without carrying the raw value.
 */
#include "norvane/diagnostics/correlation.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cassert>
#include <string>

namespace norvane_diagnostics::correlation {

namespace {

// Part of the hashed message: changing it changes every token.
constexpr std::string_view token_prefix = "norvane.diagnostic.token.v1";

// Indexed by the enum's value, so the order must follow CorrelationKind. The names are hashed too;
// renaming one changes its tokens.
constexpr std::array<std::string_view, 13> kind_names = {
    "control_request", "protected_registration", "model_request", "decision", "attempt",
    "operation",       "task",                   "run",           "plan",     "binding",
    "content_stream",  "external_request",       "native_routing_header",
};

}  // namespace

std::string_view kind_name(CorrelationKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

CorrelationKey::~CorrelationKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

identity::CorrelationToken CorrelationKey::token(CorrelationKind kind, std::string_view value) const {
  const std::string_view name = kind_name(kind);
  std::string message;
  // The 2 covers the zero separators. Reserving the full size also avoids a regrowth, which would
  // leave an uncleansed copy of the value in freed memory.
  message.reserve(token_prefix.size() + name.size() + value.size() + 2);
  message.append(token_prefix);
  message.push_back('\0');
  message.append(name);
  message.push_back('\0');
  message.append(value);

  identity::CorrelationToken::Bytes digest{};
  unsigned int length = 0;
  const unsigned char* result =
      HMAC(EVP_sha256(), bytes_.data(), static_cast<int>(bytes_.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &length);
  // HMAC-SHA-256 over memory cannot fail short of the library being unusable.
  assert(result != nullptr && length == digest.size());
  (void)result;
  // The value may be a raw identifier: it does not outlive the call.
  OPENSSL_cleanse(message.data(), message.size());
  return identity::CorrelationToken(digest);
}

}  // namespace norvane_diagnostics::correlation
