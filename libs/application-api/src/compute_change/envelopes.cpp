#include "norvane/application_api/compute_change/envelopes.hpp"

#include <utility>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_change {

namespace {

namespace json = norvane_domain::json;

// The text of a document's `schema`, or empty when the document is no object or its `schema` no string:
// an empty text matches no envelope id.
std::string_view envelope_schema(const json::Value& document) {
  const auto* object = document.if_object();
  if (object == nullptr) return {};
  const auto* schema = object->if_contains("schema");
  if (schema == nullptr || !schema->is_string()) return {};
  const auto& text = schema->get_string();
  return {text.data(), text.size()};
}

// Moves the wrapped document out of an envelope, leaving null in its place so that a member still counts
// as present; null when the envelope has no `change`.
json::Value take_wrapped(json::Value& envelope) {
  auto* change = envelope.as_object().if_contains("change");
  if (change == nullptr) return nullptr;
  json::Value wrapped = std::move(*change);
  *change = nullptr;
  return wrapped;
}

}  // namespace

codec::Result<ComputeManagementChangeV2> saved_compute_change(json::Value document) {
  for (;;) {
    const std::string_view schema = envelope_schema(document);
    if (schema == compute_management_change_v6_schema) {
      // The wrapped document is taken out first so that reading the envelope does not copy it; the envelope
      // is then read with null in its place, which its reader takes as any other value.
      json::Value wrapped = take_wrapped(document);
      auto envelope = codec::from_value<ComputeManagementChangeV6>(document);
      if (!envelope) return std::unexpected(std::move(envelope).error());
      document = std::move(wrapped);
      continue;
    }
    if (schema == compute_management_change_v5_schema || schema == compute_management_change_v4_schema) {
      document = take_wrapped(document);
      continue;
    }
    if (schema == compute_management_change_v3_schema) {
      auto envelope = codec::from_value<ComputeManagementChangeV3>(document);
      if (!envelope) return std::unexpected(std::move(envelope).error());
      return std::move(envelope->change);
    }
    return codec::from_value<ComputeManagementChangeV2>(document);
  }
}

NORVANE_JSON_DEFINE(ComputeManagementChangeV3);
NORVANE_JSON_DEFINE(ComputeManagementChangeV5);
NORVANE_JSON_DEFINE(ComputeManagementChangeV6);
NORVANE_JSON_DEFINE(ComputeSavePreviewRequestV3);

}  // namespace norvane_application_api::compute_change
