/*
 * Models an error as a variant in which the active alternative is itself the code, so a code that
 * has content carries it in its own type. The enumerators are not stored anywhere here; they serve
 * as template arguments that turn one empty struct into 17 distinct types. The union declaration
 * then ties each alternative to its JSON name. A new code without content therefore needs an
 * enumerator, a variant alternative and a union entry.
 */
#pragma once

#include <variant>

#include "norvane/domain/delegation/dependency_check.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Why a delegated task could not be run. Every code but one is a bare name; a failed dependency check says
// which check failed and why.
namespace norvane_domain::delegation {

enum class DelegationErrorCode {
  invalid_arguments,
  permission_denied,
  deadline_exceeded,
  cancelled,
  busy,
  capacity_exceeded,
  conflict,
  not_found,
  capability_unavailable,
  dependencies_missing,
  dependencies_invalid,
  dependencies_unavailable,
  // The only code without a `CodeOnly` alternative: `NativeDependencyFailureV1` takes its place in
  // the variant, so this error cannot be built without a check and a reason.
  dependency_check_failed,
  resume_unavailable,
  content_unavailable,
  storage_unavailable,
  protocol_failed,
  prompt_failed,
};

// A code without content; the parameter keeps the alternatives apart.
template <DelegationErrorCode Code>
struct CodeOnly {
  // With no members, two values of the same code are always equal. The variant's own comparison
  // tells codes apart by the active alternative, and looks deeper only for a failed dependency
  // check.
  friend bool operator==(const CodeOnly&, const CodeOnly&) = default;
};

// Alternatives stand in the order of the enumerators, with the dependency failure at index 12
// where `dependency_check_failed` has the value 12; busy is 4 in both. The first alternative is
// also the default, so an error nobody has set reads as invalid_arguments, and moving another code
// to the front would change that. Equality is inherited from std::variant, which needs every
// alternative to be comparable; the defaulted comparison of `WorkerExecutionFailureV1` depends on
// it.
struct DelegationErrorV1 : std::variant<CodeOnly<DelegationErrorCode::invalid_arguments>,
                                        CodeOnly<DelegationErrorCode::permission_denied>,
                                        CodeOnly<DelegationErrorCode::deadline_exceeded>,
                                        CodeOnly<DelegationErrorCode::cancelled>,
                                        CodeOnly<DelegationErrorCode::busy>,
                                        CodeOnly<DelegationErrorCode::capacity_exceeded>,
                                        CodeOnly<DelegationErrorCode::conflict>,
                                        CodeOnly<DelegationErrorCode::not_found>,
                                        CodeOnly<DelegationErrorCode::capability_unavailable>,
                                        CodeOnly<DelegationErrorCode::dependencies_missing>,
                                        CodeOnly<DelegationErrorCode::dependencies_invalid>,
                                        CodeOnly<DelegationErrorCode::dependencies_unavailable>,
                                        NativeDependencyFailureV1,
                                        CodeOnly<DelegationErrorCode::resume_unavailable>,
                                        CodeOnly<DelegationErrorCode::content_unavailable>,
                                        CodeOnly<DelegationErrorCode::storage_unavailable>,
                                        CodeOnly<DelegationErrorCode::protocol_failed>,
                                        CodeOnly<DelegationErrorCode::prompt_failed>> {
  using variant::variant;
};
// Only the failed check travels as an object: a unit code given as {"busy": null} is refused.
NORVANE_JSON_UNION(DelegationErrorV1, "DelegationErrorV1", json::codec::externally_tagged_names_only,
    json::codec::unit<CodeOnly<DelegationErrorCode::invalid_arguments>>("invalid_arguments"),
    json::codec::unit<CodeOnly<DelegationErrorCode::permission_denied>>("permission_denied"),
    json::codec::unit<CodeOnly<DelegationErrorCode::deadline_exceeded>>("deadline_exceeded"),
    json::codec::unit<CodeOnly<DelegationErrorCode::cancelled>>("cancelled"),
    json::codec::unit<CodeOnly<DelegationErrorCode::busy>>("busy"),
    json::codec::unit<CodeOnly<DelegationErrorCode::capacity_exceeded>>("capacity_exceeded"),
    json::codec::unit<CodeOnly<DelegationErrorCode::conflict>>("conflict"),
    json::codec::unit<CodeOnly<DelegationErrorCode::not_found>>("not_found"),
    json::codec::unit<CodeOnly<DelegationErrorCode::capability_unavailable>>("capability_unavailable"),
    json::codec::unit<CodeOnly<DelegationErrorCode::dependencies_missing>>("dependencies_missing"),
    json::codec::unit<CodeOnly<DelegationErrorCode::dependencies_invalid>>("dependencies_invalid"),
    json::codec::unit<CodeOnly<DelegationErrorCode::dependencies_unavailable>>("dependencies_unavailable"),
    json::codec::payload<NativeDependencyFailureV1>("dependency_check_failed"),
    json::codec::unit<CodeOnly<DelegationErrorCode::resume_unavailable>>("resume_unavailable"),
    json::codec::unit<CodeOnly<DelegationErrorCode::content_unavailable>>("content_unavailable"),
    json::codec::unit<CodeOnly<DelegationErrorCode::storage_unavailable>>("storage_unavailable"),
    json::codec::unit<CodeOnly<DelegationErrorCode::protocol_failed>>("protocol_failed"),
    json::codec::unit<CodeOnly<DelegationErrorCode::prompt_failed>>("prompt_failed"));

}  // namespace norvane_domain::delegation
