#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// What a price query or a price change names: a saved binding or a model of a saved source, and the
// revisions on which a change of that price is based. Identifiers are carried as plain texts; the daemon
// resolves and judges them.
namespace norvane_application_api::prices {

namespace codec = norvane_domain::json::codec;
using norvane_domain::compute::source_price::PriceModelIdentityV1;

struct BindingLocator {
  std::string binding_id;
  friend bool operator==(const BindingLocator&, const BindingLocator&) = default;
};
struct SourceModelLocator {
  std::string source_id;
  PriceModelIdentityV1 model_identity;
  friend bool operator==(const SourceModelLocator&, const SourceModelLocator&) = default;
};
// Tagged by "kind", which may stand anywhere; each variant refuses the other's members.
struct PriceTargetLocatorV1 : std::variant<BindingLocator, SourceModelLocator> {
  using variant::variant;
  using Binding = BindingLocator;
  using SourceModel = SourceModelLocator;
};
NORVANE_JSON_UNION(
    PriceTargetLocatorV1, "PriceTargetLocatorV1", codec::object_tagged("kind"),
    codec::fields<BindingLocator>("binding", codec::field("binding_id", &BindingLocator::binding_id)),
    codec::fields<SourceModelLocator>("source_model",
                                      codec::field("source_id", &SourceModelLocator::source_id),
                                      codec::field("model_identity", &SourceModelLocator::model_identity)));

// One of the four rates of a price, by the member name it has in the token rates.
enum class PriceRateFieldV1 : std::uint8_t { input_uncached, output, cache_read, cache_write };
NORVANE_JSON_ENUM(PriceRateFieldV1, "PriceRateFieldV1", codec::strings_only,
                  {PriceRateFieldV1::input_uncached, "input_uncached"}, {PriceRateFieldV1::output, "output"},
                  {PriceRateFieldV1::cache_read, "cache_read"},
                  {PriceRateFieldV1::cache_write, "cache_write"});

// The target of a price and the revisions a change of it must name, handed out beside an effective price.
// Revisions are JSON numbers.
struct PriceEditContextV1 {
  PriceTargetLocatorV1 target_locator;
  std::uint64_t expected_source_revision = 0;
  std::uint64_t expected_binding_revision = 0;
  std::uint64_t expected_override_revision = 0;
  friend bool operator==(const PriceEditContextV1&, const PriceEditContextV1&) = default;
};
NORVANE_JSON_RECORD(PriceEditContextV1, "PriceEditContextV1", codec::object_only,
                    codec::field("target_locator", &PriceEditContextV1::target_locator),
                    codec::field("expected_source_revision", &PriceEditContextV1::expected_source_revision),
                    codec::field("expected_binding_revision", &PriceEditContextV1::expected_binding_revision),
                    codec::field("expected_override_revision",
                                 &PriceEditContextV1::expected_override_revision));

}  // namespace norvane_application_api::prices
