/*
 * Describes the JSON shape of a model availability answer, and so how it is read into C++ values
 * and written back. The result holds two lists, announcements and models, which are tied together
 * only by the model configuration id that both carry. A model combines three independent parts:
 * where its facts come from, whether it can be used now, and optional facts with an optional
 * reasoning control. Each choice between cases is a variant whose JSON form is told apart by a
 * "kind" tag. The types build from the inside out, because the outer records hold the inner ones
 * by value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/application_api/model_feed/status.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The models the user can try or route to, with the feed's announcements that feature some of them. Read
// from the daemon's answer and handed to the front end unchanged: the desktop filters, sorts and checks
// nothing beyond the shape.
namespace norvane_application_api::model_feed {

namespace codec = norvane_domain::json::codec;
using codec::field;

// `kind` is the daemon's word ("model_update" or another); `included_on` is a date text left unparsed.
struct ModelAnnouncementV1 {
  std::string id;
  std::string kind;
  // Matches the member of the same name in `AvailableModelV2`. Nothing here looks it up, so code
  // that joins the two lists must expect an announcement whose model is not listed.
  std::string model_configuration_id;
  ModelFeedTextV1 headline;
  ModelFeedTextV1 note;
  std::vector<std::string> links;
  std::string included_on;
};
// The quoted names are the wire names: renaming a C++ member is harmless, while changing a quoted
// text breaks the exchange with the daemon.
NORVANE_JSON_RECORD(ModelAnnouncementV1, "ModelAnnouncementV1", codec::strict,
                    field("id", &ModelAnnouncementV1::id), field("kind", &ModelAnnouncementV1::kind),
                    field("model_configuration_id", &ModelAnnouncementV1::model_configuration_id),
                    field("headline", &ModelAnnouncementV1::headline),
                    field("note", &ModelAnnouncementV1::note), field("links", &ModelAnnouncementV1::links),
                    field("included_on", &ModelAnnouncementV1::included_on));

// ----- Where a model's facts come from -----

struct EmbeddedOrigin {
  std::string client_version;
  friend bool operator==(const EmbeddedOrigin&, const EmbeddedOrigin&) = default;
};
struct FeedOrigin {
  std::uint64_t sequence = 0;
  std::string as_of;  // a date text, passed on as received
  friend bool operator==(const FeedOrigin&, const FeedOrigin&) = default;
};
struct PublishedOrigin {
  friend bool operator==(const PublishedOrigin&, const PublishedOrigin&) = default;
};
// A default-constructed origin holds the first alternative, `EmbeddedOrigin` with an empty client
// version. Reordering the alternatives changes that default and every `index()`.
struct ModelFactOriginV2 : std::variant<EmbeddedOrigin, FeedOrigin, PublishedOrigin> {
  using variant::variant;
};
// The tag sits beside the fields of its case, not around them: a feed origin with sequence 7 is an
// object with "kind" as "feed", "sequence" as 7 and its "as_of" text. A published origin is the
// tag alone.
NORVANE_JSON_UNION(ModelFactOriginV2, "ModelFactOriginV2", codec::internally_tagged("kind"),
                   codec::fields<EmbeddedOrigin>("embedded",
                                                 field("client_version", &EmbeddedOrigin::client_version)),
                   codec::fields<FeedOrigin>("feed", field("sequence", &FeedOrigin::sequence),
                                             field("as_of", &FeedOrigin::as_of)),
                   codec::unit<PublishedOrigin>("published"));

// ----- Whether a model can be used now -----

struct Executable {
  friend bool operator==(const Executable&, const Executable&) = default;
};
struct NeedsConnection {
  friend bool operator==(const NeedsConnection&, const NeedsConnection&) = default;
};
struct DescriptiveOnly {
  friend bool operator==(const DescriptiveOnly&, const DescriptiveOnly&) = default;
};
struct NeedsNewerClient {
  std::string version;  // the desktop release that is needed
  friend bool operator==(const NeedsNewerClient&, const NeedsNewerClient&) = default;
};
struct UsedByPublishedPlans {
  std::uint64_t count = 0;  // published routes that still hold the model
  friend bool operator==(const UsedByPublishedPlans&, const UsedByPublishedPlans&) = default;
};
// Exactly one case holds at a time. The default is `Executable`, so code that builds a model by
// hand must set the availability or the model will claim to be usable.
struct ModelAvailabilityV2
    : std::variant<Executable, NeedsConnection, DescriptiveOnly, NeedsNewerClient, UsedByPublishedPlans> {
  using variant::variant;
};
// Three cases are the bare tag; the other two carry one value each, such as "kind" as
// "used_by_published_plans" with "count" as 3.
NORVANE_JSON_UNION(ModelAvailabilityV2, "ModelAvailabilityV2", codec::internally_tagged("kind"),
                   codec::unit<Executable>("executable"), codec::unit<NeedsConnection>("needs_connection"),
                   codec::unit<DescriptiveOnly>("descriptive_only"),
                   codec::fields<NeedsNewerClient>("needs_newer_client",
                                                   field("version", &NeedsNewerClient::version)),
                   codec::fields<UsedByPublishedPlans>("used_by_published_plans",
                                                       field("count", &UsedByPublishedPlans::count)));

// ----- How a model's reasoning is controlled -----

struct ToggleReasoningKind {
  friend bool operator==(const ToggleReasoningKind&, const ToggleReasoningKind&) = default;
};
struct ProfilesReasoningKind {
  std::vector<std::string> profiles;  // the named levels, in the daemon's order; may be empty
  friend bool operator==(const ProfilesReasoningKind&, const ProfilesReasoningKind&) = default;
};
struct BudgetReasoningKind {
  friend bool operator==(const BudgetReasoningKind&, const BudgetReasoningKind&) = default;
};
// There is no case for a model without reasoning control; that is said by an empty optional in
// `AvailableModelFactsV1`. A default-constructed value means toggle, not none.
struct AvailableModelReasoningV1
    : std::variant<ToggleReasoningKind, ProfilesReasoningKind, BudgetReasoningKind> {
  using variant::variant;
};
// In the second case "profiles" is both the tag's value and the name of the list beside it, so
// changing one does not call for changing the other.
NORVANE_JSON_UNION(AvailableModelReasoningV1, "AvailableModelReasoningV1", codec::internally_tagged("kind"),
                   codec::unit<ToggleReasoningKind>("toggle"),
                   codec::fields<ProfilesReasoningKind>("profiles",
                                                        field("profiles", &ProfilesReasoningKind::profiles)),
                   codec::unit<BudgetReasoningKind>("budget"));

// ----- The models -----

struct AvailableModelFactsV1 {
  std::string publisher_id;
  std::uint64_t context_tokens = 0;
  bool tool = false;
  bool vision = false;
  // None is written as null, which differs from a profiles control with an empty list: both forms
  // survive being read and written back.
  std::optional<AvailableModelReasoningV1> reasoning;
};
NORVANE_JSON_RECORD(AvailableModelFactsV1, "AvailableModelFactsV1", codec::strict,
                    field("publisher_id", &AvailableModelFactsV1::publisher_id),
                    field("context_tokens", &AvailableModelFactsV1::context_tokens),
                    field("tool", &AvailableModelFactsV1::tool),
                    field("vision", &AvailableModelFactsV1::vision),
                    field("reasoning", &AvailableModelFactsV1::reasoning).write_null());

// Unlike the small case types above, the model, its facts and the announcement declare no
// equality, so whole answers cannot be compared with `==`.
struct AvailableModelV2 {
  std::string model_configuration_id;
  std::string display_name;
  ModelFactOriginV2 origin;
  std::optional<std::string> identity_stability;  // the daemon's words; none reads as "may change"
  ModelAvailabilityV2 availability;
  std::vector<std::string> binding_ids;
  // Kept apart from the `count` inside `UsedByPublishedPlans`: this one is present whatever the
  // availability is, and nothing here makes the two agree.
  std::uint64_t published_plan_references = 0;
  // Absence has two levels: null here means no facts at all, while facts with a null reasoning
  // still give the publisher, context size and abilities.
  std::optional<AvailableModelFactsV1> facts;
};
NORVANE_JSON_RECORD(AvailableModelV2, "AvailableModelV2", codec::strict,
                    field("model_configuration_id", &AvailableModelV2::model_configuration_id),
                    field("display_name", &AvailableModelV2::display_name),
                    field("origin", &AvailableModelV2::origin),
                    field("identity_stability", &AvailableModelV2::identity_stability).write_null(),
                    field("availability", &AvailableModelV2::availability),
                    field("binding_ids", &AvailableModelV2::binding_ids),
                    field("published_plan_references", &AvailableModelV2::published_plan_references),
                    field("facts", &AvailableModelV2::facts).write_null());

// Both lists keep the order they arrived in, and duplicates stay.
struct ModelAvailabilityResultV2 {
  std::vector<ModelAnnouncementV1> featured;
  std::vector<AvailableModelV2> models;
};
// Neither list has a default for a missing key, so an answer with nothing to feature still carries
// "featured" as an empty list.
NORVANE_JSON_RECORD(ModelAvailabilityResultV2, "ModelAvailabilityResultV2", codec::strict,
                    field("featured", &ModelAvailabilityResultV2::featured),
                    field("models", &ModelAvailabilityResultV2::models));

}  // namespace norvane_application_api::model_feed
