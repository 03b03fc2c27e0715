#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/compute/price.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

// Token prices and what they apply to. The daemon computes prices; the desktop parses the rates a user
// types, carries rates, quotes and their references between the daemon and the front end unchanged, and
// digests the target the user confirmed a price override for.
namespace norvane_domain::compute::source_price {

namespace codec = json::codec;
using codec::field;

// ----- Token rates -----

enum class PriceUnknownReasonV1 : std::uint8_t {
  snapshot_unavailable,
  target_not_in_snapshot,
  price_not_collected,
  cache_rate_not_collected,
  unsupported_billing_condition,
  invalid_execution_time,
  ambiguous_rule,
  disabled_rule,
  unverified_offer_mapping,
};
NORVANE_JSON_ENUM(PriceUnknownReasonV1, "PriceUnknownReasonV1", codec::EnumOptions{},
                  {PriceUnknownReasonV1::snapshot_unavailable, "snapshot_unavailable"},
                  {PriceUnknownReasonV1::target_not_in_snapshot, "target_not_in_snapshot"},
                  {PriceUnknownReasonV1::price_not_collected, "price_not_collected"},
                  {PriceUnknownReasonV1::cache_rate_not_collected, "cache_rate_not_collected"},
                  {PriceUnknownReasonV1::unsupported_billing_condition, "unsupported_billing_condition"},
                  {PriceUnknownReasonV1::invalid_execution_time, "invalid_execution_time"},
                  {PriceUnknownReasonV1::ambiguous_rule, "ambiguous_rule"},
                  {PriceUnknownReasonV1::disabled_rule, "disabled_rule"},
                  {PriceUnknownReasonV1::unverified_offer_mapping, "unverified_offer_mapping"});

// The unit of every rate: micros (millionths of the currency unit) per million tokens.
enum class PriceUnitV1 : std::uint8_t { micros_per_million_tokens };
NORVANE_JSON_ENUM(PriceUnitV1, "PriceUnitV1", codec::EnumOptions{},
                  {PriceUnitV1::micros_per_million_tokens, "micros_per_million_tokens"});

struct KnownTokenRate {
  std::uint64_t micros_per_million_tokens = 0;
  friend bool operator==(const KnownTokenRate&, const KnownTokenRate&) = default;
};
struct UnknownTokenRate {
  PriceUnknownReasonV1 reason{};
  friend bool operator==(const UnknownTokenRate&, const UnknownTokenRate&) = default;
};
// The price of one kind of token. The currency is never part of a rate: the record holding it names it.
struct TokenRateV1 : std::variant<KnownTokenRate, UnknownTokenRate> {
  using variant::variant;
  using Known = KnownTokenRate;
  using Unknown = UnknownTokenRate;

