#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// The analyses of recorded observations the desktop can ask for. Only the choice of analysis is modelled so
// far; the analysis query travels whole inside the observation read request.
namespace norvane_domain::observation::analysis {

namespace codec = json::codec;

enum class AnalysisViewV1 : unsigned char {
  conversations,
  conversation,
  routing,
  switches,
  cost_ranking,
  savings_summary,
};
NORVANE_JSON_ENUM(AnalysisViewV1, "AnalysisViewV1", codec::EnumOptions{},
                  {AnalysisViewV1::conversations, "conversations"}, {AnalysisViewV1::conversation, "conversation"},
                  {AnalysisViewV1::routing, "routing"}, {AnalysisViewV1::switches, "switches"},
                  {AnalysisViewV1::cost_ranking, "cost_ranking"},
                  {AnalysisViewV1::savings_summary, "savings_summary"});

}  // namespace norvane_domain::observation::analysis
