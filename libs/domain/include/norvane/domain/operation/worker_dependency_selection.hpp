#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/delegation/installation.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/validation.hpp"

namespace norvane_domain::operation {

// The executables chosen for one worker harness; only ever written (as a change's desired state).
struct WorkerDependencySelectionRecordV1 {
  delegation::WorkerHarnessV1 harness = delegation::WorkerHarnessV1::codex_cli;
  std::optional<std::string> adapter_path;
  std::string cli_path;
  std::optional<std::string> node_path;

  // The launch form the paths make for the harness; it points into this record.
  Validated<delegation::WorkerLaunchFormV1> validated_launch() const;
};
NORVANE_JSON_RECORD(WorkerDependencySelectionRecordV1, "WorkerDependencySelectionRecordV1", json::codec::strict,
                    json::codec::field("harness", &WorkerDependencySelectionRecordV1::harness),
                    json::codec::field("adapter_path", &WorkerDependencySelectionRecordV1::adapter_path).omit_none(),
                    json::codec::field("cli_path", &WorkerDependencySelectionRecordV1::cli_path),
                    json::codec::field("node_path", &WorkerDependencySelectionRecordV1::node_path)
                        .omit_none()
                        .omissible_at_end());

// A selection and the revision of the stored selection it replaces. In memory only: the selection planner
// turns it into a change request whose target revision is `expected_revision`.
class WorkerDependencySelectionChangeV1 {
 public:
  // unfit_change for the one revision that has no successor (2^64 - 1); the record is taken over either way.
  static Validated<WorkerDependencySelectionChangeV1> make(WorkerDependencySelectionRecordV1 record,
                                                           std::uint64_t expected_revision);

  const WorkerDependencySelectionRecordV1& record() const { return record_; }
  std::uint64_t expected_revision() const { return expected_revision_; }

 private:
  WorkerDependencySelectionChangeV1(WorkerDependencySelectionRecordV1 record, std::uint64_t expected_revision)
      : record_(std::move(record)), expected_revision_(expected_revision) {}
  WorkerDependencySelectionRecordV1 record_;
  std::uint64_t expected_revision_;
};

}  // namespace norvane_domain::operation
