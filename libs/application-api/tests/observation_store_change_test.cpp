/*
 * Checks the JSON forms of the capacity update and of the two deletion requests. The capacity rows
 * pair an input with either the text written back or an error text, so one row covers reading and
 * writing. The deletion test reads a spec and a preview, builds the two requests from them, and
 * compares the written text byte for byte. It ends by comparing digests of the written values.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/observation_read/capacity.hpp"
#include "norvane/application_api/observation_read/deletion.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::observation_read {
namespace {

using namespace test_support;

TEST(ObservationCapacityUpdate, NullLiftsTheLimitAndZeroIsRefused) {
  // Null has to be given: `{}` is a missing field, not a lifted limit. The accepted numbers run
  // from 1 to 18446744073709551615. One more no longer fits u64 and is reported as a floating
  // point, so it fails by type, as 1e3 does although its value is whole. The array form takes
  // exactly one element.
  check_value_rows<ObservationCapacityUpdateV1>({
      {R"({"max_active_bytes":1073741824})", R"({"max_active_bytes":1073741824})"},
      {R"({"max_active_bytes":18446744073709551615})", R"({"max_active_bytes":18446744073709551615})"},
      {R"({"max_active_bytes":null})", R"({"max_active_bytes":null})"},
      {"[null]", R"({"max_active_bytes":null})"},
      {"[1]", R"({"max_active_bytes":1})"},
      {R"({"max_active_bytes":0})", "error: capacity must be positive or null"},
      {"[0]", "error: capacity must be positive or null"},
      {R"({"max_active_bytes":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"max_active_bytes":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"max_active_bytes":1e3})", "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"max_active_bytes":18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"max_active_bytes":"1024"})", R"(error: invalid type: string "1024", expected u64)"},
      {R"({"max_active_bytes":true})", "error: invalid type: boolean `true`, expected u64"},
      {R"({"max_active_bytes":[]})", "error: invalid type: sequence, expected u64"},
      {"{}", "error: missing field `max_active_bytes`"},
      {R"({"max_active_bytes":1,"active_bytes":1})",
       "error: unknown field `active_bytes`, expected `max_active_bytes`"},
      {"[]", "error: invalid length 0, expected struct ObservationCapacityUpdateV1 with 1 element"},
      {"[1,2]", "error: invalid length 2, expected fewer elements in array"},
      {"1", "error: invalid type: integer `1`, expected struct ObservationCapacityUpdateV1"},
  });
}

// Spliced unchanged into the expected texts below, so it must stay in written form: an added space
// or a moved member would fail the comparisons.
constexpr std::string_view deletion_spec_text =
    R"({"workspace_id":"personal/default","session_id":"s-1","data_class":"content_only","delete_rollups":false})";

// Written only: the preview request holds what to delete, the apply request the preview whole and then
// the digest the user accepted, which is the preview's own.
TEST(ObservationDeletionRequests, WrittenWithEveryMemberInOrder) {
  auto spec = codec::from_value<SessionDeletionSpecV1>(parsed(deletion_spec_text));
  ASSERT_TRUE(spec);
  const ObservationDeletePreviewRequestV2 preview_request{*spec};
  EXPECT_EQ(codec::to_compact(preview_request), R"({"spec":)" + std::string(deletion_spec_text) + "}");

  // The session's digest and the preview's own differ, so a request that took `sha256:store` as
  // the accepted digest would fail both checks below.
  const std::string preview_text =
      R"({"session":{"spec":)" + std::string(deletion_spec_text) +
      R"(,"store_revision":9,"change_digest":"sha256:store","content_instances":4,"turns":3,"requests":2,)"
      R"("receipts":2,"value_entries":1,"rollup_contributions":0,"tombstones":0},"through_ms":5,)"
      R"("managed_scopes":[],"change_digest":"sha256:accepted"})";
  auto preview = codec::from_value<SessionDeletionPreviewV2>(parsed(preview_text));
  ASSERT_TRUE(preview);
  const auto apply_request = ObservationDeleteApplyRequestV2::accepting(*preview);
  EXPECT_EQ(apply_request.accepted_digest, preview->change_digest);
  EXPECT_EQ(codec::to_compact(apply_request),
            R"({"preview":)" + preview_text + R"(,"accepted_digest":"sha256:accepted"})");

  // The registration digest follows the content only.
  auto other_spec = *spec;
  // One member differs from the first spec, false there and true here, which must be enough to
  // change the digest.
  other_spec.delete_rollups = true;
  const auto preview_digest = CanonicalDigest::of(codec::to_value(preview_request));
  // The second request is built anew from the same spec; equal content alone has to give the equal
  // digest.
  EXPECT_EQ(preview_digest, CanonicalDigest::of(codec::to_value(ObservationDeletePreviewRequestV2{*spec})));
  EXPECT_NE(preview_digest,
            CanonicalDigest::of(codec::to_value(ObservationDeletePreviewRequestV2{other_spec})));
}

}  // namespace
}  // namespace norvane_application_api::observation_read
