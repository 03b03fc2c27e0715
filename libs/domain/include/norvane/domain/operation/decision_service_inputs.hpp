/*
 * Pairs a decision-service change with an optional input slot, as the JSON input of an operation.
 * Both records put the change ahead of the slot, and an absent slot is left out of the text. Only
 * the third-version record names its schema, as its first member, and only it has a check of its
 * own, to be called once the change is filled in.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_v3.hpp"

namespace norvane_domain::operation {

inline constexpr std::string_view decision_service_operation_input_v3_schema =
    "norvane.decision-service-operation-input/v3";

// The inputs of the operations that apply second- and third-version decision-service changes; only ever
// written.
struct DecisionServiceOperationInputV2 {
  routing::DecisionServiceChangeV2 change;
  std::optional<std::string> input_slot;
};
NORVANE_JSON_RECORD(DecisionServiceOperationInputV2, "DecisionServiceOperationInputV2", json::codec::strict,
                    json::codec::field("change", &DecisionServiceOperationInputV2::change),
                    json::codec::field("input_slot", &DecisionServiceOperationInputV2::input_slot)
                        .omit_none()
                        .omissible_at_end());

// A default-built record already carries the matching schema, so a builder sets the change and,
// where needed, the slot. The schema is still an ordinary member that can be overwritten, hence
// its place in the check.
struct DecisionServiceOperationInputV3 {
  std::string schema{decision_service_operation_input_v3_schema};
  routing::DecisionServiceChangeV3 change;
  std::optional<std::string> input_slot;

  // The exact schema, then the change's own check; the slot is not examined.
  bool validate() const;
};
NORVANE_JSON_RECORD(DecisionServiceOperationInputV3, "DecisionServiceOperationInputV3", json::codec::strict,
                    json::codec::field("schema", &DecisionServiceOperationInputV3::schema),
                    json::codec::field("change", &DecisionServiceOperationInputV3::change),
                    json::codec::field("input_slot", &DecisionServiceOperationInputV3::input_slot)
                        .omit_none()
                        .omissible_at_end());

}  // namespace norvane_domain::operation
