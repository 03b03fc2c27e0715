#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// How a routed request was served, as the plan-quality observations label it: which candidate group ran it
// and why that model group was chosen. Nothing here derives them; they are read, compared and written.
namespace norvane_domain::routing {

enum class ExecutionGroupV1 { regular, primary };
NORVANE_JSON_ENUM(ExecutionGroupV1, "ExecutionGroupV1", json::codec::EnumOptions{},
                  {ExecutionGroupV1::regular, "regular"}, {ExecutionGroupV1::primary, "primary"});

enum class ModelGroupReasonV1 {
  simple_task,
  complex_task,
  low_competence,
  degree_unavailable,
  extension_decision,
  decision_unavailable,
  single_group,
  decision_fallback,
  availability_relay,
  heuristic,
};
NORVANE_JSON_ENUM(ModelGroupReasonV1, "ModelGroupReasonV1", json::codec::EnumOptions{},
                  {ModelGroupReasonV1::simple_task, "simple_task"},
                  {ModelGroupReasonV1::complex_task, "complex_task"},
                  {ModelGroupReasonV1::low_competence, "low_competence"},
                  {ModelGroupReasonV1::degree_unavailable, "degree_unavailable"},
                  {ModelGroupReasonV1::extension_decision, "extension_decision"},
                  {ModelGroupReasonV1::decision_unavailable, "decision_unavailable"},
                  {ModelGroupReasonV1::single_group, "single_group"},
                  {ModelGroupReasonV1::decision_fallback, "decision_fallback"},
                  {ModelGroupReasonV1::availability_relay, "availability_relay"},
                  {ModelGroupReasonV1::heuristic, "heuristic"});

}  // namespace norvane_domain::routing
