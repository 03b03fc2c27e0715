#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// How the spend of one request on a managed key was settled against the key's budget. The daemon keeps
// the ledger; no record the desktop exchanges embeds this, so its names are this system's own: a spend is
// first reserved at an estimate (the budget view's pending amount) and then settled one of three ways.
namespace norvane_domain::compute::management::key_spend {

namespace codec = json::codec;

enum class KeySpendSettlementV1 {
  actual,    // charged at the cost the upstream reported
  estimate,  // charged at the reserved estimate: no cost was reported
  released,  // nothing charged: the request never reached the upstream, the reservation is freed
};
NORVANE_JSON_ENUM(KeySpendSettlementV1, "KeySpendSettlementV1", codec::strings_only,
                  {KeySpendSettlementV1::actual, "actual"}, {KeySpendSettlementV1::estimate, "estimate"},
                  {KeySpendSettlementV1::released, "released"});

}  // namespace norvane_domain::compute::management::key_spend
