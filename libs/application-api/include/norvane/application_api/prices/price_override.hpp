#pragma once

#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The accepted price-override change, the payload of "ApplyPriceOverrideChange". Written only.
namespace norvane_application_api::prices {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;

// The change, its digest and revisions are the preview's, unchanged.
struct ApplyPriceOverrideChangeV2 {
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::string idempotency_key;
};
NORVANE_JSON_RECORD(ApplyPriceOverrideChangeV2, "ApplyPriceOverrideChangeV2", codec::object_only,
                    codec::field("spec", &ApplyPriceOverrideChangeV2::spec),
                    codec::field("accept_digest", &ApplyPriceOverrideChangeV2::accept_digest),
                    codec::field("expected_revisions", &ApplyPriceOverrideChangeV2::expected_revisions),
                    codec::field("idempotency_key", &ApplyPriceOverrideChangeV2::idempotency_key));

}  // namespace norvane_application_api::prices
