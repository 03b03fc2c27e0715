#include "norvane/domain/routing/stored_capability.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing::stored_capability {

NORVANE_JSON_DEFINE(StoredModelSupportV1);

}  // namespace norvane_domain::routing::stored_capability
