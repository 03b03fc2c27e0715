#pragma once

#include <cstdint>

#include "norvane/domain/json/codec/declare.hpp"

// What the observation store says about a recorded request and about removed data.
namespace norvane_domain::observation::projection {

namespace codec = json::codec;

// The outcome of a recorded request. Not the resident diagnostic events' outcome, which shares the short
// name and has other names.
enum class RequestOutcome : std::uint8_t {
  accepted,
  failed,
  cancelled,
  postcommit_partial,
  postcommit_transport_failed,
};
NORVANE_JSON_ENUM(RequestOutcome, "RequestOutcome", codec::EnumOptions{},
                  {RequestOutcome::accepted, "accepted"}, {RequestOutcome::failed, "failed"},
                  {RequestOutcome::cancelled, "cancelled"},
                  {RequestOutcome::postcommit_partial, "postcommit_partial"},
                  {RequestOutcome::postcommit_transport_failed, "postcommit_transport_failed"});

// Why removed data was left as a tombstone.
enum class TombstoneReason : std::uint8_t { retention_expired, user_deleted };
NORVANE_JSON_ENUM(TombstoneReason, "TombstoneReason", codec::EnumOptions{},
                  {TombstoneReason::retention_expired, "retention_expired"},
                  {TombstoneReason::user_deleted, "user_deleted"});

}  // namespace norvane_domain::observation::projection
