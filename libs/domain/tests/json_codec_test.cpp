/*
 * Pins how JSON becomes C++ records, enumerations and tagged unions and how these are written
 * back, down to the exact error wording. The first half declares small types and describes each
 * one's JSON form with a macro. The tests then push text through `parse`, `from_value` and
 * `to_compact` and compare either the compact text or the error message. Where the behaviour
 * belongs to reading text itself, such as repeated members, error positions and nesting depth,
 * they call `from_text` instead. The types are listed a second time at the end with a defining
 * macro, so a new fixture type needs an entry in both places.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/observation/trust.hpp"
#include "norvane/domain/json/codec/define.hpp"

// Small declarations with the shapes of the system's records, to pin the codec's mechanics and texts.
namespace codec_fixture {

namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
using codec::field;

enum class CapabilityState { supported, unsupported, conditional, unknown, not_applicable };
// With default options a name is read in two forms: the bare string `"supported"` and a one-key
// object `{"supported":null}`. Writing gives the bare string. An object with no key or with two
// keys is refused before its names are looked at.
NORVANE_JSON_ENUM(CapabilityState, "MetadataCapabilityStateV1", codec::EnumOptions{},
                  {CapabilityState::supported, "supported"}, {CapabilityState::unsupported, "unsupported"},
                  {CapabilityState::conditional, "conditional"}, {CapabilityState::unknown, "unknown"},
                  {CapabilityState::not_applicable, "not_applicable"});

enum class RenderingState { not_applicable };
// A single name, so that the unknown-variant message is pinned without any list wording: it ends
// in "expected `not_applicable`".
NORVANE_JSON_ENUM(RenderingState, "MetadataReasoningRenderingStateV1", codec::EnumOptions{},
                  {RenderingState::not_applicable, "not_applicable"});

enum class CostHintState { not_recorded, recorded };
// Two names, because the message joins exactly two with "or"; from three names on it says
// "expected one of" and separates them with commas.
NORVANE_JSON_ENUM(CostHintState, "MetadataCostHintStateV1", codec::EnumOptions{},
                  {CostHintState::not_recorded, "not_recorded"}, {CostHintState::recorded, "recorded"});

enum class Harness { codex_cli, hermes_cli };
// `strings_only` turns the object form off, so `{"codex_cli":null}` fails on its type, with
// "expected a string", and the key inside is not considered.
NORVANE_JSON_ENUM(Harness, "WorkerHarnessV1", codec::strings_only, {Harness::codex_cli, "codex_cli"},
                  {Harness::hermes_cli, "hermes_cli"});

enum class Level { error, warn };
// The options stand in parentheses because the preprocessor splits macro arguments at commas
// inside braces, but not inside parentheses. `unknown_text` replaces the whole unknown-name
// message, so `"WARN"` gives just "invalid diagnostic level"; a value of the wrong type, such as
// 2, still gets the ordinary type error.
NORVANE_JSON_ENUM(Level, "DiagnosticLevel",
                  (codec::EnumOptions{.object_form = false, .unknown_text = "invalid diagnostic level"}),
                  {Level::error, "error"}, {Level::warn, "warn"});

enum class KnownState { known, unknown };
NORVANE_JSON_ENUM(KnownState, "MetadataKnownStateV1", codec::EnumOptions{}, {KnownState::known, "known"},
                  {KnownState::unknown, "unknown"});

struct TokenLimit {
  KnownState state{};
  std::optional<std::uint64_t> value;
  std::vector<std::uint64_t> candidates;
};
// Three ways for a member to be absent. `state` is required. `value` may be missing and is then
// written as null. `candidates` falls back to an empty list when missing, but an explicit null is
// refused, since the default stands in for absence and not for null. In array form
// `["known",200000]` is enough, as the last member has a default, while `["known"]` stops at
// `value`.
NORVANE_JSON_RECORD(TokenLimit, "MetadataTokenLimitV1", codec::strict, field("state", &TokenLimit::state),
                    field("value", &TokenLimit::value).write_null(),
                    field("candidates", &TokenLimit::candidates).or_default());

struct ExecutionFit {
  CapabilityState state{};
  std::optional<std::string> reason;
};
// `omit_none` acts on writing: a reason given as null is read as none and then left out, so the
// null does not survive a round trip.
NORVANE_JSON_RECORD(ExecutionFit, "MetadataExecutionFitV1", codec::strict, field("state", &ExecutionFit::state),
                    field("reason", &ExecutionFit::reason).omit_none());

struct Numbers {
  std::uint64_t big = 0;
  std::uint32_t medium = 0;
  std::int64_t signed_big = 0;
  double score = 0;
};
// Every member has a default, so a test row can name the one number it is about. The others then
// show up in the expected text as `0`, or as `0.0` for the floating-point member.
NORVANE_JSON_RECORD(Numbers, "Numbers", codec::strict, field("big", &Numbers::big).or_default(),
                    field("medium", &Numbers::medium).or_default(),
                    field("signed_big", &Numbers::signed_big).or_default(),
                    field("score", &Numbers::score).or_default());

// The reply envelope's shape: lenient, nested records, defaulted lists, members left out when none.
struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};
// Lenient applies to this record's own unknown members: `"patch":1` beside `major` and `minor` is
// skipped, and it is not kept for writing.
NORVANE_JSON_RECORD(Version, "SchemaVersion", codec::lenient, field("major", &Version::major),
                    field("minor", &Version::minor));

struct Warning {
  std::string code;
  std::string details_schema;
};
NORVANE_JSON_RECORD(Warning, "WarningV1", codec::lenient, field("code", &Warning::code),
                    field("details_schema", &Warning::details_schema));

enum class Status { succeeded, failed };
NORVANE_JSON_ENUM(Status, "MachineStatus", codec::EnumOptions{}, {Status::succeeded, "succeeded"},
                  {Status::failed, "failed"});

struct Envelope {
  Version schema_version;
  std::optional<std::string> request_id;
  Status status{};
  // Free-form JSON, held as a `json::Value` and written back as it was read, with its member order
  // kept: `{"b":1,"a":[]}` comes out with `b` first.
  std::optional<json::Value> data;
  std::vector<Warning> warnings;
  std::vector<json::Value> next_actions;
};
// The order of the fields here is the order of the written members, whatever order the input used.
// Empty `warnings` and `next_actions` are still written as `[]`, because `or_default` affects
// reading and neither has an omit rule.
NORVANE_JSON_RECORD(Envelope, "MachineEnvelopeV2", codec::lenient,
                    field("schema_version", &Envelope::schema_version),
                    field("request_id", &Envelope::request_id).omit_none(), field("status", &Envelope::status),
                    field("data", &Envelope::data).omit_none(), field("warnings", &Envelope::warnings).or_default(),
                    field("next_actions", &Envelope::next_actions).or_default());

// A strict record inside a lenient one stays strict.
struct Blocker {
  std::string plan;
};
NORVANE_JSON_RECORD(Blocker, "AgentModelBudgetConflictV1", codec::strict, field("plan", &Blocker::plan));

enum class ErrorCode { internal, not_found };
// The JSON names are upper case and are matched exactly, so `"internal"`, although it spells the
// enumerator, is an unknown variant.
NORVANE_JSON_ENUM(ErrorCode, "ErrorCode", codec::EnumOptions{}, {ErrorCode::internal, "INTERNAL"},
                  {ErrorCode::not_found, "NOT_FOUND"});

struct Error {
  ErrorCode code{};
  std::string category;
  std::string message_key;
  bool retryable = false;
  std::optional<std::string> details_schema;
  std::optional<std::string> operation_id;
  std::optional<Blocker> blocker;
};
// The first four members are required; the three optional ones disappear from the output when they
// hold nothing. An explicit `"operation_id":null` therefore reads well and is not written.
NORVANE_JSON_RECORD(Error, "ErrorV1", codec::lenient, field("code", &Error::code),
                    field("category", &Error::category), field("message_key", &Error::message_key),
                    field("retryable", &Error::retryable),
                    field("details_schema", &Error::details_schema).omit_none(),
                    field("operation_id", &Error::operation_id).omit_none(),
                    field("blocker", &Error::blocker).omit_none());

struct Labels {
  std::map<std::string, CapabilityState> states;
  // An enumeration as map key is written by its name, but sorted by enumerator order and not by
  // spelling. Input `{"unknown":1,"supported":2}` comes out with `supported` first, as it is
  // declared before `unknown`.
  std::map<CapabilityState, std::uint64_t> counts;
  // The set sorts and drops repeats while reading: `[3,1,3]` is written as `[1,3]`. A repeated
  // element is not an error, but one outside the 8-bit range, such as 256, is.
  std::set<std::uint8_t> weekdays;
  std::set<Harness> surfaces;
  bool read_failure_details = false;
};
// `counts` and `read_failure_details` pair a default for reading with an omit rule for writing, so
// an empty map or a false flag leaves no trace in the text. The other three members have no omit
// rule and appear even when empty.
NORVANE_JSON_RECORD(Labels, "Labels", codec::strict, field("states", &Labels::states).or_default(),
                    field("counts", &Labels::counts).or_default().omit_empty(),
                    field("weekdays", &Labels::weekdays).or_default(),
                    field("surfaces", &Labels::surfaces).or_default(),
                    field("read_failure_details", &Labels::read_failure_details).or_default().omit_false());

// An untagged union of a number and a name, and a record flattened into another: the trust queries.
using TrustRevision = norvane_domain::observation::trust::TrustRevisionV1;
using RevisionName = norvane_domain::observation::trust::TrustRevisionNameV1;
using GroupBy = norvane_domain::observation::trust::TrustGroupByV1;
using TrustQuery = norvane_domain::observation::trust::PlanTrustQueryV1;
using ReplayQuery = norvane_domain::observation::trust::PlanTrustReplayQueryV1;

// Optional members that are not omissible from the end of an array.
struct Overrides {
  std::optional<std::string> a, b, c, d, e;
};
NORVANE_JSON_RECORD(Overrides, "MetadataOverridesV1", codec::strict, field("a", &Overrides::a).omit_none(),
                    field("b", &Overrides::b).omit_none(), field("c", &Overrides::c).omit_none(),
                    field("d", &Overrides::d).omit_none(), field("e", &Overrides::e).omit_none());

// Omissible counts before a required member.
enum class PolicyMode { custom, automatic };
NORVANE_JSON_ENUM(PolicyMode, "DecisionContextModeV1", codec::EnumOptions{}, {PolicyMode::custom, "custom"},
                  {PolicyMode::automatic, "automatic"});
struct ContextPolicy {
  PolicyMode mode{};
  std::uint64_t window = 0;
  std::optional<std::uint64_t> per_question;
  PolicyMode corvatel_long_context{};
};
// The order matters for the array form. Members two and three can be filled in when the array ends
// early, but the fourth is required, so `["custom"]` fails there with "invalid length 3": the
// number is the position reached after the defaults, not the one element given.
NORVANE_JSON_RECORD(ContextPolicy, "DecisionContextPolicyV1", codec::strict, field("mode", &ContextPolicy::mode),
                    field("window", &ContextPolicy::window).or_default(),
                    field("per_question", &ContextPolicy::per_question).or_default().write_null(),
                    field("corvatel_long_context", &ContextPolicy::corvatel_long_context));

struct DecisionService {
  std::string id;
  std::uint64_t revision = 0;
  std::string name;
  std::string connection;
};
// Four plain required members with no defaults, which makes the reported array length equal to the
// elements given: `["a",1,"n"]` is "invalid length 3".
NORVANE_JSON_RECORD(DecisionService, "DecisionServiceV1", codec::strict, field("id", &DecisionService::id),
                    field("revision", &DecisionService::revision), field("name", &DecisionService::name),
                    field("connection", &DecisionService::connection));

// Internally tagged unions.
struct Latest {};
struct Pinned {
  std::uint64_t version = 0;
};
// A struct derived from the variant is a type of its own, so two unions over the same alternatives
// can carry different codecs, as `DelegationError` and `NamedOnlyError` do. Inheriting the
// constructors keeps an alternative convertible to the union, as in `StageOutcome(Cancelled{})`.
struct RatingSelection : std::variant<Latest, Pinned> {
  using variant::variant;
};
// The order of the entries counts as well as their names: where a tag may be given by position, 0
// is `latest` and 1 is `version`. The JSON name is set here and need not resemble the C++ type, as
// `Pinned` shows.
NORVANE_JSON_UNION(RatingSelection, "RatingSnapshotSelectionV1", codec::internally_tagged("kind"),
                   codec::unit<Latest>("latest"),
                   codec::fields<Pinned>("version", field("version", &Pinned::version)));

struct Reference {
  std::string model_configuration_id;
};
struct Ratings {
  RatingSelection selection;
  std::optional<ContextPolicy> policy;
  std::optional<CapabilityState> state;
};
struct CatalogQuery : std::variant<Reference, Ratings> {
  using variant::variant;
};
// The tag sits among the variant's own members and may come after them, so the object's content is
// held back until the tag is known. Everything nested in it, `selection`, `policy` and `state`
// included, is then read under the looser rules for held-back content. Unknown-field messages list
// the chosen variant's members and leave out `kind`.
NORVANE_JSON_UNION(CatalogQuery, "ModelCatalogQueryV1", codec::internally_tagged("kind"),
                   codec::fields<Reference>("reference",
                                            field("model_configuration_id", &Reference::model_configuration_id)),
                   codec::fields<Ratings>("ratings", field("selection", &Ratings::selection),
                                          field("policy", &Ratings::policy).omit_none(),
                                          field("state", &Ratings::state).omit_none()));

struct AuthHeader {
  std::string name;
};
NORVANE_JSON_RECORD(AuthHeader, "ClassifierAuthHeaderV1", codec::strict, field("name", &AuthHeader::name));

struct Kestrion {
  std::uint64_t timeout_ms = 0;
  std::optional<AuthHeader> auth_header;
};
struct Custom {
  std::string endpoint;
  std::uint64_t timeout_ms = 0;
  // A plain member here but an optional one in `Kestrion`, so the same `"auth_header":null` is a
  // type error for `custom` and simply absent for `kestrion`.
  AuthHeader auth_header;
};
struct Connection : std::variant<Kestrion, Custom> {
  using variant::variant;
};
// Turning `short_text_counts` off shortens the message for an array with too few elements:
// `["custom","e",5000]` ends in "expected struct variant DecisionConnectionV1::Custom" without
// "with 3 elements". The message for too many elements still gives the count.
NORVANE_JSON_UNION(Connection, "DecisionConnectionV1", codec::internally_tagged("kind"),
                   codec::fields<Kestrion>("kestrion", field("timeout_ms", &Kestrion::timeout_ms),
                                           field("auth_header", &Kestrion::auth_header).omit_none())
                       .with_texts({.short_text_counts = false}),
                   codec::fields<Custom>("custom", field("endpoint", &Custom::endpoint),
                                         field("timeout_ms", &Custom::timeout_ms),
                                         field("auth_header", &Custom::auth_header))
                       .with_texts({.short_text_counts = false}));

struct Feed {
  std::uint64_t sequence = 0;
  std::string as_of;
};
struct Published {};
struct FactOrigin : std::variant<Feed, Published> {
  using variant::variant;
};
// In array form the tag comes first and the members follow in the order given here, as in
// `["feed",7,"2025-01-01"]`. A unit variant takes the tag alone: `["published",1]` is refused,
// although an object may carry extra members beside such a tag.
NORVANE_JSON_UNION(FactOrigin, "ModelFactOriginV2", codec::internally_tagged("kind"),
                   codec::fields<Feed>("feed", field("sequence", &Feed::sequence), field("as_of", &Feed::as_of)),
                   codec::unit<Published>("published"));

struct Update {
  std::string plan_id;
  std::uint64_t head_revision = 0;
};
struct Create {
  std::string key;
};
struct ContentTarget : std::variant<Update, Create> {
  using variant::variant;
};
// The tag's member name is free, here `intent`. `create` has one member on purpose, so that the
// singular "1 element" is pinned next to the plural of the other unions.
NORVANE_JSON_UNION(ContentTarget, "PlanContentTargetV2", codec::internally_tagged("intent"),
                   codec::fields<Update>("update", field("plan_id", &Update::plan_id),
                                         field("head_revision", &Update::head_revision)),
                   codec::fields<Create>("create", field("key", &Create::key)));

// Externally tagged unions.
struct Completed {};
struct Cancelled {};
struct Failed {
  std::string code;
};
struct StageOutcome : std::variant<Completed, Cancelled, Failed> {
  using variant::variant;
};
// An unknown member inside `failed` is skipped, because that variant asks for `Unknown::skip`; the
// setting belongs to the variant and not to the union. `{"failed":{"code":"x","other":1}}` is
// written back without `other`.
NORVANE_JSON_UNION(StageOutcome, "StageOutcome", codec::externally_tagged, codec::unit<Completed>("completed"),
                   codec::unit<Cancelled>("cancelled"),
                   codec::fields<Failed>("failed", field("code", &Failed::code))
                       .with_texts({.unknown = codec::Unknown::skip}));

struct ActionResult : std::variant<Completed, Failed> {
  using variant::variant;
};
// The same alternative types as in `StageOutcome`, but `Completed` travels as `level_applied`,
// since names belong to the union's entries. `plural_always` makes the length message say "with 1
// elements" where the default says "with 1 element".
NORVANE_JSON_UNION(ActionResult, "ActionResult", codec::externally_tagged, codec::unit<Completed>("level_applied"),
                   codec::fields<Failed>("failed", field("code", &Failed::code)).with_texts({.plural_always = true}));

struct StageEnd {
  std::string stage;
  std::uint64_t elapsed_ms = 0;
  StageOutcome outcome;
};
NORVANE_JSON_RECORD(StageEnd, "StageEnd", codec::strict, field("stage", &StageEnd::stage),
                    field("elapsed_ms", &StageEnd::elapsed_ms), field("outcome", &StageEnd::outcome));

struct Busy {};
struct DependencyFailure {
  std::string check;
  std::string reason;
};
NORVANE_JSON_RECORD(DependencyFailure, "NativeDependencyFailureV1", codec::lenient,
                    field("check", &DependencyFailure::check), field("reason", &DependencyFailure::reason));
struct DelegationError : std::variant<Busy, DependencyFailure> {
  using variant::variant;
};
// `payload` hands the content to the type's own codec, where `fields` spells the members out in
// the entry. `DependencyFailure` therefore needs its record declaration above, and its lenient
// setting comes along with it.
NORVANE_JSON_UNION(DelegationError, "DelegationErrorV1", codec::externally_tagged, codec::unit<Busy>("busy"),
                   codec::payload<DependencyFailure>("dependency_check_failed"));

struct Economy {};
struct Branch {
  std::uint16_t number = 0;
};
}  // namespace codec_fixture

// A number held in a one-member struct travels as the bare number.
template <>
struct norvane_domain::json::codec::Codec<codec_fixture::Branch> {
  // `read` is templated on the node, so it is not tied to one representation of the input; it
  // passes the node and its context on untouched.
  template <class Node>
  static Result<codec_fixture::Branch> read(const Node& node, const ReadContext& context) {
    // The 16-bit range check comes from the integer codec, which also words the error: 65536 gives
    // "invalid value: integer `65536`, expected u16". `Branch` adds no check of its own.
    auto number = Codec<std::uint16_t>::read(node, context);
    // The inner error is handed on unchanged, so a caller sees the message of the number and
    // nothing about the wrapping struct.
    if (!number) return std::unexpected(std::move(number).error());
    return codec_fixture::Branch{*number};
  }
  template <class W>
  static void write(const codec_fixture::Branch& branch, W& writer) {
    // Writing the bare number mirrors `read`, so that `{"branch":3}` survives a round trip; an
    // object written here would not be read back.
    writer.unsigned_integer(branch.number);
  }
};

namespace codec_fixture {
// The fixture namespace was closed so that the codec above could be specialised from outside it.
// That specialisation has to be declared before the first use that would instantiate the template
// for `Branch`, hence its place ahead of this union.
struct GroupId : std::variant<Economy, Branch> {
  using variant::variant;
};
NORVANE_JSON_UNION(GroupId, "MaterializedGroupId", codec::externally_tagged, codec::unit<Economy>("economy"),
                   codec::payload<Branch>("branch"));

// Adjacently tagged unions.
struct StatusQuery {};
// A record with no members: both `{}` and `[]` are read and `{}` is written. As it is strict, a
// member such as `limit` is an error, worded "there are no fields" since there is nothing to list.
NORVANE_JSON_RECORD(StatusQuery, "ObservationStatusQueryV2", codec::strict);
struct SearchQuery {
  std::string text;
};
NORVANE_JSON_RECORD(SearchQuery, "ObservationSearchQueryV2", codec::strict, field("text", &SearchQuery::text));
struct ReadIntent : std::variant<StatusQuery, SearchQuery> {
  using variant::variant;
};
// The tag and the content are two separate members, accepted in either order or as the array
// `["search",{"text":"t"}]`. The content is required even when its type has no members, so
// `{"view":"status"}` misses `query`. The union itself is strict about a third member.
NORVANE_JSON_UNION(ReadIntent, "ObservationReadIntentV2", codec::adjacently_tagged("view", "query"),
                   codec::payload<StatusQuery>("status"), codec::payload<SearchQuery>("search"));

struct ReasoningValue : std::variant<bool, std::string, std::uint64_t> {
  using variant::variant;
};
// This union takes a position for its tag at the top level too: `{"kind":0,"value":true}` reads as
// `bool` and is written with the name. The options are in parentheses because of their commas.
NORVANE_JSON_UNION(ReasoningValue, "GatewayNativeReasoningValueV1",
                   (codec::UnionOptions{codec::Tagging::adjacent, "kind", "value", true, true}),
                   codec::payload<bool>("bool"), codec::payload<std::string>("string"),
                   codec::payload<std::uint64_t>("u64"));

// An untagged union with a record alternative and a null alternative.
struct Capability {
  std::uint64_t levels = 0;
};
NORVANE_JSON_RECORD(Capability, "NativeReasoningCapabilityV1", codec::strict,
                    field("levels", &Capability::levels));
struct DefaultValue : std::variant<bool, std::uint64_t, Capability, std::monostate> {
  using variant::variant;
};
// With no tag, the value's own shape picks the alternative: a boolean, an unsigned integer, an
// object with `levels`, or null for `std::monostate`. When none fits, a single message naming the
// union stands for all the attempts, so the detail of why `-1` is no u64 is not reported.
NORVANE_JSON_UNION(DefaultValue, "ModelDefaultValueV1", codec::untagged, codec::alternative<bool>(),
                   codec::alternative<std::uint64_t>(), codec::alternative<Capability>(),
                   codec::alternative<std::monostate>());
struct DefaultHolder {
  DefaultValue value;
};
// `value` is required although null is one of its legal values, so `{}` is a missing field while
// `{"value":null}` is read.
NORVANE_JSON_RECORD(DefaultHolder, "ModelDefaultV1", codec::strict, field("value", &DefaultHolder::value));

// The opt-in reading rules of unions: unit variants read from their names only, and a missing content read
// as null.
struct NamedOnlyError : std::variant<Busy, DependencyFailure> {
  using variant::variant;
};
NORVANE_JSON_UNION(NamedOnlyError, "DelegationErrorV1", codec::externally_tagged_names_only,
                   codec::unit<Busy>("busy"), codec::payload<DependencyFailure>("dependency_check_failed"));
struct OptionalTotal : std::variant<std::optional<std::uint64_t>, Economy> {
  using variant::variant;
};
// The lambda runs at once to take the ordinary adjacent options and change a single flag while the
// result stays `constexpr`. Two unions below share it, to show the same rule over content that
// accepts null and over content that does not.
constexpr codec::UnionOptions optional_total_options = [] {
  codec::UnionOptions options = codec::adjacently_tagged("state", "value");
  options.missing_content_as_null = true;
  return options;
}();
// The wire forms stay distinct when written: an empty `exact` comes out as
// `{"state":"exact","value":null}`, while the unit variant `unknown` is written without a `value`
// member.
NORVANE_JSON_UNION(OptionalTotal, "GatewayCriticalFactV1", optional_total_options,
                   codec::payload<std::optional<std::uint64_t>>("exact"), codec::unit<Economy>("unknown"));
struct RequiredTotal : std::variant<std::uint64_t, Economy> {
  using variant::variant;
};
NORVANE_JSON_UNION(RequiredTotal, "GatewayCriticalFactV1", optional_total_options,
                   codec::payload<std::uint64_t>("exact"), codec::unit<Economy>("unknown"));

}  // namespace codec_fixture

namespace norvane_domain::json::codec {
namespace {

using namespace codec_fixture;

// A text that does not parse is recorded as a test failure and a default value is returned, so the
// caller carries on. `ASSERT_TRUE` would not compile here, as it returns without a value and so
// needs a void function.
Value parsed(std::string_view text) {
  auto value = parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

// Reads `text` as a value, then as a record; gives the compact text written back, or the error message.
template <class T>
std::string round_trip(std::string_view text) {
  // Going through a `Value` means repeated members have already collapsed to the last one by the
  // time the record is read. Cases about duplicates therefore have to call `from_text`.
  auto record = from_value<T>(parsed(text));
  if (!record) return "error: " + record.error().message;
  return to_compact(*record);
}

// The counterpart of `round_trip` for expected errors. Should the read succeed, it returns the
// written text inside "(read: ...)", which cannot be mistaken for an error message and shows in
// the test output what was read. The context lets a test ask for the held-back rules directly.
template <class T>
std::string failure(std::string_view text, ReadContext context = {}) {
  auto record = from_value<T>(parsed(text), context);
  if (record) return "(read: " + to_compact(*record) + ")";
  return record.error().message;
}

struct Row {
  // The views own nothing. The rows are built from string literals, which outlive the call; text
  // put together at run time goes straight to `round_trip` or `failure` instead.
  std::string_view input;
  std::string_view expected;  // the compact text written back, or "error: " and the message
};

template <class T>
void check_rows(std::initializer_list<Row> rows) {
  // `EXPECT_EQ` lets the remaining rows run after a mismatch, and the input is printed because the
  // rows share one source line.
  for (const auto& row : rows) EXPECT_EQ(round_trip<T>(row.input), row.expected) << row.input;
}

// Runs the enumeration cases through a member of `ExecutionFit`, so an error has to come up
// through a record without being reworded. It also fixes which check wins: the number of keys
// first, then the variant's name, then its content. `{"Supported":null}` thus reports the name and
// `{"supported":1}` the content.
TEST(JsonCodec, UnitEnumerations) {
  check_rows<ExecutionFit>({
      {R"({"state":"supported"})", R"({"state":"supported"})"},
      {R"({"state":{"supported":null}})", R"({"state":"supported"})"},
      {R"({"state":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"state":{"supported":null,"unknown":null}})", "error: invalid value: map, expected map with a single key"},
      {R"({"state":{"supported":1}})", "error: invalid type: integer `1`, expected unit"},
      {R"({"state":{"Supported":null}})",
       "error: unknown variant `Supported`, expected one of `supported`, `unsupported`, `conditional`, `unknown`, "
       "`not_applicable`"},
      {R"({"state":0})", "error: invalid type: integer `0`, expected string or map"},
      {R"({"state":"supported","reason":null})", R"({"state":"supported"})"},
  });
  EXPECT_EQ(failure<RenderingState>(R"("none")"), "unknown variant `none`, expected `not_applicable`");
  EXPECT_EQ(failure<CostHintState>(R"("yes")"), "unknown variant `yes`, expected `not_recorded` or `recorded`");
  EXPECT_EQ(failure<Harness>(R"({"codex_cli":null})"), "invalid type: map, expected a string");
  EXPECT_EQ(failure<Harness>("{}"), "invalid type: map, expected a string");
  EXPECT_EQ(failure<Harness>("0"), "invalid type: integer `0`, expected a string");
  EXPECT_EQ(failure<Level>(R"("WARN")"), "invalid diagnostic level");
  EXPECT_EQ(failure<Level>("2"), "invalid type: integer `2`, expected a string");
  // Held-back content also takes {} as the unit value.
  EXPECT_EQ(failure<CapabilityState>(R"({"supported":{}})"), "invalid type: map, expected unit");
  // Setting `buffered` by hand gives the held-back rules without wrapping the value in a union.
  // Here the "(read: ...)" marker is the expected result: the read is meant to succeed.
  EXPECT_EQ(failure<CapabilityState>(R"({"supported":{}})", ReadContext{.buffered = true}), "(read: \"supported\")");
}

// A value quoted in an error is cut to its first 128 characters (counted as characters, not bytes) and an
// ellipsis: a megabyte sent where a number belongs comes back as a short error. Up to 128 it is quoted whole.
TEST(JsonCodec, ErrorsQuoteALongValueShortened) {
  const std::string kept(128, 'a');
  const std::string long_text = kept + std::string(1 << 20, 'b');
  // 127 letters and two accented ones make 129 characters but 131 bytes in UTF-8. Cutting by
  // characters keeps the first accented letter whole; cutting after 128 bytes would split it in
  // the middle.
  const std::string wide = std::string(127, 'a') + "\u00e9\u00e9";
  struct Case {
    // These cases own their strings, unlike `Row`, because the inputs and messages are
    // concatenated at run time.
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"\"" + kept + "\"", "invalid type: string \"" + kept + "\", expected unit"},
      {"\"" + long_text + "\"", "invalid type: string \"" + kept + "\u2026\", expected unit"},
      {"\"" + wide + "\"", "invalid type: string \"" + std::string(127, 'a') + "\u00e9\u2026\", expected unit"},
  };
  for (const auto& row : cases) {
    // Prints the size and not the input, as one of the inputs is over a megabyte long.
    EXPECT_EQ(failure<CapabilityState>("{\"supported\":" + row.input + "}"), row.expected) << row.input.size();
  }
  // Unknown names are quoted by the same rule as values, first for a variant here and then for a
  // member name below. The list of expected names after it stays complete.
  EXPECT_EQ(failure<CostHintState>("\"" + long_text + "\""),
            "unknown variant `" + kept + "\u2026`, expected `not_recorded` or `recorded`");
  EXPECT_EQ(failure<ExecutionFit>("{\"" + long_text + "\":1}"),
            "unknown field `" + kept + "\u2026`, expected `state` or `reason`");
}

// Members are checked as they are met, and missing ones once the object has ended. `{"extra":1}`
// thus reports the unknown field and not the missing `state`, and `{"id":5}` reports the wrong
// type although three other members are missing.
TEST(JsonCodec, ObjectFormChecksInDocumentOrder) {
  check_rows<ExecutionFit>({
      {"{}", "error: missing field `state`"},
      {R"({"extra":1})", "error: unknown field `extra`, expected `state` or `reason`"},
      {R"({"reason":"r","state":"unknown"})", R"({"state":"unknown","reason":"r"})"},
      {R"({"state":"unknown","reason":5})", "error: invalid type: integer `5`, expected a string"},
  });
  check_rows<TokenLimit>({
      {"true", "error: invalid type: boolean `true`, expected struct MetadataTokenLimitV1"},
      {"null", "error: invalid type: null, expected struct MetadataTokenLimitV1"},
      {R"({"state":"known","value":5})", R"({"state":"known","value":5,"candidates":[]})"},
      {R"({"state":"known"})", R"({"state":"known","value":null,"candidates":[]})"},
      {R"({"state":"known","candidates":null})", "error: invalid type: null, expected a sequence"},
      {R"({"state":null})", "error: invalid type: null, expected string or map"},
  });
  check_rows<DecisionService>({
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceV1"},
      {R"({"id":5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"id":"a","revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"id":"a","revision":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"schema":1})", "error: unknown field `schema`, expected one of `id`, `revision`, `name`, `connection`"},
      {R"(["a",1,"n"])", "error: invalid length 3, expected struct DecisionServiceV1 with 4 elements"},
      {R"(["a",1,"n","c"])", R"({"id":"a","revision":1,"name":"n","connection":"c"})"},
  });
}

// Covers arrays standing in for records, with elements taken in the order of the declared fields.
// Too few and too many elements are worded differently: too few names the record and its size, too
// many says "expected fewer elements in array".
TEST(JsonCodec, PositionalForm) {
  check_rows<TokenLimit>({
      {"[]", "error: invalid length 0, expected struct MetadataTokenLimitV1 with 3 elements"},
      {R"(["known"])", "error: invalid length 1, expected struct MetadataTokenLimitV1 with 3 elements"},
      {R"(["known",200000])", R"({"state":"known","value":200000,"candidates":[]})"},
      {R"(["known",null,[1],2])", "error: invalid length 4, expected fewer elements in array"},
      // An element's own failure comes before the length.
      {R"(["known","x",[1],2])", "error: invalid type: string \"x\", expected u64"},
  });
  check_rows<Overrides>({
      {R"([null,null,null,null])", "error: invalid length 4, expected struct MetadataOverridesV1 with 5 elements"},
      {R"([null,null,null,null,null])", "{}"},
  });
  check_rows<ContextPolicy>({
      {R"(["custom"])", "error: invalid length 3, expected struct DecisionContextPolicyV1 with 4 elements"},
      {R"(["custom",1000])", "error: invalid length 3, expected struct DecisionContextPolicyV1 with 4 elements"},
      {R"(["custom",1000,null,"automatic"])",
       R"({"mode":"custom","window":1000,"per_question":null,"corvatel_long_context":"automatic"})"},
      {"{}", "error: missing field `mode`"},
      {R"({"mode":"custom"})", "error: missing field `corvatel_long_context`"},
      {R"({"mode":{"custom":null,"automatic":null}})", "error: invalid value: map, expected map with a single key"},
      {R"(["custom",1,2,"automatic",5])", "error: invalid length 5, expected fewer elements in array"},
  });
  // Held-back content says how many it wanted.
  EXPECT_EQ(failure<ContextPolicy>(R"(["custom",1,2,"automatic",5])", ReadContext{.buffered = true}),
            "invalid length 5, expected 4 elements in sequence");
  // The same overlong policy, now nested in a union that holds its content back, so the message
  // takes the held-back wording without a context being passed in.
  EXPECT_EQ(round_trip<CatalogQuery>(R"({"kind":"ratings","selection":{"kind":"latest"},)"
                                     R"("policy":["custom",1,2,"automatic",5]})"),
            "error: invalid length 5, expected 4 elements in sequence");
  // A record without members reads only {} and [].
  check_rows<StatusQuery>({
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"limit":1})", "error: unknown field `limit`, there are no fields"},
      {"[1]", "error: invalid length 1, expected fewer elements in array"},
  });
}

// Each limit is tested at its edge. 18446744073709551615 is the largest u64; one more no longer
// parses as an integer and is reported as floating point, a type error and not a range error.
// `2.0` and `1e3` are refused for the integer too, whole or not, while the floating-point member
// accepts the integer 1 and writes `1.0`.
TEST(JsonCodec, Integers) {
  check_rows<Numbers>({
      {R"({"big":18446744073709551615})", R"({"big":18446744073709551615,"medium":0,"signed_big":0,"score":0.0})"},
      {R"({"big":18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"big":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"big":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"big":2.0})", "error: invalid type: floating point `2.0`, expected u64"},
      {R"({"big":1e3})", "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"big":true})", "error: invalid type: boolean `true`, expected u64"},
      {R"({"medium":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"signed_big":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"signed_big":-9223372036854775808})",
       R"({"big":0,"medium":0,"signed_big":-9223372036854775808,"score":0.0})"},
      {R"({"score":1})", R"({"big":0,"medium":0,"signed_big":0,"score":1.0})"},
      {R"({"score":"1"})", "error: invalid type: string \"1\", expected f64"},
  });
}

// Checks what the containers do to order and repeats and which empty members are written. The key
// of a map is validated like any other value: `bogus` under `counts` gives the enumeration's own
// unknown-variant message.
TEST(JsonCodec, ContainersAndWritePolicies) {
  check_rows<Labels>({
      {R"({"states":{"b":"supported","a":"unknown"}})",
       R"({"states":{"a":"unknown","b":"supported"},"weekdays":[],"surfaces":[]})"},
      {R"({"weekdays":[3,1,3],"surfaces":["hermes_cli","codex_cli","hermes_cli"]})",
       R"({"states":{},"weekdays":[1,3],"surfaces":["codex_cli","hermes_cli"]})"},
      {R"({"counts":{"unknown":1,"supported":2}})",
       R"({"states":{},"counts":{"supported":2,"unknown":1},"weekdays":[],"surfaces":[]})"},
      {R"({"counts":{"bogus":1}})",
       "error: unknown variant `bogus`, expected one of `supported`, `unsupported`, `conditional`, `unknown`, "
       "`not_applicable`"},
      {R"({"read_failure_details":true})", R"({"states":{},"weekdays":[],"surfaces":[],"read_failure_details":true})"},
      {R"({"read_failure_details":false})", R"({"states":{},"weekdays":[],"surfaces":[]})"},
      {R"({"read_failure_details":null})", "error: invalid type: null, expected a boolean"},
      {R"({"states":[]})", "error: invalid type: sequence, expected a map"},
      {R"({"weekdays":[256]})", "error: invalid value: integer `256`, expected u8"},
  });
}

// Uses the trust query to show defaults that are not zero or empty: with just a `plan_id`,
// `revision` becomes `active` and `group_by` becomes `model`. The revision may be a name or a
// number, and each is written back in its own form.
TEST(JsonCodec, DefaultsAndUntaggedMembers) {
  check_rows<TrustQuery>({
      {R"({"plan_id":"p"})",
       R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"model"})"},
      {R"(["p",null,"all",null,null,"executor"])",
       R"({"plan_id":"p","branch_id":null,"revision":"all","from_ms":null,"to_ms":null,"group_by":"executor"})"},
      {R"(["p",null,"all",null,null,"executor",1])", "error: invalid length 7, expected fewer elements in array"},
      {R"({"plan_id":"p","revision":0})",
       R"({"plan_id":"p","branch_id":null,"revision":0,"from_ms":null,"to_ms":null,"group_by":"model"})"},
      {R"({"plan_id":"p","revision":18446744073709551615,"from_ms":-1})",
       R"({"plan_id":"p","branch_id":null,"revision":18446744073709551615,"from_ms":-1,"to_ms":null,)"
       R"("group_by":"model"})"},
      {R"({"plan_id":"p","from_ms":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
  });
  // Each of these fits neither the number nor the name. Null is among them because the default
  // covers a missing member only, and `"Active"` because names are matched by exact case.
  for (const char* revision : {"-1", "2.5", "null", "\"latest\"", "\"Active\""}) {
    EXPECT_EQ(round_trip<TrustQuery>(std::string(R"({"plan_id":"p","revision":)") + revision + "}"),
              "error: data did not match any variant of untagged enum TrustRevisionV1")
        << revision;
  }
  check_rows<DefaultHolder>({
      {R"({"value":0})", R"({"value":0})"},
      {R"({"value":18446744073709551615})", R"({"value":18446744073709551615})"},
      {R"({"value":null})", R"({"value":null})"},
      {R"({"value":true})", R"({"value":true})"},
      {R"({"value":{"levels":3}})", R"({"value":{"levels":3}})"},
      {R"({})", "error: missing field `value`"},
  });
  // Near misses for each alternative: a negative and an oversized integer, whole numbers written
  // as floating point, a quoted boolean, and an object without `levels`. None is converted to fit.
  for (const char* value : {"-1", "3.0", "1e3", "\"true\"", "{}", "[]", "18446744073709551616"}) {
    EXPECT_EQ(round_trip<DefaultHolder>(std::string(R"({"value":)") + value + "}"),
              "error: data did not match any variant of untagged enum ModelDefaultValueV1")
        << value;
  }
}

// The query's members sit at the same level as `thresholds_millis`, in any order on input and
// ahead of it on output. The unknown-field message lists both sets as one. Flattening costs the
// array form: a sequence is refused outright, even with the right elements in the right order.
TEST(JsonCodec, FlattenedRecord) {
  check_rows<ReplayQuery>({
      {R"({"thresholds_millis":[1],"plan_id":"p","group_by":"executor"})",
       R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"executor",)"
       R"("thresholds_millis":[1]})"},
      {R"({"plan_id":"p"})", "error: missing field `thresholds_millis`"},
      {R"({"thresholds_millis":[]})", "error: missing field `plan_id`"},
      {R"({"plan_id":"p","thresholds_millis":[65536]})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"plan_id":"p","thresholds_millis":[],"extra":1})",
       "error: unknown field `extra`, expected one of `plan_id`, `branch_id`, `revision`, `from_ms`, `to_ms`, "
       "`group_by`, `thresholds_millis`"},
      {R"(["p",null,"all",null,null,"executor",[1]])",
       "error: invalid type: sequence, expected struct PlanTrustReplayQueryV1"},
  });
  auto repeated = from_text<ReplayQuery>(R"({"plan_id":"p","plan_id":"q","thresholds_millis":[]})");
  // Stops the test if the read succeeded, because there would be no error to look at in the next
  // line.
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `plan_id`");
}

// The rows with a numeric `kind` inside `selection` work because the outer union has held that
// content back: 0 gives `latest`, 1 gives `version`, and 2 is outside the range of two variants.
// `{"supported":{}}` under `state` is accepted for the same reason.
TEST(JsonCodec, InternallyTaggedUnions) {
  check_rows<CatalogQuery>({
      {R"({"kind":"reference"})", "error: missing field `model_configuration_id`"},
      {R"({"kind":"reference","model_configuration_id":"m","query":1})",
       "error: unknown field `query`, expected `model_configuration_id`"},
      {R"({"model_configuration_id":"m","kind":"reference"})", R"({"kind":"reference","model_configuration_id":"m"})"},
      {R"({"kind":"Reference"})", "error: unknown variant `Reference`, expected `reference` or `ratings`"},
      {R"({"kind":0})", "error: invalid type: integer `0`, expected variant identifier"},
      {"[]", "error: missing field `kind`"},
      {R"(["reference","m"])", R"({"kind":"reference","model_configuration_id":"m"})"},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum ModelCatalogQueryV1"},
      // Inside held-back content a tag may be given by position.
      {R"({"kind":"ratings","selection":{"kind":1,"version":4}})",
       R"({"kind":"ratings","selection":{"kind":"version","version":4}})"},
      {R"({"kind":"ratings","selection":{"kind":0}})", R"({"kind":"ratings","selection":{"kind":"latest"}})"},
      {R"({"kind":"ratings","selection":{"kind":2}})",
       "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":"ratings","selection":{"kind":"Latest"}})",
       "error: unknown variant `Latest`, expected `latest` or `version`"},
      {R"({"kind":"ratings","selection":{"kind":"version","version":1,"note":"x"}})",
       "error: unknown field `note`, expected `version`"},
      // A variant without members ignores what stands beside its tag.
      {R"({"kind":"ratings","selection":{"kind":"latest","note":[1]}})",
       R"({"kind":"ratings","selection":{"kind":"latest"}})"},
      {R"({"kind":"ratings","selection":{"kind":"latest"},"state":{"supported":{}}})",
       R"({"kind":"ratings","selection":{"kind":"latest"},"state":"supported"})"},
  });
  // The same tag given by position is refused when the union is read directly, so acceptance
  // depends on where the union stands and not on its declaration.
  EXPECT_EQ(failure<RatingSelection>(R"({"kind":1,"version":4})"),
            "invalid type: integer `1`, expected variant identifier");
  // Lengths here leave the tag out: `["custom","e",5000]` has three elements but is reported as
  // length 2, and the five-element row as length 4.
  check_rows<Connection>({
      {R"({"kind":"Custom"})", "error: unknown variant `Custom`, expected `kestrion` or `custom`"},
      {R"({"kind":"custom","provider":"p"})",
       "error: unknown field `provider`, expected one of `endpoint`, `timeout_ms`, `auth_header`"},
      {R"(["custom","e",5000])", "error: invalid length 2, expected struct variant DecisionConnectionV1::Custom"},
      {R"(["custom","e",5000,{"name":"n"},"x"])", "error: invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"kestrion","timeout_ms":true})", "error: invalid type: boolean `true`, expected u64"},
      {R"({"kind":"custom","endpoint":"e","timeout_ms":1,"auth_header":null})",
       "error: invalid type: null, expected struct ClassifierAuthHeaderV1"},
      {R"({"kind":"kestrion","timeout_ms":1,"auth_header":null})", R"({"kind":"kestrion","timeout_ms":1})"},
  });
  check_rows<FactOrigin>({
      {R"(["feed",7,"2025-01-01"])", R"({"kind":"feed","sequence":7,"as_of":"2025-01-01"})"},
      {R"(["published"])", R"({"kind":"published"})"},
      {R"(["published",1])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["feed",7])", "error: invalid length 1, expected struct variant ModelFactOriginV2::Feed with 2 elements"},
      {"[]", "error: missing field `kind`"},
  });
  check_rows<ContentTarget>({
      {R"(["update","p",7])", R"({"intent":"update","plan_id":"p","head_revision":7})"},
      {R"(["create"])", "error: invalid length 0, expected struct variant PlanContentTargetV2::Create with 1 element"},
      {R"(["create","k","x"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"({"intent":1})", "error: invalid type: integer `1`, expected variant identifier"},
  });
}

// Without a tag member, the variant's name is the key of a one-member object, or a bare string for
// a unit variant. The rows cover a name given in the wrong form: `"failed"` alone lacks its
// content, and that is reported as "unit variant".
TEST(JsonCodec, ExternallyTaggedUnions) {
  StageEnd spawn{"spawn", 7, StageOutcome(Failed{"dependency_unavailable"})};
  // A variant with members is written as an object under its name; the `cancelled` case after it
  // is written as a bare string, not as `{"cancelled":null}`.
  EXPECT_EQ(to_compact(spawn),
            R"({"stage":"spawn","elapsed_ms":7,"outcome":{"failed":{"code":"dependency_unavailable"}}})");
  EXPECT_EQ(to_compact(StageEnd{"spawn", 7, StageOutcome(Cancelled{})}),
            R"({"stage":"spawn","elapsed_ms":7,"outcome":"cancelled"})");
  check_rows<StageOutcome>({
      {R"("completed")", R"("completed")"},
      {R"({"completed":null})", R"("completed")"},
      {R"({"failed":{"code":"x","other":1}})", R"({"failed":{"code":"x"}})"},
      {R"({"failed":["x"]})", R"({"failed":{"code":"x"}})"},
      {R"({"failed":[]})", "error: invalid length 0, expected struct variant StageOutcome::Failed with 1 element"},
      {R"({"failed":"x"})", "error: invalid type: string \"x\", expected struct variant StageOutcome::Failed"},
      {R"("failed")", "error: invalid type: unit variant, expected struct variant StageOutcome::Failed"},
      {R"({"failed":{}})", "error: missing field `code`"},
      {R"({"done":null})", "error: unknown variant `done`, expected one of `completed`, `cancelled`, `failed`"},
      {R"({"completed":null,"cancelled":null})", "error: invalid value: map, expected map with a single key"},
      {"5", "error: invalid type: integer `5`, expected string or map"},
  });
  EXPECT_EQ(round_trip<ActionResult>(R"({"failed":[]})"),
            "error: invalid length 0, expected struct variant ActionResult::Failed with 1 elements");
  // The last row has a second key the union does not know. The key count is checked first, so
  // `conflict` is not reported as an unknown variant.
  check_rows<DelegationError>({
      {R"({"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}})",
       R"({"dependency_check_failed":{"check":"pi_sdk","reason":"timeout"}})"},
      {R"("busy")", R"("busy")"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"busy":null,"conflict":null})", "error: invalid value: map, expected map with a single key"},
  });
  // Exercises the hand-written `Branch` codec inside a union. A payload given by name alone is
  // still described as a "struct variant", although its content is a bare number.
  check_rows<GroupId>({
      {R"({"branch":3})", R"({"branch":3})"},
      {R"({"branch":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"("branch")", "error: invalid type: unit variant, expected struct variant MaterializedGroupId::Branch"},
      {R"({"economy":null})", R"("economy")"},
  });
}

// Content that comes before its tag has to wait until the tag says which type to read, as in
// `{"value":5,"kind":"u64"}`. Errors from the content itself come through unchanged, for example
// the unknown `limit` in a status query.
TEST(JsonCodec, AdjacentlyTaggedUnions) {
  check_rows<ReadIntent>({
      {R"({"view":"status","query":{}})", R"({"view":"status","query":{}})"},
      {R"({"query":{},"view":"status"})", R"({"view":"status","query":{}})"},
      {R"({"query":{"text":"t"},"view":"search"})", R"({"view":"search","query":{"text":"t"}})"},
      {R"(["search",{"text":"t"}])", R"({"view":"search","query":{"text":"t"}})"},
      {R"({"view":"status","query":{},"x":1})", "error: unknown field `x`, expected `view` or `query`"},
      {R"({"view":"status"})", "error: missing field `query`"},
      {R"({"query":{}})", "error: missing field `view`"},
      {R"({"view":"STATUS","query":{}})", "error: unknown variant `STATUS`, expected `status` or `search`"},
      {R"({"view":"status","query":{"limit":1}})", "error: unknown field `limit`, there are no fields"},
  });
  check_rows<ReasoningValue>({
      {R"({"kind":0,"value":true})", R"({"kind":"bool","value":true})"},
      {R"({"value":5,"kind":"u64"})", R"({"kind":"u64","value":5})"},
      {R"({"kind":"u64","value":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"(["string","s"])", R"({"kind":"string","value":"s"})"},
  });
}

TEST(JsonCodec, OptInUnionReadingRules) {
  // Under the names-only option a unit variant in object form is refused whatever its content,
  // while the variant with a payload keeps its object form. In the struct-variant message the
  // variant part follows the JSON name, `DependencyCheckFailed`, and not the C++ type
  // `DependencyFailure`.
  check_rows<NamedOnlyError>({
      {R"("busy")", R"("busy")"},
      {R"({"busy":null})", "error: invalid type: newtype variant, expected unit variant"},
      {R"({"busy":{}})", "error: invalid type: newtype variant, expected unit variant"},
      {R"({"dependency_check_failed":{"check":"c","reason":"r"}})",
       R"({"dependency_check_failed":{"check":"c","reason":"r"}})"},
      {R"("dependency_check_failed")",
       "error: invalid type: unit variant, expected struct variant DelegationErrorV1::DependencyCheckFailed"},
      {R"({"idle":null})", "error: unknown variant `idle`, expected `busy` or `dependency_check_failed`"},
      {"{}", "error: invalid value: map, expected map with a single key"},
  });
  // A missing `value` counts as null in the object form. The array form gets no such help:
  // `["exact"]` is still too short.
  check_rows<OptionalTotal>({
      {R"({"state":"exact"})", R"({"state":"exact","value":null})"},
      {R"({"state":"exact","value":null})", R"({"state":"exact","value":null})"},
      {R"({"state":"exact","value":3})", R"({"state":"exact","value":3})"},
      {R"({"state":"unknown"})", R"({"state":"unknown"})"},
      {R"(["exact"])", "error: invalid length 1, expected adjacently tagged enum GatewayCriticalFactV1"},
  });
  // Over a value that null does not fit, the missing content fails as that value's null would.
  check_rows<RequiredTotal>({
      {R"({"state":"exact"})", "error: invalid type: null, expected u64"},
      {R"({"state":"exact","value":3})", R"({"state":"exact","value":3})"},
  });
}

// Leniency is a property of each record and is not inherited by what it contains. Unknown members
// are dropped at the envelope, the version and each warning, but the extra `x` inside `blocker`
// fails the whole read, because that record is strict.
TEST(JsonCodec, LenientRecordsSkipUnknownMembersButNotNestedStrictOnes) {
  check_rows<Envelope>({
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})",
       R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":[],"next_actions":[]})"},
      {R"({"schema_version":{"major":2,"minor":0,"patch":1},"status":"failed","warnings":[{"code":"c",)"
       R"("details_schema":"d","x":[1,{"y":2}]}],"zzz":{"a":[]}})",
       R"({"schema_version":{"major":2,"minor":0},"status":"failed","warnings":[{"code":"c","details_schema":"d"}],)"
       R"("next_actions":[]})"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":{"b":1,"a":[]}})",
       R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":{"b":1,"a":[]},"warnings":[],)"
       R"("next_actions":[]})"},
  });
  check_rows<Error>({
      {R"({"operation_id":null,"details_schema":"y","retryable":false,"message_key":"x","category":"internal",)"
       R"("code":"INTERNAL","zzz":[1]})",
       R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false,"details_schema":"y"})"},
      {R"({"code":"internal","category":"c","message_key":"x","retryable":false})",
       "error: unknown variant `internal`, expected `INTERNAL` or `NOT_FOUND`"},
      {R"({"code":"INTERNAL","category":"c","message_key":"x","retryable":false,"blocker":{"plan":"p","x":1}})",
       "error: unknown field `x`, expected `plan`"},
  });
}

TEST(JsonCodec, TextReadsRefuseRepeatedMembersAndCarryAPosition) {
  const std::string envelope = R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})";
  // Whitespace after the value is fine; the next read shows that any other character is not.
  EXPECT_TRUE(from_text<Envelope>(envelope + "\n  "));
  auto trailing = from_text<Envelope>(envelope + "x");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message, "trailing characters");

  auto repeated = from_text<Envelope>(
      R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","status":"succeeded"})");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `status`");
  // Text reads know where they are, so the error carries a position. The next check stops at
  // "column " and leaves the exact column open.
  EXPECT_TRUE(repeated.error().position);
  EXPECT_TRUE(repeated.error().text().starts_with("duplicate field `status` at line 1 column "));

  // A repeated unknown member of a lenient record is skipped; the data member's own repeats collapse.
  auto lenient = from_text<Envelope>(
      R"({"schema_version":{"major":2,"minor":0},"z":1,"z":2,"status":"succeeded","data":{"a":1,"b":2,"a":3}})");
  ASSERT_TRUE(lenient) << lenient.error().text();
  // The repeated `a` takes the last value, 3, but stays in its first place ahead of `b`. Free-form
  // data collapses repeats in this way, whereas a repeat of a declared member such as `status` is
  // an error.
  EXPECT_EQ(to_compact(*lenient->data), R"({"a":3,"b":2})");

  // The tag counts as a declared member too. The repeat is reported although `timeout_ms` and
  // `auth_header` are also missing.
  auto tag_twice = from_text<Connection>(R"({"kind":"custom","kind":"custom","endpoint":"e"})");
  ASSERT_FALSE(tag_twice);
  EXPECT_EQ(tag_twice.error().message, "duplicate field `kind`");

  auto missing = from_text<ExecutionFit>("{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `state`");
  EXPECT_TRUE(missing.error().position);

  // The same text read as a value keeps the last occurrence.
  auto collapsed = from_value<TokenLimit>(parsed(R"({"state":"known","state":"unknown"})"));
  // Parsing to a value first hides the repeat from the record reader, so the read succeeds with
  // the later state, `unknown`.
  ASSERT_TRUE(collapsed);
  EXPECT_EQ(collapsed->state, KnownState::unknown);

  // Value reads never carry a position.
  auto value_read = from_value<ExecutionFit>(parsed("{}"));
  ASSERT_FALSE(value_read);
  EXPECT_FALSE(value_read.error().position);
  EXPECT_EQ(value_read.error().path, "");
}

TEST(JsonCodec, ControlFrameDepth) {
  // The envelope is level 1: data nested to 126 more levels makes 127 in all.
  auto envelope_with_data = [](std::size_t data_levels) {
    // Builds arrays nested `data_levels` deep by opening and then closing that many brackets, so 3
    // gives `[[[]]]`.
    return R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)" +
           std::string(data_levels, '[') + std::string(data_levels, ']') + "}";
  };
  ParseOptions frame{.max_depth = control_frame_depth};
  // 126 arrays and the envelope make 127 levels, the deepest that passes; the next read adds one,
  // for 128, and is refused.
  EXPECT_TRUE(from_text<Envelope>(envelope_with_data(126), frame));
  auto too_deep = from_text<Envelope>(envelope_with_data(127), frame);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "nesting too deep");
}

// One record can be written directly as text or first turned into a `Value` and then printed. Both
// paths have to give the same bytes, including member order and the members left out, here
// `details_schema`.
TEST(JsonCodec, ValueAndTextWritersAgree) {
  Error error{ErrorCode::not_found, "c", "k", true, std::nullopt, "op", Blocker{"p"}};
  auto text = to_compact(error);
  EXPECT_EQ(text, R"({"code":"NOT_FOUND","category":"c","message_key":"k","retryable":true,"operation_id":"op",)"
                  R"("blocker":{"plan":"p"}})");
  EXPECT_EQ(json::to_compact(to_value(error)), text);
  TrustQuery query{"p", std::nullopt, TrustRevision(std::uint64_t{4}), -3, std::nullopt, GroupBy::executor};
  EXPECT_EQ(json::to_compact(to_value(query)), to_compact(query));
  auto back = from_value<TrustQuery>(to_value(query));
  ASSERT_TRUE(back);
  // Compares the written texts, so the record needs no equality operator. It also shows that a
  // query survives the trip through a `Value`, with its numeric revision and its negative
  // `from_ms` intact.
  EXPECT_EQ(to_compact(*back), to_compact(query));
}

}  // namespace
}  // namespace norvane_domain::json::codec

namespace codec_fixture {
// Each type given a codec by macro above is listed once here, in the namespace that declares it.
// `Branch` is absent because its codec is written by hand, and so are variants such as `Pinned` or
// `Feed`, whose members are described inside their union.
NORVANE_JSON_DEFINE(CapabilityState);
NORVANE_JSON_DEFINE(RenderingState);
NORVANE_JSON_DEFINE(CostHintState);
NORVANE_JSON_DEFINE(Harness);
NORVANE_JSON_DEFINE(Level);
NORVANE_JSON_DEFINE(KnownState);
NORVANE_JSON_DEFINE(TokenLimit);
NORVANE_JSON_DEFINE(ExecutionFit);
NORVANE_JSON_DEFINE(Numbers);
NORVANE_JSON_DEFINE(Version);
NORVANE_JSON_DEFINE(Warning);
NORVANE_JSON_DEFINE(Status);
NORVANE_JSON_DEFINE(Envelope);
NORVANE_JSON_DEFINE(Blocker);
NORVANE_JSON_DEFINE(ErrorCode);
NORVANE_JSON_DEFINE(Error);
NORVANE_JSON_DEFINE(Labels);
NORVANE_JSON_DEFINE(Overrides);
NORVANE_JSON_DEFINE(PolicyMode);
NORVANE_JSON_DEFINE(ContextPolicy);
NORVANE_JSON_DEFINE(DecisionService);
NORVANE_JSON_DEFINE(RatingSelection);
NORVANE_JSON_DEFINE(CatalogQuery);
NORVANE_JSON_DEFINE(AuthHeader);
NORVANE_JSON_DEFINE(Connection);
NORVANE_JSON_DEFINE(FactOrigin);
NORVANE_JSON_DEFINE(ContentTarget);
NORVANE_JSON_DEFINE(StageOutcome);
NORVANE_JSON_DEFINE(ActionResult);
NORVANE_JSON_DEFINE(StageEnd);
NORVANE_JSON_DEFINE(DependencyFailure);
NORVANE_JSON_DEFINE(DelegationError);
NORVANE_JSON_DEFINE(GroupId);
NORVANE_JSON_DEFINE(StatusQuery);
NORVANE_JSON_DEFINE(SearchQuery);
NORVANE_JSON_DEFINE(ReadIntent);
NORVANE_JSON_DEFINE(ReasoningValue);
NORVANE_JSON_DEFINE(Capability);
NORVANE_JSON_DEFINE(DefaultValue);
NORVANE_JSON_DEFINE(DefaultHolder);
NORVANE_JSON_DEFINE(NamedOnlyError);
NORVANE_JSON_DEFINE(OptionalTotal);
NORVANE_JSON_DEFINE(RequiredTotal);
}  // namespace codec_fixture
