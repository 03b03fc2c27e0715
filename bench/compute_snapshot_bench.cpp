// Decoding a large compute management snapshot (200 sources of 50 models each) from the text of its reply,
// as the client's typed call does (the reply parsed once, the envelope read from it, the data decoded into
// the record), beside the parse it starts from (the one that keeps repeated members), the floor under every
// parse (Boost.JSON's tokenizer with a handler that builds nothing), the bare parse of the same bytes, and
// Boost.JSON's own parse.

#include <benchmark/benchmark.h>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>

#include <cstdint>
#include <string>

#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace {

namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using norvane_application_api::compute_read_model::ComputeManagementSnapshotV3;

// Together with snapshot_models this sets the size of the reply: 200 sources of 50 models make
// 10000 model records, and as many model statuses. decode_snapshot_reply checks the decoded source
// count against this constant.
constexpr int snapshot_sources = 200;
// The ready_model_count in snapshot_source is a literal 50 that does not follow this constant, so
// the two change together.
constexpr int snapshot_models = 50;

// Builds one model object as JSON text. Source 3, model 7 gives the id "3-7", so its binding is
// "binding-3-7" and its revision 8 (revisions start at 1). The text is joined without any
// escaping, which works because the parts put in are only digits, hyphens and fixed JSON.
std::string snapshot_model(int source, int model) {
  const std::string id = std::to_string(source) + "-" + std::to_string(model);
  const std::string fact = R"({"value":true,"basis":"registered_catalog"})";
  return R"({"model_ref":"model/)" + id + R"(","binding_id":"binding-)" + id + R"(","revision":)" +
         std::to_string(model + 1) + R"(,"upstream_model_id":"upstream-)" + id + R"(","display_name":"Model )" + id +
         R"(","catalog_configuration_id":"catalog/)" + id + R"(","membership":"catalog","capabilities":{"tool":)" +
         fact + R"(,"vision":)" + fact + R"(,"streaming":)" + fact +
         R"(,"context_tokens":{"value":200000,"basis":"observed"},"max_output_tokens":{"value":32000,"basis":"observed"},)"
         R"("native_reasoning":{"value":{"kind":"discrete","parameter":"effort","profiles":["low","high"],"default_profile":"low"},"basis":"observed"}},)"
         R"("native_reasoning":{"kind":"discrete","parameter":"effort","profiles":["low","high"],"default_profile":"low"},)"
         R"("presentation":{"billing_class":"paid","availability":"available","evaluated_at_ms":1765900000000,)"
         R"("price_contexts":[{"currency":"USD","valuation_kind":"usage_estimate"}]}})";
}

std::string snapshot_source(int source) {
  const std::string id = std::to_string(source);
  std::string models;
  for (int model = 0; model < snapshot_models; ++model) {
    // The comma goes before every element but the first, since JSON allows none after the last.
    if (model) models += ',';
    models += snapshot_model(source, model);
  }
  std::string statuses;
  for (int model = 0; model < snapshot_models; ++model) {
    if (model) statuses += ',';
    // The binding id is put together here again in the form snapshot_model gives it, so that each
    // status names a model of the same source.
    statuses += R"({"binding_id":"binding-)" + id + "-" + std::to_string(model) +
                R"(","availability":"cooling_down","cooldown_until_ms":1765900060000})";
  }
  // The ellipsis in the hint is the only character outside ASCII in the reply, so the string
  // reading also meets a multi-byte character, once per source.
  const std::string key = R"({"key_id":"key-)" + id + R"(","generation":3,"fingerprint_hint":"…ab12","ordinal":0,)"
                          R"("enabled":true,"model_statuses":[)" + statuses + "]}";
  return R"({"display_template_id":"option/)" + id + R"(","source_id":"source-)" + id +
         R"(","revision":9,"display_name":"Source )" + id +
         R"(","provenance":"registered","connection_identity":{"access_kind":"api","product_label":"Platform"},)"
         R"("target":{"scheme":"https","authority":"api.example","port":443,"request_path":"/v1/responses",)"
         R"("upstream_protocol":"responses","protocol_profile_id":"profile","protocol_profile_revision":2},)"
         R"("authentication":{"kind":"bearer"},"state":"ready","models":[)" + models + R"(],"keys":[)" + key +
         R"(],"ready_model_count":50,"actions":["edit","rename","append_models","remove_models","delete","add_key"]})";
}

const std::string& snapshot_reply_text() {
  // Built on the first call and kept until the program ends, so the reference stays valid for
  // every benchmark. The benchmarks call this before their timed loop, which keeps the building
  // out of the figures.
  static const std::string text = [] {
    std::string sources;
    for (int source = 0; source < snapshot_sources; ++source) {
      if (source) sources += ',';
      sources += snapshot_source(source);
    }
    return R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"succeeded","data":{"schema":"s",)"
           R"("revisions":{"target":42},"runtime_state":"complete","sources":[)" + sources +
           R"(],"subscription_modes":[],"subscription_api_links":[]},"warnings":[],"next_actions":[]})";
  }();
  return text;
}

