#pragma once

#include <string_view>

#include "norvane/domain/held_record.hpp"
#include "norvane/domain/json/value.hpp"

// Deliberately minimal: advice on an agent's protocol support ("supported", "native"), carried as the JSON it
// came in until the judge protocol arrives.
namespace norvane_domain::judgment {

struct AgentProtocolAdviceV1 {
  static constexpr std::string_view record_name = "AgentProtocolAdviceV1";
  json::Value value = json::Object();
  friend bool operator==(const AgentProtocolAdviceV1& a, const AgentProtocolAdviceV1& b) {
    return json::equal(a.value, b.value);
  }
};

}  // namespace norvane_domain::judgment

template <>
struct norvane_domain::json::codec::Codec<norvane_domain::judgment::AgentProtocolAdviceV1>
    : norvane_domain::HeldRecordCodec<norvane_domain::judgment::AgentProtocolAdviceV1> {};
