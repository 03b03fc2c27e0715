#pragma once

#include <optional>
#include <string>

#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Which worker executor runs a delegated run, as the user is shown it. The daemon fills it and the desktop
// passes it on: no rule ties the basis to the harness or the name, so any combination reads and writes back.
namespace norvane_application_api::delegation_tasks {

namespace codec = norvane_domain::json::codec;

enum class WorkerExecutorPresentationBasisV1 { frozen_plan, unavailable };
NORVANE_JSON_ENUM(WorkerExecutorPresentationBasisV1, "WorkerExecutorPresentationBasisV1",
                  codec::EnumOptions{}, {WorkerExecutorPresentationBasisV1::frozen_plan, "frozen_plan"},
                  {WorkerExecutorPresentationBasisV1::unavailable, "unavailable"});

struct WorkerExecutorPresentationV1 {
  std::optional<norvane_domain::delegation::WorkerHarnessV1> harness;
  std::optional<std::string> display_name;
  WorkerExecutorPresentationBasisV1 basis = WorkerExecutorPresentationBasisV1::unavailable;
  friend bool operator==(const WorkerExecutorPresentationV1&, const WorkerExecutorPresentationV1&) = default;
};
NORVANE_JSON_RECORD(WorkerExecutorPresentationV1, "WorkerExecutorPresentationV1", codec::strict,
                    codec::field("harness", &WorkerExecutorPresentationV1::harness).write_null(),
                    codec::field("display_name", &WorkerExecutorPresentationV1::display_name).write_null(),
                    codec::field("basis", &WorkerExecutorPresentationV1::basis));

}  // namespace norvane_application_api::delegation_tasks
