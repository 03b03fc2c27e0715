/*
 * Derives two texts from a change specification and its revision set: a digest that identifies the
 * pair, and a plain JSON array of both. The digest goes through a value tree and the canonical
 * writer, while the array is streamed straight from the codecs.
 */
#include "norvane/domain/change/change_spec.hpp"

#include <tuple>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::change {

namespace {

// The member names "spec" and "revisions" are part of the hashed text, so renaming either changes
// every digest.
struct DigestInput {
  ChangeSpecV1 spec;
  RevisionSetV1 revisions;
};
NORVANE_JSON_RECORD(DigestInput, "DigestInput", codec::strict, codec::field("spec", &DigestInput::spec),
                    codec::field("revisions", &DigestInput::revisions));

}  // namespace

std::expected<CanonicalDigest, CanonicalDigestError> ChangeSpecV1::canonical_digest(
    const RevisionSetV1& revisions) const {
  // Writing into a value tree cannot fail, so Serialization never comes from here.
  return CanonicalDigest::of(codec::to_value(DigestInput{*this, revisions}));
}

// The specification comes first and the revisions second, with no canonicalising step here. The
// 128 bytes are only a starting capacity.
std::string pair_text(const ChangeSpecV1& spec, const RevisionSetV1& revisions) {
  std::string text;
  text.reserve(128);
  json::codec::TextWriter writer(text);
  writer.begin_array();
  codec::Codec<ChangeSpecV1>::write(spec, writer);
  codec::Codec<RevisionSetV1>::write(revisions, writer);
  writer.end_array();
  return text;
}

}  // namespace norvane_domain::change

namespace norvane_domain::change {
NORVANE_JSON_DEFINE(SchemaVersion);
NORVANE_JSON_DEFINE(ChangeSpecV1);
NORVANE_JSON_DEFINE(RevisionSetV1);
}  // namespace norvane_domain::change

namespace norvane_domain::change {
namespace {
// The unnamed namespace is reopened because DigestInput is declared there and is visible only in
// this source.
NORVANE_JSON_DEFINE(DigestInput);
}  // namespace
}  // namespace norvane_domain::change
