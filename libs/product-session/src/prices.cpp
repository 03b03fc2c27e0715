/*
 * Converts prices between the decimal text a user edits and rates held as whole micros per million
 * tokens, and prepares price overrides for confirmation. PriceEditInput::change parses the texts
 * into a typed change; preview_price digests that change to find a retry key, has it previewed and
 * builds the apply request from the reply. In the other direction, PriceDisplayResult turns the
 * rates of each item back into text through display_rate.
 */
#include "norvane/product_session/prices.hpp"

#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session {

namespace prices {

NORVANE_JSON_DEFINE(DecimalPriceAction);
NORVANE_JSON_DEFINE(PriceEditInput);
NORVANE_JSON_DEFINE(PriceDisplayResult);

namespace {

namespace source_price = norvane_domain::compute::source_price;
using failure::DesktopFailure;

// Input and output rates come here directly, so an empty text for them goes to the decimal parser
// instead of counting as left out.
std::expected<TokenRateV1, DesktopFailure> parsed(std::string_view text) {
  auto known = TokenRateV1::parse_decimal(text);
  if (!known) return std::unexpected(DesktopFailure::from(invalid_price_decimal));
  return TokenRateV1(*known);
}

// A cache rate the user left out (absent, null or empty) was not collected.
std::expected<TokenRateV1, DesktopFailure> parsed_cache(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    return TokenRateV1(source_price::UnknownTokenRate{source_price::PriceUnknownReasonV1::cache_rate_not_collected});
  }
  return parsed(*text);
}

std::expected<source_price::SourcePriceSettingV1, DesktopFailure> setting_of(const DecimalPriceAction& action) {
  if (std::holds_alternative<FollowCatalogPrice>(action)) return source_price::FollowCatalog{};
  // Relies on the action having just two alternatives; with a third, this std::get would throw.
  const auto& set = std::get<SetDecimalPrices>(action);
  auto input_uncached = parsed(set.input_uncached);
  if (!input_uncached) return std::unexpected(std::move(input_uncached).error());
  auto output = parsed(set.output);
  if (!output) return std::unexpected(std::move(output).error());
  auto cache_read = parsed_cache(set.cache_read);
  if (!cache_read) return std::unexpected(std::move(cache_read).error());
  auto cache_write = parsed_cache(set.cache_write);
  if (!cache_write) return std::unexpected(std::move(cache_write).error());
  // The four rates share one type and are given by position, so swapping two would still compile.
  // The order is uncached input, output, cache read, cache write.
  return source_price::SetRates{
      source_price::TokenRatesV1{std::move(*input_uncached), std::move(*output), std::move(*cache_read),
                                 std::move(*cache_write)}};
}

}  // namespace

// Fails with the first price that does not parse. The three expected revisions are passed on as
// given and not compared here.
std::expected<PreviewPriceOverrideChangeV2, failure::DesktopFailure> PriceEditInput::change() const {
  auto setting = setting_of(action);
  if (!setting) return std::unexpected(std::move(setting).error());
  return PreviewPriceOverrideChangeV2{.target_locator = target_locator,
                                      .currency = currency,
                                      .valuation_kind = valuation_kind,
                                      .action = std::move(*setting),
                                      .expected_source_revision = expected_source_revision,
                                      .expected_binding_revision = expected_binding_revision,
                                      .expected_override_revision = expected_override_revision};
}

// An unknown rate gives no text at all, which keeps it apart from a known rate of zero, shown as
// "0.000000".
std::optional<std::string> display_rate(const TokenRateV1& rate) {
  const auto* known = std::get_if<source_price::KnownTokenRate>(&rate);
  if (known == nullptr) return std::nullopt;
  const std::uint64_t micros = known->micros_per_million_tokens;
  // 2'000'005 micros leave the remainder 5, which is padded to "000005" and gives "2.000005";
  // without the padding it would read "2.5". The remainder is below 1'000'000 and so has at most
  // six digits, which keeps the subtraction from wrapping.
  std::string fraction = std::to_string(micros % 1'000'000);
  fraction.insert(0, 6 - fraction.size(), '0');
  return std::to_string(micros / 1'000'000) + "." + fraction;
}

// Reads from result because prices has been moved from by then. The entry at index i of
// display_rates belongs to the item at index i of result.
PriceDisplayResult::PriceDisplayResult(EffectivePricesResultV2 prices) : result(std::move(prices)) {
  display_rates.reserve(result.items.size());
  for (const auto& item : result.items) {
    const auto& rates = item.quote.rates;
    display_rates.emplace_back(display_rate(rates.input_uncached), display_rate(rates.output),
                               display_rate(rates.cache_read), display_rate(rates.cache_write));
  }
}

}  // namespace prices

namespace session {

Result<PriceConfirmation> ProductSession::preview_price(const prices::PriceEditInput& input) {
  if (confirmation.is_open()) return std::unexpected(DesktopFailure::from(confirmation::confirmation_already_open));
  if (!text_rules::admitted_language(input.language)) return std::unexpected(DesktopFailure::from(prices::invalid_language));
  auto change = input.change();
  if (!change) return std::unexpected(std::move(change).error());
  // The digest is taken over the change alone, so the language of the dialog does not affect which
  // earlier key is found.
  IntentEvidence intent{prices::price_intent_schema, change->digest()};
  auto reused = retry_key(intent);
  if (!reused) return std::unexpected(std::move(reused).error());
  auto preview = query<norvane_application_api::prices::PriceOverridePreviewV2>(client, "PreviewPriceOverrideChange",
                                                                                *change);
  if (!preview) return std::unexpected(std::move(preview).error());
  // A fresh key is drawn even when an earlier one is reused, so that the random source fails the same way.
  auto fresh = random_id();
  if (!fresh) return std::unexpected(DesktopFailure::from(fresh.error()));
  // An earlier key for the same intent wins over the fresh one. The request has to be built here,
  // before preview is moved into the result.
  auto request = norvane_application_api::prices::ApplyPriceOverrideChangeV2::from_preview(
      *preview, reused->value_or(std::move(*fresh)));
  // Taken once nothing but this call can fail, so an error above never leaves the gate held.
  auto permit = confirmation.begin();
  if (!permit) return std::unexpected(DesktopFailure::from(permit.error()));
  return PriceConfirmation{.preview = std::move(*preview),
                           .request = std::move(request),
                           .intent = std::move(intent),
                           .permit = std::move(*permit),
                           .english = input.language == "en"};
}

}  // namespace session

}  // namespace norvane_product_session
