#include "norvane/domain/routing/kestrion_c.hpp"

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/routing/legacy_category.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(NativeFixedContentV1);
NORVANE_JSON_DEFINE(NativeProtocolV1);

namespace {

// The embedded texts are part of the program: one that does not read is a broken build, never an input fault.
[[noreturn]] void stop(std::string_view why) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

json::Value parse_stored(std::string_view text, std::string_view why) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) stop(why);
  return std::move(*value);
}

const json::Value& member(const json::Value& object, std::string_view name, std::string_view why) {
  const json::Value* found = object.as_object().if_contains(name);
  if (found == nullptr) stop(why);
  return *found;
}

std::string_view text_member(const json::Value& object, std::string_view name, std::string_view why) {
  const json::Value& found = member(object, name, why);
  if (!found.is_string()) stop(why);
  return found.get_string();
}

std::string_view before_marker(std::string_view text, std::string_view marker, std::string_view why) {
  auto at = text.find(marker);
  if (at == std::string_view::npos) stop(why);
  return text.substr(0, at);
}

constexpr std::string_view bundle_messages[] = {"frozen C v1 fixture", "frozen C v2 fixture", "frozen C v3 fixture",
                                                "frozen C v4 fixture"};

// A version's bundle, parsed afresh.
json::Value bundle(JudgeProtocolVersion version) {
  return parse_stored(judge_prompt_bundle(version), bundle_messages[static_cast<int>(version) - 1]);
}

const json::Value& question(const json::Value& bundle, std::string_view name) {
  const json::Value& found = member(bundle, name, "judge prompt bundle question");
  if (!found.is_object()) stop("judge prompt bundle question");
  return found;
}

std::string_view question_instructions(const json::Value& bundle, std::string_view name) {
  return text_member(question(bundle, name), "instructions", "judge prompt bundle instructions");
}

SortedJsonValue applicability_of(JudgeProtocolVersion version) {
  return SortedJsonValue{change::canonicalize_json(question(bundle(version), "q2"))};
}

using Criteria = std::tuple<std::string, std::string, std::string>;

Criteria three_texts(std::string_view lowest, std::string_view middle, std::string_view highest) {
  return {std::string(lowest), std::string(middle), std::string(highest)};
}

}  // namespace

std::string NativeProtocolError::display() const {
  static constexpr std::string_view texts[] = {
      "native protocol semantic version is unsupported",
      "native protocol fixed bundle is unsupported; select a supported bundle",
      "native prior context cap must be between 0 and 8",
      "native state reference is incompatible in scope ",
      "native protocol digest does not match frozen content",
      "native protocol frozen content differs from effective authoring",
      "native protocol encoding failed",
  };
  std::string text(texts[static_cast<std::size_t>(kind_)]);
  if (kind_ == Kind::incompatible_state_reference) text += scope_;
  return text;
}

std::optional<JudgeProtocolVersion> judge_protocol_version(std::string_view schema) {
  for (std::size_t index = 0; index < native_protocol_schemas.size(); ++index) {
    if (schema == native_protocol_schemas[index]) return static_cast<JudgeProtocolVersion>(index + 1);
  }
  return std::nullopt;
}

NativeFixedContentV1 NativeFixedContentV1::c_v1() {
  json::Value first = bundle(JudgeProtocolVersion::v1);
  return NativeFixedContentV1{
      .degree_prefix = std::string(version1_degree_prefix),
      .assessment_wrapper = std::string(before_marker(question_instructions(first, "q1"), assessment_marker,
                                                      "assessment wrapper marker")),
      .applicability = SortedJsonValue{change::canonicalize_json(question(first, "q2"))}};
}

NativeFixedContentV1 NativeFixedContentV1::c_v2() {
  NativeFixedContentV1 content = c_v1();
  content.applicability = applicability_of(JudgeProtocolVersion::v2);
  return content;
}

NativeFixedContentV1 NativeFixedContentV1::c_v3() {
  NativeFixedContentV1 content = c_v1();
  content.applicability = applicability_of(JudgeProtocolVersion::v3);
  return content;
}

NativeFixedContentV1 NativeFixedContentV1::c_v4() {
  json::Value fourth = bundle(JudgeProtocolVersion::v4);
  return NativeFixedContentV1{
      .degree_prefix =
          std::string(before_marker(question_instructions(fourth, "q0"), degree_marker, "degree prefix marker")),
      .assessment_wrapper = std::string(before_marker(question_instructions(fourth, "q1"), assessment_marker,
                                                      "assessment wrapper marker")),
      .applicability = SortedJsonValue{change::canonicalize_json(question(fourth, "q2"))}};
}

