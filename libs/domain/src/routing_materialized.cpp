#include "norvane/domain/routing/materialized.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(MaterializedGroupId);
NORVANE_JSON_DEFINE(MaterializedBranchV1);

}  // namespace norvane_domain::routing
