#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "norvane/application_api/model_metadata/paging.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The verified model feed as the daemon reports it, and the two settings the user may change. The desktop
// neither retrieves nor verifies the feed: it reads these records strictly and passes them on, and every
// text (an attempt's result, a verdict's reason) is the daemon's vocabulary, carried unchanged.
namespace norvane_application_api::model_feed {

namespace codec = norvane_domain::json::codec;
using codec::field;
using model_metadata::ModelMetadataSnapshotRefV1;

// One text in the two languages the front end shows; it picks the member named by its display language.
struct ModelFeedTextV1 {
  std::string en;
  std::string zh;
};
NORVANE_JSON_RECORD(ModelFeedTextV1, "ModelFeedTextV1", codec::strict, field("en", &ModelFeedTextV1::en),
                    field("zh", &ModelFeedTextV1::zh));

struct ModelFeedHeldV1 {
  std::uint64_t sequence = 0;
  std::string issued_at;  // a date-time text the front end parses; any string passes here
  std::uint64_t retrieved_at = 0;
};
NORVANE_JSON_RECORD(ModelFeedHeldV1, "ModelFeedHeldV1", codec::strict,
                    field("sequence", &ModelFeedHeldV1::sequence),
                    field("issued_at", &ModelFeedHeldV1::issued_at),
                    field("retrieved_at", &ModelFeedHeldV1::retrieved_at));

struct ModelFeedAttemptV1 {
  std::uint64_t at = 0;  // milliseconds since the Unix epoch
  std::string result;
  std::optional<std::string> reason;
};
NORVANE_JSON_RECORD(ModelFeedAttemptV1, "ModelFeedAttemptV1", codec::strict,
                    field("at", &ModelFeedAttemptV1::at), field("result", &ModelFeedAttemptV1::result),
                    field("reason", &ModelFeedAttemptV1::reason).write_null());

// The verdict on the held content. "validated" and "none" carry nothing and ignore what stands beside
// their tag in an object.
struct FeedValidated {
  friend bool operator==(const FeedValidated&, const FeedValidated&) = default;
};
struct FeedUnverified {
  friend bool operator==(const FeedUnverified&, const FeedUnverified&) = default;
};
struct FeedDiscarded {
  std::string reason;
  friend bool operator==(const FeedDiscarded&, const FeedDiscarded&) = default;
};
struct ModelFeedVerificationV1 : std::variant<FeedValidated, FeedUnverified, FeedDiscarded> {
  using variant::variant;
};
NORVANE_JSON_UNION(ModelFeedVerificationV1, "ModelFeedVerificationV1", codec::internally_tagged("kind"),
                   codec::unit<FeedValidated>("validated"), codec::unit<FeedUnverified>("none"),
                   codec::fields<FeedDiscarded>("discarded", field("reason", &FeedDiscarded::reason)));

struct ModelFeedCountsV2 {
  std::uint64_t descriptive_records = 0;
  std::uint64_t qualified_models = 0;
  std::uint64_t restricted_models = 0;  // shown for information only
};
NORVANE_JSON_RECORD(ModelFeedCountsV2, "ModelFeedCountsV2", codec::strict,
                    field("descriptive_records", &ModelFeedCountsV2::descriptive_records),
                    field("qualified_models", &ModelFeedCountsV2::qualified_models),
                    field("restricted_models", &ModelFeedCountsV2::restricted_models));

// Every member is written, a none as null. `recovery_available` is false when absent but null is refused,
// so it also ends the run of members a short positional form may leave out.
struct ModelFeedStatusV2 {
  ModelMetadataSnapshotRefV1 selected;
  std::string selected_origin;
  std::optional<std::uint64_t> highest_accepted_data_revision;
  std::optional<std::uint64_t> last_success_at;
  bool recovery_available = false;
  bool retrieval_enabled = false;
  std::optional<ModelFeedHeldV1> held;
  std::optional<std::uint64_t> highest_accepted_sequence;
  std::optional<ModelFeedAttemptV1> last_attempt;
  ModelFeedVerificationV1 verification;
  ModelFeedCountsV2 counts;
  std::optional<std::uint64_t> next_automatic_attempt_at;
  std::string disclosure;
  bool disclosure_acknowledged = false;
};
NORVANE_JSON_RECORD(
    ModelFeedStatusV2, "ModelFeedStatusV2", codec::strict, field("selected", &ModelFeedStatusV2::selected),
    field("selected_origin", &ModelFeedStatusV2::selected_origin),
    field("highest_accepted_data_revision", &ModelFeedStatusV2::highest_accepted_data_revision).write_null(),
    field("last_success_at", &ModelFeedStatusV2::last_success_at).write_null(),
    field("recovery_available", &ModelFeedStatusV2::recovery_available).or_default(),
    field("retrieval_enabled", &ModelFeedStatusV2::retrieval_enabled),
    field("held", &ModelFeedStatusV2::held).write_null(),
    field("highest_accepted_sequence", &ModelFeedStatusV2::highest_accepted_sequence).write_null(),
    field("last_attempt", &ModelFeedStatusV2::last_attempt).write_null(),
    field("verification", &ModelFeedStatusV2::verification), field("counts", &ModelFeedStatusV2::counts),
    field("next_automatic_attempt_at", &ModelFeedStatusV2::next_automatic_attempt_at).write_null(),
    field("disclosure", &ModelFeedStatusV2::disclosure),
    field("disclosure_acknowledged", &ModelFeedStatusV2::disclosure_acknowledged));

// A none member asks for no change of that setting; both are always written, a none as null.
struct ModelFeedSettingsRequestV1 {
  std::optional<bool> retrieval_enabled;
  std::optional<bool> acknowledge_disclosure;
};
NORVANE_JSON_RECORD(
    ModelFeedSettingsRequestV1, "ModelFeedSettingsRequestV1", codec::strict,
    field("retrieval_enabled", &ModelFeedSettingsRequestV1::retrieval_enabled).write_null(),
    field("acknowledge_disclosure", &ModelFeedSettingsRequestV1::acknowledge_disclosure).write_null());

}  // namespace norvane_application_api::model_feed