// Runs the whole typed read and reduces it to one answer: false when the envelope cannot be read,
// the data does not decode or is absent, or the number of sources is not 200.
bool decode_snapshot_reply(const std::string& text) {
  auto reply = protocol::read_reply(text);
  if (!reply) return false;
  // The reply is moved into the typed read and must not be used after this line.
  auto typed = protocol::to_typed<ComputeManagementSnapshotV3>(std::move(*reply));
  return typed && typed->data && typed->data->sources.size() == snapshot_sources;
}

void BM_SnapshotReplyBareParse(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  // The result is a temporary that dies within the iteration, so the time includes releasing it as
  // well as building it.
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  // Iterations times the size of the text gives the total bytes, from which the library reports a
  // rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The parse every record read starts from: every member occurrence kept, in document order.
void BM_SnapshotReplyKeepingParse(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse_document(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Tokens only: every byte read and every number converted, nothing kept.
struct NothingKept {
  // The parser requires these four limits of its handler. The largest std::size_t means that no
  // limit is ever reached.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  using error_code = boost::json::error_code;
  using string_view = boost::json::string_view;
  // Returning true lets the parser go on; false would stop it.
  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) { return true; }
  bool on_object_end(std::size_t, error_code&) { return true; }
  bool on_array_begin(error_code&) { return true; }
  bool on_array_end(std::size_t, error_code&) { return true; }
  bool on_key_part(string_view, std::size_t, error_code&) { return true; }
  bool on_key(string_view, std::size_t, error_code&) { return true; }
  bool on_string_part(string_view, std::size_t, error_code&) { return true; }
  bool on_string(string_view, std::size_t, error_code&) { return true; }
  bool on_number_part(string_view, error_code&) { return true; }
  // Integers that fit a signed 64-bit value arrive here, such as 1765900000000; on_uint64 gets
  // only those above that range. The reply has no fractions, nulls or comments, but the parser
  // needs their callbacks to compile.
  bool on_int64(std::int64_t, string_view, error_code&) { return true; }
  bool on_uint64(std::uint64_t, string_view, error_code&) { return true; }
  bool on_double(double, string_view, error_code&) { return true; }
  bool on_bool(bool, error_code&) { return true; }
  bool on_null(error_code&) { return true; }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }
};

void BM_SnapshotReplyTokenizerFloor(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  boost::json::parse_options options;
  // The deepest path, down to the profiles inside a model's capabilities, is 10 levels counting
  // the outermost object.
  options.max_depth = json::default_depth;
  for (auto _ : state) {
    boost::json::basic_parser<NothingKept> parser(options);
    boost::json::error_code error;
    // The false says that no more text follows, so a document cut short is an error instead of a
    // wait for the rest.
    const std::size_t read = parser.write_some(false, text.data(), text.size(), error);
    // write_some may stop after a complete document without an error, so the count is compared
    // too, to notice text left over.
    if (error || read != text.size()) state.SkipWithError("the tokenizer refused the snapshot reply");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SnapshotReplyBoostParse(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  // This overload throws when the text is refused, and keeps the library's default depth limit of
  // 32, which the reply's 10 levels fit.
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SnapshotReplyDecode(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  // One decode before the loop makes a reply that no longer matches the record show up as an error
  // instead of as the time of a failed read.
  if (!decode_snapshot_reply(text)) state.SkipWithError("snapshot reply does not decode");
  for (auto _ : state) benchmark::DoNotOptimize(decode_snapshot_reply(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The wire form's read (its data collapsed into a value), and the snapshot read from that value.
void BM_SnapshotReplyEnvelopeOnly(benchmark::State& state) {
  const auto& text = snapshot_reply_text();
  for (auto _ : state) benchmark::DoNotOptimize(protocol::read_envelope(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SnapshotDataFromValue(benchmark::State& state) {
  // Reading the envelope stays outside the loop, so only the step from value to record is timed.
  auto envelope = protocol::read_envelope(snapshot_reply_text());
  if (!envelope || !envelope->data) {
    state.SkipWithError("snapshot reply does not read");
    return;
  }
  // Being const, the value cannot be changed by the read, so each iteration starts from the same
  // data. No byte rate is set, because the input here is a value and not text.
  const json::Value data = *envelope->data;
  for (auto _ : state) benchmark::DoNotOptimize(json::codec::from_value<ComputeManagementSnapshotV3>(data));
}

}  // namespace

// All seven report in milliseconds, so that their figures can be compared directly.
BENCHMARK(BM_SnapshotReplyBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotReplyKeepingParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotReplyTokenizerFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotReplyBoostParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotReplyDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotReplyEnvelopeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotDataFromValue)->Unit(benchmark::kMillisecond);
