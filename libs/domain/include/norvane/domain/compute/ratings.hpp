#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Model quality ratings as the daemon resolves them. The desktop reads them from its replies and writes them
// into the results it hands to the front end; it never validates, compares or combines them.
namespace norvane_domain::compute::ratings {

namespace codec = json::codec;
using codec::field;

// ----- Rating values -----

enum class RatingUnknownReasonV1 : std::uint8_t {
  identity_unresolved,
  configuration_not_in_snapshot,
  rating_not_collected,
};
NORVANE_JSON_ENUM(RatingUnknownReasonV1, "RatingUnknownReasonV1", codec::EnumOptions{},
                  {RatingUnknownReasonV1::identity_unresolved, "identity_unresolved"},
                  {RatingUnknownReasonV1::configuration_not_in_snapshot, "configuration_not_in_snapshot"},
                  {RatingUnknownReasonV1::rating_not_collected, "rating_not_collected"});

// A score in tenths of a point (87 stands for 8.7; any u8 is valid) with the evidence and method behind it.
// A reference and an estimated score carry the same members and differ only in their tag, hence one
// template and two distinct types.
template <class Kind>
struct RatingScore {
  std::uint8_t score_tenths = 0;
  std::string evidence_ref;
  std::string method_revision;
  friend bool operator==(const RatingScore&, const RatingScore&) = default;
};
using ReferenceScore = RatingScore<struct ReferenceKind>;
using EstimatedScore = RatingScore<struct EstimatedKind>;
struct UnknownScore {
  RatingUnknownReasonV1 reason{};
  friend bool operator==(const UnknownScore&, const UnknownScore&) = default;
};

struct RatingValueV1 : std::variant<ReferenceScore, EstimatedScore, UnknownScore> {
  using variant::variant;
};

template <class Score>
constexpr auto score_variant(std::string_view name) {
  return codec::fields<Score>(name, field("score_tenths", &Score::score_tenths),
                              field("evidence_ref", &Score::evidence_ref),
                              field("method_revision", &Score::method_revision));
}
NORVANE_JSON_UNION(RatingValueV1, "RatingValueV1", common::object_tagged("state"),
                   score_variant<ReferenceScore>("reference"), score_variant<EstimatedScore>("estimated"),
                   codec::fields<UnknownScore>("unknown", field("reason", &UnknownScore::reason)));

// ----- The native reasoning configuration a rating belongs to -----
// "fixed" and "profile" both carry a profile name and stay distinct by their tag.

struct FixedReasoning {
  std::string profile;
  friend bool operator==(const FixedReasoning&, const FixedReasoning&) = default;
};
struct ToggleReasoning {
  bool enabled = false;
  friend bool operator==(const ToggleReasoning&, const ToggleReasoning&) = default;
};
struct ProfileReasoning {
  std::string profile;
  friend bool operator==(const ProfileReasoning&, const ProfileReasoning&) = default;
};
struct BudgetReasoning {
  std::uint32_t tokens = 0;
  friend bool operator==(const BudgetReasoning&, const BudgetReasoning&) = default;
};
struct NativeRatingConfigurationV1
    : std::variant<FixedReasoning, ToggleReasoning, ProfileReasoning, BudgetReasoning> {
  using variant::variant;
};
NORVANE_JSON_UNION(NativeRatingConfigurationV1, "NativeRatingConfigurationV1", common::object_tagged("kind"),
                   codec::fields<FixedReasoning>("fixed", field("profile", &FixedReasoning::profile)),
                   codec::fields<ToggleReasoning>("toggle", field("enabled", &ToggleReasoning::enabled)),
                   codec::fields<ProfileReasoning>("profile", field("profile", &ProfileReasoning::profile)),
                   codec::fields<BudgetReasoning>("budget", field("tokens", &BudgetReasoning::tokens)));

// ----- Resolved ratings -----
// Texts are opaque: the digest is not a canonical digest, and a matched model may differ from the requested
// one.

struct RatingSnapshotRefV1 {
  std::string version;
  std::string digest;
  std::string scale_version;
};
NORVANE_JSON_RECORD(RatingSnapshotRefV1, "RatingSnapshotRefV1", codec::object_only,
                    field("version", &RatingSnapshotRefV1::version), field("digest", &RatingSnapshotRefV1::digest),
                    field("scale_version", &RatingSnapshotRefV1::scale_version));

struct ResolvedModelRatingV1 {
  std::string requested_model;
  NativeRatingConfigurationV1 requested_configuration;
  std::optional<std::string> matched_model;
  std::optional<NativeRatingConfigurationV1> matched_configuration;
  RatingValueV1 overall;
  RatingValueV1 coding;
  RatingValueV1 tool;
};
NORVANE_JSON_RECORD(ResolvedModelRatingV1, "ResolvedModelRatingV1", codec::object_only,
                    field("requested_model", &ResolvedModelRatingV1::requested_model),
                    field("requested_configuration", &ResolvedModelRatingV1::requested_configuration),
                    field("matched_model", &ResolvedModelRatingV1::matched_model).write_null(),
                    field("matched_configuration", &ResolvedModelRatingV1::matched_configuration).write_null(),
                    field("overall", &ResolvedModelRatingV1::overall),
                    field("coding", &ResolvedModelRatingV1::coding), field("tool", &ResolvedModelRatingV1::tool));

}  // namespace norvane_domain::compute::ratings
