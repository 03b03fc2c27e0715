/*
 * Applies NORVANE_JSON_DEFINE to the dependency check and its failure types, placing their JSON
 * codec code here.
 */
#include "norvane/domain/delegation/dependency_check.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(NativeDependencyCheckV1);
NORVANE_JSON_DEFINE(NativeDependencyFailureReasonV1);
NORVANE_JSON_DEFINE(NativeDependencyFailureV1);
}  // namespace norvane_domain::delegation
