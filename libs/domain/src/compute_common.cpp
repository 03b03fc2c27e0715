#include "norvane/domain/compute/common.hpp"

#include "norvane/domain/change/canonical_digest.hpp"
#include "text_rules.hpp"

namespace norvane_domain::compute::common {

std::uint8_t validate_identifier(std::string_view text) {
  const bool ok = !text.empty() && text.size() <= 256 && text.find("//") == std::string_view::npos &&
                  text.find("..") == std::string_view::npos && text_rules::only_bytes(text, "-./:_");
  return ok ? valid : 1;
}

std::uint8_t validate_evidence(std::string_view text) {
  auto parsed = change::CanonicalDigest::parse(text);
  if (!parsed) return 6;
  static const change::CanonicalDigest empty = change::CanonicalDigest::of_bytes(std::string_view());
  return *parsed == empty ? 6 : valid;
}

}  // namespace norvane_domain::compute::common
