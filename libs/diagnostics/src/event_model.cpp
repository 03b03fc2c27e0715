/*
 * Checks native model identifiers and supplies the JSON definitions for the model event types.
 * Text becomes a NativeModelId only through parse(), which limits length, refuses URL-like text
 * and tests the bytes one by one. The hand-written codec read at the end goes through the same
 * parse(), so an identifier arriving as JSON meets the same rules as one built in code.
 */
#include "norvane/diagnostics/event/model.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::model {

namespace {

bool allowed_byte(unsigned char byte) {
  // Clearing the case bit folds only ASCII letters onto "A" to "Z"; no byte above 127 lands there.
  const unsigned char folded = byte & static_cast<unsigned char>(~0x20u);
  // Neighbours of the letters stay outside the range after folding: "{" (0x7B) becomes "[" (0x5B),
  // just above "Z", and "`" (0x60) becomes "@" (0x40), just below "A".
  if (folded >= 'A' && folded <= 'Z') return true;
  if (byte >= '0' && byte <= '9') return true;
  return byte == '-' || byte == '.' || byte == '/' || byte == ':' || byte == '_';
}

}  // namespace

std::optional<NativeModelId> NativeModelId::parse(std::string_view text) {
  // The limit counts bytes, and a text of exactly max_bytes still passes.
  if (text.empty() || text.size() > max_bytes) return std::nullopt;
  if (text.find("://") != std::string_view::npos) return std::nullopt;
  for (char byte : text) {
    if (!allowed_byte(static_cast<unsigned char>(byte))) return std::nullopt;
  }
  return NativeModelId(std::string(text));
}

NORVANE_JSON_DEFINE(IngressProtocol);
NORVANE_JSON_DEFINE(UpstreamWirePhase);
NORVANE_JSON_DEFINE(WireReasoningEffort);
NORVANE_JSON_DEFINE(WireThinkingType);
NORVANE_JSON_DEFINE(WireRequestKind);
NORVANE_JSON_DEFINE(WireHttpProtocol);
NORVANE_JSON_DEFINE(WireModelResult);
NORVANE_JSON_DEFINE(WireProviderError);
NORVANE_JSON_DEFINE(WireCommitState);
NORVANE_JSON_DEFINE(WireContentType);
NORVANE_JSON_DEFINE(WireRequestReasoning);
NORVANE_JSON_DEFINE(AttemptWireCommits);
NORVANE_JSON_DEFINE(AttemptOutcome);
NORVANE_JSON_DEFINE(CommitState);
NORVANE_JSON_DEFINE(AttemptBegin);
NORVANE_JSON_DEFINE(SemanticCommit);
NORVANE_JSON_DEFINE(AttemptEnd);
NORVANE_JSON_DEFINE(RequestOutcome);
NORVANE_JSON_DEFINE(ModelStageKind);
NORVANE_JSON_DEFINE(FallbackReason);
NORVANE_JSON_DEFINE(RequestBegin);
NORVANE_JSON_DEFINE(RouteSelected);
NORVANE_JSON_DEFINE(ModelStage);
NORVANE_JSON_DEFINE(Fallback);
NORVANE_JSON_DEFINE(RequestCancel);
NORVANE_JSON_DEFINE(RequestTimeout);
NORVANE_JSON_DEFINE(RequestEnd);
NORVANE_JSON_DEFINE(SidecarInferencePhase);
NORVANE_JSON_DEFINE(SidecarInferenceError);
NORVANE_JSON_DEFINE(SidecarInferenceAttempt);
NORVANE_JSON_DEFINE(SidecarInferenceObservation);
NORVANE_JSON_DEFINE(SidecarExecution);
NORVANE_JSON_DEFINE(UpstreamWire);
NORVANE_JSON_DEFINE(ReasoningCleanupReason);
NORVANE_JSON_DEFINE(ReasoningCleanup);
NORVANE_JSON_DEFINE(ResponseFailureStage);
NORVANE_JSON_DEFINE(ResponseFailureReason);
NORVANE_JSON_DEFINE(ResponseFailureField);
NORVANE_JSON_DEFINE(ResponseEventKind);
NORVANE_JSON_DEFINE(ResponseItemKind);
NORVANE_JSON_DEFINE(ResponseEventShape);
NORVANE_JSON_DEFINE(ResponseCaptureFailure);
NORVANE_JSON_DEFINE(ResponseFailure);

}  // namespace norvane_diagnostics::event::model

namespace norvane_domain::json::codec {

Result<norvane_diagnostics::event::model::NativeModelId> Codec<norvane_diagnostics::event::model::NativeModelId>::read(
    const Node& node, const ReadContext&) {
  // The kind is tested before node.string() is read, so a number or object yields a type error,
  // while a string that breaks the identifier rules yields the custom error below.
  if (node.kind() != Kind::string) return std::unexpected(invalid_type(node, "a bounded native model identifier"));
  auto id = Type::parse(node.string());
  if (!id) return std::unexpected(JsonError::custom("invalid native model identifier"));
  return std::move(*id);
}

}  // namespace norvane_domain::json::codec
