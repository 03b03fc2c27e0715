#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_context.hpp"

// The token limits the catalogue states for one interface of an endpoint binding. The desktop carries them
// from the daemon's catalogue to the page unchanged: it never evaluates a condition or applies a limit.
namespace norvane_domain::compute::decision_metadata {

namespace codec = json::codec;
using codec::field;

enum class MetadataDecisionConditionV1 { always, corvatel_long_context, corvatel_default };
NORVANE_JSON_ENUM(MetadataDecisionConditionV1, "MetadataDecisionConditionV1", codec::EnumOptions{},
                  {MetadataDecisionConditionV1::always, "always"},
                  {MetadataDecisionConditionV1::corvatel_long_context, "corvatel_long_context"},
                  {MetadataDecisionConditionV1::corvatel_default, "corvatel_default"});

struct MetadataDecisionConstraintV1 {
  std::string constraint_key;
  std::string interface_key;
  MetadataDecisionConditionV1 condition{};
  std::uint32_t request_tokens = 0;
  std::optional<std::uint32_t> per_question_tokens;
  // What the limits rest on; a decision context that takes its windows from this constraint repeats it.
  routing::DecisionContextBasisV1 basis = routing::DecisionContextBasisV1::documented;
  std::string note;
  std::vector<std::string> evidence_refs;
};
NORVANE_JSON_RECORD(MetadataDecisionConstraintV1, "MetadataDecisionConstraintV1", codec::strict,
                    field("constraint_key", &MetadataDecisionConstraintV1::constraint_key),
                    field("interface_key", &MetadataDecisionConstraintV1::interface_key),
                    field("condition", &MetadataDecisionConstraintV1::condition),
                    field("request_tokens", &MetadataDecisionConstraintV1::request_tokens),
                    field("per_question_tokens", &MetadataDecisionConstraintV1::per_question_tokens).write_null(),
                    field("basis", &MetadataDecisionConstraintV1::basis),
                    field("note", &MetadataDecisionConstraintV1::note),
                    field("evidence_refs", &MetadataDecisionConstraintV1::evidence_refs));

}  // namespace norvane_domain::compute::decision_metadata
