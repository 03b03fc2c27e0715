#pragma once

#include <cstdint>
#include <optional>

#include "norvane/domain/json/codec/declare.hpp"

// Why a call to a decision service failed, as the daemon reports it in a decision-service test result. The
// desktop reads it and passes it on to the front end unchanged.
namespace norvane_domain::observation::decision_failure {

namespace codec = json::codec;
using codec::field;

enum class DecisionFailureKindV1 : std::uint8_t {
  timeout,
  unavailable,
  source_disabled,
  no_usable_credentials,
  authentication_rejected,
  proxy_authentication_rejected,
  rate_limited,
  endpoint_rejected,
  input_rejected,
  context_limit,
  upstream_error,
  invalid_output,
};
NORVANE_JSON_ENUM(DecisionFailureKindV1, "DecisionFailureKindV1", codec::EnumOptions{},
                  {DecisionFailureKindV1::timeout, "timeout"},
                  {DecisionFailureKindV1::unavailable, "unavailable"},
                  {DecisionFailureKindV1::source_disabled, "source_disabled"},
                  {DecisionFailureKindV1::no_usable_credentials, "no_usable_credentials"},
                  {DecisionFailureKindV1::authentication_rejected, "authentication_rejected"},
                  {DecisionFailureKindV1::proxy_authentication_rejected, "proxy_authentication_rejected"},
                  {DecisionFailureKindV1::rate_limited, "rate_limited"},
                  {DecisionFailureKindV1::endpoint_rejected, "endpoint_rejected"},
                  {DecisionFailureKindV1::input_rejected, "input_rejected"},
                  {DecisionFailureKindV1::context_limit, "context_limit"},
                  {DecisionFailureKindV1::upstream_error, "upstream_error"},
                  {DecisionFailureKindV1::invalid_output, "invalid_output"});

struct DecisionFailureV1 {
  DecisionFailureKindV1 kind{};
  std::optional<std::uint16_t> http_status;  // none when the call never got an HTTP answer
  friend bool operator==(const DecisionFailureV1&, const DecisionFailureV1&) = default;
};
NORVANE_JSON_RECORD(DecisionFailureV1, "DecisionFailureV1", codec::strict,
                    field("kind", &DecisionFailureV1::kind),
                    field("http_status", &DecisionFailureV1::http_status).write_null());

}  // namespace norvane_domain::observation::decision_failure