NativeFixedContentV1 NativeFixedContentV1::of(JudgeProtocolVersion version) {
  switch (version) {
    case JudgeProtocolVersion::v1:
      return c_v1();
    case JudgeProtocolVersion::v2:
      return c_v2();
    case JudgeProtocolVersion::v3:
      return c_v3();
    case JudgeProtocolVersion::v4:
      return c_v4();
  }
  stop("judge protocol version");
}

std::expected<void, NativeProtocolError> NativeProtocolV1::validate() const {
  auto version = judge_protocol_version(schema);
  if (!version) return std::unexpected(NativeProtocolError(NativeProtocolError::Kind::semantic_version_unsupported));
  NativeFixedContentV1 derived = NativeFixedContentV1::of(*version);
  if (fixed.degree_prefix != derived.degree_prefix || fixed.assessment_wrapper != derived.assessment_wrapper ||
      !json::equal(fixed.applicability.value, derived.applicability.value)) {
    return std::unexpected(NativeProtocolError(NativeProtocolError::Kind::fixed_bundle_unsupported));
  }
  // Every selection the system builds carries the most; fewer turns are a narrower judge, equally sound.
  if (prior_context_max_turns > max_prior_context_turns) {
    return std::unexpected(NativeProtocolError(NativeProtocolError::Kind::prior_context_cap_invalid));
  }
  return {};
}

void NativeProtocolV1::stock_assessment(JudgmentSettingsV1& judgment) const {
  json::Value chosen =
      bundle(schema == native_protocol_schemas[3] ? JudgeProtocolVersion::v4 : JudgeProtocolVersion::v1);
  const json::Value& assessment = question(chosen, "q1");
  std::string_view instructions = text_member(assessment, "instructions", "judge prompt bundle instructions");
  // The stock instructions are what follows the wrapper and its one space; the bundle's own wrapper is the
  // protocol's for every valid protocol.
  std::string_view wrapper = before_marker(instructions, assessment_marker, "assessment wrapper marker");
  const json::Value& criteria = member(assessment, "criteria", "judge prompt bundle criteria");
  if (!criteria.is_array() || criteria.as_array().size() != 3) stop("judge prompt bundle criteria");
  for (const auto& criterion : criteria.as_array()) {
    if (!criterion.is_string()) stop("judge prompt bundle criteria");
  }
  const auto& texts = criteria.as_array();
  judgment.competence.instructions = std::string(instructions.substr(wrapper.size() + 1));
  judgment.competence.criteria = three_texts(texts[0].get_string(), texts[1].get_string(), texts[2].get_string());
}

void NativeProtocolV1::current_assessment(JudgmentSettingsV1& judgment) const {
  stock_assessment(judgment);
  json::Value guidance = parse_stored(assessment_guidance_text(), "default assessment guidance");
  judgment.competence.instructions += ' ';
  judgment.competence.instructions += text_member(guidance, "progress", "assessment guidance");
  judgment.competence.instructions += ' ';
  judgment.competence.instructions += text_member(guidance, "feedback", "assessment guidance");
  judgment.competence.criteria = three_texts(text_member(guidance, "lowest_criterion", "competence criterion"),
                                             text_member(guidance, "middle_criterion", "competence criterion"),
                                             text_member(guidance, "highest_criterion", "competence criterion"));
}

json::Value composed_assessment(const std::optional<NativeProtocolV1>& protocol, const JudgmentSettingsV1& judgment) {
  std::string instructions(protocol ? std::string_view(protocol->fixed.assessment_wrapper)
                                    : default_assessment_wrapper);
  instructions += ' ';
  instructions += judgment.competence.instructions;
  const auto& [lowest, middle, highest] = judgment.competence.criteria;
  json::Object question;
  question["type"] = "score";
  question["instructions"] = instructions;
  question["criteria"] = json::Array{json::Value(lowest), json::Value(middle), json::Value(highest)};
  return question;
}

void serialize_canonical_json(const json::Value& value, json::codec::Writer& writer) {
  writer.value(change::canonicalize_json(value));
}

DecisionDefinitionV1 c_v1_branch_decision_definition(const std::vector<MaterializedBranchV1>& branches,
                                                     std::string_view default_branch_id) {
  auto category = json::codec::from_text<CategoryTemplate>(category_template_text());
  if (!category) stop("immutable native category v1 template");
  return compose(*category, branches, default_branch_id);
}

}  // namespace norvane_domain::routing

namespace norvane_domain::json::codec {

Result<routing::SortedJsonValue> Codec<routing::SortedJsonValue>::read(const Node& node, const ReadContext&) {
  return routing::SortedJsonValue{change::canonicalize_json(node.to_value())};
}

void Codec<routing::SortedJsonValue>::write(const routing::SortedJsonValue& value, Writer& writer) {
  routing::serialize_canonical_json(value.value, writer);
}

}  // namespace norvane_domain::json::codec
