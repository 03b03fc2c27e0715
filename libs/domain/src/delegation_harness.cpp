/*
 * Applies NORVANE_JSON_DEFINE to the harness and permission policy types, placing their JSON codec
 * code here.
 */
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(WorkerHarnessV1);
NORVANE_JSON_DEFINE(WorkerPermissionPolicyV1);
}  // namespace norvane_domain::delegation
