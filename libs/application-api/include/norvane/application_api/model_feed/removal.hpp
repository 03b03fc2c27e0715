#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// The removal of the local feed copy: a paged preview of what would change, then the request that accepts
// it by the preview's digest. The desktop keeps nothing between the two steps and neither computes nor
// compares the digest; the daemon alone decides whether it still names its current preview.
namespace norvane_application_api::model_feed {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::change::CanonicalDigest;

// Both members are always written, a none as null; none asks for the first page at the daemon's page size.
struct ModelFeedRemovalQueryV2 {
  std::optional<std::string> cursor;
  std::optional<std::uint16_t> page_size;
};
NORVANE_JSON_RECORD(ModelFeedRemovalQueryV2, "ModelFeedRemovalQueryV2", codec::strict,
                    field("cursor", &ModelFeedRemovalQueryV2::cursor).write_null(),
                    field("page_size", &ModelFeedRemovalQueryV2::page_size).write_null());

// `changes` maps a fact to its current and fallback values, which are carried untouched; the facts are
// written in byte order of their names, whatever order they came in.
struct ModelFeedDefaultImpactV2 {
  std::string source_id;
  std::string source_name;
  std::string binding_id;
  std::string model_configuration_id;
  std::string model_display_name;
  std::map<std::string, norvane_domain::json::Value> changes;
  std::uint64_t published_revision_count = 0;
};
NORVANE_JSON_RECORD(ModelFeedDefaultImpactV2, "ModelFeedDefaultImpactV2", codec::strict,
                    field("source_id", &ModelFeedDefaultImpactV2::source_id),
                    field("source_name", &ModelFeedDefaultImpactV2::source_name),
                    field("binding_id", &ModelFeedDefaultImpactV2::binding_id),
                    field("model_configuration_id", &ModelFeedDefaultImpactV2::model_configuration_id),
                    field("model_display_name", &ModelFeedDefaultImpactV2::model_display_name),
                    field("changes", &ModelFeedDefaultImpactV2::changes),
                    field("published_revision_count", &ModelFeedDefaultImpactV2::published_revision_count));

struct ModelFeedAffectedSourceV2 {
  std::string source_id;
  std::string display_name;
  std::vector<std::string> model_configuration_ids;
  std::uint64_t published_revision_count = 0;
};
NORVANE_JSON_RECORD(ModelFeedAffectedSourceV2, "ModelFeedAffectedSourceV2", codec::strict,
                    field("source_id", &ModelFeedAffectedSourceV2::source_id),
                    field("display_name", &ModelFeedAffectedSourceV2::display_name),
                    field("model_configuration_ids", &ModelFeedAffectedSourceV2::model_configuration_ids),
                    field("published_revision_count", &ModelFeedAffectedSourceV2::published_revision_count));

// One page of the preview. Every page of one preview carries the same digest; all nine members are
// written, a none as null.
struct ModelFeedRemovalPreviewV2 {
  std::vector<ModelFeedDefaultImpactV2> impact;
  std::uint64_t total = 0;
  std::optional<std::string> next_cursor;
  bool complete = false;
  std::uint64_t published_revision_count = 0;
  std::vector<ModelFeedAffectedSourceV2> sources;
  std::optional<std::uint64_t> retained_sequence;
  bool retrieval_enabled = false;
  CanonicalDigest digest;
};
NORVANE_JSON_RECORD(ModelFeedRemovalPreviewV2, "ModelFeedRemovalPreviewV2", codec::strict,
                    field("impact", &ModelFeedRemovalPreviewV2::impact),
                    field("total", &ModelFeedRemovalPreviewV2::total),
                    field("next_cursor", &ModelFeedRemovalPreviewV2::next_cursor).write_null(),
                    field("complete", &ModelFeedRemovalPreviewV2::complete),
                    field("published_revision_count", &ModelFeedRemovalPreviewV2::published_revision_count),
                    field("sources", &ModelFeedRemovalPreviewV2::sources),
                    field("retained_sequence", &ModelFeedRemovalPreviewV2::retained_sequence).write_null(),
                    field("retrieval_enabled", &ModelFeedRemovalPreviewV2::retrieval_enabled),
                    field("digest", &ModelFeedRemovalPreviewV2::digest));

struct ModelFeedRemoveRequestV1 {
  CanonicalDigest accepted_digest;  // the accepted preview's digest, forwarded as read
  bool also_disable_retrieval = false;
};
NORVANE_JSON_RECORD(ModelFeedRemoveRequestV1, "ModelFeedRemoveRequestV1", codec::strict,
                    field("accepted_digest", &ModelFeedRemoveRequestV1::accepted_digest),
                    field("also_disable_retrieval", &ModelFeedRemoveRequestV1::also_disable_retrieval));

}  // namespace norvane_application_api::model_feed
