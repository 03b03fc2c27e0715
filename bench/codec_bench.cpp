// Reading and writing one representative record (about thirty members, a nested tagged union, lists and a
// map) through the record codec, beside the bare parse of the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace bench_shapes {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class State { known, unknown, not_applicable };
NORVANE_JSON_ENUM(State, "State", codec::EnumOptions{}, {State::known, "known"}, {State::unknown, "unknown"},
                  {State::not_applicable, "not_applicable"});

struct Price {
  std::uint64_t input_micros = 0;
  std::uint64_t output_micros = 0;
  std::string currency;
};
NORVANE_JSON_RECORD(Price, "Price", codec::strict, field("input_micros", &Price::input_micros),
                    field("output_micros", &Price::output_micros), field("currency", &Price::currency));

struct Follow {};
struct Fixed {
  std::string model;
  std::optional<std::uint32_t> effort;
  std::vector<std::string> fallbacks;
};
struct Route : std::variant<Follow, Fixed> {
  using variant::variant;
};
NORVANE_JSON_UNION(Route, "Route", codec::internally_tagged("kind"), codec::unit<Follow>("follow"),
                   codec::fields<Fixed>("fixed", field("model", &Fixed::model),
                                        field("effort", &Fixed::effort).omit_none(),
                                        field("fallbacks", &Fixed::fallbacks).or_default()));

struct Model {
  std::string id;
  std::string provider;
  std::string display_name;
  std::optional<std::string> family;
  std::uint64_t revision = 0;
  std::uint64_t context_tokens = 0;
  std::optional<std::uint64_t> output_tokens;
  State tool_use{};
  State vision{};
  State reasoning{};
  State streaming{};
  bool enabled = false;
  bool deprecated = false;
  double quality = 0;
  double latency_ms = 0;
  std::int64_t offset = 0;
  Price price;
  std::optional<Price> cached_price;
  Route route;
  std::vector<std::string> tags;
  std::vector<std::uint64_t> limits;
  std::map<std::string, State> capabilities;
  std::map<std::string, std::string> labels;
  std::optional<std::string> note;
  std::string created_at;
  std::string updated_at;
  std::uint32_t weight = 0;
  std::uint16_t priority = 0;
  std::optional<bool> verified;
  norvane_domain::json::Value metadata;
};
NORVANE_JSON_RECORD(Model, "ModelRecord", codec::strict, field("id", &Model::id), field("provider", &Model::provider),
                    field("display_name", &Model::display_name), field("family", &Model::family).write_null(),
                    field("revision", &Model::revision), field("context_tokens", &Model::context_tokens),
                    field("output_tokens", &Model::output_tokens).write_null(), field("tool_use", &Model::tool_use),
                    field("vision", &Model::vision), field("reasoning", &Model::reasoning),
                    field("streaming", &Model::streaming), field("enabled", &Model::enabled),
                    field("deprecated", &Model::deprecated), field("quality", &Model::quality),
                    field("latency_ms", &Model::latency_ms), field("offset", &Model::offset),
                    field("price", &Model::price), field("cached_price", &Model::cached_price).omit_none(),
                    field("route", &Model::route), field("tags", &Model::tags),
                    field("limits", &Model::limits), field("capabilities", &Model::capabilities),
                    field("labels", &Model::labels).or_default(), field("note", &Model::note).omit_none(),
                    field("created_at", &Model::created_at), field("updated_at", &Model::updated_at),
                    field("weight", &Model::weight), field("priority", &Model::priority),
                    field("verified", &Model::verified).write_null(), field("metadata", &Model::metadata));

}  // namespace bench_shapes

namespace {

using namespace norvane_domain;
namespace codec = json::codec;

const std::string& record_text() {
  static const std::string text = R"({"id":"model-0042","provider":"northwind","display_name":"Northwind Large 2",)"
      R"("family":"large","revision":184467,"context_tokens":200000,"output_tokens":64000,"tool_use":"known",)"
      R"("vision":"unknown","reasoning":"known","streaming":"not_applicable","enabled":true,"deprecated":false,)"
      R"("quality":0.8125,"latency_ms":412.5,"offset":-17,"price":{"input_micros":3000000,"output_micros":15000000,)"
      R"("currency":"USD"},"cached_price":{"input_micros":300000,"output_micros":0,"currency":"USD"},)"
      R"("route":{"kind":"fixed","model":"northwind/large-2","effort":3,"fallbacks":["m1","m2","m3"]},)"
      R"("tags":["chat","code","long-context"],"limits":[1,2,3,4,5],"capabilities":{"json":"known",)"
      R"("tools":"known","vision":"unknown"},"labels":{"tier":"gold","region":"eu-west"},"note":"line \"one\"",)"
      R"("created_at":"2026-01-02T03:04:05Z","updated_at":"2026-11-12T13:14:15Z","weight":70,"priority":3,)"
      R"("verified":null,"metadata":{"source":"feed","sequence":7,"flags":[true,false]}})";
  return text;
}

void BM_BareParse(benchmark::State& state) {
  const auto& text = record_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BareParseDocument(benchmark::State& state) {
  const auto& text = record_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse_document(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadFromText(benchmark::State& state) {
  const auto& text = record_text();
  if (!codec::from_text<bench_shapes::Model>(text)) state.SkipWithError("record does not read");
  for (auto _ : state) benchmark::DoNotOptimize(codec::from_text<bench_shapes::Model>(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadFromValue(benchmark::State& state) {
  const auto value = *json::parse(record_text());
  for (auto _ : state) benchmark::DoNotOptimize(codec::from_value<bench_shapes::Model>(value));
}

void BM_WriteCompact(benchmark::State& state) {
  const auto record = *codec::from_text<bench_shapes::Model>(record_text());
  std::string out;
  for (auto _ : state) {
    out.clear();
    codec::write_compact(record, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_WriteValue(benchmark::State& state) {
  const auto record = *codec::from_text<bench_shapes::Model>(record_text());
  for (auto _ : state) benchmark::DoNotOptimize(codec::to_value(record));
}

}  // namespace

BENCHMARK(BM_BareParse);
BENCHMARK(BM_BareParseDocument);
BENCHMARK(BM_ReadFromText);
BENCHMARK(BM_ReadFromValue);
BENCHMARK(BM_WriteCompact);
BENCHMARK(BM_WriteValue);

namespace bench_shapes {
NORVANE_JSON_DEFINE(State);
NORVANE_JSON_DEFINE(Price);
NORVANE_JSON_DEFINE(Route);
NORVANE_JSON_DEFINE(Model);
}  // namespace bench_shapes
