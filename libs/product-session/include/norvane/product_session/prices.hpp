#pragma once

#include <tuple>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/prices/effective.hpp"
#include "norvane/application_api/prices/price_override.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/failure.hpp"

// The session's price area: the page's price edit with prices still as typed decimal text, its conversion into
// the daemon's price-override change, and the display text of token rates. All price arithmetic is the
// daemon's; the desktop only turns text into integer micros and back.
namespace norvane_product_session::prices {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::prices::EffectivePricesResultV2;
using norvane_application_api::prices::PreviewPriceOverrideChangeV2;
using norvane_application_api::prices::PriceTargetLocatorV1;
using norvane_domain::compute::source_price::PriceValuationKindV1;
using norvane_domain::compute::source_price::TokenRateV1;

inline constexpr char invalid_price_decimal[] = "INVALID_PRICE_DECIMAL";
inline constexpr char invalid_language[] = "INVALID_LANGUAGE";
inline constexpr char price_intent_schema[] = "norvane.desktop-price-intent/v1";

// Set the four rates, as typed. A cache rate that is absent, null or empty was not collected.
struct SetDecimalPrices {
  std::string input_uncached;
  std::string output;
  std::optional<std::string> cache_read;
  std::optional<std::string> cache_write;
};
// Drop the override and follow the catalogue price.
struct FollowCatalogPrice {};
struct DecimalPriceAction : std::variant<SetDecimalPrices, FollowCatalogPrice> {
  using variant::variant;
};
NORVANE_JSON_UNION(DecimalPriceAction, "DecimalPriceAction", codec::internally_tagged("kind"),
                   codec::fields<SetDecimalPrices>(
                       "set", codec::field("input_uncached", &SetDecimalPrices::input_uncached),
                       codec::field("output", &SetDecimalPrices::output),
                       codec::field("cache_read", &SetDecimalPrices::cache_read).omit_none(),
                       codec::field("cache_write", &SetDecimalPrices::cache_write).omit_none()),
                   codec::unit<FollowCatalogPrice>("follow_catalog"));

struct PriceEditInput {
  PriceTargetLocatorV1 target_locator;
  std::string currency;
  PriceValuationKindV1 valuation_kind{};
  std::uint64_t expected_source_revision = 0;
  std::optional<std::uint64_t> expected_binding_revision;
  std::uint64_t expected_override_revision = 0;
  DecimalPriceAction action;
  std::string language;

  // The daemon's change: everything but the language copied, the typed rates parsed in the order input_uncached,
  // output, cache_read, cache_write. The first text that does not parse is "INVALID_PRICE_DECIMAL".
  std::expected<PreviewPriceOverrideChangeV2, failure::DesktopFailure> change() const;
};
NORVANE_JSON_RECORD(PriceEditInput, "PriceEditInput", codec::strict,
                    codec::field("target_locator", &PriceEditInput::target_locator),
                    codec::field("currency", &PriceEditInput::currency),
                    codec::field("valuation_kind", &PriceEditInput::valuation_kind),
                    codec::field("expected_source_revision", &PriceEditInput::expected_source_revision),
                    codec::field("expected_binding_revision", &PriceEditInput::expected_binding_revision).write_null(),
                    codec::field("expected_override_revision", &PriceEditInput::expected_override_revision),
                    codec::field("action", &PriceEditInput::action),
                    codec::field("language", &PriceEditInput::language));

// A known rate as "<units>.<six digits>" (1 micro reads "0.000001"); none for an unknown rate.
std::optional<std::string> display_rate(const TokenRateV1& rate);

// The display texts of one quote's rates input_uncached, output, cache_read, cache_write: a four-element array.
using DisplayRates = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                                std::optional<std::string>>;

// The effective prices with the display texts of each item's four quote rates, in item order.
struct PriceDisplayResult {
  EffectivePricesResultV2 result;
  std::vector<DisplayRates> display_rates;

  explicit PriceDisplayResult(EffectivePricesResultV2 prices);
  PriceDisplayResult() = default;
};
NORVANE_JSON_RECORD(PriceDisplayResult, "PriceDisplayResult", codec::object_only,
                    codec::field("result", &PriceDisplayResult::result),
                    codec::field("display_rates", &PriceDisplayResult::display_rates));

}  // namespace norvane_product_session::prices
