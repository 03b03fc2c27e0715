/*
 * Binds two enumerations to their JSON names and joins them in a small record, so that a failure
 * travels as a pair of names rather than as free text. The record is the one alternative with
 * content in `DelegationErrorV1`, which lists it under the name "dependency_check_failed".
 */
#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// Which check of a worker's native dependencies failed, and why.
namespace norvane_domain::delegation {

enum class NativeDependencyCheckV1 {
  claude_version,
  claude_host_managed_provider,
  open_code_database,
  open_code_configuration,
  pi_package,
  pi_node_version,
  pi_sdk,
};
// The quoted texts are the JSON form: an enumerator can be renamed freely, but changing its text
// changes what is exchanged with the daemon.
NORVANE_JSON_ENUM(NativeDependencyCheckV1, "NativeDependencyCheckV1", json::codec::strings_only,
                  {NativeDependencyCheckV1::claude_version, "claude_version"},
                  {NativeDependencyCheckV1::claude_host_managed_provider, "claude_host_managed_provider"},
                  {NativeDependencyCheckV1::open_code_database, "open_code_database"},
                  {NativeDependencyCheckV1::open_code_configuration, "open_code_configuration"},
                  {NativeDependencyCheckV1::pi_package, "pi_package"},
                  {NativeDependencyCheckV1::pi_node_version, "pi_node_version"},
                  {NativeDependencyCheckV1::pi_sdk, "pi_sdk"});

// Independent of the check: the types allow all 49 pairings of seven checks with seven reasons.
enum class NativeDependencyFailureReasonV1 {
  unavailable,
  timeout,
  process_failed,
  cleanup_failed,
  invalid_output,
  unsupported,
  configuration_conflict,
};
NORVANE_JSON_ENUM(NativeDependencyFailureReasonV1, "NativeDependencyFailureReasonV1", json::codec::strings_only,
                  {NativeDependencyFailureReasonV1::unavailable, "unavailable"},
                  {NativeDependencyFailureReasonV1::timeout, "timeout"},
                  {NativeDependencyFailureReasonV1::process_failed, "process_failed"},
                  {NativeDependencyFailureReasonV1::cleanup_failed, "cleanup_failed"},
                  {NativeDependencyFailureReasonV1::invalid_output, "invalid_output"},
                  {NativeDependencyFailureReasonV1::unsupported, "unsupported"},
                  {NativeDependencyFailureReasonV1::configuration_conflict, "configuration_conflict"});

// Newer daemons may say more about a failure; members this desktop does not know are skipped.
struct NativeDependencyFailureV1 {
  // A default-made record already names a real failure (claude_version, unavailable); no value
  // stands for "not set".
  NativeDependencyCheckV1 check = NativeDependencyCheckV1::claude_version;
  NativeDependencyFailureReasonV1 reason = NativeDependencyFailureReasonV1::unavailable;
  friend bool operator==(const NativeDependencyFailureV1&, const NativeDependencyFailureV1&) = default;
};
// Skipping concerns extra members only and does not keep them: {"check": "pi_sdk", "reason":
// "timeout", "detail": 1} yields pi_sdk and timeout, and writing it back gives just those two.
NORVANE_JSON_RECORD(NativeDependencyFailureV1, "NativeDependencyFailureV1",
                    json::codec::RecordOptions{.unknown = json::codec::Unknown::skip, .positional = false},
                    json::codec::field("check", &NativeDependencyFailureV1::check),
                    json::codec::field("reason", &NativeDependencyFailureV1::reason));

}  // namespace norvane_domain::delegation
