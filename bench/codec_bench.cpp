// Reading and writing one representative record (about thirty members, a nested tagged union, lists and a
// map) through the record codec, beside the bare parse of the same bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/compute/model_metadata_catalog.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/authoring.hpp"

namespace bench_shapes {

namespace codec = norvane_domain::json::codec;
using codec::field;

// The record text uses all three states. A State{} member starts as known, the first enumerator,
// so a default-built Model says known where nothing has been read.
enum class State { known, unknown, not_applicable };
NORVANE_JSON_ENUM(State, "State", codec::EnumOptions{}, {State::known, "known"}, {State::unknown, "unknown"},
                  {State::not_applicable, "not_applicable"});

// Model holds this twice, once as a required price and once inside an optional, so the nested
// record is read and written on both paths. The sample text gives both.
struct Price {
  std::uint64_t input_micros = 0;
  std::uint64_t output_micros = 0;
  std::string currency;
};
NORVANE_JSON_RECORD(Price, "Price", codec::strict, field("input_micros", &Price::input_micros),
                    field("output_micros", &Price::output_micros), field("currency", &Price::currency));

// Carries no data: its tag alone tells it apart. As the first alternative of Route it is also what
// a default-built Route holds.
struct Follow {};
struct Fixed {
  std::string model;
  std::optional<std::uint32_t> effort;
  std::vector<std::string> fallbacks;
};
// A type of its own rather than an alias of std::variant, so the codec's declaration below belongs
// to Route alone. The inherited constructors let a Follow or a Fixed be turned into a Route
// directly.
struct Route : std::variant<Follow, Fixed> {
  using variant::variant;
};
// The tag lies beside the alternative's own members, not around them: the sample reads
// {"kind":"fixed","model":...,"effort":3,"fallbacks":[...]}. It gives both effort and fallbacks,
// so reading it needs neither the absent effort nor the default list.
NORVANE_JSON_UNION(Route, "Route", codec::internally_tagged("kind"), codec::unit<Follow>("follow"),
                   codec::fields<Fixed>("fixed", field("model", &Fixed::model),
                                        field("effort", &Fixed::effort).omit_none(),
                                        field("fallbacks", &Fixed::fallbacks).or_default()));

// The members mix strings, integers of several widths, doubles, booleans, optionals, lists and
// maps, so that no single kind of value decides the timing. Changing a member changes the work
// measured, and figures taken before and after no longer compare.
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
  // A std::map keeps its keys sorted whatever order the text has: the sample names the label tier
  // before region, but the map holds region first. Written output therefore need not repeat the
  // input's order.
  std::map<std::string, State> capabilities;
  std::map<std::string, std::string> labels;
  std::optional<std::string> note;
  std::string created_at;
  std::string updated_at;
  std::uint32_t weight = 0;
  std::uint16_t priority = 0;
  std::optional<bool> verified;
  // Has no fixed shape, so the reader must keep a general JSON tree here; in the sample it is an
  // object with a string, a number and a list of booleans.
  norvane_domain::json::Value metadata;
};
// The codec knows only the members listed here, so a member added to the struct must be added here
// too, and to record_text when reading requires it. Empty optionals are declared in two ways,
// write_null for family, output_tokens and verified, omit_none for cached_price and note; in the
// sample only verified is null.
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

