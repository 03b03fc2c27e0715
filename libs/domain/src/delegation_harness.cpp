#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(WorkerHarnessV1);
}  // namespace norvane_domain::delegation
