/*
 * Applies NORVANE_JSON_DEFINE to ClientEmptyRequestV1 inside that type's own namespace.
 */
#include "norvane/client_core/typed_call.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_client_core {
NORVANE_JSON_DEFINE(ClientEmptyRequestV1);
}  // namespace norvane_client_core