// Built on the first call and shared by reference afterwards, so the benchmarks of this record
// work on the same bytes and none of them times a copy.
const std::string& record_text() {
  // Adjacent raw literals join with nothing between them, so the comma between members must stand
  // inside a piece. Backslashes stay as typed: the note really holds the JSON escape \" and makes
  // the reader decode it. The doubles 0.8125 and 412.5 have exact binary forms.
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

// The floor for BM_ReadFromText: the same bytes turned into a general tree with no record built.
// The tree is a temporary, so freeing it counts in the time as well.
void BM_BareParse(benchmark::State& state) {
  const auto& text = record_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  // After the loop iterations() is the number of rounds run; times the text's length it gives the
  // bytes behind the reported throughput. The product is unsigned because size() is, hence the
  // cast to the signed type the library takes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Same text and same loop as BM_BareParse, so the difference between the two is that of the two
// parse functions.
void BM_BareParseDocument(benchmark::State& state) {
  const auto& text = record_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse_document(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadFromText(benchmark::State& state) {
  const auto& text = record_text();
  // One read is checked before timing, since the loop looks at no result and would otherwise time
  // a failing read as if it were a good one. After SkipWithError the loop does not run.
  if (!codec::from_text<bench_shapes::Model>(text)) state.SkipWithError("record does not read");
  for (auto _ : state) benchmark::DoNotOptimize(codec::from_text<bench_shapes::Model>(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadFromValue(benchmark::State& state) {
  // Parsed once outside the loop, so only the step from tree to record is timed. No byte rate is
  // reported, as the loop reads no text.
  const auto value = *json::parse(record_text());
  for (auto _ : state) benchmark::DoNotOptimize(codec::from_value<bench_shapes::Model>(value));
}

void BM_WriteCompact(benchmark::State& state) {
  const auto record = *codec::from_text<bench_shapes::Model>(record_text());
  // One buffer serves all rounds: clear() empties it but keeps its memory, so after the first
  // round the figure is mostly writing, not allocation.
  std::string out;
  for (auto _ : state) {
    out.clear();
    codec::write_compact(record, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Here the bytes are those written, not those of record_text: out still holds the last record
  // when the loop ends.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// Builds a JSON tree from the record and stops before any text, the reverse of BM_ReadFromValue.
void BM_WriteValue(benchmark::State& state) {
  const auto record = *codec::from_text<bench_shapes::Model>(record_text());
  for (auto _ : state) benchmark::DoNotOptimize(codec::to_value(record));
}


// A large catalogue as the daemon sends it: 200 providers with one access product and one evidence source
// each, and 2,000 models, each with a canonical model, an endpoint binding and a model record.
const std::string& catalog_text() {
  // The lambda runs once, on the first call. Both catalogue benchmarks fetch the text before their
  // loops, so building it is not timed.
  static const std::string text = [] {
    std::string sources, products, canonical, bindings, providers, models;
    // Puts a comma before an item only when the list already has one: "a" then "b" gives "a,b".
    // The lists can then go straight between brackets with no trailing comma.
    auto add = [](std::string& list, const std::string& item) {
      if (!list.empty()) list += ',';
      list += item;
    };
    // The lists refer to each other by keys derived from p. For p = 7 the source is s-provider-7,
    // the interface i-provider-7, and the product and provider record are both provider-7. A
    // prefix changed in one list must change wherever that key is referred to.
    for (int p = 0; p < 200; ++p) {
      const std::string key = "provider-" + std::to_string(p);
      add(sources, R"({"source_key":"s-)" + key + R"(","authority":"maker","source_kind":"docs",)"
                   R"("locator":"https://)" + key + R"(.test/docs","collected_on":"2026-01-02",)"
                   R"("bytes_digest":"sha256:00","digest_state":"verified"})");
      add(products, R"({"product_key":")" + key + R"(","provider":")" + key + R"(","product":"API",)"
                    R"("product_kind":"api","region_scope":"global","billing":"metered","restriction":"",)"
                    R"("credential":"api_key","interfaces":[{"interface_key":"i-)" + key +
                    R"(","protocol":"openai-chat","base_url":"https://)" + key + R"(.test/v1",)"
                    R"("base_url_template":null,"request_path":"/chat/completions","request_path_template":null}],)"
                    R"("documented_upstream_model_ids":[],"quota_facts":[],"evidence_refs":["s-)" + key +
                    R"("],"disposition":[]})");
      add(providers, R"({"provider_record_key":")" + key + R"(","provenance_refs":[{"kind":"evidence-source",)"
                     R"("source_key":"s-)" + key + R"("}],"provider_id":")" + key + R"(","display_name":"Maker",)"
                     R"("description_candidates":["Models"],"aliases":[],"base_url_candidates":["https://)" + key +
                     R"(.test/v1"],"protocol_candidates":["chat_completions"],"unsupported_api_styles":[],)"
                     R"("unsupported_transport_locators":[],"authentication_candidates":["api_key"],)"
                     R"("environment_variable_names":["MAKER_API_KEY"],"default_model_ids":[],"discovery_modes":[],)"
                     R"("models_url_candidates":[],"signup_url_candidates":[],"metadata_completeness":)"
                     R"({"authentication":"complete","discovery":"partial","endpoint":"complete",)"
                     R"("identity":"complete"},"usable_for":["provider-directory"]})");
      for (int m = 0; m < 10; ++m) {
        // Holds the provider's key so that it is unique in the whole catalogue:
        // provider-7-model-3. A bare model-3 would occur 200 times.
        const std::string model = key + "-model-" + std::to_string(m);
        add(canonical, R"({"model_key":")" + model + R"(","publisher":")" + key + R"(","display_name":"Model",)"
                       R"("canonical_identity":")" + model + R"(","upstream_ids":[")" + model + R"("],)"
                       R"("upstream_id_state":null,"context_tokens":{"state":"known","value":200000},)"
                       R"("context_variants":[],"max_input_tokens":null,"max_output_tokens":{"state":"known",)"
                       R"("value":8192},"max_output_scope":null,"max_output_note":null,"modalities":)"
                       R"({"image_input":"supported","text":"supported"},"capabilities":{"streaming":"supported",)"
                       R"("tool":"conditional"},"reasoning":{"kind":"discrete","profiles":["low","high"],)"
                       R"("default":"high","note":null},"identity_stability":"stable","lifecycle":"active",)"
                       R"("source_stability_note":"","evidence_refs":["s-)" + key + R"("],"data_note":null})");
        // Ties the other lists together: it names the product, the canonical model and the
        // product's one interface, and overrides the model's output limit of 8192 with 16384.
        add(bindings, R"({"binding_key":"b-)" + model + R"(","product_key":")" + key + R"(","model_key":")" +
                      model + R"(","upstream_model_id":")" + model + R"(","upstream_identity_role":null,)"
                      R"("lifecycle":"active","replaced_by_upstream_id":null,"interface_candidates":["i-)" + key +
                      R"("],"availability":{"state":"available","condition":"always"},)"
                      R"("protocol_qualification":"native","capability_overrides":{"max_output_tokens":16384},)"
                      R"("evidence_refs":["s-)" + key + R"("]})");
        add(models, R"({"model_record_key":"r-)" + model + R"(","provider_record_key":")" + key +
                    R"(","provenance_refs":[{"kind":"evidence-source","source_key":"s-)" + key + R"("}],)"
                    R"("provider_id":")" + key + R"(","upstream_model_id":")" + model + R"(","display_name":"Model",)"
                    R"("context_tokens":{"state":"known","value":200000},"max_output_tokens":{"state":"known",)"
                    R"("value":8192},"input_modalities":["text","image"],"capability_hints":{"reasoning":"supported",)"
                    R"("streaming":"supported","tool":"supported","vision":"supported"},"reasoning_rendering_hints":)"
                    R"({"reasoning_effort_maps":[],"supported_reasoning_efforts":["low","high"],)"
                    R"("thinking_level_maps":[]},"cost_hints":[],"lifecycle":"active","status_candidates":[],)"
                    R"("replacement_upstream_ids":[],"roles":["chat"],"normalized_model_matches":[],)"
                    R"("metadata_completeness":{"capabilities":"complete","cost":"missing","identity":"complete",)"
                    R"("lifecycle":"complete","limits":"complete","modalities":"complete",)"
                    R"("reasoning_rendering":"partial"},"usable_for":["model-directory"],)"
                    R"("execution_fit":{"state":"native_text_representable","reason":""},)"
                    R"("cost_hint_state":"not_recorded"})");
      }
    }
    return R"({"schema":"metadata-catalog-v1","as_of":"2026-01-02","source_catalog_digest":"sha256:ab",)"
           R"("evidence_sources":[)" + sources + R"(],"client_runs":[],"access_products":[)" + products +
           R"(],"canonical_models":[)" + canonical + R"(],"endpoint_bindings":[)" + bindings +
           R"(],"dynamic_routes":[],"inference_rules":[],"provider_records":[)" + providers +
           R"(],"model_records":[)" + models + "]}";
  }();
  return text;
}

