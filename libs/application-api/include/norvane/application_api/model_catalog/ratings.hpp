#pragma once

#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/compute/ratings.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// A rating resolution: the question of which quality ratings one snapshot records for a list of model
// configurations under exact reasoning controls, and the daemon's answer. The desktop resolves nothing; it
// reads, re-writes and forwards. Query ids need not be distinct and an answer need not cover every question.
namespace norvane_application_api::model_catalog {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::compute::ratings::RatingSnapshotRefV1;
using norvane_domain::compute::ratings::ResolvedModelRatingV1;
using norvane_domain::routing::reasoning::ExactNativeReasoningV1;

struct LatestSnapshot {
  friend bool operator==(const LatestSnapshot&, const LatestSnapshot&) = default;
};
struct PinnedSnapshot {
  std::string version;  // the `version` a `RatingSnapshotRefV1` carries
  friend bool operator==(const PinnedSnapshot&, const PinnedSnapshot&) = default;
};
// Always read inside a catalogue query, whose held-back content also names a variant by its position
// (0 latest, 1 version); read on its own, a tag must be a string.
struct RatingSnapshotSelectionV1 : std::variant<LatestSnapshot, PinnedSnapshot> {
  using variant::variant;
};
NORVANE_JSON_UNION(RatingSnapshotSelectionV1, "RatingSnapshotSelectionV1", codec::internally_tagged("kind"),
                   codec::unit<LatestSnapshot>("latest"),
                   codec::fields<PinnedSnapshot>("version", field("version", &PinnedSnapshot::version)));

struct ModelRatingQueryItemV1 {
  std::string query_id;  // the asker's label, repeated by the answering item
  std::string model_configuration_id;
  ExactNativeReasoningV1 exact_native_reasoning;  // forwarded as read: its own checks do not apply here
};
NORVANE_JSON_RECORD(ModelRatingQueryItemV1, "ModelRatingQueryItemV1", codec::strict,
                    field("query_id", &ModelRatingQueryItemV1::query_id),
                    field("model_configuration_id", &ModelRatingQueryItemV1::model_configuration_id),
                    field("exact_native_reasoning", &ModelRatingQueryItemV1::exact_native_reasoning));

struct ResolveModelRatingsV1 {
  RatingSnapshotSelectionV1 snapshot;
  std::vector<ModelRatingQueryItemV1> items;  // in the asker's order, duplicates kept
};
NORVANE_JSON_RECORD(ResolveModelRatingsV1, "ResolveModelRatingsV1", codec::strict,
                    field("snapshot", &ResolveModelRatingsV1::snapshot),
                    field("items", &ResolveModelRatingsV1::items));

struct ModelRatingResultItemV1 {
  std::string query_id;
  ResolvedModelRatingV1 rating;
};
NORVANE_JSON_RECORD(ModelRatingResultItemV1, "ModelRatingResultItemV1", codec::strict,
                    field("query_id", &ModelRatingResultItemV1::query_id),
                    field("rating", &ModelRatingResultItemV1::rating));

struct ResolveModelRatingsResultV1 {
  RatingSnapshotRefV1 snapshot_ref;  // the snapshot the daemon resolved against
  std::vector<ModelRatingResultItemV1> items;
};
NORVANE_JSON_RECORD(ResolveModelRatingsResultV1, "ResolveModelRatingsResultV1", codec::strict,
                    field("snapshot_ref", &ResolveModelRatingsResultV1::snapshot_ref),
                    field("items", &ResolveModelRatingsResultV1::items));

}  // namespace norvane_application_api::model_catalog
