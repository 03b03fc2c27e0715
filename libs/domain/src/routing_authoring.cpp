#include "norvane/domain/routing/authoring.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(WorkerPlanV1);
}  // namespace norvane_domain::routing
