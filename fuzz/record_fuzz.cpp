// Fuzzes the record reader: every input is read as each of a few records of representative shapes, from
// text (repeats refused) and from a collapsed value. Whatever the input, a read ends in a record or an
// error value; a record read back from what it wrote is the same record; a text read that succeeds agrees
// with the value read of the same text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace shapes {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class State { known, unknown, not_applicable };
NORVANE_JSON_ENUM(State, "State", codec::EnumOptions{}, {State::known, "known"}, {State::unknown, "unknown"},
                  {State::not_applicable, "not_applicable"});

// Mixes an enum, an optional, an array, a map and a floating member in one record. `state{}`
// starts as `known`, the first enumerator.
struct Limit {
  State state{};
  std::optional<std::uint32_t> value;
  std::vector<std::int64_t> candidates;
  std::map<std::string, State> states;
  double score = 0;
};
// Strict, where `Holder` is lenient, so both record modes are exercised.
NORVANE_JSON_RECORD(Limit, "Limit", codec::strict, field("state", &Limit::state),
                    field("value", &Limit::value).write_null(), field("candidates", &Limit::candidates).or_default(),
                    field("states", &Limit::states).or_default().omit_empty(),
                    field("score", &Limit::score).or_default());

struct Latest {};
struct Pinned {
  std::uint16_t version = 0;
  std::optional<Limit> limit;
};
// A struct derived from the variant, not an alias, makes each union a type of its own; the
// inherited constructors let it be built from an alternative.
struct Selection : std::variant<Latest, Pinned> {
  using variant::variant;
};
NORVANE_JSON_UNION(Selection, "Selection", codec::internally_tagged("kind"), codec::unit<Latest>("latest"),
                   codec::fields<Pinned>("pinned", field("version", &Pinned::version),
                                         field("limit", &Pinned::limit).omit_none()));

struct Done {};
struct Failed {
  std::string code;
};
struct Outcome : std::variant<Done, Failed> {
  using variant::variant;
};
NORVANE_JSON_UNION(Outcome, "Outcome", codec::externally_tagged, codec::unit<Done>("done"),
                   codec::fields<Failed>("failed", field("code", &Failed::code)));

struct Default : std::variant<bool, std::uint64_t, Limit, std::monostate> {
  using variant::variant;
};
// With no tag, the input's own shape has to tell the alternatives apart: a boolean, an integer or
// an object for the first three.
NORVANE_JSON_UNION(Default, "Default", codec::untagged, codec::alternative<bool>(),
                   codec::alternative<std::uint64_t>(), codec::alternative<Limit>(),
                   codec::alternative<std::monostate>());

// `Selection` carries its own tag, so a query holding one nests one tagging style inside another.
struct Query : std::variant<Limit, Selection> {
  using variant::variant;
};
NORVANE_JSON_UNION(Query, "Query", codec::adjacently_tagged("view", "query"), codec::payload<Limit>("limit"),
                   codec::payload<Selection>("selection"));

// Brings the unions together in one record, beside a member that holds plain JSON. `Selection` is
// reachable twice, directly and through `query`.
struct Holder {
  Selection selection;
  Outcome outcome;
  Default value;
  std::optional<Query> query;
  norvane_domain::json::Value data;
};
NORVANE_JSON_RECORD(Holder, "Holder", codec::lenient, field("selection", &Holder::selection),
                    field("outcome", &Holder::outcome), field("value", &Holder::value),
                    field("query", &Holder::query).omit_none(), field("data", &Holder::data).or_default());

}  // namespace shapes

