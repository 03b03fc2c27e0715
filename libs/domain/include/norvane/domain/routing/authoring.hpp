#pragma once

#include <string_view>

#include "norvane/domain/held_record.hpp"
#include "norvane/domain/json/value.hpp"

// Deliberately minimal: the plan editor state and the plan authoring record are carried as the JSON they
// came in (an object or an array, as any record) and written back unchanged. Their members, readers and
// checks arrive with the plan authoring model, and a reading failure of either will then fail the draft or
// version that holds it.
namespace norvane_domain::routing {

struct PlanEditorStateV2 {
  static constexpr std::string_view record_name = "PlanEditorStateV2";
  json::Value value;
  friend bool operator==(const PlanEditorStateV2& a, const PlanEditorStateV2& b) { return a.value == b.value; }
};

struct AgentPlanAuthoringV2 {
  static constexpr std::string_view record_name = "AgentPlanAuthoringV2";
  json::Value value;
};

}  // namespace norvane_domain::routing

template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::PlanEditorStateV2>
    : norvane_domain::HeldRecordCodec<norvane_domain::routing::PlanEditorStateV2> {};
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::AgentPlanAuthoringV2>
    : norvane_domain::HeldRecordCodec<norvane_domain::routing::AgentPlanAuthoringV2> {};
