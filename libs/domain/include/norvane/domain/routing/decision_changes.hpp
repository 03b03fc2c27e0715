#pragma once

#include <string_view>

#include "norvane/domain/held_record.hpp"
#include "norvane/domain/json/value.hpp"

// Deliberately minimal: the second- and third-version decision-service changes are carried as the JSON the
// front end sent and written on unchanged. Their records and checks arrive with the decision-service model;
// until then no third-version change passes `validate`, so none is sent unchecked.
namespace norvane_domain::routing {

struct DecisionServiceChangeV2 {
  static constexpr std::string_view record_name = "DecisionServiceChangeV2";
  json::Value value;
};

struct DecisionServiceChangeV3 {
  static constexpr std::string_view record_name = "DecisionServiceChangeV3";
  json::Value value;

  // False until the third-version rules exist: a change that cannot be checked is refused.
  bool validate() const { return false; }
};

}  // namespace norvane_domain::routing

template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::DecisionServiceChangeV2>
    : norvane_domain::HeldRecordCodec<norvane_domain::routing::DecisionServiceChangeV2> {};
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::DecisionServiceChangeV3>
    : norvane_domain::HeldRecordCodec<norvane_domain::routing::DecisionServiceChangeV3> {};
