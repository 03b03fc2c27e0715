#include "norvane/domain/compute/source_price.hpp"

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::source_price {

namespace {

constexpr std::uint8_t malformed_value = 17;

bool is_currency(std::string_view text) {
  if (text.size() != 3) return false;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

}  // namespace

const std::string& PriceModelIdentityV1::id() const {
  return std::visit([](const auto& model) -> const std::string& { return model.id; }, *this);
}

std::uint8_t PriceTargetV1::validate() const {
  if (!workspace::WorkspaceId::parse(workspace_id.text())) return malformed_value;
  if (auto kind = common::validate_identifier(source_id); kind != common::valid) return kind;
  if (auto kind = common::validate_evidence(source_identity_digest.text()); kind != common::valid) return kind;
  if (auto kind = common::validate_identifier(model_identity.id()); kind != common::valid) return kind;
  if (!is_currency(currency)) return malformed_value;
  return common::valid;
}

std::expected<change::CanonicalDigest, std::uint8_t> PriceTargetV1::digest() const {
  if (auto kind = validate(); kind != common::valid) return std::unexpected(kind);
  return change::CanonicalDigest::of(json::codec::to_value(*this));
}

}  // namespace norvane_domain::compute::source_price

namespace norvane_domain::compute::source_price {
NORVANE_JSON_DEFINE(PriceValuationKindV1);
NORVANE_JSON_DEFINE(PriceModelIdentityV1);
NORVANE_JSON_DEFINE(PriceTargetV1);
}  // namespace norvane_domain::compute::source_price
