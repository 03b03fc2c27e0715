#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/assessment_standard.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/kestrion_c.hpp"

// Settling a judgment's competence assessment before it is handed on: which standard it follows, and the
// texts that go with that standard, with or without a selected judge protocol. Inputs are never changed.
namespace norvane_domain::routing {

// The judge protocol version a plan chooses, and the turns of prior context its judge may see. Holders keep
// it under "native_protocol" and leave the member out when there is none.
struct NativeProtocolSelectionV1 {
  std::string schema;
  std::uint8_t prior_context_max_turns = 0;

  // The protocol of that version, with the version's fixed content and this cap, once it validates.
  std::expected<NativeProtocolV1, NativeProtocolError> resolve() const;
  std::expected<void, NativeProtocolError> validate() const;

  friend bool operator==(const NativeProtocolSelectionV1&, const NativeProtocolSelectionV1&) = default;
};
NORVANE_JSON_RECORD(NativeProtocolSelectionV1, "NativeProtocolSelectionV1", json::codec::strict,
                    json::codec::field("schema", &NativeProtocolSelectionV1::schema),
                    json::codec::field("prior_context_max_turns", &NativeProtocolSelectionV1::prior_context_max_turns));

// The stated standard, or, when none is stated, "default" exactly when the competence instructions and the
// three criteria are the default texts byte for byte, each in its own place.
AssessmentStandardV1 assessment_standard(const JudgmentSettingsV1& judgment);

// A judgment of the default standard gets the default competence texts, or, with a selection, the current
// assessment of the selected protocol; a custom one keeps its texts. The standard is stated in the result when
// a selection is given or the judgment stated one. A selection that does not resolve fails, whatever the
// standard.
std::expected<JudgmentSettingsV1, NativeProtocolError> resolve_assessment(
    const JudgmentSettingsV1& judgment, const std::optional<NativeProtocolSelectionV1>& selection);

// As resolve_assessment, except that with a selection (which must validate) and a frozen judgment stating the
// default standard, a judgment of the default standard keeps the frozen judgment's competence texts instead of
// the protocol's: a plan that was frozen keeps the assessment it was frozen with.
std::expected<JudgmentSettingsV1, NativeProtocolError> resolve_assessment_for_frozen(
    const JudgmentSettingsV1& judgment, const std::optional<NativeProtocolSelectionV1>& selection,
    const std::optional<JudgmentSettingsV1>& frozen);

}  // namespace norvane_domain::routing
