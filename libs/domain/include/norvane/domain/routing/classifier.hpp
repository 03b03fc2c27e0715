#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::routing {

// The header that authenticates calls to a classifier's or a decision service's endpoint. The secret stays
// in the store: only its reference travels, so the record can be logged and shown without leaking it.
struct ClassifierAuthHeaderV1 {
  std::string name;
  std::string value_secret_ref;
  friend bool operator==(const ClassifierAuthHeaderV1&, const ClassifierAuthHeaderV1&) = default;
};
NORVANE_JSON_RECORD(ClassifierAuthHeaderV1, "ClassifierAuthHeaderV1", json::codec::strict,
                    json::codec::field("name", &ClassifierAuthHeaderV1::name),
                    json::codec::field("value_secret_ref", &ClassifierAuthHeaderV1::value_secret_ref));

// Free text a person reads or types (names, providers, models, endpoints): not empty, no Unicode White_Space
// at either end, at most `max` characters counted as scalar values, no C0 or C1 control anywhere. The text
// is judged as it stands, never trimmed. Text that is not UTF-8 is refused.
bool valid_bounded_text(std::string_view text, std::uint64_t max);

// Whether a decision service or classifier endpoint can be called as configured: the endpoint is bounded
// text of 2,048 characters (never parsed as a URL here), the time-out lies in 1 ms to one hour, and a
// header, when given, has an HTTP token name the transport does not own itself and a well-formed secret
// reference.
bool valid_classifier_transport(std::string_view endpoint, std::uint64_t timeout_ms,
                                const std::optional<ClassifierAuthHeaderV1>& header);

}  // namespace norvane_domain::routing
