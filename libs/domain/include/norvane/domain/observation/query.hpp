#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"
#include "norvane/domain/observation/projection.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

// Deleting one recorded session from the daemon's observation store, the store's capacity, and the grouping
// of a value report. The daemon fills the preview, outcome and capacity; the desktop reads them, shows them
// and hands them back unchanged, so no count, digest or identifier is checked on reading.
namespace norvane_domain::observation::query {

namespace codec = json::codec;
using codec::field;

enum class DeletionDataClass : std::uint8_t { content_only, facts_and_content };
NORVANE_JSON_ENUM(DeletionDataClass, "DeletionDataClass", codec::EnumOptions{},
                  {DeletionDataClass::content_only, "content_only"},
                  {DeletionDataClass::facts_and_content, "facts_and_content"});

// What to delete. The deletion command checks the session identifier before it builds one; the reader
// takes any texts.
struct SessionDeletionSpecV1 {
  workspace::WorkspaceId workspace_id;
  identity::SessionId session_id;
  DeletionDataClass data_class{};
  bool delete_rollups = false;
  friend bool operator==(const SessionDeletionSpecV1&, const SessionDeletionSpecV1&) = default;
};
NORVANE_JSON_RECORD(SessionDeletionSpecV1, "SessionDeletionSpecV1", codec::strict,
                    field("workspace_id", &SessionDeletionSpecV1::workspace_id),
                    field("session_id", &SessionDeletionSpecV1::session_id),
                    field("data_class", &SessionDeletionSpecV1::data_class),
                    field("delete_rollups", &SessionDeletionSpecV1::delete_rollups));

// What the deletion would touch, as the store counts it before anything is deleted.
struct SessionDeletionPreviewV1 {
  SessionDeletionSpecV1 spec;
  std::uint64_t store_revision = 0;
  change::CanonicalDigest change_digest;
  std::uint64_t content_instances = 0;
  std::uint64_t turns = 0;
  std::uint64_t requests = 0;
  std::uint64_t receipts = 0;
  std::uint64_t value_entries = 0;
  std::uint64_t rollup_contributions = 0;
  std::uint64_t tombstones = 0;
  friend bool operator==(const SessionDeletionPreviewV1&, const SessionDeletionPreviewV1&) = default;
};
NORVANE_JSON_RECORD(SessionDeletionPreviewV1, "SessionDeletionPreviewV1", codec::strict,
                    field("spec", &SessionDeletionPreviewV1::spec),
                    field("store_revision", &SessionDeletionPreviewV1::store_revision),
                    field("change_digest", &SessionDeletionPreviewV1::change_digest),
                    field("content_instances", &SessionDeletionPreviewV1::content_instances),
                    field("turns", &SessionDeletionPreviewV1::turns),
                    field("requests", &SessionDeletionPreviewV1::requests),
                    field("receipts", &SessionDeletionPreviewV1::receipts),
                    field("value_entries", &SessionDeletionPreviewV1::value_entries),
                    field("rollup_contributions", &SessionDeletionPreviewV1::rollup_contributions),
                    field("tombstones", &SessionDeletionPreviewV1::tombstones));

// What the deletion did. The tombstone reason is left out when there is none.
struct SessionDeletionOutcomeV1 {
  std::uint64_t new_store_revision = 0;
  std::optional<projection::TombstoneReason> tombstone_reason;
  std::uint64_t garbage_collected_blobs = 0;
  friend bool operator==(const SessionDeletionOutcomeV1&, const SessionDeletionOutcomeV1&) = default;
};
NORVANE_JSON_RECORD(SessionDeletionOutcomeV1, "SessionDeletionOutcomeV1", codec::strict,
                    field("new_store_revision", &SessionDeletionOutcomeV1::new_store_revision),
                    field("tombstone_reason", &SessionDeletionOutcomeV1::tombstone_reason).omit_none(),
                    field("garbage_collected_blobs", &SessionDeletionOutcomeV1::garbage_collected_blobs));

// The observation store's byte limit and its last measurement. `state` and `reason` are the daemon's own
// words; the front end only tells "blocked" and "pending" apart from the rest.
struct ObservationCapacityStatusV1 {
  std::optional<std::uint64_t> max_active_bytes;  // none: no limit, capacity retention off
  std::optional<std::uint64_t> active_bytes;      // none: nothing measured yet
  std::optional<std::int64_t> measured_at_ms;
  std::string state;
  std::string reason;
  friend bool operator==(const ObservationCapacityStatusV1&, const ObservationCapacityStatusV1&) = default;
};
NORVANE_JSON_RECORD(ObservationCapacityStatusV1, "ObservationCapacityStatusV1", codec::strict,
                    field("max_active_bytes", &ObservationCapacityStatusV1::max_active_bytes).write_null(),
                    field("active_bytes", &ObservationCapacityStatusV1::active_bytes).write_null(),
                    field("measured_at_ms", &ObservationCapacityStatusV1::measured_at_ms).write_null(),
                    field("state", &ObservationCapacityStatusV1::state),
                    field("reason", &ObservationCapacityStatusV1::reason));

// How a value report groups its amounts; a report that names no grouping has none.
enum class ValueGroupByV1 : std::uint8_t { none, day };
NORVANE_JSON_ENUM(ValueGroupByV1, "ValueGroupByV1", codec::EnumOptions{}, {ValueGroupByV1::none, "none"},
                  {ValueGroupByV1::day, "day"});

}  // namespace norvane_domain::observation::query
