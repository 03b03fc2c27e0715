#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

// Deliberately minimal: the third-version decision-service change is carried as the JSON the front end sent
// and written on unchanged. Its record and checks arrive with the third-version service; until then no
// such change passes `validate`, so none is sent unchecked.
namespace norvane_domain::routing {

struct DecisionServiceChangeV3 : json::codec::HeldRecord {
  static constexpr std::string_view record_name = "DecisionServiceChangeV3";
  static constexpr json::codec::HeldForm form = json::codec::HeldForm::object_or_array;

  // False until the third-version rules exist: a change that cannot be checked is refused.
  bool validate() const { return false; }
};

}  // namespace norvane_domain::routing
