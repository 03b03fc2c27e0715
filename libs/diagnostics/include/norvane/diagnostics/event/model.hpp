/*
 * Defines plain value types for what happens to a model request and pairs them with the tables
 * that map them to and from JSON. A body is a struct with a defaulted equality, followed by a
 * table of its keys; an enum is followed by a table giving each value its text. Small values stand
 * before the bodies that hold them, because std::optional needs a complete type. Data goes from a
 * filled struct through its table into the log, and from the log through the same table into a
 * struct. The types share no state, and the model identifier alone is a class that guards its
 * content.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// The events of a model request through the daemon's gateway: the request's lifecycle, its attempts, the
// facts of the upstream wire, reasoning clean-ups and response failures. The daemon writes them; the
// desktop reads them from the shared log and writes them back unchanged, so every body is strict and
// written byte for byte. Per key, an absent value is either left out or written as null, as each body
// below declares; the reader takes a missing key and null alike as absent.
namespace norvane_diagnostics::event::model {

namespace codec = norvane_domain::json::codec;
using codec::field;
using identity::CorrelationToken;

// ----- Model identifiers and protocols -----

// A model identifier as the events carry it: 1 to 256 bytes of ASCII letters, digits and "-./:_", with no
// "://" anywhere, so that an endpoint address can never pass for a model name in the log.
class NativeModelId {
 public:
  // Counted in bytes, which here equal characters because only ASCII may appear. The bound is
  // inclusive: 256 bytes can pass, 257 cannot, and an empty text fails the lower bound of 1.
  static constexpr std::size_t max_bytes = 256;

  // The only way to make one; nothing when the text breaks a rule, whichever rule it is.
  static std::optional<NativeModelId> parse(std::string_view text);

  // The view points into this object, so it must not outlive it or be kept across an assignment to
  // it. Copy it into a std::string when it has to last longer.
  std::string_view text() const { return text_; }
  // Compares the stored bytes exactly, so two spellings that differ only in letter case are
  // different models.
  friend bool operator==(const NativeModelId&, const NativeModelId&) = default;

 private:
  // Checks nothing itself, which is why it is private: a public constructor would let a text that
  // breaks the rules reach the log. The argument is taken by value and moved, so an accepted text
  // is not copied again here.
  explicit NativeModelId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The API dialect of a request.
enum class IngressProtocol : std::uint8_t { open_ai_chat, open_ai_responses, anthropic_messages, unknown };
// Despite its name the enum also describes the upstream side: AttemptBegin, ReasoningCleanup and
// ResponseCaptureFailure each hold one as upstream_protocol. A member declared with {} starts as
// open_ai_chat, the first value, and not as unknown, so code that cannot tell the dialect has to
// set unknown itself.
NORVANE_JSON_ENUM(IngressProtocol, "IngressProtocol", codec::EnumOptions{},
                  {IngressProtocol::open_ai_chat, "open_ai_chat"},
                  {IngressProtocol::open_ai_responses, "open_ai_responses"},
                  {IngressProtocol::anthropic_messages, "anthropic_messages"}, {IngressProtocol::unknown, "unknown"});

// ----- Upstream wire values -----

enum class UpstreamWirePhase : std::uint8_t { request, response, failure, completed };
// The text, not the number, goes into the log, so moving a value within the enum leaves the
// written form alone but can change what {} yields. Here {} yields request.
NORVANE_JSON_ENUM(UpstreamWirePhase, "UpstreamWirePhase", codec::EnumOptions{},
                  {UpstreamWirePhase::request, "request"}, {UpstreamWirePhase::response, "response"},
                  {UpstreamWirePhase::failure, "failure"}, {UpstreamWirePhase::completed, "completed"});

// "none" is an effort in its own right and differs from an absent effort: the first is written as
// "none", the second as null. "other" keeps no trace of the text that led to it.
enum class WireReasoningEffort : std::uint8_t { none, minimal, low, medium, high, xhigh, max, ultra, other };
// Changing one of these texts changes the log's format, and entries already written would carry
// the old one. A value added to the enum needs its entry here as well.
NORVANE_JSON_ENUM(WireReasoningEffort, "WireReasoningEffort", codec::EnumOptions{},
                  {WireReasoningEffort::none, "none"}, {WireReasoningEffort::minimal, "minimal"},
                  {WireReasoningEffort::low, "low"}, {WireReasoningEffort::medium, "medium"},
                  {WireReasoningEffort::high, "high"}, {WireReasoningEffort::xhigh, "xhigh"},
                  {WireReasoningEffort::max, "max"}, {WireReasoningEffort::ultra, "ultra"},
                  {WireReasoningEffort::other, "other"});

// The type alone; a token budget, if there is one, travels apart from it in
// messages_budget_tokens. Nothing here makes the two agree, so an enabled type without a budget
// can be represented.
enum class WireThinkingType : std::uint8_t { enabled, disabled, adaptive, other };
NORVANE_JSON_ENUM(WireThinkingType, "WireThinkingType", codec::EnumOptions{}, {WireThinkingType::enabled, "enabled"},
                  {WireThinkingType::disabled, "disabled"}, {WireThinkingType::adaptive, "adaptive"},
                  {WireThinkingType::other, "other"});

// Held as an optional in UpstreamWire, so an exchange whose kind is not known leaves the key out.
// There is no catch-all value to use instead.
enum class WireRequestKind : std::uint8_t { model_inference, decision_service };
NORVANE_JSON_ENUM(WireRequestKind, "WireRequestKind", codec::EnumOptions{},
                  {WireRequestKind::model_inference, "model_inference"},
                  {WireRequestKind::decision_service, "decision_service"});

// Has no "other": for any further version of HTTP the holder's optional has to stay empty, since
// choosing one of these two would be a false statement.
enum class WireHttpProtocol : std::uint8_t { http1, http2 };
NORVANE_JSON_ENUM(WireHttpProtocol, "WireHttpProtocol", codec::EnumOptions{}, {WireHttpProtocol::http1, "http1"},
                  {WireHttpProtocol::http2, "http2"});

// The class of the provider's result.
enum class WireModelResult : std::uint8_t { complete, failed, incomplete, unknown };
// "unknown" is a written result and not the same as an absent one: AttemptEnd with provider_result
// set to unknown carries the key, while an empty optional leaves it out.
NORVANE_JSON_ENUM(WireModelResult, "WireModelResult", codec::EnumOptions{}, {WireModelResult::complete, "complete"},
                  {WireModelResult::failed, "failed"}, {WireModelResult::incomplete, "incomplete"},
                  {WireModelResult::unknown, "unknown"});

// A closed set of classes, with no place for the provider's own message, so that text does not
// enter the log through this value. AttemptEnd and UpstreamWire can both carry it. Timeout and
// cancelled also exist in AttemptOutcome, and nothing here ties the two together: code that fills
// an event must keep them consistent.
enum class WireProviderError : std::uint8_t {
  thinking_budget_rejected,
  authentication_rejected,
  rate_limited,
  endpoint_rejected,
  input_rejected,
  upstream_unavailable,
  invalid_output,
  timeout,
  cancelled,
  unknown,
};
// A failure that fits none of the named classes has to be given as unknown explicitly. A
// value-initialized WireProviderError would be thinking_budget_rejected, the first in the list,
// which is why the bodies hold it as an optional.
NORVANE_JSON_ENUM(WireProviderError, "WireProviderError", codec::EnumOptions{},
                  {WireProviderError::thinking_budget_rejected, "thinking_budget_rejected"},
                  {WireProviderError::authentication_rejected, "authentication_rejected"},
                  {WireProviderError::rate_limited, "rate_limited"},
                  {WireProviderError::endpoint_rejected, "endpoint_rejected"},
                  {WireProviderError::input_rejected, "input_rejected"},
                  {WireProviderError::upstream_unavailable, "upstream_unavailable"},
                  {WireProviderError::invalid_output, "invalid_output"}, {WireProviderError::timeout, "timeout"},
                  {WireProviderError::cancelled, "cancelled"}, {WireProviderError::unknown, "unknown"});

// Clear comes first on purpose of use: the members of AttemptWireCommits are declared with {} and
// therefore start as clear. Putting another value in front would silently change that start.
enum class WireCommitState : std::uint8_t { clear, committed, poisoned };
NORVANE_JSON_ENUM(WireCommitState, "WireCommitState", codec::EnumOptions{}, {WireCommitState::clear, "clear"},
                  {WireCommitState::committed, "committed"}, {WireCommitState::poisoned, "poisoned"});

// "missing" is a response that named no content type.
enum class WireContentType : std::uint8_t { json, event_stream, html, other, missing };
// UpstreamWire holds this value without an optional, so "missing" does the work an empty optional
// does elsewhere. The {} there gives json, not missing, so a response without a content type must
// be set to missing explicitly.
NORVANE_JSON_ENUM(WireContentType, "WireContentType", codec::EnumOptions{}, {WireContentType::json, "json"},
                  {WireContentType::event_stream, "event_stream"}, {WireContentType::html, "html"},
                  {WireContentType::other, "other"}, {WireContentType::missing, "missing"});

// The reasoning controls a request carried. The three efforts are always written (null when absent); the
// messages dialect's own controls only when present.
struct WireRequestReasoning {
  // Each dialect has a member of its own, so the log shows which control the request used and not
  // merely which effort. More than one can be set at once; no member takes precedence here.
  std::optional<WireReasoningEffort> responses_effort;
  std::optional<WireReasoningEffort> chat_effort;
  std::optional<WireReasoningEffort> messages_effort;
  std::optional<WireThinkingType> messages_thinking;
  // An absent budget and a budget of 0 are different facts: the first leaves the key out, the
  // second is written as 0.
  std::optional<std::uint64_t> messages_budget_tokens;
  // This and the next member have three states. False is written as false and means the control
  // was present and off; an empty optional leaves the key out. Testing the optional itself, rather
  // than its value, asks only whether the control was present.
  std::optional<bool> enable_thinking;
  std::optional<bool> thinking_enabled;
  friend bool operator==(const WireRequestReasoning&, const WireRequestReasoning&) = default;
};
// With chat_effort set to high and nothing else, the object holds three keys: responses_effort
// null, chat_effort "high" and messages_effort null. With nothing set at all it still holds three
// nulls, which differs from a body whose request_reasoning is itself absent. Changing write_null
// to omit_none on a key, or the reverse, would change the written bytes.
NORVANE_JSON_RECORD(WireRequestReasoning, "WireRequestReasoning", codec::strict,
                    field("responses_effort", &WireRequestReasoning::responses_effort).write_null(),
                    field("chat_effort", &WireRequestReasoning::chat_effort).write_null(),
                    field("messages_effort", &WireRequestReasoning::messages_effort).write_null(),
                    field("messages_thinking", &WireRequestReasoning::messages_thinking).omit_none().omissible_at_end(),
                    field("messages_budget_tokens", &WireRequestReasoning::messages_budget_tokens)
                        .omit_none()
                        .omissible_at_end(),
                    field("enable_thinking", &WireRequestReasoning::enable_thinking).omit_none().omissible_at_end(),
                    field("thinking_enabled", &WireRequestReasoning::thinking_enabled).omit_none().omissible_at_end());

// The commit states of an attempt's three wire stages.
struct AttemptWireCommits {
  // None of the three is optional, so a commits object states all of them. When the states are not
  // known, the optional in AttemptEnd must stay empty; a default-built object would claim that all
  // three are clear.
  WireCommitState upstream_request{};
  WireCommitState downstream_headers{};
  WireCommitState downstream_body{};
  friend bool operator==(const AttemptWireCommits&, const AttemptWireCommits&) = default;
};
// The keys here carry no null or omission rule because the members cannot be absent.
NORVANE_JSON_RECORD(AttemptWireCommits, "AttemptWireCommits", codec::strict,
                    field("upstream_request", &AttemptWireCommits::upstream_request),
                    field("downstream_headers", &AttemptWireCommits::downstream_headers),
                    field("downstream_body", &AttemptWireCommits::downstream_body));

// ----- Attempt events -----

// How an attempt ended.
enum class AttemptOutcome : std::uint8_t { completed, failed, cancelled, timeout };
// Completed is the first value, so an AttemptEnd that is built and never given an outcome reports
// success. Code on an early exit has to set the outcome before the event is written.
NORVANE_JSON_ENUM(AttemptOutcome, "AttemptOutcome", codec::EnumOptions{}, {AttemptOutcome::completed, "completed"},
                  {AttemptOutcome::failed, "failed"}, {AttemptOutcome::cancelled, "cancelled"},
                  {AttemptOutcome::timeout, "timeout"});

// How far a request or an attempt has been committed.
enum class CommitState : std::uint8_t { before_transport, transport_committed, semantic_committed, unknown };
// This type stands under three different keys: "state" in SemanticCommit, "commit" in AttemptEnd,
// and "phase" in RequestCancel and RequestTimeout. It is also distinct from WireCommitState, which
// describes single wire stages. Value-initialized it is before_transport.
NORVANE_JSON_ENUM(CommitState, "CommitState", codec::EnumOptions{}, {CommitState::before_transport, "before_transport"},
                  {CommitState::transport_committed, "transport_committed"},
                  {CommitState::semantic_committed, "semantic_committed"}, {CommitState::unknown, "unknown"});

// The bodies of the request and attempt events leave every absent key out, never writing null.
struct AttemptBegin {
  std::optional<CorrelationToken> request_token;
  std::optional<CorrelationToken> attempt_token;
  // Not optional and always written, so 0 is a real index and cannot stand for "no index".
  std::uint64_t attempt_index = 0;
  std::optional<CorrelationToken> binding_token;
  // NativeModelId has no default constructor, so the optional is what lets this struct be built
  // before a model is known. A name that parse refuses leaves it empty, and the key is then left
  // out.
  std::optional<NativeModelId> native_model;
  // Empty and unknown are written differently: empty leaves the key out, unknown writes it with
  // the text "unknown".
  std::optional<IngressProtocol> upstream_protocol;
  friend bool operator==(const AttemptBegin&, const AttemptBegin&) = default;
};
// With no token, model or protocol set, the object holds attempt_index alone. A member added to
// the struct joins the defaulted equality by itself, but not this table; without an entry here it
// would compare but never be written or read.
NORVANE_JSON_RECORD(AttemptBegin, "AttemptBegin", codec::strict,
                    field("request_token", &AttemptBegin::request_token).omit_none().omissible_at_end(),
                    field("attempt_token", &AttemptBegin::attempt_token).omit_none().omissible_at_end(),
                    field("attempt_index", &AttemptBegin::attempt_index),
                    field("binding_token", &AttemptBegin::binding_token).omit_none().omissible_at_end(),
                    field("native_model", &AttemptBegin::native_model).omit_none().omissible_at_end(),
                    field("upstream_protocol", &AttemptBegin::upstream_protocol).omit_none().omissible_at_end());

// Carries the attempt's token but no index, so without the token the body alone cannot tell which
// attempt it belongs to.
struct SemanticCommit {
  std::optional<CorrelationToken> attempt_token;
  // Any CommitState fits, and {} starts it as before_transport, so the state that was reached has
  // to be assigned.
  CommitState state{};
  friend bool operator==(const SemanticCommit&, const SemanticCommit&) = default;
};
NORVANE_JSON_RECORD(SemanticCommit, "SemanticCommit", codec::strict,
                    field("attempt_token", &SemanticCommit::attempt_token).omit_none().omissible_at_end(),
                    field("state", &SemanticCommit::state));

// Gathers what is known once an attempt is over. The outcome, commit state, elapsed time and
// removed-field count are always there; the rest depends on how far the attempt got, and an
// attempt without a response can leave http_status empty instead of inventing a number.
struct AttemptEnd {
  std::optional<CorrelationToken> attempt_token;
  AttemptOutcome outcome{};
  // One overall state, not to be confused with commits below, which holds the separate states of
  // three wire stages. Both keys can appear in the same object, one letter apart.
  CommitState commit{};
  std::uint64_t elapsed_ms = 0;
  std::optional<std::uint16_t> http_status;
  // Always written, so 0 says that nothing was removed and never that the count is unavailable.
  std::uint64_t reasoning_fields_removed = 0;
  std::optional<WireHttpProtocol> http_protocol;
  // Independent of outcome and provider_result. Equality compares all three, and no check makes
  // them agree, so a completed outcome next to a provider error can be represented.
  std::optional<WireProviderError> provider_error;
  std::optional<WireModelResult> provider_result;
  std::optional<AttemptWireCommits> commits;
  std::optional<NativeModelId> native_model;
  // The rule of leaving absent keys out covers this body's own keys. Once this object is present
  // it follows its own table, so its three efforts can appear as null inside an AttemptEnd.
  std::optional<WireRequestReasoning> request_reasoning;
  std::optional<CorrelationToken> upstream_request_token;
  friend bool operator==(const AttemptEnd&, const AttemptEnd&) = default;
};
// The order of the entries belongs to the format, since bodies are written byte for byte. A new
// key therefore changes the output by its position as well as by its presence.
NORVANE_JSON_RECORD(AttemptEnd, "AttemptEnd", codec::strict,
                    field("attempt_token", &AttemptEnd::attempt_token).omit_none().omissible_at_end(),
                    field("outcome", &AttemptEnd::outcome), field("commit", &AttemptEnd::commit),
                    field("elapsed_ms", &AttemptEnd::elapsed_ms),
                    field("http_status", &AttemptEnd::http_status).omit_none().omissible_at_end(),
                    field("reasoning_fields_removed", &AttemptEnd::reasoning_fields_removed),
                    field("http_protocol", &AttemptEnd::http_protocol).omit_none().omissible_at_end(),
                    field("provider_error", &AttemptEnd::provider_error).omit_none().omissible_at_end(),
                    field("provider_result", &AttemptEnd::provider_result).omit_none().omissible_at_end(),
                    field("commits", &AttemptEnd::commits).omit_none().omissible_at_end(),
                    field("native_model", &AttemptEnd::native_model).omit_none().omissible_at_end(),
                    field("request_reasoning", &AttemptEnd::request_reasoning).omit_none().omissible_at_end(),
                    field("upstream_request_token", &AttemptEnd::upstream_request_token)
                        .omit_none()
                        .omissible_at_end());

// ----- Request lifecycle events -----

// How a request ended: the event model's own outcome, not the observation records' one.
enum class RequestOutcome : std::uint8_t { completed, failed, cancelled, timeout };
// The four texts match those of AttemptOutcome, but the types are separate and do not convert into
// each other. That matters after a fallback: attempt 0 can end as failed and attempt 1 as
// completed, and the request as a whole then ends as completed.
NORVANE_JSON_ENUM(RequestOutcome, "RequestOutcome", codec::EnumOptions{}, {RequestOutcome::completed, "completed"},
                  {RequestOutcome::failed, "failed"}, {RequestOutcome::cancelled, "cancelled"},
                  {RequestOutcome::timeout, "timeout"});

// Names the step whose time a ModelStage reports. The first value is what a default-built
// ModelStage holds, so the stage has to be set before it is written.
enum class ModelStageKind : std::uint8_t {
  ingress_protocol,
  parse,
  externalize,
  prevalidate,
  plan,
  runtime_exclusion,
  connect,
  ttfb,
  commit_fence,
};
NORVANE_JSON_ENUM(ModelStageKind, "ModelStageKind", codec::EnumOptions{},
                  {ModelStageKind::ingress_protocol, "ingress_protocol"}, {ModelStageKind::parse, "parse"},
                  {ModelStageKind::externalize, "externalize"}, {ModelStageKind::prevalidate, "prevalidate"},
                  {ModelStageKind::plan, "plan"}, {ModelStageKind::runtime_exclusion, "runtime_exclusion"},
                  {ModelStageKind::connect, "connect"}, {ModelStageKind::ttfb, "ttfb"},
                  {ModelStageKind::commit_fence, "commit_fence"});

// Five texts here also occur in WireProviderError: rate_limited, authentication_rejected,
// input_rejected, timeout and invalid_output. The rest differ, for example upstream_failure here
// against upstream_unavailable there. Turning a provider error into a reason therefore takes an
// explicit choice and not a comparison of texts.
enum class FallbackReason : std::uint8_t {
  policy_eligible_failure,
  candidate_excluded,
  connector_unavailable,
  rate_limited,
  upstream_failure,
  authentication_rejected,
  input_rejected,
  timeout,
  invalid_output,
  other_stable_reason,
};
// Since {} gives policy_eligible_failure, a reason outside the list must be set to
// other_stable_reason by hand. The body has no key for further detail.
NORVANE_JSON_ENUM(FallbackReason, "FallbackReason", codec::EnumOptions{},
                  {FallbackReason::policy_eligible_failure, "policy_eligible_failure"},
                  {FallbackReason::candidate_excluded, "candidate_excluded"},
                  {FallbackReason::connector_unavailable, "connector_unavailable"},
                  {FallbackReason::rate_limited, "rate_limited"},
                  {FallbackReason::upstream_failure, "upstream_failure"},
                  {FallbackReason::authentication_rejected, "authentication_rejected"},
                  {FallbackReason::input_rejected, "input_rejected"}, {FallbackReason::timeout, "timeout"},
                  {FallbackReason::invalid_output, "invalid_output"},
                  {FallbackReason::other_stable_reason, "other_stable_reason"});

// Without a token the body is the empty object.
struct RequestBegin {
  std::optional<CorrelationToken> request_token;
  friend bool operator==(const RequestBegin&, const RequestBegin&) = default;
};
// A token key that holds null reads as absent and, when written again, is left out. The daemon's
// own form is kept because it never puts null there in the first place.
NORVANE_JSON_RECORD(RequestBegin, "RequestBegin", codec::strict,
                    field("request_token", &RequestBegin::request_token).omit_none().omissible_at_end());

struct RouteSelected {
  std::optional<CorrelationToken> request_token;
  // Starts at 0 and is written even then, so a reader cannot tell a chosen ordinal of 0 from one
  // that was never assigned. Set it whenever the event is made.
  std::uint64_t candidate_ordinal = 0;
  friend bool operator==(const RouteSelected&, const RouteSelected&) = default;
};
NORVANE_JSON_RECORD(RouteSelected, "RouteSelected", codec::strict,
                    field("request_token", &RouteSelected::request_token).omit_none().omissible_at_end(),
                    field("candidate_ordinal", &RouteSelected::candidate_ordinal));

// A stage of a request; it carries no request token.
struct ModelStage {
  // Because no token travels with the stage, matching it to a request needs something outside this
  // body.
  ModelStageKind stage{};
  std::uint64_t elapsed_ms = 0;
  // Left out when absent. Nothing ties it to the ingress_protocol stage: the type allows a
  // protocol with any stage, and that stage without one.
  std::optional<IngressProtocol> protocol;
  friend bool operator==(const ModelStage&, const ModelStage&) = default;
};
NORVANE_JSON_RECORD(ModelStage, "ModelStage", codec::strict, field("stage", &ModelStage::stage),
                    field("elapsed_ms", &ModelStage::elapsed_ms),
                    field("protocol", &ModelStage::protocol).omit_none().omissible_at_end());

// Joins the attempt that was given up to the one that follows. With attempt 0 rate limited and
// attempt 1 next, from_attempt_index is 0, reason is rate_limited and next_attempt_index is 1.
struct Fallback {
  std::optional<CorrelationToken> request_token;
  std::uint64_t from_attempt_index = 0;
  FallbackReason reason{};
  // Optional, unlike from_attempt_index, because 0 is a possible index and could not mean "none".
  // If all three next values are empty, the event states only which attempt was left and why.
  std::optional<std::uint64_t> next_attempt_index;
  std::optional<CorrelationToken> next_attempt_token;
  std::optional<CorrelationToken> next_binding_token;
  friend bool operator==(const Fallback&, const Fallback&) = default;
};
// The three next keys are independent of one another here, so an index can be written without its
// token. Readers should test each one instead of inferring the others from it.
NORVANE_JSON_RECORD(Fallback, "Fallback", codec::strict,
                    field("request_token", &Fallback::request_token).omit_none().omissible_at_end(),
                    field("from_attempt_index", &Fallback::from_attempt_index), field("reason", &Fallback::reason),
                    field("next_attempt_index", &Fallback::next_attempt_index).omit_none().omissible_at_end(),
                    field("next_attempt_token", &Fallback::next_attempt_token).omit_none().omissible_at_end(),
                    field("next_binding_token", &Fallback::next_binding_token).omit_none().omissible_at_end());

struct RequestCancel {
  std::optional<CorrelationToken> request_token;
  // The commit state at the time of the cancel. The key is called "phase" but takes CommitState
  // texts, not those of UpstreamWirePhase, which uses the same key in another body.
  CommitState phase{};
  // Written in both cases, so a refused cancel leaves an event with false and not silence. It also
  // starts as false, which means that acceptance has to be stated.
  bool accepted = false;
  friend bool operator==(const RequestCancel&, const RequestCancel&) = default;
};
NORVANE_JSON_RECORD(RequestCancel, "RequestCancel", codec::strict,
                    field("request_token", &RequestCancel::request_token).omit_none().omissible_at_end(),
                    field("phase", &RequestCancel::phase), field("accepted", &RequestCancel::accepted));

// The same phase as RequestCancel, but without an accepted flag. This body carries neither an
// outcome nor an elapsed time; those belong to RequestEnd.
struct RequestTimeout {
  std::optional<CorrelationToken> request_token;
  CommitState phase{};
  friend bool operator==(const RequestTimeout&, const RequestTimeout&) = default;
};
NORVANE_JSON_RECORD(RequestTimeout, "RequestTimeout", codec::strict,
                    field("request_token", &RequestTimeout::request_token).omit_none().omissible_at_end(),
                    field("phase", &RequestTimeout::phase));

struct RequestEnd {
  std::optional<CorrelationToken> request_token;
  // Starts as completed, like AttemptEnd's outcome, so every path that ends a request badly must
  // assign it.
  RequestOutcome outcome{};
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const RequestEnd&, const RequestEnd&) = default;
};
// Without a token the object still has outcome and elapsed_ms, so the time remains readable even
// when the end cannot be matched to its beginning.
NORVANE_JSON_RECORD(RequestEnd, "RequestEnd", codec::strict,
                    field("request_token", &RequestEnd::request_token).omit_none().omissible_at_end(),
                    field("outcome", &RequestEnd::outcome), field("elapsed_ms", &RequestEnd::elapsed_ms));

// ----- Sidecar execution record -----

// How far one inference attempt through the sidecar got.
enum class SidecarInferencePhase : std::uint8_t { started, headers, transport, body };
// The name given to the codec is CpaInferencePhase, not the C++ name. The same holds for the other
// sidecar types below, while the tables outside this section use their type's own name; renaming a
// C++ type should leave these strings as they are.
NORVANE_JSON_ENUM(SidecarInferencePhase, "CpaInferencePhase", codec::EnumOptions{},
                  {SidecarInferencePhase::started, "started"}, {SidecarInferencePhase::headers, "headers"},
                  {SidecarInferencePhase::transport, "transport"}, {SidecarInferencePhase::body, "body"});

// The error class of one inference attempt; "none" when it had none.
enum class SidecarInferenceError : std::uint8_t { none, cancelled, timeout, eof, unexpected_eof, dns, tls, network,
                                                   other };
// Here "none" means no error and is always written as text, because SidecarInferenceAttempt holds
// the error without an optional. It is also the first value, so an attempt starts without an
// error.
NORVANE_JSON_ENUM(SidecarInferenceError, "CpaInferenceError", codec::EnumOptions{},
                  {SidecarInferenceError::none, "none"}, {SidecarInferenceError::cancelled, "cancelled"},
                  {SidecarInferenceError::timeout, "timeout"}, {SidecarInferenceError::eof, "eof"},
                  {SidecarInferenceError::unexpected_eof, "unexpected_eof"},
                  {SidecarInferenceError::dns, "dns"}, {SidecarInferenceError::tls, "tls"},
                  {SidecarInferenceError::network, "network"}, {SidecarInferenceError::other, "other"});

struct SidecarInferenceAttempt {
  // One byte, so the highest ordinal is 255. A wider counter converted without a bound would wrap,
  // turning 256 into 0.
  std::uint8_t ordinal = 0;
  // Empty when there is no status to report, for instance after a failure before the headers. It
  // is then written as null, not as 0 and not left out.
  std::optional<std::uint16_t> upstream_status;
  SidecarInferencePhase phase{};
  SidecarInferenceError error{};
  friend bool operator==(const SidecarInferenceAttempt&, const SidecarInferenceAttempt&) = default;
};
// All four keys are always present, so one attempt has the same shape whether or not a status came
// back.
NORVANE_JSON_RECORD(SidecarInferenceAttempt, "CpaInferenceAttempt", codec::strict,
                    field("ordinal", &SidecarInferenceAttempt::ordinal),
                    field("upstream_status", &SidecarInferenceAttempt::upstream_status).write_null(),
                    field("phase", &SidecarInferenceAttempt::phase),
                    field("error", &SidecarInferenceAttempt::error));

// The first and the last inference attempt, each written as null when absent.
struct SidecarInferenceObservation {
  // The downstream side has a plain number where each attempt has an optional one. It starts at 0
  // and is written as such, so an unset status shows up as 0 and not as null.
  std::uint16_t downstream_status = 0;
  // Only the two ends of the series are kept. With five attempts, the three in between survive
  // only in the inference_attempts count of SidecarExecutionKnown. Nothing here forces first and
  // last to be different attempts, so their ordinals are what tells them apart.
  std::optional<SidecarInferenceAttempt> first;
  std::optional<SidecarInferenceAttempt> last;
  friend bool operator==(const SidecarInferenceObservation&, const SidecarInferenceObservation&) = default;
};
// Null for first or last keeps the key in place. This is the opposite of the inference key that
// holds this whole object, which disappears when absent.
NORVANE_JSON_RECORD(SidecarInferenceObservation, "CpaInferenceObservation", codec::strict,
                    field("downstream_status", &SidecarInferenceObservation::downstream_status),
                    field("first", &SidecarInferenceObservation::first).write_null(),
                    field("last", &SidecarInferenceObservation::last).write_null());

// Has no members, so extra keys met beside an "unknown" status are not kept and any two values of
// this type are equal. It stands first in the variant, which makes it the state of a default-built
// SidecarExecution.
struct SidecarExecutionUnknown {
  friend bool operator==(SidecarExecutionUnknown, SidecarExecutionUnknown) = default;
};
struct SidecarExecutionKnown {
  // The four counters are one byte each and count up to 255. Code that fills them from wider
  // integers must limit the value first, as conversion to std::uint8_t keeps only the remainder
  // modulo 256: 300 would be logged as 44.
  std::uint8_t inference_attempts = 0;
  std::uint8_t unauthorized_responses = 0;
  std::uint8_t auth_recovery_attempts = 0;
  std::uint8_t auth_recovery_successes = 0;
  // Counters can be known without any observation. The key is then left out, even though first and
  // last inside the object are written as null.
  std::optional<SidecarInferenceObservation> inference;
  friend bool operator==(const SidecarExecutionKnown&, const SidecarExecutionKnown&) = default;
};

// A request's execution through the sidecar, tagged by its "status" wherever that stands. "unknown" takes
// no keys of its own and ignores whatever else the object holds; "known" is strict.
struct SidecarExecution : std::variant<SidecarExecutionUnknown, SidecarExecutionKnown> {
  using variant::variant;
};
// The status key selects the alternative: "known" leads to the five fields listed here, "unknown"
// to the empty type. The tag is not a member of either struct, since the variant's active
// alternative already says it. A new alternative needs both a place in the variant and a status
// text here.
NORVANE_JSON_UNION(SidecarExecution, "CpaExecution", codec::internally_tagged("status"),
                   codec::unit<SidecarExecutionUnknown>("unknown"),
                   codec::fields<SidecarExecutionKnown>(
                       "known", field("inference_attempts", &SidecarExecutionKnown::inference_attempts),
                       field("unauthorized_responses", &SidecarExecutionKnown::unauthorized_responses),
                       field("auth_recovery_attempts", &SidecarExecutionKnown::auth_recovery_attempts),
                       field("auth_recovery_successes", &SidecarExecutionKnown::auth_recovery_successes),
                       field("inference", &SidecarExecutionKnown::inference).omit_none().omissible_at_end()));

// ----- Upstream wire event -----

// One fact of the exchange with an upstream provider. Of the credentials it holds only whether each was
// present and the authorization's size, never a value. The first nine keys are always written (four of
// them as null when absent); the last eight only when present.
struct UpstreamWire {
  std::optional<CorrelationToken> request_token;
  // Tells which moment of the exchange the fact belongs to. The type does not limit which other
  // members may be set in a phase, so a request-phase event should leave http_status empty rather
  // than at a made-up number.
  UpstreamWirePhase phase{};
  bool bearer_present = false;
  bool api_key_present = false;
  // A size in bytes, always written. It is separate from bearer_present, and nothing here checks
  // that they agree; both must be taken from the same request, or the event contradicts itself.
  std::uint64_t authorization_bytes = 0;
  // Null means that the size is not known, while 0 means a body without bytes. Replacing the
  // optional by a plain number would merge the two.
  std::optional<std::uint64_t> body_bytes;
  std::optional<std::uint16_t> http_status;
  WireContentType content_type{};
  // Null here says that no reasoning facts were recorded. An object whose efforts are all null
  // says that they were recorded and no effort was found.
  std::optional<WireRequestReasoning> request_reasoning;
  std::optional<WireRequestKind> request_kind;
  std::optional<CorrelationToken> attempt_token;
  // Optional here, while AttemptBegin, ReasoningCleanup and ResponseFailure hold a plain index. An
  // absent index therefore differs from attempt 0 in this event.
  std::optional<std::uint64_t> attempt_index;
  std::optional<NativeModelId> native_model;
  std::optional<CorrelationToken> upstream_request_token;
  std::optional<WireHttpProtocol> http_protocol;
  std::optional<WireProviderError> provider_error;
  // Absent and unknown are two states: an empty optional writes no key, and a SidecarExecution
  // holding its unknown alternative writes an object with that status. Assigning a default-built
  // SidecarExecution gives the second.
  std::optional<SidecarExecution> cpa_execution;
  friend bool operator==(const UpstreamWire&, const UpstreamWire&) = default;
};
// An event with only its defaults has nine keys, with request_token, body_bytes, http_status and
// request_reasoning as null. Setting attempt_index to 0 adds a tenth, because omit_none looks at
// whether the optional is empty and not at its value.
NORVANE_JSON_RECORD(UpstreamWire, "UpstreamWire", codec::strict,
                    field("request_token", &UpstreamWire::request_token).write_null(),
                    field("phase", &UpstreamWire::phase), field("bearer_present", &UpstreamWire::bearer_present),
                    field("api_key_present", &UpstreamWire::api_key_present),
                    field("authorization_bytes", &UpstreamWire::authorization_bytes),
                    field("body_bytes", &UpstreamWire::body_bytes).write_null(),
                    field("http_status", &UpstreamWire::http_status).write_null(),
                    field("content_type", &UpstreamWire::content_type),
                    field("request_reasoning", &UpstreamWire::request_reasoning).write_null(),
                    field("request_kind", &UpstreamWire::request_kind).omit_none().omissible_at_end(),
                    field("attempt_token", &UpstreamWire::attempt_token).omit_none().omissible_at_end(),
                    field("attempt_index", &UpstreamWire::attempt_index).omit_none().omissible_at_end(),
                    field("native_model", &UpstreamWire::native_model).omit_none().omissible_at_end(),
                    field("upstream_request_token", &UpstreamWire::upstream_request_token)
                        .omit_none()
                        .omissible_at_end(),
                    field("http_protocol", &UpstreamWire::http_protocol).omit_none().omissible_at_end(),
                    field("provider_error", &UpstreamWire::provider_error).omit_none().omissible_at_end(),
                    field("cpa_execution", &UpstreamWire::cpa_execution).omit_none().omissible_at_end());

// ----- Reasoning clean-up event -----

enum class ReasoningCleanupReason : std::uint8_t {
  request_protocol_projection,
  context_break_retry,
  successful_prefix_reuse,
  response_protocol_projection,
};
// Two of the texts name a protocol projection, one for the request and one for the response, so
// the direction is part of the reason. A default-built ReasoningCleanup has the request one.
NORVANE_JSON_ENUM(ReasoningCleanupReason, "ReasoningCleanupReason", codec::EnumOptions{},
                  {ReasoningCleanupReason::request_protocol_projection, "request_protocol_projection"},
                  {ReasoningCleanupReason::context_break_retry, "context_break_retry"},
                  {ReasoningCleanupReason::successful_prefix_reuse, "successful_prefix_reuse"},
                  {ReasoningCleanupReason::response_protocol_projection, "response_protocol_projection"});

// All nine keys are always written, the absent ones as null.
struct ReasoningCleanup {
  // Null when absent, unlike the same token in the request and attempt events, where the key is
  // left out. Do not copy a field entry from those tables into this one.
  std::optional<CorrelationToken> request_token;
  std::optional<CorrelationToken> attempt_token;
  std::uint64_t attempt_index = 0;
  std::optional<CorrelationToken> binding_token;
  // Both protocols are required and start as open_ai_chat. Leaving them alone would report a
  // clean-up between two equal dialects, so set them even when the answer is unknown.
  IngressProtocol ingress_protocol{};
  IngressProtocol upstream_protocol{};
  ReasoningCleanupReason reason{};
  // A plain count, so 0 is written as 0. The similar count in AttemptEnd has another key,
  // reasoning_fields_removed, and no code here keeps the two equal.
  std::uint64_t fields_removed_so_far = 0;
  // An empty value becomes null and a length of 0 stays 0, so "no prefix" and "a prefix of length
  // zero" remain distinguishable.
  std::optional<std::uint64_t> cleaned_prefix_len;
  friend bool operator==(const ReasoningCleanup&, const ReasoningCleanup&) = default;
};
// Four of the nine keys can be null: the three tokens and cleaned_prefix_len. The fixed set of
// keys means that a missing one never has to be explained when reading the daemon's output by eye.
NORVANE_JSON_RECORD(ReasoningCleanup, "ReasoningCleanup", codec::strict,
                    field("request_token", &ReasoningCleanup::request_token).write_null(),
                    field("attempt_token", &ReasoningCleanup::attempt_token).write_null(),
                    field("attempt_index", &ReasoningCleanup::attempt_index),
                    field("binding_token", &ReasoningCleanup::binding_token).write_null(),
                    field("ingress_protocol", &ReasoningCleanup::ingress_protocol),
                    field("upstream_protocol", &ReasoningCleanup::upstream_protocol),
                    field("reason", &ReasoningCleanup::reason),
                    field("fields_removed_so_far", &ReasoningCleanup::fields_removed_so_far),
                    field("cleaned_prefix_len", &ReasoningCleanup::cleaned_prefix_len).write_null());

// ----- Response failure events -----

enum class ResponseFailureStage : std::uint8_t {
  native_projection,
  decode,
  render,
  prefix_buffer,
  provider_stream,
  end_of_stream,
};
// The stage says where the failure arose and ResponseFailureReason says what it was. They are
// separate keys, and any pairing can be represented.
NORVANE_JSON_ENUM(ResponseFailureStage, "ResponseFailureStage", codec::EnumOptions{},
                  {ResponseFailureStage::native_projection, "native_projection"},
                  {ResponseFailureStage::decode, "decode"}, {ResponseFailureStage::render, "render"},
                  {ResponseFailureStage::prefix_buffer, "prefix_buffer"},
                  {ResponseFailureStage::provider_stream, "provider_stream"},
                  {ResponseFailureStage::end_of_stream, "end_of_stream"});

// Covers malformed input as well as content that cannot be carried over. Some reasons name a field
// problem, such as invalid_field or unsupported_field; the field itself goes into
// ResponseFailure::field, which stays optional because the other reasons may have none.
enum class ResponseFailureReason : std::uint8_t {
  resource_limit,
  invalid_json,
  invalid_sse,
  invalid_field,
  invalid_lifecycle,
  missing_terminal,
  duplicate_terminal,
  unrepresentable,
  no_semantic_output,
  provider_rejected,
  other_protocol,
  unsupported_field,
  unsupported_value,
  missing_tool_identity,
  invalid_tool_arguments,
  provider_state_not_portable,
  tool_id_binding_required,
  tool_continuation_conflict,
  capability,
  context_projection,
  serialization,
};
// ResponseFailure starts with resource_limit, the first entry, so an unassigned reason looks like
// a real one. There is no general "unknown" in this list; other_protocol is the nearest catch-all.
NORVANE_JSON_ENUM(ResponseFailureReason, "ResponseFailureReason", codec::EnumOptions{},
                  {ResponseFailureReason::resource_limit, "resource_limit"},
                  {ResponseFailureReason::invalid_json, "invalid_json"},
                  {ResponseFailureReason::invalid_sse, "invalid_sse"},
                  {ResponseFailureReason::invalid_field, "invalid_field"},
                  {ResponseFailureReason::invalid_lifecycle, "invalid_lifecycle"},
                  {ResponseFailureReason::missing_terminal, "missing_terminal"},
                  {ResponseFailureReason::duplicate_terminal, "duplicate_terminal"},
                  {ResponseFailureReason::unrepresentable, "unrepresentable"},
                  {ResponseFailureReason::no_semantic_output, "no_semantic_output"},
                  {ResponseFailureReason::provider_rejected, "provider_rejected"},
                  {ResponseFailureReason::other_protocol, "other_protocol"},
                  {ResponseFailureReason::unsupported_field, "unsupported_field"},
                  {ResponseFailureReason::unsupported_value, "unsupported_value"},
                  {ResponseFailureReason::missing_tool_identity, "missing_tool_identity"},
                  {ResponseFailureReason::invalid_tool_arguments, "invalid_tool_arguments"},
                  {ResponseFailureReason::provider_state_not_portable, "provider_state_not_portable"},
                  {ResponseFailureReason::tool_id_binding_required, "tool_id_binding_required"},
                  {ResponseFailureReason::tool_continuation_conflict, "tool_continuation_conflict"},
                  {ResponseFailureReason::capability, "capability"},
                  {ResponseFailureReason::context_projection, "context_projection"},
                  {ResponseFailureReason::serialization, "serialization"});

// Names the field by a fixed word, so the log holds neither its value nor a key outside this list.
// A key without an entry here can only be given as unknown.
enum class ResponseFailureField : std::uint8_t {
  object,
  choices,
  delta,
  content,
  tool_calls,
  tool_id,
  tool_name,
  tool_arguments,
  finish_reason,
  usage,
  system_fingerprint,
  service_tier,
  logprobs,
  model,
  id,
  type,
  index,
  role,
  output,
  status,
  unknown,
};
NORVANE_JSON_ENUM(ResponseFailureField, "ResponseFailureField", codec::EnumOptions{},
                  {ResponseFailureField::object, "object"}, {ResponseFailureField::choices, "choices"},
                  {ResponseFailureField::delta, "delta"}, {ResponseFailureField::content, "content"},
                  {ResponseFailureField::tool_calls, "tool_calls"}, {ResponseFailureField::tool_id, "tool_id"},
                  {ResponseFailureField::tool_name, "tool_name"},
                  {ResponseFailureField::tool_arguments, "tool_arguments"},
                  {ResponseFailureField::finish_reason, "finish_reason"}, {ResponseFailureField::usage, "usage"},
                  {ResponseFailureField::system_fingerprint, "system_fingerprint"},
                  {ResponseFailureField::service_tier, "service_tier"},
                  {ResponseFailureField::logprobs, "logprobs"}, {ResponseFailureField::model, "model"},
                  {ResponseFailureField::id, "id"}, {ResponseFailureField::type, "type"},
                  {ResponseFailureField::index, "index"}, {ResponseFailureField::role, "role"},
                  {ResponseFailureField::output, "output"}, {ResponseFailureField::status, "status"},
                  {ResponseFailureField::unknown, "unknown"});

// Used twice in ResponseEventShape, for event and for sse_event, so both are described with the
// same words and can be compared directly.
enum class ResponseEventKind : std::uint8_t {
  response_started,
  output_item_added,
  output_item_done,
  content_part_added,
  content_part_done,
  text_delta,
  text_done,
  reasoning_part_added,
  reasoning_part_done,
  reasoning_delta,
  reasoning_done,
  tool_arguments_delta,
  tool_arguments_done,
  terminal,
  error,
  unknown,
};
// A value-initialized kind is response_started, not unknown, so an unrecognized event must be
// mapped to unknown explicitly.
NORVANE_JSON_ENUM(ResponseEventKind, "ResponseEventKind", codec::EnumOptions{},
                  {ResponseEventKind::response_started, "response_started"},
                  {ResponseEventKind::output_item_added, "output_item_added"},
                  {ResponseEventKind::output_item_done, "output_item_done"},
                  {ResponseEventKind::content_part_added, "content_part_added"},
                  {ResponseEventKind::content_part_done, "content_part_done"},
                  {ResponseEventKind::text_delta, "text_delta"}, {ResponseEventKind::text_done, "text_done"},
                  {ResponseEventKind::reasoning_part_added, "reasoning_part_added"},
                  {ResponseEventKind::reasoning_part_done, "reasoning_part_done"},
                  {ResponseEventKind::reasoning_delta, "reasoning_delta"},
                  {ResponseEventKind::reasoning_done, "reasoning_done"},
                  {ResponseEventKind::tool_arguments_delta, "tool_arguments_delta"},
                  {ResponseEventKind::tool_arguments_done, "tool_arguments_done"},
                  {ResponseEventKind::terminal, "terminal"}, {ResponseEventKind::error, "error"},
                  {ResponseEventKind::unknown, "unknown"});

// Held only as an optional in ResponseEventShape: an event without an item leaves the key out,
// while an item of a kind not listed is unknown.
enum class ResponseItemKind : std::uint8_t {
  message,
  reasoning,
  function_call,
  custom_tool_call,
  web_search_call,
  unknown,
};
NORVANE_JSON_ENUM(ResponseItemKind, "ResponseItemKind", codec::EnumOptions{}, {ResponseItemKind::message, "message"},
                  {ResponseItemKind::reasoning, "reasoning"}, {ResponseItemKind::function_call, "function_call"},
                  {ResponseItemKind::custom_tool_call, "custom_tool_call"},
                  {ResponseItemKind::web_search_call, "web_search_call"}, {ResponseItemKind::unknown, "unknown"});

// The shape of one response event; also the evidence of a native completion left unknown.
struct ResponseEventShape {
  // The one member that is always written. A shape with nothing else known is an object holding
  // just this key.
  ResponseEventKind event{};
  // Kept apart from event so that the two may disagree, which would be worth seeing in a failure
  // report. Nothing here forces them to match.
  std::optional<ResponseEventKind> sse_event;
  // Positions are optional because 0 is a valid one: an output_index of 0 is written, an empty one
  // is not.
  std::optional<std::uint64_t> output_index;
  std::optional<std::uint64_t> content_index;
  std::optional<std::uint64_t> summary_index;
  std::optional<ResponseItemKind> item;
  // These last two are counts, unlike the indexes above. The shape records how many parts there
  // were and has no room for their content, so response text stays out of the log.
  std::optional<std::uint64_t> content_parts;
  std::optional<std::uint64_t> summary_parts;
  friend bool operator==(const ResponseEventShape&, const ResponseEventShape&) = default;
};
NORVANE_JSON_RECORD(ResponseEventShape, "ResponseEventShape", codec::strict,
                    field("event", &ResponseEventShape::event),
                    field("sse_event", &ResponseEventShape::sse_event).omit_none().omissible_at_end(),
                    field("output_index", &ResponseEventShape::output_index).omit_none().omissible_at_end(),
                    field("content_index", &ResponseEventShape::content_index).omit_none().omissible_at_end(),
                    field("summary_index", &ResponseEventShape::summary_index).omit_none().omissible_at_end(),
                    field("item", &ResponseEventShape::item).omit_none().omissible_at_end(),
                    field("content_parts", &ResponseEventShape::content_parts).omit_none().omissible_at_end(),
                    field("summary_parts", &ResponseEventShape::summary_parts).omit_none().omissible_at_end());

struct ResponseCaptureFailure {
  IngressProtocol ingress_protocol{};
  IngressProtocol upstream_protocol{};
  // Empty when no event preceded the failure or none was recorded; the key is then left out, and
  // the two protocols remain.
  std::optional<ResponseEventShape> last_event;
  friend bool operator==(const ResponseCaptureFailure&, const ResponseCaptureFailure&) = default;
};
NORVANE_JSON_RECORD(ResponseCaptureFailure, "ResponseCaptureFailure", codec::strict,
                    field("ingress_protocol", &ResponseCaptureFailure::ingress_protocol),
                    field("upstream_protocol", &ResponseCaptureFailure::upstream_protocol),
                    field("last_event", &ResponseCaptureFailure::last_event).omit_none().omissible_at_end());

// An absent request token is written as null, an absent attempt token left out.
struct ResponseFailure {
  std::optional<CorrelationToken> request_token;
  std::uint64_t attempt_index = 0;
  ResponseFailureStage stage{};
  ResponseFailureReason reason{};
  std::optional<CorrelationToken> attempt_token;
  // Shares its name with the codec's field function, which the table below calls by its qualified
  // name codec::field. The value is optional and has its own unknown, so "no field involved" and
  // "a field that has no word" are distinct.
  std::optional<ResponseFailureField> field;
  // An index of 0 points at a frame and is written, while an empty value leaves the key out. The
  // same distinction holds for received_bytes, where 0 reports that nothing arrived.
  std::optional<std::uint64_t> frame_index;
  std::optional<std::uint64_t> received_bytes;
  std::optional<ResponseCaptureFailure> capture;
  friend bool operator==(const ResponseFailure&, const ResponseFailure&) = default;
};
// Without the optional parts the object has four keys: request_token, which may be null,
// attempt_index, stage and reason. The two tokens follow different rules, so making them uniform
// would alter the written bytes.
NORVANE_JSON_RECORD(ResponseFailure, "ResponseFailure", codec::strict,
                    codec::field("request_token", &ResponseFailure::request_token).write_null(),
                    codec::field("attempt_index", &ResponseFailure::attempt_index),
                    codec::field("stage", &ResponseFailure::stage), codec::field("reason", &ResponseFailure::reason),
                    codec::field("attempt_token", &ResponseFailure::attempt_token).omit_none().omissible_at_end(),
                    codec::field("field", &ResponseFailure::field).omit_none().omissible_at_end(),
                    codec::field("frame_index", &ResponseFailure::frame_index).omit_none().omissible_at_end(),
                    codec::field("received_bytes", &ResponseFailure::received_bytes).omit_none().omissible_at_end(),
                    codec::field("capture", &ResponseFailure::capture).omit_none().omissible_at_end());

}  // namespace norvane_diagnostics::event::model

namespace norvane_domain::json::codec {

// Read only through the identifier's own check, with the failure texts the log's readers report.
template <>
struct Codec<norvane_diagnostics::event::model::NativeModelId> {
  using Type = norvane_diagnostics::event::model::NativeModelId;
  // Returns a Result because a text in the log may break the identifier's rules.
  // NativeModelId::parse does not say which rule was broken, so its empty answer alone cannot tell
  // an over-long name from a forbidden character. The specialization must be declared before
  // anything instantiates the codec for this type.
  static Result<Type> read(const Node& node, const ReadContext& context);
  // Writes the text with no further check, relying on the private constructor to keep unchecked
  // texts out of a NativeModelId. Loosening that constructor would remove the guarantee here too.
  static void write(const Type& value, Writer& writer) { writer.string(value.text()); }
};

}  // namespace norvane_domain::json::codec