  // A decimal price per million tokens as a user types it: one or more ASCII digits, then optionally "."
  // and one to six digits, 27 bytes at most. Money is never rounded: a seventh fraction digit, a value past
  // the 64-bit range of micros or any other character (sign, space, exponent, separator) is refused with
  // the domain validation kind 17, whichever rule failed.
  static std::expected<Known, std::uint8_t> parse_decimal(std::string_view text);
};
NORVANE_JSON_UNION(TokenRateV1, "TokenRateV1", common::object_tagged("state"),
                   codec::fields<KnownTokenRate>(
                       "known", field("micros_per_million_tokens", &KnownTokenRate::micros_per_million_tokens)),
                   codec::fields<UnknownTokenRate>("unknown", field("reason", &UnknownTokenRate::reason)));

struct TokenRatesV1 {
  TokenRateV1 input_uncached;
  TokenRateV1 output;
  TokenRateV1 cache_read;
  TokenRateV1 cache_write;
};
NORVANE_JSON_RECORD(TokenRatesV1, "TokenRatesV1", codec::object_only,
                    field("input_uncached", &TokenRatesV1::input_uncached), field("output", &TokenRatesV1::output),
                    field("cache_read", &TokenRatesV1::cache_read),
                    field("cache_write", &TokenRatesV1::cache_write));

// ----- Where a price comes from -----
// The daemon produces these references; their texts (digests included) are carried exactly as received.

enum class PriceOriginV1 : std::uint8_t { manual, catalog, legacy_override, api_reference, unknown };
NORVANE_JSON_ENUM(PriceOriginV1, "PriceOriginV1", codec::EnumOptions{}, {PriceOriginV1::manual, "manual"},
                  {PriceOriginV1::catalog, "catalog"}, {PriceOriginV1::legacy_override, "legacy_override"},
                  {PriceOriginV1::api_reference, "api_reference"}, {PriceOriginV1::unknown, "unknown"});

struct PriceFactRefV1 {
  std::string id;
  std::uint64_t revision = 0;
  change::CanonicalDigest digest;
};
NORVANE_JSON_RECORD(PriceFactRefV1, "PriceFactRefV1", codec::object_only, field("id", &PriceFactRefV1::id),
                    field("revision", &PriceFactRefV1::revision), field("digest", &PriceFactRefV1::digest));

struct PriceGenerationRefV1 {
  std::string id;
  change::CanonicalDigest digest;
  std::uint64_t configuration_revision = 0;
  std::vector<PriceFactRefV1> catalog_refs;  // given even when empty
};
NORVANE_JSON_RECORD(PriceGenerationRefV1, "PriceGenerationRefV1", codec::object_only,
                    field("id", &PriceGenerationRefV1::id), field("digest", &PriceGenerationRefV1::digest),
                    field("configuration_revision", &PriceGenerationRefV1::configuration_revision),
                    field("catalog_refs", &PriceGenerationRefV1::catalog_refs));

struct PriceReferenceOfferV1 {
  std::string model_configuration_id;
  std::string offer_ref;
};
NORVANE_JSON_RECORD(PriceReferenceOfferV1, "PriceReferenceOfferV1", codec::object_only,
                    field("model_configuration_id", &PriceReferenceOfferV1::model_configuration_id),
                    field("offer_ref", &PriceReferenceOfferV1::offer_ref));

// ----- The user's setting and the billing of a quote -----
// Variants without data take and drop whatever else their object holds; variants with data refuse it.

struct SetRates {
  TokenRatesV1 rates;
};
struct FollowCatalog {};
struct SourcePriceSettingV1 : std::variant<SetRates, FollowCatalog> {
  using variant::variant;
};
NORVANE_JSON_UNION(SourcePriceSettingV1, "SourcePriceSettingV1", common::object_tagged("kind"),
                   codec::fields<SetRates>("set", field("rates", &SetRates::rates)),
                   codec::unit<FollowCatalog>("follow_catalog"));

struct StandardTokens {};
// A billing condition the token rates do not cover, named by the daemon's opaque text (empty allowed).
struct UnsupportedBilling {
  std::string condition;
};
struct PriceBillingContextV1 : std::variant<StandardTokens, UnsupportedBilling> {
  using variant::variant;
};
NORVANE_JSON_UNION(PriceBillingContextV1, "PriceBillingContextV1", common::object_tagged("kind"),
                   codec::unit<StandardTokens>("standard_tokens"),
                   codec::fields<UnsupportedBilling>("unsupported",
                                                     field("condition", &UnsupportedBilling::condition)));

// ----- What a price applies to -----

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
NORVANE_JSON_UNION(PriceModelIdentityV1, "PriceModelIdentityV1", common::object_tagged("kind"),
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

// ----- The frozen quote -----

// The price of one target as the daemon evaluated it for one execution instant and froze it. The desktop
// never builds or checks a quote: it reads it from the daemon's price replies and writes it back unchanged,
// so nothing here is compared with anything else (not even the currency with the target's) and
// `quote_digest` is not recomputed.
struct FrozenPriceQuoteV1 {
  std::optional<PriceGenerationRefV1> generation_ref;
  PriceTargetV1 exact_target;
  std::string actual_source_ref;
  std::optional<std::string> actual_offer_ref;
  std::optional<PriceReferenceOfferV1> reference_model_offer_ref;
  PriceValuationKindV1 valuation_kind{};
  std::string currency;
  PriceUnitV1 unit{};
  TokenRatesV1 rates;
  PriceOriginV1 origin{};
  std::vector<PriceFactRefV1> applied_override_refs;
  std::vector<PriceFactRefV1> selected_rule_refs;
  std::int64_t attempt_execution_at = 0;
  std::optional<price::PriceScheduleV1> applied_schedule;
  PriceBillingContextV1 billing_context;
  std::vector<PriceUnknownReasonV1> unknown_reasons;
  change::CanonicalDigest quote_digest;
};
NORVANE_JSON_RECORD(FrozenPriceQuoteV1, "FrozenPriceQuoteV1", codec::object_only,
                    field("generation_ref", &FrozenPriceQuoteV1::generation_ref).write_null(),
                    field("exact_target", &FrozenPriceQuoteV1::exact_target),
                    field("actual_source_ref", &FrozenPriceQuoteV1::actual_source_ref),
                    field("actual_offer_ref", &FrozenPriceQuoteV1::actual_offer_ref).write_null(),
                    field("reference_model_offer_ref", &FrozenPriceQuoteV1::reference_model_offer_ref).write_null(),
                    field("valuation_kind", &FrozenPriceQuoteV1::valuation_kind),
                    field("currency", &FrozenPriceQuoteV1::currency), field("unit", &FrozenPriceQuoteV1::unit),
                    field("rates", &FrozenPriceQuoteV1::rates), field("origin", &FrozenPriceQuoteV1::origin),
                    field("applied_override_refs", &FrozenPriceQuoteV1::applied_override_refs),
                    field("selected_rule_refs", &FrozenPriceQuoteV1::selected_rule_refs),
                    field("attempt_execution_at", &FrozenPriceQuoteV1::attempt_execution_at),
                    field("applied_schedule", &FrozenPriceQuoteV1::applied_schedule).write_null(),
                    field("billing_context", &FrozenPriceQuoteV1::billing_context),
                    field("unknown_reasons", &FrozenPriceQuoteV1::unknown_reasons),
                    field("quote_digest", &FrozenPriceQuoteV1::quote_digest));

}  // namespace norvane_domain::compute::source_price
