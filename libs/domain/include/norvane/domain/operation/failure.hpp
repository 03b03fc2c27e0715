/*
 * Describes a failed operation as a JSON record that ties a step and a cause, both from fixed
 * sets, to a free-form code and optional context. The two enums travel as the strings paired with
 * them in their tables, so their numeric values do not reach the text.
 */
#pragma once

#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::operation {

enum class OperationStepKind {
  prepare,
  apply_secrets,
  materialize_sources,
  compile_publication,
  apply_agent_artifacts,
  activate,
};
// A step added to the enum needs an entry here too, as this table is what gives it a name in the
// text.
NORVANE_JSON_ENUM(OperationStepKind, "OperationStepKind", json::codec::EnumOptions{},
                  {OperationStepKind::prepare, "prepare"}, {OperationStepKind::apply_secrets, "apply_secrets"},
                  {OperationStepKind::materialize_sources, "materialize_sources"},
                  {OperationStepKind::compile_publication, "compile_publication"},
                  {OperationStepKind::apply_agent_artifacts, "apply_agent_artifacts"},
                  {OperationStepKind::activate, "activate"});

enum class OperationFailureCauseV1 {
  conflict,
  corrupt,
  crypto,
  invalid_data,
  not_found,
  permission_denied,
  unavailable,
  rejected,
};
// These strings are the wire form: an enumerator can be renamed freely, but a changed string no
// longer matches what the other side writes or expects.
NORVANE_JSON_ENUM(OperationFailureCauseV1, "OperationFailureCauseV1", json::codec::EnumOptions{},
                  {OperationFailureCauseV1::conflict, "conflict"}, {OperationFailureCauseV1::corrupt, "corrupt"},
                  {OperationFailureCauseV1::crypto, "crypto"},
                  {OperationFailureCauseV1::invalid_data, "invalid_data"},
                  {OperationFailureCauseV1::not_found, "not_found"},
                  {OperationFailureCauseV1::permission_denied, "permission_denied"},
                  {OperationFailureCauseV1::unavailable, "unavailable"},
                  {OperationFailureCauseV1::rejected, "rejected"});

// Where and why an operation failed, as the daemon reports it. Schema and code are carried unchecked.
struct OperationFailureV1 {
  std::string schema;
  // This default and that of the cause are just the first enumerators, so a default-built record
  // reads as a conflict in prepare until both are set.
  OperationStepKind step = OperationStepKind::prepare;
  std::string code;
  OperationFailureCauseV1 cause = OperationFailureCauseV1::conflict;
  // None and an empty string are different values: they compare unequal, and only none drops the
  // member from the text.
  std::optional<std::string> adapter_context;
  friend bool operator==(const OperationFailureV1&, const OperationFailureV1&) = default;
};
NORVANE_JSON_RECORD(OperationFailureV1, "OperationFailureV1", json::codec::strict,
                    json::codec::field("schema", &OperationFailureV1::schema),
                    json::codec::field("step", &OperationFailureV1::step),
                    json::codec::field("code", &OperationFailureV1::code),
                    json::codec::field("cause", &OperationFailureV1::cause),
                    json::codec::field("adapter_context", &OperationFailureV1::adapter_context)
                        .omit_none()
                        .omissible_at_end());

}  // namespace norvane_domain::operation
