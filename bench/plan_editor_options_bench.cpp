// The plan editor asks for its options again shortly after every edit, so the desktop's share of that
// round trip (reading the reply data and writing it back for the page) must stay small for a large
// catalogue: here an answer with 1,000 candidates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "norvane/application_api/plan_authoring/editor_options.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace {

namespace json = norvane_domain::json;
using norvane_application_api::plan_authoring::PlanEditorOptionsV1;

// Builds the reply text on the first call and hands out the same string from then on. Each
// benchmark makes that first call before its loop, so the building is not timed.
const std::string& options_with_many_candidates() {
  static const std::string text = [] {
    std::string candidates;
    for (int i = 0; i < 1000; ++i) {
      const std::string id = std::to_string(i);
      // A comma goes before each entry but the first, as JSON allows none after the last. For i =
      // 7 the entry is bound as source-7/model-7 and shown as Model 7.
      if (i > 0) candidates += ",";
      candidates += R"({"binding_id":"source-)" + id + R"(/model-)" + id + R"(","model_configuration_id":"model-)" + id +
                    R"(","display_name":"Model )" + id +
                    R"(","reasoning":{"kind":"discrete","parameter":"effort","profiles":["low","medium","high"],)"
                    R"("default_profile":"medium"},"billing_class":"paid","routable":true,)"
                    R"("ingress_protocols":["responses","messages"],"native_ingress_protocols":["responses"]})";
    }
    // The members around the candidates are fixed. The codex issue points at source-1/model-1,
    // which the loop made for i = 1; the unavailable candidate comes on top of the 1,000.
    return R"({"unavailable_candidate_count":1,"unavailable_candidates":[{"binding_id":"off","display_name":"Off",)"
           R"("reason":"source_not_ready"}],"claude_capabilities":{"state":"available","context_window":180000,)"
           R"("plan_window":200000},"context_window":{"maximum_tokens":200000,"default_tokens":128000},)"
           R"("suggested_alias":"mix","candidates":[)" +
           candidates +
           R"(],"free_suggestions":null,"ratings":null,"codex_capabilities":{"state":"unavailable","issues":)"
           R"([{"kind":"context_window","binding_id":"source-1/model-1"}]},"dsh_capabilities":{"state":"available",)"
           R"("protocol":"responses","context_window":128000,"max_output_tokens":8192},"revisions":{"target":1}})";
  }();
  return text;
}

// What the command does with a reply's data: read the value, then write compact text for the page.
void BM_PlanEditorOptionsReadAndWriteBack(benchmark::State& state) {
  const auto data = json::parse(options_with_many_candidates());
  // One untimed read checks the data first. After SkipWithError the loop does not run, so the loop
  // can dereference its own result without a check.
  if (!data || !json::codec::from_value<PlanEditorOptionsV1>(*data)) state.SkipWithError("options do not read");
  for (auto _ : state) {
    // The options live for one pass, so the figure includes building and destroying them as well
    // as writing the text.
    auto options = json::codec::from_value<PlanEditorOptionsV1>(*data);
    benchmark::DoNotOptimize(json::codec::to_compact(*options));
  }
}

void BM_PlanEditorOptionsRead(benchmark::State& state) {
  // Parsed once before the loop, so the figure covers the step from JSON value to typed options
  // and leaves the text parser out.
  const auto data = json::parse(options_with_many_candidates());
  if (!data) state.SkipWithError("options do not parse");
  for (auto _ : state) benchmark::DoNotOptimize(json::codec::from_value<PlanEditorOptionsV1>(*data));
}

void BM_PlanEditorOptionsWrite(benchmark::State& state) {
  const auto options = json::codec::from_value<PlanEditorOptionsV1>(*json::parse(options_with_many_candidates()));
  if (!options) state.SkipWithError("options do not read");
  // Writes the same options on each pass; reading them is not timed.
  for (auto _ : state) benchmark::DoNotOptimize(json::codec::to_compact(*options));
  // The byte rate counts the length of the generated reply text once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * options_with_many_candidates().size()));
}

}  // namespace

BENCHMARK(BM_PlanEditorOptionsReadAndWriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanEditorOptionsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanEditorOptionsWrite)->Unit(benchmark::kMillisecond);
