#include "norvane/product_session/plan_apply.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::session {
NORVANE_JSON_DEFINE(NativePlanApply);
}  // namespace norvane_product_session::session
