#include <openssl/evp.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_domain::change {

json::Value canonicalize_json(json::Value value) {
  if (value.is_array()) {
    for (auto& element : value.get_array()) element = canonicalize_json(std::move(element));
    return value;
  }
  if (!value.is_object()) return value;

  auto& object = value.get_object();
  std::vector<boost::json::key_value_pair*> members;
  members.reserve(object.size());
  for (auto& pair : object) members.push_back(&pair);
  std::sort(members.begin(), members.end(),
            [](auto* a, auto* b) { return std::string_view(a->key()) < std::string_view(b->key()); });
  json::Object sorted(object.storage());
  sorted.reserve(object.size());
  for (auto* pair : members) {
    sorted.emplace(pair->key(), canonicalize_json(std::move(pair->value())));
  }
  return sorted;
}

std::string CanonicalDigestError::debug() const {
  if (kind_ == Kind::InvalidFormat) return "InvalidFormat";
  return "Serialization(" + (writer_error_ ? writer_error_->message : std::string()) + ")";
}

namespace {

const EVP_MD* sha256() {
  static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

std::string hex_text(const unsigned char (&hash)[32]) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text(CanonicalDigest::text_size, '\0');
  std::copy_n("sha256:", 7, text.begin());
  for (std::size_t i = 0; i < sizeof hash; ++i) {
    text[7 + 2 * i] = hex[hash[i] >> 4];
    text[8 + 2 * i] = hex[hash[i] & 0xf];
  }
  return text;
}

std::string digest_text(const void* data, std::size_t size) {
  unsigned char hash[32];
  unsigned int length = 0;
  [[maybe_unused]] int ok = EVP_Digest(data, size, hash, &length, sha256(), nullptr);
  assert(ok == 1 && length == sizeof hash);
  return hex_text(hash);
}

// One digest context per thread, set up again for each digest rather than made anew.
EVP_MD_CTX* thread_context() {
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                    &EVP_MD_CTX_free);
  return context.get();
}

}  // namespace

// The canonical text goes into the hash as it is written, never held whole.
CanonicalDigest CanonicalDigest::of(const json::Value& value) {
  EVP_MD_CTX* context = thread_context();
  if (context == nullptr || EVP_DigestInit_ex2(context, sha256(), nullptr) != 1) {
    std::string text;
    json::write_canonical(text, value);
    return of_bytes(text);
  }
  json::write_canonical(value, {[](void* hashed, const char* bytes, std::size_t size) {
                                  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hashed), bytes, size);
                                },
                                context});
  unsigned char hash[32];
  unsigned int length = 0;
  [[maybe_unused]] int ok = EVP_DigestFinal_ex(context, hash, &length);
  assert(ok == 1 && length == sizeof hash);
  return CanonicalDigest(hex_text(hash));
}

CanonicalDigest CanonicalDigest::of_bytes(std::span<const unsigned char> bytes) {
  return CanonicalDigest(digest_text(bytes.data(), bytes.size()));
}

CanonicalDigest CanonicalDigest::of_bytes(std::string_view bytes) {
  return CanonicalDigest(digest_text(bytes.data(), bytes.size()));
}

std::expected<CanonicalDigest, CanonicalDigestError> CanonicalDigest::parse(std::string_view text) {
  if (text.size() != text_size || !text.starts_with("sha256:") ||
      !std::all_of(text.begin() + 7, text.end(), norvane_domain::text::is_hex_digit)) {
    return std::unexpected(CanonicalDigestError::invalid_format());
  }
  std::string lowered(text);
  std::transform(lowered.begin() + 7, lowered.end(), lowered.begin() + 7,
                 [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c; });
  return CanonicalDigest(std::move(lowered));
}

}  // namespace norvane_domain::change

namespace norvane_domain::change {
NORVANE_JSON_DEFINE(CanonicalDigest);
}  // namespace norvane_domain::change
