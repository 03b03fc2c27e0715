/*
 * Checks identifiers, evidence digests and upstream model names as text. The first two answer with
 * a code, where `valid` means accepted, and the last with a plain bool.
 */
#include "norvane/domain/compute/common.hpp"

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/publication/projection.hpp"
#include "text_rules.hpp"

namespace norvane_domain::compute::common {

std::uint8_t validate_identifier(std::string_view text) { return publication::valid_reference(text) ? valid : 1; }

std::uint8_t validate_evidence(std::string_view text) {
  auto parsed = change::CanonicalDigest::parse(text);
  if (!parsed) return 6;
  static const change::CanonicalDigest empty = change::CanonicalDigest::of_bytes(std::string_view());
  // Evidence that is the digest of zero bytes is refused with the same code as malformed text, in
  // upper-case hex too, since parse has lowered it.
  return *parsed == empty ? 6 : valid;
}

bool valid_upstream_model_id(std::string_view text) {
  if (text.empty() || text.size() > 512) return false;
  bool first = true;
  bool clean = true;
  char32_t last = 0;
  // Text that is not UTF-8 cannot be a provider's model name.
  bool decoded = text_rules::for_each_scalar(text, [&](char32_t scalar) {
    if (text_rules::is_control(scalar) || (first && text_rules::is_white_space(scalar))) clean = false;
    first = false;
    last = scalar;
  });
  // Inner white space is allowed, so "a b" passes while " a" and "a " do not.
  return decoded && clean && !text_rules::is_white_space(last);
}

}  // namespace norvane_domain::compute::common
