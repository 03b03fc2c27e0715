/*
 * Expands the JSON codec definition macro for the trust revision, grouping and plan trust query
 * types in one translation unit.
 */
#include "norvane/domain/observation/trust.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::trust {
NORVANE_JSON_DEFINE(TrustRevisionNameV1);
NORVANE_JSON_DEFINE(TrustRevisionV1);
NORVANE_JSON_DEFINE(TrustGroupByV1);
NORVANE_JSON_DEFINE(PlanTrustQueryV1);
NORVANE_JSON_DEFINE(PlanTrustReplayQueryV1);
}  // namespace norvane_domain::observation::trust
