#pragma once

#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// Links between an agent-subscription compute source and an API compute source. The desktop carries them;
// whether a source exists, has the right kind or is linked already is the daemon's to judge.
namespace norvane_domain::compute::management::api_link {

namespace codec = json::codec;
using codec::field;

struct ComputeSubscriptionApiLinkV1 {
  std::string source_id;  // the subscription source
  std::string api_source_id;
  friend bool operator==(const ComputeSubscriptionApiLinkV1&, const ComputeSubscriptionApiLinkV1&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionApiLinkV1, "ComputeSubscriptionApiLinkV1", codec::strict,
                    field("source_id", &ComputeSubscriptionApiLinkV1::source_id),
                    field("api_source_id", &ComputeSubscriptionApiLinkV1::api_source_id));

struct AssociateApiSource {
  std::string api_source_id;
  friend bool operator==(const AssociateApiSource&, const AssociateApiSource&) = default;
};
struct RemoveApiLink {
  friend bool operator==(const RemoveApiLink&, const RemoveApiLink&) = default;
};

// A change of the link of the subscription source that the carrying change edits. "remove" drops whatever
// stands beside the tag; "associate" refuses anything but its source id.
struct ComputeSubscriptionApiLinkIntentV1 : std::variant<AssociateApiSource, RemoveApiLink> {
  using variant::variant;
  using Associate = AssociateApiSource;
  using Remove = RemoveApiLink;
};
NORVANE_JSON_UNION(ComputeSubscriptionApiLinkIntentV1, "ComputeSubscriptionApiLinkIntentV1",
                   codec::internally_tagged("intent"),
                   codec::fields<AssociateApiSource>("associate", field("api_source_id",
                                                                        &AssociateApiSource::api_source_id)),
                   codec::unit<RemoveApiLink>("remove"));

// A change document in the older form of the link change: schema exactly
// "norvane.compute-management-change/v4", with an `api_link` member and without a `network` member (the
// version-4 network save carries `network`). A member counts as present whatever its value, null
// included; nothing else of the document is looked at.
bool is_legacy_subscription_api_change(const json::Value& document);

}  // namespace norvane_domain::compute::management::api_link
