/*
 * Pins the JSON forms of the session deletion records, from the spec through preview and outcome,
 * together with the capacity status. The second-generation preview and outcome nest the
 * first-generation records, so their expected texts are assembled from the same spec text and
 * preview helper. Tables then compare object and array input with one exact written text, or with
 * the error the reader must give. Strictness differs between records: one of them skips unknown
 * members, and others refuse them.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/observation/retention_v2.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::observation {
namespace {

using testing::check_value_rows;

// Members stand in written order, because this text is used both as input and as part of the
// expected output.
constexpr const char* spec_text =
    R"({"workspace_id":"personal/default","session_id":"s-1","data_class":"content_only","delete_rollups":false})";

// Builds a preview in its written key order. Both arguments are spliced in without escaping:
// `spec` must already be JSON, while `digest` goes between quotes and must not contain any itself.
// Passing a faulty `spec` is how a nested error is provoked.
std::string preview_v1(const std::string& spec, const std::string& digest = "sha256:abc") {
  return R"({"spec":)" + spec + R"(,"store_revision":9,"change_digest":")" + digest +
         R"(","content_instances":4,"turns":3,"requests":2,"receipts":2,"value_entries":1,)"
         R"("rollup_contributions":0,"tombstones":0})";
}

// Input keys may come in any order and are written in a fixed one. Empty identifiers are accepted,
// so reading does not check their content. An enum value may also arrive as a one-key object with
// null, such as `{"facts_and_content":null}`, and is written as the plain string. None of the four
// members has a default, hence a three-element array is refused.
TEST(SessionDeletionSpec, FourRequiredMembers) {
  check_value_rows<query::SessionDeletionSpecV1>({
      {R"({"delete_rollups":false,"data_class":"content_only","session_id":"s-1","workspace_id":"personal/default"})",
       spec_text},
      {R"(["","","facts_and_content",true])",
       R"({"workspace_id":"","session_id":"","data_class":"facts_and_content","delete_rollups":true})"},
      {R"({"workspace_id":"w","session_id":"s","data_class":{"facts_and_content":null},"delete_rollups":false})",
       R"({"workspace_id":"w","session_id":"s","data_class":"facts_and_content","delete_rollups":false})"},
      {R"({"workspace_id":"w","session_id":"s","data_class":"Content_only","delete_rollups":false})",
       "error: unknown variant `Content_only`, expected `content_only` or `facts_and_content`"},
      {R"({"workspace_id":"w","session_id":"s","data_class":"content_only","delete_rollups":0})",
       "error: invalid type: integer `0`, expected a boolean"},
      {R"({"workspace_id":"w","session_id":null,"data_class":"content_only","delete_rollups":false})",
       "error: invalid type: null, expected a string"},
      {R"({"workspace_id":"w","session_id":"s","data_class":"content_only"})",
       "error: missing field `delete_rollups`"},
      {R"(["w","s","content_only"])",
       "error: invalid length 3, expected struct SessionDeletionSpecV1 with 4 elements"},
      {"7", "error: invalid type: integer `7`, expected struct SessionDeletionSpecV1"},
  });
}

// The digest is kept as plain text, which `not a digest` demonstrates, so its form is not checked
// on reading. The array form has ten positions: spec, revision, digest and seven counts. An
// unknown key inside the spec is reported with the spec's own field list, not the preview's.
TEST(SessionDeletionPreview, EveryCountRequired) {
  const std::string written = preview_v1(spec_text, "not a digest");
  check_value_rows<query::SessionDeletionPreviewV1>({
      {written, written},
      {R"([["personal/default","s-1","content_only",false],9,"not a digest",4,3,2,2,1,0,0])", written},
      {R"({"spec":)" + std::string(spec_text) +
           R"(,"store_revision":9,"change_digest":"d","content_instances":4,)"
           R"("turns":3,"requests":2,"receipts":2,"value_entries":1,"rollup_contributions":0})",
       "error: missing field `tombstones`"},
      {preview_v1(
           R"({"workspace_id":"w","session_id":"s","data_class":"content_only","delete_rollups":false,"x":1})"),
       "error: unknown field `x`, expected one of `workspace_id`, `session_id`, `data_class`, "
       "`delete_rollups`"},
      {R"([["w","s","content_only",false],-1,"d",0,0,0,0,0,0,0])",
       "error: invalid value: integer `-1`, expected u64"},
      {R"([["w","s","content_only",false],1,"d",0,0,0,0,0,0])",
       "error: invalid length 9, expected struct SessionDeletionPreviewV1 with 10 elements"},
  });
}

// A reason of null and a missing reason give the same text without the key. The array form still
// needs null there to hold the second position: `[7,null,0]` reads, while `[7,null]` ends before
// the required blob count at index 2.
TEST(SessionDeletionOutcome, ReasonLeftOutWhenNone) {
  check_value_rows<query::SessionDeletionOutcomeV1>({
      {R"({"new_store_revision":7,"garbage_collected_blobs":0})",
       R"({"new_store_revision":7,"garbage_collected_blobs":0})"},
      {R"({"new_store_revision":7,"tombstone_reason":null,"garbage_collected_blobs":0})",
       R"({"new_store_revision":7,"garbage_collected_blobs":0})"},
      {R"({"garbage_collected_blobs":2,"tombstone_reason":"user_deleted","new_store_revision":8})",
       R"({"new_store_revision":8,"tombstone_reason":"user_deleted","garbage_collected_blobs":2})"},
      {"[7,null,0]", R"({"new_store_revision":7,"garbage_collected_blobs":0})"},
      {"[7,null]", "error: invalid length 2, expected struct SessionDeletionOutcomeV1 with 3 elements"},
      {R"({"new_store_revision":7})", "error: missing field `garbage_collected_blobs`"},
      {R"({"new_store_revision":7,"garbage_collected_blobs":1.0})",
       "error: invalid type: floating point `1.0`, expected u64"},
  });
}

// Here none is written as null, the opposite of the outcome's reason. The three measurements may
// be missing from an object but not skipped in an array, because `state` and `reason` come after
// them. The byte counts are unsigned, so -1 is refused, whereas `measured_at_ms` is signed and
// keeps -1. `state` and `reason` are free text; even an empty reason counts as given.
TEST(ObservationCapacityStatus, NullForNoneAndStateAndReasonRequired) {
  check_value_rows<query::ObservationCapacityStatusV1>({
      {R"({"state":"ready","reason":""})",
       R"({"max_active_bytes":null,"active_bytes":null,"measured_at_ms":null,"state":"ready","reason":""})"},
      {R"([1000000000,5,-1,"blocked","waiting"])",
       R"({"max_active_bytes":1000000000,"active_bytes":5,"measured_at_ms":-1,"state":"blocked","reason":"waiting"})"},
      {R"({"max_active_bytes":-1,"state":"s","reason":"r"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"max_active_bytes":1,"active_bytes":1,"measured_at_ms":1,"state":"s"})",
       "error: missing field `reason`"},
      {R"({"state":"s","reason":"r","used":1})",
       "error: unknown field `used`, expected one of `max_active_bytes`, `active_bytes`, "
       "`measured_at_ms`, `state`, `reason`"},
      {R"([null,null,null,"s"])",
       "error: invalid length 4, expected struct ObservationCapacityStatusV1 with 5 elements"},
      {"7", "error: invalid type: integer `7`, expected struct ObservationCapacityStatusV1"},
  });
}

// The preview carries two digests, the nested session's and its own, and they must not replace one
// another. An empty scope list is a real value, written as `[]`; leaving the key out or giving
// null is an error.
TEST(SessionDeletionPreviewV2, ScopesAndOwnDigestKept) {
  const std::string scope =
      R"({"workspace_id":"personal/default","task_id":"t","run_id":"r","visibility_generation":3,"reference_count":2})";
  // Different digests, `sha256:inner` and `outer`, make a mix-up between the two levels visible in
  // the text, and -5 shows that `through_ms` is signed.
  const std::string written = R"({"session":)" + preview_v1(spec_text, "sha256:inner") +
                              R"(,"through_ms":-5,"managed_scopes":[)" + scope +
                              R"(],"change_digest":"outer"})";
  const std::string empty = R"({"session":)" + preview_v1(spec_text) +
                            R"(,"through_ms":0,"managed_scopes":[],"change_digest":"d"})";
  // Forms can be mixed by level: the second row is an array holding the session as an object and
  // the scope as an array, and it yields the same text as the all-object input.
  check_value_rows<retention_v2::SessionDeletionPreviewV2>({
      {written, written},
      {R"([)" + preview_v1(spec_text, "sha256:inner") + R"(,-5,[["personal/default","t","r",3,2]],"outer"])",
       written},
      {empty, empty},
      {R"({"session":)" + preview_v1(spec_text) + R"(,"through_ms":0,"change_digest":"d"})",
       "error: missing field `managed_scopes`"},
      {R"({"session":)" + preview_v1(spec_text) +
           R"(,"through_ms":0,"managed_scopes":null,"change_digest":"d"})",
       "error: invalid type: null, expected a sequence"},
      {R"({"session":)" + preview_v1(spec_text) +
           R"(,"through_ms":0,"managed_scopes":[["w","t","r",0,-1]],"change_digest":"d"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"session":)" + preview_v1(spec_text) +
           R"(,"through_ms":0,"managed_scopes":[],"change_digest":"d","x":1})",
       "error: unknown field `x`, expected one of `session`, `through_ms`, `managed_scopes`, "
       "`change_digest`"},
  });
  // The scope record is checked alone for strictness: an extra key is refused even with the five
  // known ones present, and four positions are too few because `reference_count` has no default.
  check_value_rows<retention_v2::ManagedScopeDeletionV2>({
      {R"({"workspace_id":"w","task_id":"t","run_id":"r","visibility_generation":0,"reference_count":0,"extra":1})",
       "error: unknown field `extra`, expected one of `workspace_id`, `task_id`, `run_id`, "
       "`visibility_generation`, `reference_count`"},
      {R"(["w","t","r",0])",
       "error: invalid length 4, expected struct ManagedScopeDeletionV2 with 5 elements"},
  });
}

// Only the outer record tolerates unknown keys: `later` beside `session` is dropped and does not
// reappear in the output, while `later` inside `session` is an error. The tolerance does not
// extend to known members, which must still be present and of the right type. A short array is
// refused as well.
TEST(SessionDeletionOutcomeV2, SkipsUnknownMembersOnlyAtItsTopLevel) {
  // Only the middle flag is true, so confusing it with a neighbour, by name or by array position,
  // changes the text.
  constexpr const char* written =
      R"({"session":{"new_store_revision":7,"garbage_collected_blobs":1},"managed_native_cleanup_pending":false,)"
      R"("managed_object_cleanup_pending":true,"object_cleanup_pending":false})";
  check_value_rows<retention_v2::SessionDeletionOutcomeV2>({
      {written, written},
      {R"({"later":{"a":1},"session":[7,null,1],"managed_native_cleanup_pending":false,)"
       R"("managed_object_cleanup_pending":true,"object_cleanup_pending":false})",
       written},
      {R"([[7,null,1],false,true,false])", written},
      {R"({"session":{"new_store_revision":7,"garbage_collected_blobs":1,"later":1},)"
       R"("managed_native_cleanup_pending":false,"managed_object_cleanup_pending":true,"object_cleanup_pending":false})",
       "error: unknown field `later`, expected one of `new_store_revision`, `tombstone_reason`, "
       "`garbage_collected_blobs`"},
      {R"({"session":[7,null,1],"managed_native_cleanup_pending":false,"managed_object_cleanup_pending":true})",
       "error: missing field `object_cleanup_pending`"},
      {R"({"session":[7,null,1],"managed_native_cleanup_pending":null,"managed_object_cleanup_pending":true,)"
       R"("object_cleanup_pending":false})",
       "error: invalid type: null, expected a boolean"},
      {R"([[7,null,1],false,true])",
       "error: invalid length 3, expected struct SessionDeletionOutcomeV2 with 4 elements"},
      {R"("done")", "error: invalid type: string \"done\", expected struct SessionDeletionOutcomeV2"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation
