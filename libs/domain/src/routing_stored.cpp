#include "norvane/domain/routing/stored.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(StoredConnectorFactsV1);

}  // namespace norvane_domain::routing
