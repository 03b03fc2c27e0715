#include "norvane/domain/observation/analysis.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::analysis {
NORVANE_JSON_DEFINE(AnalysisViewV1);
}  // namespace norvane_domain::observation::analysis
