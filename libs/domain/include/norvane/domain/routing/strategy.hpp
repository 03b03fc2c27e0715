#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// The pieces every plan strategy is made of: the candidates the user picked, the limits of routing one
// request and the capabilities candidates must offer. Reading checks only the JSON form; the bounds are the
// checks' business, so a plan that breaks them can still be read, shown and mended.
namespace norvane_domain::routing::strategy {
namespace codec = json::codec;
using codec::field;

// What the validators of this module answer for a valid record.
inline constexpr std::uint8_t valid = 255;

// One routing candidate: a model binding by its identifier, with the user's reasoning choice if any. Any
// identifier text reads; candidate lists are checked by the plan checks.
struct CandidateSelectionV1 {
  std::string binding_id;
  std::optional<reasoning::ReasoningSelectionV1> reasoning;
  friend bool operator==(const CandidateSelectionV1&, const CandidateSelectionV1&) = default;
};
NORVANE_JSON_RECORD(CandidateSelectionV1, "CandidateSelectionV1", codec::strict,
                    field("binding_id", &CandidateSelectionV1::binding_id),
                    field("reasoning", &CandidateSelectionV1::reasoning).omit_none().omissible_at_end());

// The limits of routing one request.
struct RoutingLimitsV1 {
  std::optional<std::uint64_t> context_window_tokens;
  std::optional<bool> codex_parallel_tool_calls;
  std::uint16_t maximum_attempts = 0;
  std::uint64_t request_timeout_ms = 0;
  std::uint64_t attempt_timeout_ms = 0;

  // `valid`, or 3 for the first bound broken: the context window must fit a positive signed 64-bit value
  // (the gateway hands it on as one), 1 to 64 attempts, a request budget of one second to one hour and an
  // attempt budget of at least one second that fits inside the request budget.
  std::uint8_t validate() const;

  friend bool operator==(const RoutingLimitsV1&, const RoutingLimitsV1&) = default;
};
NORVANE_JSON_RECORD(RoutingLimitsV1, "RoutingLimitsV1", codec::strict,
                    field("context_window_tokens", &RoutingLimitsV1::context_window_tokens).omit_none(),
                    field("codex_parallel_tool_calls", &RoutingLimitsV1::codex_parallel_tool_calls).omit_none(),
                    field("maximum_attempts", &RoutingLimitsV1::maximum_attempts),
                    field("request_timeout_ms", &RoutingLimitsV1::request_timeout_ms),
                    field("attempt_timeout_ms", &RoutingLimitsV1::attempt_timeout_ms));

// The capabilities a plan's candidates must offer. Every member may be left out; the authoring check bounds
// the minima.
struct CapabilityRequirementsV1 {
  bool tool = false;
  bool vision = false;
  bool streaming = false;
  std::uint64_t minimum_context_tokens = 0;
  std::uint64_t minimum_output_tokens = 0;
  friend bool operator==(const CapabilityRequirementsV1&, const CapabilityRequirementsV1&) = default;
};
NORVANE_JSON_RECORD(CapabilityRequirementsV1, "CapabilityRequirementsV1", codec::strict,
                    field("tool", &CapabilityRequirementsV1::tool).or_default(),
                    field("vision", &CapabilityRequirementsV1::vision).or_default(),
                    field("streaming", &CapabilityRequirementsV1::streaming).or_default(),
                    field("minimum_context_tokens", &CapabilityRequirementsV1::minimum_context_tokens).or_default(),
                    field("minimum_output_tokens", &CapabilityRequirementsV1::minimum_output_tokens).or_default());

// `valid`; 4 when the list does not hold 1 to 128 entries; 5 at the first binding id that is not a
// reference (1 to 256 bytes of letters, digits, "-", ".", "/", ":", "_", no "//" or "..") or repeats an
// earlier one byte for byte. Reasoning choices are not looked at.
std::uint8_t validate_candidates(const std::vector<CandidateSelectionV1>& candidates);

// `valid`, or 8: at most 64 keywords, each 1 to 64 characters with no White_Space at either end and no
// control character, none lower-casing (Unicode's full mapping) like an earlier one.
std::uint8_t validate_keywords(const std::vector<std::string>& keywords);

}  // namespace norvane_domain::routing::strategy
