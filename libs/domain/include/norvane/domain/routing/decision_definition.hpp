#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The question a judge answers about a request: an ordinal question (one of ordered levels) or a
// categorical one (one of several options, each possibly refined by an ordinal follow-up). A frozen judge
// protocol carries it and digests its written form, so what is left out when written is part of the digest.
namespace norvane_domain::routing {

struct OrdinalLevelV1 {
  std::string id;
  std::string criterion;
  friend bool operator==(const OrdinalLevelV1&, const OrdinalLevelV1&) = default;
};
NORVANE_JSON_RECORD(OrdinalLevelV1, "OrdinalLevelV1", json::codec::strict,
                    json::codec::field("id", &OrdinalLevelV1::id),
                    json::codec::field("criterion", &OrdinalLevelV1::criterion));

// The one kind a stand-alone ordinal question can have. It may be left out when read, and is always
// written, so a refinement read without it gains it (and the digest of its protocol changes).
enum class OrdinalKind { ordinal };
NORVANE_JSON_ENUM(OrdinalKind, "Kind", json::codec::EnumOptions{}, {OrdinalKind::ordinal, "ordinal"});

struct OrdinalDefinitionV1 {
  OrdinalKind kind = OrdinalKind::ordinal;  // has a single value, so it never tells two questions apart
  std::string instructions;
  std::vector<OrdinalLevelV1> levels;
  friend bool operator==(const OrdinalDefinitionV1&, const OrdinalDefinitionV1&) = default;
};
NORVANE_JSON_RECORD(OrdinalDefinitionV1, "Wire", json::codec::strict,
                    json::codec::field("kind", &OrdinalDefinitionV1::kind).or_default(),
                    json::codec::field("instructions", &OrdinalDefinitionV1::instructions),
                    json::codec::field("levels", &OrdinalDefinitionV1::levels));

struct CategoryOptionV1 {
  std::string id;
  std::string criterion;
  std::optional<OrdinalDefinitionV1> refinement;
  friend bool operator==(const CategoryOptionV1&, const CategoryOptionV1&) = default;
};
NORVANE_JSON_RECORD(CategoryOptionV1, "CategoryOptionV1", json::codec::strict,
                    json::codec::field("id", &CategoryOptionV1::id),
                    json::codec::field("criterion", &CategoryOptionV1::criterion),
                    json::codec::field("refinement", &CategoryOptionV1::refinement).omit_none());

struct OrdinalDecision {
  std::string instructions;
  std::vector<OrdinalLevelV1> levels;
  friend bool operator==(const OrdinalDecision&, const OrdinalDecision&) = default;
};

struct CategoricalDecision {
  std::string instructions;
  std::vector<CategoryOptionV1> options;
  friend bool operator==(const CategoricalDecision&, const CategoricalDecision&) = default;
};

struct DecisionDefinitionV1 : std::variant<OrdinalDecision, CategoricalDecision> {
  using variant::variant;

  // A stand-alone ordinal question as the ordinal variant.
  static DecisionDefinitionV1 from(OrdinalDefinitionV1 ordinal) {
    return OrdinalDecision{std::move(ordinal.instructions), std::move(ordinal.levels)};
  }
};
NORVANE_JSON_UNION(DecisionDefinitionV1, "DecisionDefinitionV1", json::codec::internally_tagged("kind"),
                   json::codec::fields<OrdinalDecision>(
                       "ordinal", json::codec::field("instructions", &OrdinalDecision::instructions),
                       json::codec::field("levels", &OrdinalDecision::levels)),
                   json::codec::fields<CategoricalDecision>(
                       "categorical", json::codec::field("instructions", &CategoricalDecision::instructions),
                       json::codec::field("options", &CategoricalDecision::options)));

// What a definition must satisfy to serve in a frozen judge protocol. A degree question: instructions not
// blank, exactly the levels "simple" then "complex", neither criterion blank.
bool valid_degree_question(const std::string& instructions, const std::vector<OrdinalLevelV1>& levels);
// A category option: a task category id, a criterion not blank, a refinement (if any) a degree question.
bool valid_category_option(const CategoryOptionV1& option);
// A categorical question: instructions not blank, 2 to 16 options, each a valid option. Whether the option
// ids match the protocol's scopes is the protocol's own check.
bool valid_categorical_question(const CategoricalDecision& question);

}  // namespace norvane_domain::routing
