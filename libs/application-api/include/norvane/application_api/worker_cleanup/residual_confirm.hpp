#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// The user's confirmation of what an ended run may have left behind, sent for a run whose clean-up state is
// unknown so that the daemon records it as acknowledged.
namespace norvane_application_api::worker_cleanup {

namespace codec = norvane_domain::json::codec;

// Every member is written and required: a confirmation never rests on a default.
struct WorkerResidualConfirmRequestV1 {
  std::string run_id;
  std::uint64_t expected_revision = 0;
  std::string idempotency_key;
  bool user_confirmed = false;
  friend bool operator==(const WorkerResidualConfirmRequestV1&,
                         const WorkerResidualConfirmRequestV1&) = default;
};
NORVANE_JSON_RECORD(WorkerResidualConfirmRequestV1, "WorkerResidualConfirmRequestV1", codec::strict,
                    codec::field("run_id", &WorkerResidualConfirmRequestV1::run_id),
                    codec::field("expected_revision", &WorkerResidualConfirmRequestV1::expected_revision),
                    codec::field("idempotency_key", &WorkerResidualConfirmRequestV1::idempotency_key),
                    codec::field("user_confirmed", &WorkerResidualConfirmRequestV1::user_confirmed));

// Confirmed by the user, resting on a real revision (not 0), naming a worker reference and carrying a
// well-formed idempotency key, tested in that order. Without the user's yes nothing reaches the daemon.
bool valid(const WorkerResidualConfirmRequestV1& request);

}  // namespace norvane_application_api::worker_cleanup
