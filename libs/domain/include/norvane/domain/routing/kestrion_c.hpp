#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/routing/decision_definition.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/native_protocol_error.hpp"

// The judge protocol: the frame of the three questions a decision service answers about a conversation (how
// difficult the latest request is, how well the completed stage went, whether an unresolved problem of that
// stage still applies). Each of its four versions derives its fixed content from one embedded prompt bundle;
// a protocol record is valid only when it carries exactly that content. Everything here is computed from the
// embedded texts on each call: nothing is cached, nothing is shared.
namespace norvane_domain::routing {

enum class JudgeProtocolVersion : std::uint8_t { v1 = 1, v2, v3, v4 };

// The version ids, compared byte for byte.
inline constexpr std::array<std::string_view, 4> native_protocol_schemas = {
    "norvane.kestrion-c/v1", "norvane.kestrion-c/v2", "norvane.kestrion-c/v3", "norvane.kestrion-c/v4"};
// The version of an id, when it is one of the four exactly.
std::optional<JudgeProtocolVersion> judge_protocol_version(std::string_view schema);

// The most turns of prior context a judge may be given.
inline constexpr std::uint8_t max_prior_context_turns = 8;

// What a judge's assessment question opens with when no protocol is selected.
inline constexpr std::string_view default_assessment_wrapper =
    "Evaluate only the completed stage from state.visible_conversation[state.assessment_from] through the end. "
    "state.latest_user may supply explicit feedback, but is not yet executed.";
// Opens the degree question of versions 1 to 3.
inline constexpr std::string_view version1_degree_prefix = "Assess state.latest_user only, not historical competence.";
// The first occurrence of each ends the degree prefix and the assessment wrapper in a bundle's questions; the
// marker's leading space belongs to neither side.
inline constexpr std::string_view degree_marker = " Judge the degree";
inline constexpr std::string_view assessment_marker = " Distinguish those meanings";

// The embedded texts, as stored: a version's prompt bundle (a JSON object with the questions "q0", "q1" and
// "q2") and the assessment guidance (five texts turning the stock assessment into the current one).
std::string_view judge_prompt_bundle(JudgeProtocolVersion version);
std::string_view assessment_guidance_text();

// Hands the writer a copy of the value whose objects, at every depth, have their members in ascending byte
// order of their names; arrays, numbers and strings are left as they are.
void serialize_canonical_json(const json::Value& value, json::codec::Writer& writer);

// A free JSON value that is compared and digested: the members of every object inside are sorted by name,
// recursively, when it is read and when it is written, so its text does not depend on the order it was built
// in. Equal as values (member order never matters).
struct SortedJsonValue {
  json::Value value;
  friend bool operator==(const SortedJsonValue& a, const SortedJsonValue& b) { return json::equal(a.value, b.value); }
};

}  // namespace norvane_domain::routing

template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::SortedJsonValue> {
  static Result<norvane_domain::routing::SortedJsonValue> read(const Node& node, const ReadContext& context);
  static void write(const norvane_domain::routing::SortedJsonValue& value, Writer& writer);
};

namespace norvane_domain::routing {

struct NativeFixedContentV1 {
  std::string degree_prefix;       // opens the degree question
  std::string assessment_wrapper;  // opens the assessment question
  SortedJsonValue applicability;   // the whole applicability question

  // The content of each version, derived from its bundle.
  static NativeFixedContentV1 c_v1();
  static NativeFixedContentV1 c_v2();
  static NativeFixedContentV1 c_v3();
  static NativeFixedContentV1 c_v4();
  static NativeFixedContentV1 of(JudgeProtocolVersion version);

  friend bool operator==(const NativeFixedContentV1&, const NativeFixedContentV1&) = default;
};
NORVANE_JSON_RECORD(NativeFixedContentV1, "NativeFixedContentV1", json::codec::strict,
                    json::codec::field("degree_prefix", &NativeFixedContentV1::degree_prefix),
                    json::codec::field("assessment_wrapper", &NativeFixedContentV1::assessment_wrapper),
                    json::codec::field("applicability", &NativeFixedContentV1::applicability));

struct NativeProtocolV1 {
  std::string schema;
  NativeFixedContentV1 fixed;
  std::uint8_t prior_context_max_turns = 0;

  // The first failing rule, in this order: the schema is one of the four ids; the fixed content is that
  // version's (texts byte for byte, the applicability as a value); the cap is at most 8.
  std::expected<void, NativeProtocolError> validate() const;
  // Replace the judgment's competence instructions and three criteria with the stock texts of this protocol's
  // bundle (version 4's for version 4, version 1's otherwise); nothing else changes. For valid protocols only.
  void stock_assessment(JudgmentSettingsV1& judgment) const;
  // The stock assessment followed by the guidance's progress and feedback texts, with the guidance's criteria.
  void current_assessment(JudgmentSettingsV1& judgment) const;

  friend bool operator==(const NativeProtocolV1&, const NativeProtocolV1&) = default;
};
NORVANE_JSON_RECORD(NativeProtocolV1, "NativeProtocolV1", json::codec::strict,
                    json::codec::field("schema", &NativeProtocolV1::schema),
                    json::codec::field("fixed", &NativeProtocolV1::fixed),
                    json::codec::field("prior_context_max_turns", &NativeProtocolV1::prior_context_max_turns));

// The assessment question put to the judge: {"type":"score","instructions":wrapper + " " + the judgment's
// competence instructions,"criteria":[its three criteria]}, the wrapper being the protocol's or, without one,
// the default assessment wrapper.
json::Value composed_assessment(const std::optional<NativeProtocolV1>& protocol, const JudgmentSettingsV1& judgment);

// The categorical question of a branches route, composed from its branches and default branch id with the
// embedded category template. Cannot fail.
DecisionDefinitionV1 c_v1_branch_decision_definition(const std::vector<MaterializedBranchV1>& branches,
                                                     std::string_view default_branch_id);

}  // namespace norvane_domain::routing
