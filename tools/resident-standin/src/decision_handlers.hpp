#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The decision-service saves and the classifier: "ApplyDecisionService", "ApplyDecisionServiceV2",
// "ApplyDecisionServiceV3" and "ApplyClassifierHeaderSecret" each preview and apply under the one name. A
// payload with an "idempotency_key" is the apply, recorded as an operation and answered with its result
// (faults as "change_faults" scripts them, see change_handlers.hpp); one with a "spec" is the preview, which
// answers that spec as normalized, its canonical digest as the change digest and the expected revisions
//   "decision_preview": {"expected_revisions": value, "blockers": [{"code", "details_schema"}, ...]}
// sets (default {"target":1} and no blockers). "TestClassifierDecision" is refused without a grant (one for
// another payload is refused before it arrives here) and answers its reply data file.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& decision_handlers();

}  // namespace norvane_standin
