#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Asking the daemon which agent subscriptions could be reused as compute sources, and the one-member requests
// that carry a compute save preview, an applied save's result and a subscription check preview. The records
// read from the daemon are read from objects only; the candidate views inside keep their own forms.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;

using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeCandidateViewV2;
using norvane_application_api::compute_change::ComputeManagementChangeV2;
using norvane_application_api::protocol::OperationReferenceV1;

// A saved source with the revision the caller knows of it. Only written.
struct ComputeSavedSubscriptionSourceV1 {
  std::string source_id;
  std::uint64_t expected_source_revision = 0;
  friend bool operator==(const ComputeSavedSubscriptionSourceV1&, const ComputeSavedSubscriptionSourceV1&) = default;
};
NORVANE_JSON_RECORD(ComputeSavedSubscriptionSourceV1, "ComputeSavedSubscriptionSourceV1", codec::object_only,
                    codec::field("source_id", &ComputeSavedSubscriptionSourceV1::source_id),
                    codec::field("expected_source_revision",
                                 &ComputeSavedSubscriptionSourceV1::expected_source_revision));

// What a listing of subscription candidates asks for. Only written; the empty query is written {} like the
// empty request, and "native_only" is never written false.
struct ComputeSubscriptionCandidatesQueryV1 {
  std::optional<ComputeSavedSubscriptionSourceV1> source;
  bool native_only = false;

  // The query the listing command's three arguments ask for, or none for a combination it refuses: nothing
  // (or only `native_only` false) asks for everything; `native_only` true alone asks for native candidates;
  // a source id with its revision, without `native_only` true, asks about that source. A source id without
  // its revision, a revision without its id, or a source together with `native_only` true is refused.
  static std::optional<ComputeSubscriptionCandidatesQueryV1> from_arguments(
      std::optional<std::string> source_id, std::optional<std::uint64_t> expected_source_revision,
      std::optional<bool> native_only);
  friend bool operator==(const ComputeSubscriptionCandidatesQueryV1&,
                         const ComputeSubscriptionCandidatesQueryV1&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionCandidatesQueryV1, "ComputeSubscriptionCandidatesQueryV1",
                    codec::object_only,
                    codec::field("source", &ComputeSubscriptionCandidatesQueryV1::source).omit_none(),
                    codec::field("native_only", &ComputeSubscriptionCandidatesQueryV1::native_only)
                        .or_default()
                        .omit_false());

// Whether discovery ran completely.
enum class ComputeSubscriptionDiscoveryStateV2 : std::uint8_t { complete, runtime_unavailable };
NORVANE_JSON_ENUM(ComputeSubscriptionDiscoveryStateV2, "ComputeSubscriptionDiscoveryStateV2", codec::EnumOptions{},
                  {ComputeSubscriptionDiscoveryStateV2::complete, "complete"},
                  {ComputeSubscriptionDiscoveryStateV2::runtime_unavailable, "runtime_unavailable"});

// The subscription candidates the daemon found, in its order. The reason code is the daemon's and passes
// through unchanged.
struct ComputeSubscriptionCandidatesV2 {
  std::vector<ComputeCandidateViewV2> candidates;
  ComputeSubscriptionDiscoveryStateV2 discovery_state{};
  std::optional<std::string> reason_code;
  friend bool operator==(const ComputeSubscriptionCandidatesV2&, const ComputeSubscriptionCandidatesV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionCandidatesV2, "ComputeSubscriptionCandidatesV2", codec::object_only,
                    codec::field("candidates", &ComputeSubscriptionCandidatesV2::candidates),
                    codec::field("discovery_state", &ComputeSubscriptionCandidatesV2::discovery_state),
                    codec::field("reason_code", &ComputeSubscriptionCandidatesV2::reason_code).omit_none());

// ----- one-member requests, only written, their member always -----

struct ComputeSavePreviewRequestV2 {
  ComputeManagementChangeV2 change;
};
NORVANE_JSON_RECORD(ComputeSavePreviewRequestV2, "ComputeSavePreviewRequestV2", codec::object_only,
                    codec::field("change", &ComputeSavePreviewRequestV2::change));

// Asks for the result of the compute save the operation applied.
struct ComputeSaveResultQueryV2 {
  OperationReferenceV1 operation;
  friend bool operator==(const ComputeSaveResultQueryV2&, const ComputeSaveResultQueryV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSaveResultQueryV2, "ComputeSaveResultQueryV2", codec::object_only,
                    codec::field("operation", &ComputeSaveResultQueryV2::operation));

struct ComputeSubscriptionCheckPreviewRequestV2 {
  ComputeCandidateRefV2 candidate;
  friend bool operator==(const ComputeSubscriptionCheckPreviewRequestV2&,
                         const ComputeSubscriptionCheckPreviewRequestV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionCheckPreviewRequestV2, "ComputeSubscriptionCheckPreviewRequestV2",
                    codec::object_only,
                    codec::field("candidate", &ComputeSubscriptionCheckPreviewRequestV2::candidate));

}  // namespace norvane_application_api::compute_scan
