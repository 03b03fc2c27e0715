#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

// What a price applies to. The daemon produces targets; the desktop carries them and digests the one the
// user confirmed a price override for.
namespace norvane_domain::compute::source_price {

namespace codec = json::codec;

enum class PriceValuationKindV1 : std::uint8_t { usage_estimate, api_equivalent };
NORVANE_JSON_ENUM(PriceValuationKindV1, "PriceValuationKindV1", codec::EnumOptions{},
                  {PriceValuationKindV1::usage_estimate, "usage_estimate"},
                  {PriceValuationKindV1::api_equivalent, "api_equivalent"});

struct CatalogModel {
  std::string id;
  friend bool operator==(const CatalogModel&, const CatalogModel&) = default;
};
struct LocalModel {
  std::string id;
  friend bool operator==(const LocalModel&, const LocalModel&) = default;
};
struct PriceModelIdentityV1 : std::variant<CatalogModel, LocalModel> {
  using variant::variant;
  const std::string& id() const;
};
NORVANE_JSON_UNION(PriceModelIdentityV1, "PriceModelIdentityV1", codec::internally_tagged("kind"),
                   codec::fields<CatalogModel>("catalog_model", codec::field("id", &CatalogModel::id)),
                   codec::fields<LocalModel>("local_model", codec::field("id", &LocalModel::id)));

// Texts are held exactly as read; only `validate` applies the rules.
struct PriceTargetV1 {
  workspace::WorkspaceId workspace_id;
  std::string source_id;
  change::CanonicalDigest source_identity_digest;
  PriceModelIdentityV1 model_identity;
  std::string currency;
  PriceValuationKindV1 valuation_kind{};

  // 255 when valid, else the kind of the first rule that failed: 17 (workspace or currency), 1 (source or
  // model id) or 6 (source identity digest).
  std::uint8_t validate() const;
  // The canonical digest of a valid target; the validation kind otherwise.
  std::expected<change::CanonicalDigest, std::uint8_t> digest() const;
};
NORVANE_JSON_RECORD(PriceTargetV1, "PriceTargetV1", codec::object_only,
                    codec::field("workspace_id", &PriceTargetV1::workspace_id),
                    codec::field("source_id", &PriceTargetV1::source_id),
                    codec::field("source_identity_digest", &PriceTargetV1::source_identity_digest),
                    codec::field("model_identity", &PriceTargetV1::model_identity),
                    codec::field("currency", &PriceTargetV1::currency),
                    codec::field("valuation_kind", &PriceTargetV1::valuation_kind));

}  // namespace norvane_domain::compute::source_price
