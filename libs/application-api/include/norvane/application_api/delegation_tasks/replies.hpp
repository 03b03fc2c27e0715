#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/application_api/delegation_tasks/task_view.hpp"
#include "norvane/domain/delegation/execution_failure.hpp"
#include "norvane/domain/delegation/progress.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The daemon's answers to the worker task operations. Each carries a "schema" text that the desktop
// requires, never compares and writes back as it came; the command hands the whole reply envelope to the
// page with the reply written by these writers.
namespace norvane_application_api::delegation_tasks {

namespace codec = norvane_domain::json::codec;

// The answer to a continue. Unlike the task view, which writes a missing title as null, this reply leaves
// both `failure` and `title` out when it has none.
struct DelegationAcceptedV1 {
  std::optional<norvane_domain::delegation::WorkerExecutionFailureV1> failure;
  std::string schema;
  std::string task_id;
  std::string run_id;
  std::optional<std::string> title;
  norvane_domain::delegation::RunStateV1 state = norvane_domain::delegation::RunStateV1::accepted;
  std::uint64_t state_revision = 0;
  bool replayed = false;
  friend bool operator==(const DelegationAcceptedV1&, const DelegationAcceptedV1&) = default;
};
NORVANE_JSON_RECORD(DelegationAcceptedV1, "DelegationAcceptedV1", codec::strict,
                    codec::field("failure", &DelegationAcceptedV1::failure).omit_none().or_default(),
                    codec::field("schema", &DelegationAcceptedV1::schema),
                    codec::field("task_id", &DelegationAcceptedV1::task_id),
                    codec::field("run_id", &DelegationAcceptedV1::run_id),
                    codec::field("title", &DelegationAcceptedV1::title).omit_none().or_default(),
                    codec::field("state", &DelegationAcceptedV1::state),
                    codec::field("state_revision", &DelegationAcceptedV1::state_revision),
                    codec::field("replayed", &DelegationAcceptedV1::replayed));

struct DelegationGetV1 {
  std::string schema;
  DelegationTaskViewV1 task;
  friend bool operator==(const DelegationGetV1&, const DelegationGetV1&) = default;
};
NORVANE_JSON_RECORD(DelegationGetV1, "DelegationGetV1", codec::strict,
                    codec::field("schema", &DelegationGetV1::schema),
                    codec::field("task", &DelegationGetV1::task));

// One page of tasks in the daemon's order; the reader sets no bound on its length.
struct DelegationListV1 {
  std::string schema;
  std::vector<DelegationTaskViewV1> tasks;
  std::optional<std::string> next_cursor;
  friend bool operator==(const DelegationListV1&, const DelegationListV1&) = default;
};
NORVANE_JSON_RECORD(DelegationListV1, "DelegationListV1", codec::strict,
                    codec::field("schema", &DelegationListV1::schema),
                    codec::field("tasks", &DelegationListV1::tasks),
                    codec::field("next_cursor", &DelegationListV1::next_cursor).write_null());

struct DelegationWaitV1 {
  std::string schema;
  DelegationRunViewV1 run;
  bool changed = false;
  bool timed_out = false;
  friend bool operator==(const DelegationWaitV1&, const DelegationWaitV1&) = default;
};
NORVANE_JSON_RECORD(DelegationWaitV1, "DelegationWaitV1", codec::strict,
                    codec::field("schema", &DelegationWaitV1::schema),
                    codec::field("run", &DelegationWaitV1::run),
                    codec::field("changed", &DelegationWaitV1::changed),
                    codec::field("timed_out", &DelegationWaitV1::timed_out));

struct DelegationCancelV1 {
  std::string schema;
  std::string operation_id;
  DelegationRunViewV1 run;
  friend bool operator==(const DelegationCancelV1&, const DelegationCancelV1&) = default;
};
NORVANE_JSON_RECORD(DelegationCancelV1, "DelegationCancelV1", codec::strict,
                    codec::field("schema", &DelegationCancelV1::schema),
                    codec::field("operation_id", &DelegationCancelV1::operation_id),
                    codec::field("run", &DelegationCancelV1::run));

// `next_offset` is 32 bits wide, unlike the 64-bit numbers of the run and task views.
struct DelegationResultV1 {
  std::string schema;
  DelegationRunViewV1 run;
  std::optional<std::string> text;
  std::optional<std::uint32_t> next_offset;
  bool incomplete = false;
  friend bool operator==(const DelegationResultV1&, const DelegationResultV1&) = default;
};
NORVANE_JSON_RECORD(DelegationResultV1, "DelegationResultV1", codec::strict,
                    codec::field("schema", &DelegationResultV1::schema),
                    codec::field("run", &DelegationResultV1::run),
                    codec::field("text", &DelegationResultV1::text).write_null(),
                    codec::field("next_offset", &DelegationResultV1::next_offset).write_null(),
                    codec::field("incomplete", &DelegationResultV1::incomplete));

}  // namespace norvane_application_api::delegation_tasks
