/*
 * Accepts reference texts of 1 to 256 bytes, refusing "//" and ".." at any position, so even
 * "a..b" fails.
 */
#include "norvane/domain/publication/projection.hpp"

#include "text_rules.hpp"

namespace norvane_domain::publication {

bool valid_reference(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  if (text.find("//") != std::string_view::npos || text.find("..") != std::string_view::npos) return false;
  return text_rules::only_bytes(text, "-./:_");
}

}  // namespace norvane_domain::publication