void BM_CatalogBareParse(benchmark::State& state) {
  const auto& text = catalog_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CatalogReadFromText(benchmark::State& state) {
  using compute::model_metadata::ModelMetadataCatalogV1;
  const auto& text = catalog_text();
  // The text is put together by hand while the type lives elsewhere, so this check reports it when
  // the two no longer agree, instead of letting the loop time a failed read.
  if (!codec::from_text<ModelMetadataCatalogV1>(text)) state.SkipWithError("catalogue does not read");
  for (auto _ : state) benchmark::DoNotOptimize(codec::from_text<ModelMetadataCatalogV1>(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The draft check of a plan editor state whose compact text is exactly at the bound (262,144 bytes): full
// candidate lists, and one long judgment text making up the rest.
void BM_PlanEditorDraftCheckAtBound(benchmark::State& state) {
  routing::PlanEditorStateV2 editor;
  editor.schema = routing::plan_editor_schema;
  editor.display_name = "Plan";
  editor.smart.judgment = routing::JudgmentSettingsV1::standard();
  for (int i = 0; i < 128; ++i) {
    routing::strategy::CandidateSelectionV1 candidate;
    // The index keeps the 128 identifiers distinct; they are 201 to 203 characters long, 25,874 in
    // all.
    candidate.binding_id = std::string(200, 'f') + std::to_string(i);
    editor.free.candidates.push_back(std::move(candidate));
  }
  // Emptied before measuring, so that base is the size of everything except this text. Were the
  // standard instructions still there, they would be counted and then replaced, and the state
  // would end below the bound.
  editor.smart.judgment.degree.instructions.clear();
  const std::size_t base = codec::to_compact(editor).size();
  // The letter i needs no escape, so one letter adds one byte: a base of 30,000 would take 232,144
  // letters. base must not exceed the bound, as the subtraction is unsigned.
  editor.smart.judgment.degree.instructions = std::string(routing::max_plan_editor_bytes - base, 'i');
  // Confirms both halves of the setup before timing: the size is exactly the bound, and a state of
  // that size is still accepted. A rejected draft could return early and look fast.
  if (codec::to_compact(editor).size() != routing::max_plan_editor_bytes || !editor.validate_draft())
    state.SkipWithError("the state is not a valid draft at the bound");
  for (auto _ : state) benchmark::DoNotOptimize(editor.validate_draft());
}

}  // namespace

BENCHMARK(BM_PlanEditorDraftCheckAtBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParse);
BENCHMARK(BM_BareParseDocument);
BENCHMARK(BM_ReadFromText);
BENCHMARK(BM_ReadFromValue);
BENCHMARK(BM_WriteCompact);
BENCHMARK(BM_WriteValue);
BENCHMARK(BM_CatalogBareParse);
BENCHMARK(BM_CatalogReadFromText);

namespace bench_shapes {
// One line for each of the four types declared to the codec at the top, in the same namespace. The
// benchmarks above already use them, so those declarations must be enough for the calls to
// compile; a new type needs its line in both places.
NORVANE_JSON_DEFINE(State);
NORVANE_JSON_DEFINE(Price);
NORVANE_JSON_DEFINE(Route);
NORVANE_JSON_DEFINE(Model);
}  // namespace bench_shapes
