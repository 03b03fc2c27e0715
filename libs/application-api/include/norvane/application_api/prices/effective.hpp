#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/prices/targets.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The price in effect for each asked target. The daemon evaluates; the desktop relays the query and the
// answer unchanged: it bounds no list, does not require distinct query ids and does not match items to
// queries.
namespace norvane_application_api::prices {

using norvane_domain::compute::source_price::FrozenPriceQuoteV1;
using norvane_domain::compute::source_price::PriceGenerationRefV1;
using norvane_domain::compute::source_price::PriceValuationKindV1;

struct EffectivePriceTargetQueryV2 {
  std::string query_id;  // the caller's name, repeated by the item that answers
  PriceTargetLocatorV1 target_locator;
  std::string currency;
  PriceValuationKindV1 valuation_kind{};
  friend bool operator==(const EffectivePriceTargetQueryV2&, const EffectivePriceTargetQueryV2&) = default;
};
NORVANE_JSON_RECORD(EffectivePriceTargetQueryV2, "EffectivePriceTargetQueryV2", codec::object_only,
                    codec::field("query_id", &EffectivePriceTargetQueryV2::query_id),
                    codec::field("target_locator", &EffectivePriceTargetQueryV2::target_locator),
                    codec::field("currency", &EffectivePriceTargetQueryV2::currency),
                    codec::field("valuation_kind", &EffectivePriceTargetQueryV2::valuation_kind));

// The payload of "GetEffectivePrices"; `targets` is required and may be empty.
struct GetEffectivePricesV2 {
  std::vector<EffectivePriceTargetQueryV2> targets;
  friend bool operator==(const GetEffectivePricesV2&, const GetEffectivePricesV2&) = default;
};
NORVANE_JSON_RECORD(GetEffectivePricesV2, "GetEffectivePricesV2", codec::object_only,
                    codec::field("targets", &GetEffectivePricesV2::targets));

// One answer. Without an edit context the price of its target cannot be changed from here.
struct EffectivePriceResultItemV2 {
  std::string query_id;
  FrozenPriceQuoteV1 quote;
  std::optional<PriceEditContextV1> edit_context;
};
NORVANE_JSON_RECORD(EffectivePriceResultItemV2, "EffectivePriceResultItemV2", codec::object_only,
                    codec::field("query_id", &EffectivePriceResultItemV2::query_id),
                    codec::field("quote", &EffectivePriceResultItemV2::quote),
                    codec::field("edit_context", &EffectivePriceResultItemV2::edit_context).omit_none());

// The reply to "GetEffectivePrices". The unit and epoch of `evaluated_at` are the daemon's.
struct EffectivePricesResultV2 {
  bool pending_activation = false;
  std::optional<PriceGenerationRefV1> generation_ref;
  std::int64_t evaluated_at = 0;
  std::vector<EffectivePriceResultItemV2> items;
};
NORVANE_JSON_RECORD(EffectivePricesResultV2, "EffectivePricesResultV2", codec::object_only,
                    codec::field("pending_activation", &EffectivePricesResultV2::pending_activation),
                    codec::field("generation_ref", &EffectivePricesResultV2::generation_ref).write_null(),
                    codec::field("evaluated_at", &EffectivePricesResultV2::evaluated_at),
                    codec::field("items", &EffectivePricesResultV2::items));

}  // namespace norvane_application_api::prices
