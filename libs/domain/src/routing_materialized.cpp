#include "norvane/domain/routing/materialized.hpp"

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(MaterializedGroupId);
NORVANE_JSON_DEFINE(MaterializedBranchV1);

bool invalid_digest(std::string_view text) {
  if (text == change::CanonicalDigest::of_bytes(std::string_view()).text()) return true;
  auto parsed = change::CanonicalDigest::parse(text);
  // Parsing lower-cases hex digits; a reference must already be in that form.
  return !parsed || parsed->text() != text;
}

}  // namespace norvane_domain::routing
