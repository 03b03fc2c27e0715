#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "norvane/domain/change/canonical_digest.hpp"

// Identifiers of the keys the product manages for a compute source, derived by the desktop and the daemon
// alike.
namespace norvane_domain::compute::managed_identity {

// "credential/managed-" and the first 24 hex digits of the digest of the key schema, the source id and
// the protected input's id. Nothing is checked, trimmed or case-mapped: equal texts give equal ids, and the
// order of the two texts matters.
std::expected<std::string, change::CanonicalDigestError> managed_key_id(std::string_view source_id,
                                                                        std::string_view input_id);

}  // namespace norvane_domain::compute::managed_identity
