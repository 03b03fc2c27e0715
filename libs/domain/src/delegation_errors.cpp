/*
 * Applies NORVANE_JSON_DEFINE to the delegation error, placing its JSON codec code here.
 */
#include "norvane/domain/delegation/errors.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::delegation {
NORVANE_JSON_DEFINE(DelegationErrorV1);
}  // namespace norvane_domain::delegation
