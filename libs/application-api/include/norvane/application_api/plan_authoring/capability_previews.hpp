#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// How three agent clients would see the plan being edited once it is published: the daemon works each
// preview out and the desktop carries it, read from the editor options reply and written back unchanged for
// the page. Each preview is either available, with what the client would get, or unavailable, with why.
namespace norvane_application_api::plan_authoring {

namespace codec = norvane_domain::json::codec;
using codec::field;

// ----- Codex vocabulary -----

// An input kind the Codex client may send; a preview without "image" allows text only.
enum class CodexInputModalityV1 : std::uint8_t { text, image };
NORVANE_JSON_ENUM(CodexInputModalityV1, "CodexInputModalityV1", codec::EnumOptions{},
                  {CodexInputModalityV1::text, "text"}, {CodexInputModalityV1::image, "image"});

// Who decides the reasoning effort: the route's configuration, or the request (with a default level where
// the requested one is unsupported).
enum class CodexReasoningControlV1 : std::uint8_t { route_configuration, follow_request };
NORVANE_JSON_ENUM(CodexReasoningControlV1, "CodexReasoningControlV1", codec::EnumOptions{},
                  {CodexReasoningControlV1::route_configuration, "route_configuration"},
                  {CodexReasoningControlV1::follow_request, "follow_request"});

// What some candidates narrow: the shared context window, or complete image input.
enum class CodexCandidateCapabilityLimitKindV1 : std::uint8_t { context_window, image_input };
NORVANE_JSON_ENUM(CodexCandidateCapabilityLimitKindV1, "CodexCandidateCapabilityLimitKindV1", codec::EnumOptions{},
                  {CodexCandidateCapabilityLimitKindV1::context_window, "context_window"},
                  {CodexCandidateCapabilityLimitKindV1::image_input, "image_input"});

// A limit of the client as a whole, naming no candidate.
enum class CodexFixedCapabilityLimitV1 : std::uint8_t { parallel_tool_calls_disabled };
NORVANE_JSON_ENUM(CodexFixedCapabilityLimitV1, "CodexFixedCapabilityLimitV1", codec::EnumOptions{},
                  {CodexFixedCapabilityLimitV1::parallel_tool_calls_disabled, "parallel_tool_calls_disabled"});

// What the candidate an issue names (or the route as a whole) lacks for a reliable Codex preview.
enum class CodexCapabilityIssueKindV1 : std::uint8_t {
  plan_compilation,
  invalid_compiled_plan,
  responses_protocol,
  request_capabilities,
  instruction_roles,
  context_input,
  context_output,
  context_total,
  reasoning_profile,
  context_window,
};
NORVANE_JSON_ENUM(CodexCapabilityIssueKindV1, "CodexCapabilityIssueKindV1", codec::EnumOptions{},
                  {CodexCapabilityIssueKindV1::plan_compilation, "plan_compilation"},
                  {CodexCapabilityIssueKindV1::invalid_compiled_plan, "invalid_compiled_plan"},
                  {CodexCapabilityIssueKindV1::responses_protocol, "responses_protocol"},
                  {CodexCapabilityIssueKindV1::request_capabilities, "request_capabilities"},
                  {CodexCapabilityIssueKindV1::instruction_roles, "instruction_roles"},
                  {CodexCapabilityIssueKindV1::context_input, "context_input"},
                  {CodexCapabilityIssueKindV1::context_output, "context_output"},
                  {CodexCapabilityIssueKindV1::context_total, "context_total"},
                  {CodexCapabilityIssueKindV1::reasoning_profile, "reasoning_profile"},
                  {CodexCapabilityIssueKindV1::context_window, "context_window"});

struct CodexCandidateCapabilityLimitV1 {
  CodexCandidateCapabilityLimitKindV1 kind{};
  std::vector<std::string> binding_ids;  // the candidates that narrow it, in the daemon's order
};
NORVANE_JSON_RECORD(CodexCandidateCapabilityLimitV1, "CodexCandidateCapabilityLimitV1", codec::strict,
                    field("kind", &CodexCandidateCapabilityLimitV1::kind),
                    field("binding_ids", &CodexCandidateCapabilityLimitV1::binding_ids));

struct CodexCapabilityIssueV1 {
  CodexCapabilityIssueKindV1 kind{};
  std::optional<std::string> binding_id;  // none: the issue concerns the route as a whole
};
// Without a binding id the member is left out, never null, and the array form may end before it.
NORVANE_JSON_RECORD(CodexCapabilityIssueV1, "CodexCapabilityIssueV1", codec::strict,
                    field("kind", &CodexCapabilityIssueV1::kind),
                    field("binding_id", &CodexCapabilityIssueV1::binding_id).omit_none().omissible_at_end());

// ----- DeepSeek Harness vocabulary -----

enum class DshCapabilityUnavailableReasonV1 : std::uint8_t { invalid_plan, responses_unavailable, budget_unavailable };
NORVANE_JSON_ENUM(DshCapabilityUnavailableReasonV1, "DshCapabilityUnavailableReasonV1", codec::EnumOptions{},
                  {DshCapabilityUnavailableReasonV1::invalid_plan, "invalid_plan"},
                  {DshCapabilityUnavailableReasonV1::responses_unavailable, "responses_unavailable"},
                  {DshCapabilityUnavailableReasonV1::budget_unavailable, "budget_unavailable"});

// ----- The previews -----
// Tagged by "state", which may stand anywhere in the object and comes first in the array form; every
// member of a variant is required and always written.

struct ClaudeCapabilitiesAvailable {
  std::uint64_t context_window = 0;  // the auto-compact window Claude Code would be given
  std::uint64_t plan_window = 0;     // the plan's context window
};
struct ClaudeCapabilitiesUnavailable {
  std::string reason;  // the daemon's text, carried unchanged
};
struct ClaudeClientCapabilityPreviewV1 : std::variant<ClaudeCapabilitiesAvailable, ClaudeCapabilitiesUnavailable> {
  using variant::variant;
};
NORVANE_JSON_UNION(ClaudeClientCapabilityPreviewV1, "ClaudeClientCapabilityPreviewV1",
                   codec::internally_tagged("state"),
                   codec::fields<ClaudeCapabilitiesAvailable>(
                       "available", field("context_window", &ClaudeCapabilitiesAvailable::context_window),
                       field("plan_window", &ClaudeCapabilitiesAvailable::plan_window)),
                   codec::fields<ClaudeCapabilitiesUnavailable>(
                       "unavailable", field("reason", &ClaudeCapabilitiesUnavailable::reason)));

struct CodexCapabilitiesAvailable {
  std::uint64_t context_window = 0;
  std::vector<CodexInputModalityV1> input_modalities;
  CodexReasoningControlV1 reasoning{};
  std::vector<CodexCandidateCapabilityLimitV1> limitations;
  std::vector<CodexFixedCapabilityLimitV1> fixed_limits;
};
struct CodexCapabilitiesUnavailable {
  std::vector<CodexCapabilityIssueV1> issues;
};
struct CodexClientCapabilityPreviewV1 : std::variant<CodexCapabilitiesAvailable, CodexCapabilitiesUnavailable> {
  using variant::variant;
};
NORVANE_JSON_UNION(CodexClientCapabilityPreviewV1, "CodexClientCapabilityPreviewV1",
                   codec::internally_tagged("state"),
                   codec::fields<CodexCapabilitiesAvailable>(
                       "available", field("context_window", &CodexCapabilitiesAvailable::context_window),
                       field("input_modalities", &CodexCapabilitiesAvailable::input_modalities),
                       field("reasoning", &CodexCapabilitiesAvailable::reasoning),
                       field("limitations", &CodexCapabilitiesAvailable::limitations),
                       field("fixed_limits", &CodexCapabilitiesAvailable::fixed_limits)),
                   codec::fields<CodexCapabilitiesUnavailable>(
                       "unavailable", field("issues", &CodexCapabilitiesUnavailable::issues)));

struct DshCapabilitiesAvailable {
  norvane_domain::agents::AgentIngressProtocolV1 protocol{};  // the dialect the client would speak to the gateway
  std::uint64_t context_window = 0;
  std::uint64_t max_output_tokens = 0;
};
struct DshCapabilitiesUnavailable {
  DshCapabilityUnavailableReasonV1 reason{};
};
struct DshClientCapabilityPreviewV1 : std::variant<DshCapabilitiesAvailable, DshCapabilitiesUnavailable> {
  using variant::variant;
};
NORVANE_JSON_UNION(DshClientCapabilityPreviewV1, "DshClientCapabilityPreviewV1", codec::internally_tagged("state"),
                   codec::fields<DshCapabilitiesAvailable>(
                       "available", field("protocol", &DshCapabilitiesAvailable::protocol),
                       field("context_window", &DshCapabilitiesAvailable::context_window),
                       field("max_output_tokens", &DshCapabilitiesAvailable::max_output_tokens)),
                   codec::fields<DshCapabilitiesUnavailable>(
                       "unavailable", field("reason", &DshCapabilitiesUnavailable::reason)));

}  // namespace norvane_application_api::plan_authoring
