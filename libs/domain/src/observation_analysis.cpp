/*
 * Emits the JSON codec definitions for the analysis query and its view, period, cost and
 * time-input parts, keeping the codec machinery out of the header.
 */
#include "norvane/domain/observation/analysis.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::analysis {
NORVANE_JSON_DEFINE(AnalysisViewV1);
NORVANE_JSON_DEFINE(AnalysisPeriodV1);
NORVANE_JSON_DEFINE(AnalysisCostBasisV1);
NORVANE_JSON_DEFINE(AnalysisCostGroupV1);
NORVANE_JSON_DEFINE(AnalysisTimeInputV1);
NORVANE_JSON_DEFINE(ObservationAnalysisQueryV1);
}  // namespace norvane_domain::observation::analysis
