#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the second- and third-version decision-service changes are carried as the JSON the
// front end sent and written on unchanged. Their records and checks arrive with the decision-service model;
// until then no third-version change passes `validate`, so none is sent unchecked.
namespace norvane_domain::routing {

NORVANE_HELD_RECORD(DecisionServiceChangeV2, object_or_array);

struct DecisionServiceChangeV3 : json::codec::HeldRecord {
  static constexpr std::string_view record_name = "DecisionServiceChangeV3";
  static constexpr json::codec::HeldForm form = json::codec::HeldForm::object_or_array;

  // False until the third-version rules exist: a change that cannot be checked is refused.
  bool validate() const { return false; }
};

}  // namespace norvane_domain::routing
