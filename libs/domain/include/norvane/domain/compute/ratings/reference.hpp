#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/compute/ratings.hpp"
#include "norvane/domain/compute/release_facts.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// What the catalogue's reference data says of one model configuration, as the daemon answers a reference
// query. The desktop carries the view to the page and inspects none of its members.
namespace norvane_domain::compute::ratings::reference {

namespace codec = json::codec;
using codec::field;

enum class ReferenceCapabilityStateV1 : std::uint8_t { known_supported, known_unsupported, unknown };
NORVANE_JSON_ENUM(ReferenceCapabilityStateV1, "ReferenceCapabilityStateV1", codec::EnumOptions{},
                  {ReferenceCapabilityStateV1::known_supported, "known_supported"},
                  {ReferenceCapabilityStateV1::known_unsupported, "known_unsupported"},
                  {ReferenceCapabilityStateV1::unknown, "unknown"});

// `evidence_kind` is the daemon's vocabulary, carried as opaque text.
struct ReferenceCapabilityV1 {
  ReferenceCapabilityStateV1 state{};
  std::string evidence_kind;
};
NORVANE_JSON_RECORD(ReferenceCapabilityV1, "ReferenceCapabilityV1", codec::object_only,
                    field("state", &ReferenceCapabilityV1::state),
                    field("evidence_kind", &ReferenceCapabilityV1::evidence_kind));

// Unknown limits and a model without a native control are written as null; a model without a render
// convention has no such member at all.
struct ModelReferenceViewV1 {
  std::string model_configuration_id;
  std::uint64_t model_revision = 0;
  std::string display_name;
  std::string publisher_id;
  std::string data_version;
  ReferenceCapabilityV1 tool;
  ReferenceCapabilityV1 vision;
  ReferenceCapabilityV1 streaming;
  std::optional<std::uint64_t> context_tokens;
  std::optional<std::uint64_t> max_output_tokens;
  std::optional<routing::reasoning::NativeReasoningCapabilityV1> native_reasoning;
  std::optional<release_facts::NativeReasoningRenderConventionV1> native_render_convention;
  std::vector<RatingSnapshotRefV1> rating_snapshots;  // required, may be empty; in the daemon's order
};
NORVANE_JSON_RECORD(
    ModelReferenceViewV1, "ModelReferenceViewV1", codec::object_only,
    field("model_configuration_id", &ModelReferenceViewV1::model_configuration_id),
    field("model_revision", &ModelReferenceViewV1::model_revision),
    field("display_name", &ModelReferenceViewV1::display_name),
    field("publisher_id", &ModelReferenceViewV1::publisher_id),
    field("data_version", &ModelReferenceViewV1::data_version), field("tool", &ModelReferenceViewV1::tool),
    field("vision", &ModelReferenceViewV1::vision), field("streaming", &ModelReferenceViewV1::streaming),
    field("context_tokens", &ModelReferenceViewV1::context_tokens).write_null(),
    field("max_output_tokens", &ModelReferenceViewV1::max_output_tokens).write_null(),
    field("native_reasoning", &ModelReferenceViewV1::native_reasoning).write_null(),
    field("native_render_convention", &ModelReferenceViewV1::native_render_convention).omit_none(),
    field("rating_snapshots", &ModelReferenceViewV1::rating_snapshots));

}  // namespace norvane_domain::compute::ratings::reference
