#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_domain::change {

namespace codec = json::codec;

// The version of a record schema or protocol.
struct SchemaVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};
NORVANE_JSON_RECORD(SchemaVersion, "SchemaVersion", codec::lenient, codec::field("major", &SchemaVersion::major),
                    codec::field("minor", &SchemaVersion::minor));

struct RevisionSetV1;

// A change the desktop asks the resident to make: which command, on which resource, towards which state.
struct ChangeSpecV1 {
  SchemaVersion schema_version;
  std::string command_id;
  std::optional<std::string> resource_id;
  // Kept as a tree whose members stay in their stored order; null is a valid desired state.
  json::Value desired_state;

  // The digest that identifies the change together with the revisions it expects: the canonical digest
  // of {"spec": this, "revisions": revisions}.
  std::expected<CanonicalDigest, CanonicalDigestError> canonical_digest(const RevisionSetV1& revisions) const;
};
NORVANE_JSON_RECORD(ChangeSpecV1, "ChangeSpecV1", codec::lenient,
                    codec::field("schema_version", &ChangeSpecV1::schema_version),
                    codec::field("command_id", &ChangeSpecV1::command_id),
                    codec::field("resource_id", &ChangeSpecV1::resource_id).omit_none(),
                    codec::field("desired_state", &ChangeSpecV1::desired_state));

// The revisions a change expects to find: its target's, and those of the resources it depends on.
struct RevisionSetV1 {
  std::uint64_t target = 0;
  std::map<std::string, std::uint64_t> dependencies;
};
NORVANE_JSON_RECORD(RevisionSetV1, "RevisionSetV1", codec::lenient, codec::field("target", &RevisionSetV1::target),
                    codec::field("dependencies", &RevisionSetV1::dependencies).or_default().omit_empty());

// The compact text of the pair [spec, revisions], not canonicalized: the desired state keeps its stored
// member order. The product session digests it as the evidence of what the user confirmed.
std::string pair_text(const ChangeSpecV1& spec, const RevisionSetV1& revisions);

}  // namespace norvane_domain::change
