#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

// The decision context of a third-version decision service: the user's policy for the judge's token windows
// and the context the daemon resolved for it, sealed by a digest both sides compute the same way.
namespace norvane_domain::routing {

// Whether the daemon resolves the windows or the user fixes them.
enum class DecisionContextModeV1 : std::uint8_t { automatic, custom };
NORVANE_JSON_ENUM(DecisionContextModeV1, "DecisionContextModeV1", json::codec::EnumOptions{},
                  {DecisionContextModeV1::automatic, "automatic"}, {DecisionContextModeV1::custom, "custom"});

// Whether the official long-context header may be used.
enum class CorvatelLongContextV1 : std::uint8_t { automatic, disabled };
NORVANE_JSON_ENUM(CorvatelLongContextV1, "CorvatelLongContextV1", json::codec::EnumOptions{},
                  {CorvatelLongContextV1::automatic, "automatic"}, {CorvatelLongContextV1::disabled, "disabled"});

// The reader checks form only; whether the counts suit the mode is the service's pairing rule, since it
// depends on the resolved context as well.
struct DecisionContextPolicyV1 {
  DecisionContextModeV1 mode = DecisionContextModeV1::automatic;
  std::optional<std::uint32_t> window_tokens;
  std::optional<std::uint32_t> per_question_tokens;
  CorvatelLongContextV1 corvatel_long_context = CorvatelLongContextV1::automatic;
  friend bool operator==(const DecisionContextPolicyV1&, const DecisionContextPolicyV1&) = default;
};
NORVANE_JSON_RECORD(DecisionContextPolicyV1, "DecisionContextPolicyV1", json::codec::strict,
                    json::codec::field("mode", &DecisionContextPolicyV1::mode),
                    json::codec::field("window_tokens", &DecisionContextPolicyV1::window_tokens)
                        .or_default()
                        .omit_none(),
                    json::codec::field("per_question_tokens", &DecisionContextPolicyV1::per_question_tokens)
                        .or_default()
                        .omit_none(),
                    json::codec::field("corvatel_long_context", &DecisionContextPolicyV1::corvatel_long_context));

// How a catalogue limit was established; the catalogue's decision constraints carry the same values.
enum class DecisionContextBasisV1 : std::uint8_t { documented, inferred, maintainer_policy };
NORVANE_JSON_ENUM(DecisionContextBasisV1, "DecisionContextBasisV1", json::codec::EnumOptions{},
                  {DecisionContextBasisV1::documented, "documented"}, {DecisionContextBasisV1::inferred, "inferred"},
                  {DecisionContextBasisV1::maintainer_policy, "maintainer_policy"});

// The catalogue entries behind windows taken from the model metadata catalogue, carried as the daemon named
// them; the resolved context's `validate` says what a valid one holds.
struct DecisionContextMetadataV1 {
  std::string binding_key;
  std::string interface_key;
  std::string constraint_key;
  DecisionContextBasisV1 basis = DecisionContextBasisV1::documented;
  std::vector<std::string> evidence_refs;
  std::string note;
  friend bool operator==(const DecisionContextMetadataV1&, const DecisionContextMetadataV1&) = default;
};
NORVANE_JSON_RECORD(DecisionContextMetadataV1, "DecisionContextMetadataV1", json::codec::strict,
                    json::codec::field("binding_key", &DecisionContextMetadataV1::binding_key),
                    json::codec::field("interface_key", &DecisionContextMetadataV1::interface_key),
                    json::codec::field("constraint_key", &DecisionContextMetadataV1::constraint_key),
                    json::codec::field("basis", &DecisionContextMetadataV1::basis),
                    json::codec::field("evidence_refs", &DecisionContextMetadataV1::evidence_refs),
                    json::codec::field("note", &DecisionContextMetadataV1::note));

// Where one resolved window came from.
enum class DecisionContextSourceV1 : std::uint8_t { user, metadata, fallback };
NORVANE_JSON_ENUM(DecisionContextSourceV1, "DecisionContextSourceV1", json::codec::EnumOptions{},
                  {DecisionContextSourceV1::user, "user"}, {DecisionContextSourceV1::metadata, "metadata"},
                  {DecisionContextSourceV1::fallback, "fallback"});

// The token budget the daemon resolved for one service's judge requests. The desktop never resolves one:
// it carries the daemon's record exactly as read (digests included, without a change of case) and checks
// it with `validate`.
struct ResolvedDecisionContextV1 {
  // The only rules a valid context may name.
  static constexpr std::string_view accounting_rule = "escaped-utf8-v1";
  static constexpr std::string_view reserve_rule = "five-percent-min-1024-v1";
  static constexpr std::size_t max_note_bytes = 2048;

  std::uint32_t request_window_tokens = 0;
  std::uint32_t per_question_window_tokens = 0;
  DecisionContextSourceV1 request_source = DecisionContextSourceV1::user;
  DecisionContextSourceV1 per_question_source = DecisionContextSourceV1::user;
  std::uint64_t catalog_revision = 0;
  change::CanonicalDigest catalog_digest;
  std::optional<DecisionContextMetadataV1> metadata;
  bool corvatel_long_context_header = false;
  std::string accounting_algorithm;
  std::string reserve_policy;
  change::CanonicalDigest context_digest;

  // The seal: the canonical digest of the written record without "context_digest" ("metadata" null when
  // there is none), so the daemon's digest and ours agree byte for byte.
  std::expected<change::CanonicalDigest, change::CanonicalDigestError> calculate_digest() const;
  // Windows, rule names, catalogue revision and digest, the seal, and the catalogue evidence, in that order;
  // the cheap tests run before either hash is computed.
  bool validate() const;

  friend bool operator==(const ResolvedDecisionContextV1&, const ResolvedDecisionContextV1&) = default;
};
NORVANE_JSON_RECORD(
    ResolvedDecisionContextV1, "ResolvedDecisionContextV1", json::codec::strict,
    json::codec::field("request_window_tokens", &ResolvedDecisionContextV1::request_window_tokens),
    json::codec::field("per_question_window_tokens", &ResolvedDecisionContextV1::per_question_window_tokens),
    json::codec::field("request_source", &ResolvedDecisionContextV1::request_source),
    json::codec::field("per_question_source", &ResolvedDecisionContextV1::per_question_source),
    json::codec::field("catalog_revision", &ResolvedDecisionContextV1::catalog_revision),
    json::codec::field("catalog_digest", &ResolvedDecisionContextV1::catalog_digest),
    json::codec::field("metadata", &ResolvedDecisionContextV1::metadata).write_null(),
    json::codec::field("corvatel_long_context_header", &ResolvedDecisionContextV1::corvatel_long_context_header),
    json::codec::field("accounting_algorithm", &ResolvedDecisionContextV1::accounting_algorithm),
    json::codec::field("reserve_policy", &ResolvedDecisionContextV1::reserve_policy),
    json::codec::field("context_digest", &ResolvedDecisionContextV1::context_digest));

// The host of the official decision-service endpoint, in lower case; chosen when the program is built.
extern const std::string_view official_decision_service_host;

// Whether a native connection reaches the official endpoint ("https://" that host, port 443, path
// "/v1/kestrion", nothing else) over the kestrion protocol: only there may the long-context header be
// sent. The endpoint is compared once parsed as a URL, so spellings of the same address agree; text that
// does not parse is simply not the official endpoint.
bool official_corvatel_long_context_destination(std::string_view endpoint, DecisionWireProtocolV2 wire_protocol);

}  // namespace norvane_domain::routing
