#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

// The session deletion as it travels: the preview and outcome of the session's own records, wrapped with
// what the deletion reaches beyond them (the task runs whose stored content the session links to). The
// preview goes back to the daemon whole when the user confirms, so every member is kept as read.
namespace norvane_domain::observation::retention_v2 {

namespace codec = json::codec;
using codec::field;

// One task run whose stored content the deleted session links to.
struct ManagedScopeDeletionV2 {
  workspace::WorkspaceId workspace_id;
  std::string task_id;
  std::string run_id;
  std::uint64_t visibility_generation = 0;
  std::uint64_t reference_count = 0;  // linked content items; the confirmation adds these up
  friend bool operator==(const ManagedScopeDeletionV2&, const ManagedScopeDeletionV2&) = default;
};
NORVANE_JSON_RECORD(ManagedScopeDeletionV2, "ManagedScopeDeletionV2", codec::strict,
                    field("workspace_id", &ManagedScopeDeletionV2::workspace_id),
                    field("task_id", &ManagedScopeDeletionV2::task_id),
                    field("run_id", &ManagedScopeDeletionV2::run_id),
                    field("visibility_generation", &ManagedScopeDeletionV2::visibility_generation),
                    field("reference_count", &ManagedScopeDeletionV2::reference_count));

// Its own `change_digest` is the one the user's confirmation accepts; the one inside `session` is the
// store's and may differ.
struct SessionDeletionPreviewV2 {
  query::SessionDeletionPreviewV1 session;
  std::int64_t through_ms = 0;
  std::vector<ManagedScopeDeletionV2> managed_scopes;
  change::CanonicalDigest change_digest;
  friend bool operator==(const SessionDeletionPreviewV2&, const SessionDeletionPreviewV2&) = default;
};
NORVANE_JSON_RECORD(SessionDeletionPreviewV2, "SessionDeletionPreviewV2", codec::strict,
                    field("session", &SessionDeletionPreviewV2::session),
                    field("through_ms", &SessionDeletionPreviewV2::through_ms),
                    field("managed_scopes", &SessionDeletionPreviewV2::managed_scopes),
                    field("change_digest", &SessionDeletionPreviewV2::change_digest));

// What the deletion did, and which cleanups are still pending. The daemon may add members to this one
// record; they are skipped (and not written back).
struct SessionDeletionOutcomeV2 {
  query::SessionDeletionOutcomeV1 session;
  bool managed_native_cleanup_pending = false;
  bool managed_object_cleanup_pending = false;
  bool object_cleanup_pending = false;
  friend bool operator==(const SessionDeletionOutcomeV2&, const SessionDeletionOutcomeV2&) = default;
};
NORVANE_JSON_RECORD(SessionDeletionOutcomeV2, "SessionDeletionOutcomeV2", codec::lenient,
                    field("session", &SessionDeletionOutcomeV2::session),
                    field("managed_native_cleanup_pending",
                          &SessionDeletionOutcomeV2::managed_native_cleanup_pending),
                    field("managed_object_cleanup_pending",
                          &SessionDeletionOutcomeV2::managed_object_cleanup_pending),
                    field("object_cleanup_pending", &SessionDeletionOutcomeV2::object_cleanup_pending));

}  // namespace norvane_domain::observation::retention_v2
