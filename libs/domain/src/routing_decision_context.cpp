/*
 * Checks a resolved context record against its own digest and decides whether an endpoint is the
 * official long-context destination. The record check tests the cheap ranges and fixed rules
 * first, then recomputes the digest, and last compares the claimed sources with the metadata. The
 * digest covers the JSON form of the record, so a change to an encoded field calls for a new
 * digest.
 */
#include "norvane/domain/routing/decision_context.hpp"

#include <cstdio>
#include <cstdlib>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/url/url.hpp"
#include "norvane/domain/routing/official_decision_host.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(DecisionContextModeV1);
NORVANE_JSON_DEFINE(CorvatelLongContextV1);
NORVANE_JSON_DEFINE(DecisionContextPolicyV1);
NORVANE_JSON_DEFINE(DecisionContextBasisV1);
NORVANE_JSON_DEFINE(DecisionContextMetadataV1);
NORVANE_JSON_DEFINE(DecisionContextSourceV1);
NORVANE_JSON_DEFINE(ResolvedDecisionContextV1);

namespace {

bool valid_evidence(const std::optional<DecisionContextMetadataV1>& metadata, DecisionContextSourceV1 request,
                    DecisionContextSourceV1 per_question) {
  // Without metadata, neither window may name metadata as its source. With it, the three keys and
  // at least one evidence reference are required even if neither source is metadata.
  if (!metadata) return request != DecisionContextSourceV1::metadata && per_question != DecisionContextSourceV1::metadata;
  return !metadata->binding_key.empty() && !metadata->interface_key.empty() && !metadata->constraint_key.empty() &&
         !metadata->evidence_refs.empty() && metadata->note.size() <= ResolvedDecisionContextV1::max_note_bytes;
}

}  // namespace

std::expected<change::CanonicalDigest, change::CanonicalDigestError> ResolvedDecisionContextV1::calculate_digest()
    const {
  json::Value tree = json::codec::to_value(*this);
  json::Object* object = tree.if_object();
  if (object == nullptr) {
    // The writer always gives an object for a record; anything else is a fault in this program.
    std::fputs("context is an object\n", stderr);
    std::abort();
  }
  // The stored digest is left out because it cannot cover itself; otherwise validate could not
  // reproduce it.
  object->erase("context_digest");
  return change::CanonicalDigest::of(tree);
}

bool ResolvedDecisionContextV1::validate() const {
  if (request_window_tokens < 1) return false;
  // For a request window of 1000 tokens, 1 to 1000 pass here and 1001 fails.
  if (per_question_window_tokens < 1 || per_question_window_tokens > request_window_tokens) return false;
  if (accounting_algorithm != accounting_rule || reserve_policy != reserve_rule) return false;
  if (catalog_revision < 1) return false;
  if (catalog_digest == change::CanonicalDigest::of_bytes(std::string_view{})) return false;
  auto digest = calculate_digest();
  if (!digest || digest->text() != context_digest.text()) return false;
  return valid_evidence(metadata, request_source, per_question_source);
}

const std::string_view official_decision_service_host = configured_official_decision_service_host;

bool official_corvatel_long_context_destination(std::string_view endpoint, DecisionWireProtocolV2 wire_protocol) {
  if (wire_protocol != DecisionWireProtocolV2::kestrion) return false;
  auto url = url::parse(endpoint);
  // The whole destination must match, so a query, a fragment, credentials or a path such as
  // /v1/kestrion/ makes the endpoint unofficial.
  return url && url->scheme == "https" && url->host == official_decision_service_host &&
         url->effective_port() == 443 && url->path == "/v1/kestrion" && url->username.empty() &&
         url->password.empty() && !url->query && !url->fragment;
}

}  // namespace norvane_domain::routing
