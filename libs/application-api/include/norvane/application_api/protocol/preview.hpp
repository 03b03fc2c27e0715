#pragma once

#include <string>
#include <vector>

#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"

// A change is previewed before it is applied: the desktop proposes it, the daemon answers what it would
// apply, under which digest, against which revisions.
namespace norvane_application_api::protocol {

// Written only.
struct PreviewRequestV1 {
  SchemaVersion schema_version{1, 0};
  ChangeSpecV1 spec;
};
NORVANE_JSON_RECORD(PreviewRequestV1, "PreviewRequestV1", codec::strict,
                    codec::field("schema_version", &PreviewRequestV1::schema_version),
                    codec::field("spec", &PreviewRequestV1::spec));

// The texts are the daemon's vocabulary, kept opaque.
struct EffectPreviewV1 {
  std::string effect_id;
  std::string channel;
  std::string action;
  std::string target;
  friend bool operator==(const EffectPreviewV1&, const EffectPreviewV1&) = default;
};
NORVANE_JSON_RECORD(EffectPreviewV1, "EffectPreviewV1", codec::lenient,
                    codec::field("effect_id", &EffectPreviewV1::effect_id),
                    codec::field("channel", &EffectPreviewV1::channel),
                    codec::field("action", &EffectPreviewV1::action),
                    codec::field("target", &EffectPreviewV1::target));

struct BlockerV1 {
  std::string code;
  std::string details_schema;
  friend bool operator==(const BlockerV1&, const BlockerV1&) = default;
};
NORVANE_JSON_RECORD(BlockerV1, "BlockerV1", codec::lenient, codec::field("code", &BlockerV1::code),
                    codec::field("details_schema", &BlockerV1::details_schema));

// Read only, from a reply's data. Effects and blockers are carried but decide nothing on the desktop:
// whether a blocked change may be applied is the daemon's call when the apply arrives.
struct PreviewResultV1 {
  ChangeSpecV1 normalized_spec;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
  std::vector<EffectPreviewV1> effects;
  std::vector<BlockerV1> blockers;
};
NORVANE_JSON_RECORD(PreviewResultV1, "PreviewResultV1", codec::lenient,
                    codec::field("normalized_spec", &PreviewResultV1::normalized_spec),
                    codec::field("change_digest", &PreviewResultV1::change_digest),
                    codec::field("expected_revisions", &PreviewResultV1::expected_revisions),
                    codec::field("effects", &PreviewResultV1::effects).or_default(),
                    codec::field("blockers", &PreviewResultV1::blockers).or_default());

// The apply that carries a preview out: the daemon's normalized change, digest and revisions unchanged,
// version 1.0, no capability.
ApplyRequestV1 apply_request_from(const PreviewResultV1& preview, std::string idempotency_key);

}  // namespace norvane_application_api::protocol