namespace {

using namespace norvane_domain;
namespace codec = json::codec;

// `value` must be the tree of this same `input`, or null when the parser refused it.
template <class T>
void check(std::string_view input, const json::Value* value) {
  // Must match the depth limit in `run_one`. With a larger one here, a text nested between the two
  // limits could be read as a record though the parser refused it, and be reported as a failure.
  json::ParseOptions options{.max_depth = json::control_frame_depth};
  auto from_text = codec::from_text<T>(input, options);
  if (value == nullptr) {
    if (from_text) norvane_fuzz::fail("a text the parser refuses was read as a record");
    return;
  }
  auto from_value = codec::from_value<T>(*value);
  // Only this direction is a failure. A text that repeats a member may be refused by the text read
  // and still be read from the collapsed tree.
  if (from_text && !from_value) norvane_fuzz::fail("a text read succeeded where the value read failed");
  if (!from_value) {
    if (from_value.error().message.empty()) norvane_fuzz::fail("a read failed without a message");
    return;
  }
  // Taken from the value read, which at this point has succeeded whether or not the text read did.
  // Records are compared through their written text, so the shapes need no `==`.
  const std::string written = codec::to_compact(*from_value);
  if (json::to_compact(codec::to_value(*from_value)) != written) {
    norvane_fuzz::fail("the value writer and the text writer disagree");
  }
  if (from_text && codec::to_compact(*from_text) != written) {
    norvane_fuzz::fail("the text read and the value read disagree");
  }
  // Reading back as text also applies the refusal of repeats to the writer's own output.
  auto again = codec::from_text<T>(written, options);
  if (!again) norvane_fuzz::fail("a written record does not read back: " + again.error().message);
  if (codec::to_compact(*again) != written) norvane_fuzz::fail("a written record reads back differently");
}

bool run_one(std::string_view input) {
  auto value = json::parse(input, json::ParseOptions{.max_depth = json::control_frame_depth});
  // Points into `value`, which outlives the checks below; they share this one tree and take it as
  // const.
  const json::Value* tree = value ? &*value : nullptr;
  check<change::SchemaVersion>(input, tree);
  check<change::ChangeSpecV1>(input, tree);
  check<change::RevisionSetV1>(input, tree);
  check<shapes::Limit>(input, tree);
  check<shapes::Selection>(input, tree);
  check<shapes::Outcome>(input, tree);
  check<shapes::Default>(input, tree);
  check<shapes::Query>(input, tree);
  check<shapes::Holder>(input, tree);
  // Acceptance means well-formed JSON, not a successful record read, so a mutant that fits none of
  // the shapes can still be a starting point.
  return value.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  // Some numbers are one past a member's range: 65536 for the 16-bit `version`, 4294967296 for the
  // 32-bit `value` of `Limit`, and 18446744073709551616 for the 64-bit alternative of `Default`.
  // -1 suits the signed `candidates` but not those unsigned members.
  tuning.dictionary = {"\"kind\"", "\"latest\"", "\"pinned\"", "\"version\"", "\"limit\"", "\"state\"",
                       "\"known\"", "\"unknown\"", "\"value\"", "\"candidates\"", "\"states\"", "\"score\"",
                       "\"failed\"", "\"done\"", "\"code\"", "\"view\"", "\"query\"", "\"selection\"",
                       "\"outcome\"", "\"data\"", "\"major\"", "\"minor\"", "\"target\"", "\"dependencies\"",
                       "\"schema_version\"", "\"command_id\"", "\"desired_state\"", "\"resource_id\"", "null",
                       "true", "[]", "{}", ":", ",", "-1", "1.5", "65536", "4294967296", "18446744073709551616"};
  return norvane_fuzz::run_command_line(argc, argv, run_one, tuning);
}

namespace shapes {
// One line for each type that has its own macro above. `Latest`, `Pinned`, `Done` and `Failed`
// have none, as they are described inside their unions.
NORVANE_JSON_DEFINE(State);
NORVANE_JSON_DEFINE(Limit);
NORVANE_JSON_DEFINE(Selection);
NORVANE_JSON_DEFINE(Outcome);
NORVANE_JSON_DEFINE(Default);
NORVANE_JSON_DEFINE(Query);
NORVANE_JSON_DEFINE(Holder);
}  // namespace shapes
