/*
 * Turns JSON values and raw bytes into SHA-256 digests held as text, and reads such text back. A
 * value is hashed through its canonical JSON text, so equal canonical text gives an equal digest,
 * while bytes are hashed as they stand. Both routes end in one hex encoder, and parse lowers the
 * case of the hex it accepts, so a digest has the same spelling wherever it came from. The hash
 * algorithm is shared by all threads, but the digest context belongs to one thread.
 */
#include <emmintrin.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_domain::change {

// Works from the leaves up: array elements are rewritten in place and keep their order, objects
// are rebuilt with sorted keys, and scalars come back as they are. The depth of the recursion is
// the nesting depth of the value.
json::Value canonicalize_json(json::Value value) {
  if (value.is_array()) {
    for (auto& element : value.get_array()) element = canonicalize_json(std::move(element));
    return value;
  }
  if (!value.is_object()) return value;

  auto& object = value.get_object();
  // Sorting pointers avoids moving whole members about. They stay valid because the object is
  // neither grown nor shrunk until the new one is built.
  std::vector<boost::json::key_value_pair*> members;
  members.reserve(object.size());
  for (auto& pair : object) members.push_back(&pair);
  // Keys are compared by their bytes, not by locale, so "B" comes before "a".
  std::sort(members.begin(), members.end(),
            [](auto* a, auto* b) { return std::string_view(a->key()) < std::string_view(b->key()); });
  // Taking over the old object's storage lets the nested values be moved rather than copied, since
  // Boost.JSON copies between different memory resources.
  json::Object sorted(object.storage());
  sorted.reserve(object.size());
  for (auto* pair : members) {
    // Boost.JSON objects keep insertion order, so adding members in sorted order is what makes the
    // result sorted.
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
  // Fetched on first use and kept for the life of the process, which spares each digest a provider
  // lookup. The static initialisation lets several threads arrive here at once.
  static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// "sha256:" and the hash in lower-case hex, sixteen bytes of the hash at a time: each byte split into its
// two halves, the halves side by side in the order they are written, and each half made a digit ('0' to
// '9', or 'a' to 'f' past nine) all at once, straight into the text's own bytes.
std::string hex_text(const unsigned char (&hash)[32]) {
  std::string text;
  text.resize_and_overwrite(CanonicalDigest::text_size, [&](char* at, std::size_t size) {
    std::memcpy(at, "sha256:", 7);
    const __m128i low_half = _mm_set1_epi8(0x0f);
    const __m128i nine = _mm_set1_epi8(9);
    const auto digits = [&](__m128i halves) {
      // The comparison gives 0xff for halves above nine, so only those gain the extra 39. For
      // example 10 becomes 10 + 48 + 39 = 97, which is 'a', while 3 becomes 51, which is '3'.
      const __m128i past_nine = _mm_and_si128(_mm_cmpgt_epi8(halves, nine), _mm_set1_epi8('a' - '0' - 10));
      return _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')), past_nine);
    };
    for (std::size_t i = 0; i < sizeof hash; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash + i));
      // The shift works on 16-bit lanes and drags bits across from the neighbouring byte, so the
      // mask has to come after it.
      const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_half);
      const __m128i low = _mm_and_si128(bytes, low_half);
      // Sixteen bytes make 32 characters, so the two rounds fill positions 7 to 38 and 39 to 70.
      // The text must therefore have room for 71 characters, and the odd offset calls for
      // unaligned stores.
      char* const pair = at + 7 + 2 * i;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pair), digits(_mm_unpacklo_epi8(high, low)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + 16), digits(_mm_unpackhi_epi8(high, low)));
    }
    return size;
  });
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
  // Initialising again discards whatever state the last digest left in the context. If no context
  // can be had, the canonical text is built whole and hashed in one call instead.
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
  // The length is checked first, so skipping seven characters below stays within the text. The
  // prefix must be in lower case, but the hex digits may be in either.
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
