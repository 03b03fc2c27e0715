#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"

// The daemon's handle on an accepted operation, and the generic apply step of a previewed change.
namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::change::SchemaVersion;

// The front end follows an operation by polling with this reference, and hands it back as a command argument.
struct OperationReferenceV1 {
  std::string operation_id;
  // The daemon's own vocabulary ("accepted", "succeeded", "needs_attention", "rolled_back", ...), carried as
  // is.
  std::string state;
  // 0 in a reference made from an operation identifier alone.
  std::uint64_t sequence = 0;
  bool cancellable = false;
  friend bool operator==(const OperationReferenceV1&, const OperationReferenceV1&) = default;

  // The reference the client makes when all it knows is the identifier.
  static OperationReferenceV1 accepted(std::string operation_id) {
    return OperationReferenceV1{std::move(operation_id), "accepted", 0, true};
  }
};
NORVANE_JSON_RECORD(OperationReferenceV1, "OperationReferenceV1", codec::lenient,
                    codec::field("operation_id", &OperationReferenceV1::operation_id),
                    codec::field("state", &OperationReferenceV1::state),
                    codec::field("sequence", &OperationReferenceV1::sequence),
                    codec::field("cancellable", &OperationReferenceV1::cancellable));

// The payload of the generic apply operations, built from a preview's answer. Written only.
struct ApplyRequestV1 {
  SchemaVersion schema_version{1, 0};
  // The preview's normalized change, not the one proposed.
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::string idempotency_key;
  std::optional<std::string> apply_capability;
};
NORVANE_JSON_RECORD(
    ApplyRequestV1, "ApplyRequestV1", codec::strict,
    codec::field("schema_version", &ApplyRequestV1::schema_version),
    codec::field("spec", &ApplyRequestV1::spec),
    codec::field("accept_digest", &ApplyRequestV1::accept_digest),
    codec::field("expected_revisions", &ApplyRequestV1::expected_revisions),
    codec::field("idempotency_key", &ApplyRequestV1::idempotency_key),
    codec::field("apply_capability", &ApplyRequestV1::apply_capability).omit_none().omissible_at_end());

// The data of the daemon's reply to an apply. The digest is taken as it stands; the session compares it
// with the one it submitted.
struct ApplyResultV1 {
  std::string operation_id;
  CanonicalDigest accepted_digest;
  std::string state;
  friend bool operator==(const ApplyResultV1&, const ApplyResultV1&) = default;
};
NORVANE_JSON_RECORD(ApplyResultV1, "ApplyResultV1", codec::lenient,
                    codec::field("operation_id", &ApplyResultV1::operation_id),
                    codec::field("accepted_digest", &ApplyResultV1::accepted_digest),
                    codec::field("state", &ApplyResultV1::state));

}  // namespace norvane_application_api::protocol
