#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

// The compute sources a decision service can be connected to, and the condition of each, as the daemon
// lists them ("ListDecisionConnectionSourcesV1"). The daemon decides which sources stand here and what they
// say; the desktop reads the list and writes the same record for the front end, relating and checking
// nothing. A shared-source authentication names a source by the `source_id` and `lineage_digest` a summary
// carries.
namespace norvane_application_api::decision_connection {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::routing::DecisionWireProtocolV2;

enum class DecisionSourceAuthKindV1 : std::uint8_t { native_api_key };
NORVANE_JSON_ENUM(DecisionSourceAuthKindV1, "DecisionSourceAuthKindV1", codec::EnumOptions{},
                  {DecisionSourceAuthKindV1::native_api_key, "native_api_key"});

enum class DecisionSourceStateV1 : std::uint8_t { ready, disabled, missing_credentials, missing, unavailable };
NORVANE_JSON_ENUM(DecisionSourceStateV1, "DecisionSourceStateV1", codec::EnumOptions{},
                  {DecisionSourceStateV1::ready, "ready"}, {DecisionSourceStateV1::disabled, "disabled"},
                  {DecisionSourceStateV1::missing_credentials, "missing_credentials"},
                  {DecisionSourceStateV1::missing, "missing"},
                  {DecisionSourceStateV1::unavailable, "unavailable"});

// Connection values the daemon proposes for a decision service on the source. Three nulls are a suggestion
// that proposes nothing, which the front end tells apart from no suggestion at all.
struct DecisionSourceSuggestionV1 {
  std::optional<std::string> model;
  std::optional<std::string> endpoint;
  std::optional<DecisionWireProtocolV2> wire_protocol;
  friend bool operator==(const DecisionSourceSuggestionV1&, const DecisionSourceSuggestionV1&) = default;
};
NORVANE_JSON_RECORD(DecisionSourceSuggestionV1, "DecisionSourceSuggestionV1", codec::strict,
                    field("model", &DecisionSourceSuggestionV1::model).write_null(),
                    field("endpoint", &DecisionSourceSuggestionV1::endpoint).write_null(),
                    field("wire_protocol", &DecisionSourceSuggestionV1::wire_protocol).write_null());

// One candidate source. Every member is written, a none as null; the digests are carried as any text.
struct DecisionSourceSummaryV1 {
  std::string source_id;
  std::optional<std::string> lineage_digest;
  std::optional<std::uint64_t> revision;
  std::optional<std::string> display_name;
  std::optional<std::string> provider_label;
  std::optional<std::string> endpoint_host;
  std::optional<DecisionSourceAuthKindV1> auth_kind;
  DecisionSourceStateV1 state{};
  std::optional<CanonicalDigest> credential_state_revision;
  std::optional<DecisionSourceSuggestionV1> suggestion;
  friend bool operator==(const DecisionSourceSummaryV1&, const DecisionSourceSummaryV1&) = default;
};
NORVANE_JSON_RECORD(DecisionSourceSummaryV1, "DecisionSourceSummaryV1", codec::strict,
                    field("source_id", &DecisionSourceSummaryV1::source_id),
                    field("lineage_digest", &DecisionSourceSummaryV1::lineage_digest).write_null(),
                    field("revision", &DecisionSourceSummaryV1::revision).write_null(),
                    field("display_name", &DecisionSourceSummaryV1::display_name).write_null(),
                    field("provider_label", &DecisionSourceSummaryV1::provider_label).write_null(),
                    field("endpoint_host", &DecisionSourceSummaryV1::endpoint_host).write_null(),
                    field("auth_kind", &DecisionSourceSummaryV1::auth_kind).write_null(),
                    field("state", &DecisionSourceSummaryV1::state),
                    field("credential_state_revision", &DecisionSourceSummaryV1::credential_state_revision)
                        .write_null(),
                    field("suggestion", &DecisionSourceSummaryV1::suggestion).write_null());

// The answer of "ListDecisionConnectionSourcesV1", in the daemon's order.
struct DecisionConnectionSourcesV1 {
  std::vector<DecisionSourceSummaryV1> sources;
  friend bool operator==(const DecisionConnectionSourcesV1&, const DecisionConnectionSourcesV1&) = default;
};
NORVANE_JSON_RECORD(DecisionConnectionSourcesV1, "DecisionConnectionSourcesV1", codec::strict,
                    field("sources", &DecisionConnectionSourcesV1::sources));

}  // namespace norvane_application_api::decision_connection
