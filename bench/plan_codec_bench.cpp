// Reading a plan version's compiled member from reply text: the parse, the stored plan's reader and the
// whole rebuild (candidates built, route digest, validation, seal), for a typical plan and for the largest
// plan the limits allow.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/stored_plan.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

namespace {

namespace codec = norvane_domain::json::codec;
namespace routing = norvane_domain::routing;

void read_compiled(benchmark::State& state, const routing::StoredPlanV1& stored) {
  const std::string text = codec::to_compact(stored);
  for (auto _ : state) {
    auto compiled = codec::from_text<routing::CompiledAgentPlanV1>(text);
    if (!compiled) state.SkipWithError(compiled.error().message.c_str());
    benchmark::DoNotOptimize(compiled);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Two groups of four candidates: a classified plan as users make them.
void BM_PlanCodecTypical(benchmark::State& state) {
  read_compiled(state, norvane_domain::testing::stored_classified_plan(4));
}
BENCHMARK(BM_PlanCodecTypical)->Unit(benchmark::kMicrosecond);

// 32 groups of 128 candidates: sixteen branches, each with its group and its primary group, all full.
void BM_PlanCodecLargest(benchmark::State& state) {
  read_compiled(state, norvane_domain::testing::stored_branches_plan(16, 128));
}
BENCHMARK(BM_PlanCodecLargest)->Unit(benchmark::kMillisecond);

}  // namespace
