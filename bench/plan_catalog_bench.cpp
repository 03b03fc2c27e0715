// Reading the plan catalogue from the stand-in resident as a real process: 16,384 plans in 128 pages of
// 128, each page one control call. The desktop reads it for every snapshot and every rename preview, with
// the session held, so the whole read should stay well under 2 s. Reports the median read as "median_ms".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "norvane/client_core/client_access.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "standin_process.hpp"

namespace {

using norvane_client_core::testing::StandinProcess;
using norvane_client_core::testing::TemporaryDirectory;

constexpr std::size_t plan_count = 16'384;

std::string plan_status(std::size_t index) {
  const std::string id = "plan-" + std::to_string(index);
  return R"({"protocol_advice":{"supported":[],"native":[]},"agent_plan_id":")" + id + R"(","desired":)" +
         std::string(norvane_domain::testing::sample_plan_authoring) +
         R"(,"head":{"reference":{"workspace_id":"personal/default","plan_id":")" + id +
         R"(","content_revision":1,"content_digest":"sha256:c"},"head_revision":1,"model_alias":"a",)"
         R"("status":"enabled"},"editable_route_digest":"sha256:e","agent_plan_revision":1,"model_alias":"a",)"
         R"("materialized_route_digest":"sha256:e","publication":{"revision":1,"digest":"sha256:p"},)"
         R"("execution":"ready","revisions":{"target":1}})";
}

void BM_ReadPlanCatalogue(benchmark::State& state) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state.json";
  {
    std::ofstream out(file);
    out << R"({"catalog":{"snapshot_digest":"sha256:bench","plans":[)";
    for (std::size_t index = 0; index < plan_count; ++index) out << (index ? "," : "") << plan_status(index);
    out << "]}}";
  }
  StandinProcess standin({"--state=" + file.string()});
  const norvane_client_core::Client client("norvane-desktop",
                                           norvane_client_core::LocalEndpoint{standin.socket_path()});
  std::vector<double> samples;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto catalog = norvane_client_core::read_agent_plan_catalog(client);
    samples.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (!catalog || catalog->plans.size() != plan_count)
      state.SkipWithError("the catalogue did not read whole");
    benchmark::DoNotOptimize(catalog);
  }
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  if (!samples.empty()) state.counters["median_ms"] = samples[samples.size() / 2];
}
BENCHMARK(BM_ReadPlanCatalogue)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
