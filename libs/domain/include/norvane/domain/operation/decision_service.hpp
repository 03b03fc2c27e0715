#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/validation.hpp"

namespace norvane_domain::operation {

// Saves (with a service) or removes (without) one first-version decision service; the input of the
// operation that applies it.
struct DecisionServiceChangeV1 {
  std::string id;
  std::uint64_t expected_revision = 0;  // 0 when no service is stored
  std::optional<routing::DecisionServiceV1> service;
  std::optional<std::string> input_slot;  // the protected input holding the header's credential

  // model_alias_or_reference for a malformed identifier or slot; unfit_change when the service does not
  // pass its own check, does not match the change, cannot use the slot, or the revisions do not follow.
  Validated<> validate() const;
};
NORVANE_JSON_RECORD(DecisionServiceChangeV1, "DecisionServiceChangeV1", json::codec::strict,
                    json::codec::field("id", &DecisionServiceChangeV1::id),
                    json::codec::field("expected_revision", &DecisionServiceChangeV1::expected_revision),
                    json::codec::field("service", &DecisionServiceChangeV1::service).write_null(),
                    json::codec::field("input_slot", &DecisionServiceChangeV1::input_slot)
                        .omit_none()
                        .omissible_at_end());

}  // namespace norvane_domain::operation
