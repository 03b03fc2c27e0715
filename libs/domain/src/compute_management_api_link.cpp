/*
 * Recognises one older form of change document by its schema text and by which members it has,
 * without decoding it, and places the JSON codec code of the link types.
 */
#include <string_view>

#include "norvane/domain/compute/management/api_link.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::management::api_link {
NORVANE_JSON_DEFINE(ComputeSubscriptionApiLinkV1);
NORVANE_JSON_DEFINE(ComputeSubscriptionApiLinkIntentV1);

bool is_legacy_subscription_api_change(const json::Value& document) {
  const json::Object* object = document.if_object();
  if (object == nullptr) return false;
  const auto schema = object->find("schema");
  if (schema == object->end() || !schema->value().is_string() ||
      std::string_view(schema->value().get_string()) != "norvane.compute-management-change/v4") {
    return false;
  }
  // Only the presence of the keys counts, so an "api_link" that is null still qualifies and a
  // "network" that is null still rules the document out.
  return object->contains("api_link") && !object->contains("network");
}
}  // namespace norvane_domain::compute::management::api_link
