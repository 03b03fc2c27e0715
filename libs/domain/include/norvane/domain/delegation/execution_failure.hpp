#pragma once

#include "norvane/domain/delegation/errors.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Where and why a delegated run failed, as the daemon reports it.
namespace norvane_domain::delegation {

// The step of driving the worker at which the run failed.
enum class WorkerExecutionStageV1 {
  preparation,
  spawn,
  initialize,
  authentication,
  session_new,
  session_load,
  session_resume,
  mode_selection,
  model_selection,
  prompt,
};
NORVANE_JSON_ENUM(WorkerExecutionStageV1, "WorkerExecutionStageV1", json::codec::strings_only,
                  {WorkerExecutionStageV1::preparation, "preparation"},
                  {WorkerExecutionStageV1::spawn, "spawn"},
                  {WorkerExecutionStageV1::initialize, "initialize"},
                  {WorkerExecutionStageV1::authentication, "authentication"},
                  {WorkerExecutionStageV1::session_new, "session_new"},
                  {WorkerExecutionStageV1::session_load, "session_load"},
                  {WorkerExecutionStageV1::session_resume, "session_resume"},
                  {WorkerExecutionStageV1::mode_selection, "mode_selection"},
                  {WorkerExecutionStageV1::model_selection, "model_selection"},
                  {WorkerExecutionStageV1::prompt, "prompt"});

// Unlike the dependency check it may carry, the failure itself refuses members it does not know.
struct WorkerExecutionFailureV1 {
  WorkerExecutionStageV1 stage = WorkerExecutionStageV1::preparation;
  DelegationErrorV1 error;
  friend bool operator==(const WorkerExecutionFailureV1&, const WorkerExecutionFailureV1&) = default;
};
NORVANE_JSON_RECORD(WorkerExecutionFailureV1, "WorkerExecutionFailureV1", json::codec::object_only,
                    json::codec::field("stage", &WorkerExecutionFailureV1::stage),
                    json::codec::field("error", &WorkerExecutionFailureV1::error));

}  // namespace norvane_domain::delegation
