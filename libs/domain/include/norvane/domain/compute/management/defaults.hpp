#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// Per-model defaults of a managed compute source: which of six fields a user decides on, where each
// field's default comes from, and the official model whose metadata a default may follow. The desktop
// checks only the JSON form; applying the preferences is the daemon's work.
namespace norvane_domain::compute::management::defaults {

namespace codec = json::codec;
using codec::field;

// The six per-model default fields, in the order maps keyed by them are held and written ("tool" first),
// and the member names of the managed capabilities.
enum class ModelDefaultFieldV1 : std::uint8_t {
  tool,
  vision,
  streaming,
  context_tokens,
  max_output_tokens,
  native_reasoning,
};
NORVANE_JSON_ENUM(ModelDefaultFieldV1, "ModelDefaultFieldV1", codec::EnumOptions{},
                  {ModelDefaultFieldV1::tool, "tool"}, {ModelDefaultFieldV1::vision, "vision"},
                  {ModelDefaultFieldV1::streaming, "streaming"},
                  {ModelDefaultFieldV1::context_tokens, "context_tokens"},
                  {ModelDefaultFieldV1::max_output_tokens, "max_output_tokens"},
                  {ModelDefaultFieldV1::native_reasoning, "native_reasoning"});

// Where a model's official metadata lies. Any texts, the empty ones included; no catalogue is consulted.
struct OfficialModelLocatorV1 {
  std::string model_configuration_id;
  std::string upstream_model_id;
  std::string connector_id;
  std::string endpoint_profile_id;
  std::string protocol_endpoint_id;
  friend bool operator==(const OfficialModelLocatorV1&, const OfficialModelLocatorV1&) = default;
};
NORVANE_JSON_RECORD(OfficialModelLocatorV1, "OfficialModelLocatorV1", codec::strict,
                    field("model_configuration_id", &OfficialModelLocatorV1::model_configuration_id),
                    field("upstream_model_id", &OfficialModelLocatorV1::upstream_model_id),
                    field("connector_id", &OfficialModelLocatorV1::connector_id),
                    field("endpoint_profile_id", &OfficialModelLocatorV1::endpoint_profile_id),
                    field("protocol_endpoint_id", &OfficialModelLocatorV1::protocol_endpoint_id));

// A user's own value of a field, recognised by its JSON form: a flag, a token count, a reasoning control,
// or null for an unknown value. Which form suits which field is not enforced.
struct ModelDefaultValueV1
    : std::variant<bool, std::uint64_t, routing::reasoning::NativeReasoningCapabilityV1, std::monostate> {
  using variant::variant;
};
NORVANE_JSON_UNION(ModelDefaultValueV1, "ModelDefaultValueV1", codec::untagged, codec::alternative<bool>(),
                   codec::alternative<std::uint64_t>(),
                   codec::alternative<routing::reasoning::NativeReasoningCapabilityV1>(),
                   codec::alternative<std::monostate>());

struct CustomDefault {
  ModelDefaultValueV1 value;  // required; null is one of its forms
  friend bool operator==(const CustomDefault&, const CustomDefault&) = default;
};
struct FollowMetadataDefault {
  friend bool operator==(const FollowMetadataDefault&, const FollowMetadataDefault&) = default;
};
struct PreserveSavedDefault {
  friend bool operator==(const PreserveSavedDefault&, const PreserveSavedDefault&) = default;
};
struct FollowOfficialDefault {
  OfficialModelLocatorV1 locator;
  friend bool operator==(const FollowOfficialDefault&, const FollowOfficialDefault&) = default;
};

// Where one field's default comes from. The two variants without data drop whatever stands beside the tag;
// the others refuse anything but their one member.
struct ModelDefaultPreferenceV1
    : std::variant<CustomDefault, FollowMetadataDefault, PreserveSavedDefault, FollowOfficialDefault> {
  using variant::variant;
  using Custom = CustomDefault;
  using FollowMetadata = FollowMetadataDefault;
  using PreserveSaved = PreserveSavedDefault;
  using FollowOfficial = FollowOfficialDefault;
};
NORVANE_JSON_UNION(ModelDefaultPreferenceV1, "ModelDefaultPreferenceV1", codec::internally_tagged("intent"),
                   codec::fields<CustomDefault>("custom", field("value", &CustomDefault::value)),
                   codec::unit<FollowMetadataDefault>("follow_metadata"),
                   codec::unit<PreserveSavedDefault>("preserve_saved"),
                   codec::fields<FollowOfficialDefault>("follow_official",
                                                        field("locator", &FollowOfficialDefault::locator)));

// The preferences of one model, by field, held and written in field order. JSON objects only.
using ModelDefaultPreferencesV1 = std::map<ModelDefaultFieldV1, ModelDefaultPreferenceV1>;
// The default preferences of a change: per model, by binding id (any text), held and written in byte order.
using ChangeDefaultPreferencesV1 = std::map<std::string, ModelDefaultPreferencesV1>;

}  // namespace norvane_domain::compute::management::defaults
