#pragma once

#include <string_view>

#include "norvane/domain/held_record.hpp"
#include "norvane/domain/json/value.hpp"

// Deliberately minimal: the observation records that travel as a reply's data, carried as the JSON they came
// in until the observation queries and analysis arrive.
namespace norvane_domain::observation {

// The observation store's capacity.
struct ObservationCapacityStatusV1 {
  static constexpr std::string_view record_name = "ObservationCapacityStatusV1";
  json::Value value = json::Object();
  friend bool operator==(const ObservationCapacityStatusV1& a, const ObservationCapacityStatusV1& b) {
    return json::equal(a.value, b.value);
  }
};

// The outcome of a session deletion.
struct SessionDeletionOutcomeV2 {
  static constexpr std::string_view record_name = "SessionDeletionOutcomeV2";
  json::Value value = json::Object();
  friend bool operator==(const SessionDeletionOutcomeV2& a, const SessionDeletionOutcomeV2& b) {
    return json::equal(a.value, b.value);
  }
};

}  // namespace norvane_domain::observation

template <>
struct norvane_domain::json::codec::Codec<norvane_domain::observation::ObservationCapacityStatusV1>
    : norvane_domain::HeldRecordCodec<norvane_domain::observation::ObservationCapacityStatusV1> {};
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::observation::SessionDeletionOutcomeV2>
    : norvane_domain::HeldRecordCodec<norvane_domain::observation::SessionDeletionOutcomeV2> {};
