#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Kept apart from the judge protocol itself so that the failure types of plans, which carry it unchanged,
// can hold it without the protocol's records.
namespace norvane_domain::routing {

// The failure of a judge-protocol check. The selection and the protocol itself return the first three; the
// frozen protocol of a compiled plan returns the others and passes these on.
class NativeProtocolError {
 public:
  enum class Kind : std::uint8_t {
    semantic_version_unsupported,
    fixed_bundle_unsupported,
    prior_context_cap_invalid,
    incompatible_state_reference,  // carries the scope name, a dot and the label of the judgment text
    digest_mismatch,
    frozen_content_differs,
    encoding_failed,
  };

  // Any failure but incompatible_state_reference, which carries a text.
  explicit NativeProtocolError(Kind kind) : kind_(kind) {}
  static NativeProtocolError incompatible_state_reference(std::string scope) {
    NativeProtocolError error(Kind::incompatible_state_reference);
    error.scope_ = std::move(scope);
    return error;
  }

  Kind kind() const { return kind_; }
  const std::string& scope() const { return scope_; }
  // The text users see.
  std::string display() const;

  friend bool operator==(const NativeProtocolError&, const NativeProtocolError&) = default;

 private:
  Kind kind_;
  std::string scope_;
};

}  // namespace norvane_domain::routing
