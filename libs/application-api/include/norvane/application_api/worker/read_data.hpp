#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/delegation/progress.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// One window of a delegated run's output, as the daemon returns it. The desktop hands the record back to
// the page unchanged in shape and gives the window's positions no meaning: a later read passes
// `next_cursor` back as its cursor.
namespace norvane_application_api::worker {

namespace codec = norvane_domain::json::codec;

// What has become of a run's content.
enum class WorkerReadContentStateV1 { pending, available, deleted, expired };
NORVANE_JSON_ENUM(WorkerReadContentStateV1, "WorkerReadContentStateV1", codec::EnumOptions{},
                  {WorkerReadContentStateV1::pending, "pending"},
                  {WorkerReadContentStateV1::available, "available"},
                  {WorkerReadContentStateV1::deleted, "deleted"},
                  {WorkerReadContentStateV1::expired, "expired"});

// Every member is written, absent ones as null, so the positional form needs all twelve positions.
struct WorkerReadDataV1 {
  std::string task_id;
  std::string run_id;
  norvane_domain::delegation::RunStateV1 run_state = norvane_domain::delegation::RunStateV1::accepted;
  std::uint64_t state_revision = 0;
  WorkerReadContentStateV1 content_state = WorkerReadContentStateV1::pending;
  std::optional<std::string> segment;
  std::optional<std::string> window_start;
  std::optional<std::string> window_end;
  std::optional<std::string> text;
  std::optional<std::string> next_cursor;
  bool has_more = false;
  std::optional<bool> truncated;
  friend bool operator==(const WorkerReadDataV1&, const WorkerReadDataV1&) = default;
};
NORVANE_JSON_RECORD(WorkerReadDataV1, "WorkerReadDataV1", codec::strict,
                    codec::field("task_id", &WorkerReadDataV1::task_id),
                    codec::field("run_id", &WorkerReadDataV1::run_id),
                    codec::field("run_state", &WorkerReadDataV1::run_state),
                    codec::field("state_revision", &WorkerReadDataV1::state_revision),
                    codec::field("content_state", &WorkerReadDataV1::content_state),
                    codec::field("segment", &WorkerReadDataV1::segment).write_null(),
                    codec::field("window_start", &WorkerReadDataV1::window_start).write_null(),
                    codec::field("window_end", &WorkerReadDataV1::window_end).write_null(),
                    codec::field("text", &WorkerReadDataV1::text).write_null(),
                    codec::field("next_cursor", &WorkerReadDataV1::next_cursor).write_null(),
                    codec::field("has_more", &WorkerReadDataV1::has_more),
                    codec::field("truncated", &WorkerReadDataV1::truncated).write_null());

}  // namespace norvane_application_api::worker
