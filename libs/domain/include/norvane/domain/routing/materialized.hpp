#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"

// The failure of the compiled-plan checks, complete, and the sealed compiled plan, deliberately minimal: a
// compiled plan is held as the stored form it was rebuilt from, because the rebuild's checks (the stored
// groups, candidates and seals) arrive with the compiled-plan model. See routing/stored.hpp.
namespace norvane_domain::routing {

class CompiledPlanError {
 public:
  enum class Kind : std::uint8_t {
    native_protocol,
    schema_unsupported,
    compiler_revision_unsupported,
    identity_invalid,
    fact_reference_invalid,
    request_groups_not_closed,
    duplicate_candidate,
    candidate_not_closed,
    exact_reasoning_invalid,
    ordering_unjustified,
    limits_invalid,
    classifier_invalid,
    strict_free_non_free_attempt,
    canonical_encoding_failed,
    digest_mismatch,
    route_digest_mismatch,
  };

  // Any failure but native_protocol, which carries the judge protocol's own text.
  explicit CompiledPlanError(Kind kind) : kind_(kind) {}
  static CompiledPlanError native_protocol(std::string text) {
    CompiledPlanError error(Kind::native_protocol);
    error.native_protocol_text_ = std::move(text);
    return error;
  }

  Kind kind() const { return kind_; }
  // The text users see; it never names the member that failed.
  std::string display() const;
  // A read of a plan version fails with exactly the displayed text.
  json::JsonError to_read_error() const { return json::JsonError::custom(display()); }

 private:
  Kind kind_;
  std::string native_protocol_text_;
};

struct CompiledAgentPlanV1 {
  json::Value stored;  // the stored form it was built from
};

}  // namespace norvane_domain::routing
