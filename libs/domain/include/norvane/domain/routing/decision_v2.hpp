#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/classifier.hpp"

// The second-version decision service: the judge reached through a native provider connection (with its own
// Authorization header or the credential of an existing compute source) or through a custom endpoint.
namespace norvane_domain::routing {

// The checked-text rule for display names and the free texts of decision-service records.
inline bool valid_text(std::string_view value, std::uint64_t max) { return valid_bounded_text(value, max); }

// The protocol a native decision service is spoken to in.
enum class DecisionWireProtocolV2 : std::uint8_t { kestrion, openai_decisions };
NORVANE_JSON_ENUM(DecisionWireProtocolV2, "DecisionWireProtocolV2", json::codec::EnumOptions{},
                  {DecisionWireProtocolV2::kestrion, "kestrion"},
                  {DecisionWireProtocolV2::openai_decisions, "openai_decisions"});

// The connection sends its own header; in a valid connection that is the Authorization header.
struct IndependentAuthenticationV2 {
  ClassifierAuthHeaderV1 auth_header;
  friend bool operator==(const IndependentAuthenticationV2&, const IndependentAuthenticationV2&) = default;
};

// The connection borrows the credential of a compute source, pinned to that source's lineage so that a
// source replaced under the same identifier is not used unnoticed. The digest is held as read; `validate`
// demands its canonical form.
struct SharedSourceAuthenticationV2 {
  std::string source_id;
  change::CanonicalDigest source_lineage_digest;
  friend bool operator==(const SharedSourceAuthenticationV2&, const SharedSourceAuthenticationV2&) = default;
};

struct DecisionAuthenticationV2 : std::variant<IndependentAuthenticationV2, SharedSourceAuthenticationV2> {
  using variant::variant;
  using Independent = IndependentAuthenticationV2;
  using SharedSource = SharedSourceAuthenticationV2;
};
NORVANE_JSON_UNION(DecisionAuthenticationV2, "DecisionAuthenticationV2", json::codec::internally_tagged("kind"),
                   json::codec::fields<IndependentAuthenticationV2>(
                       "independent", json::codec::field("auth_header", &IndependentAuthenticationV2::auth_header)),
                   json::codec::fields<SharedSourceAuthenticationV2>(
                       "shared_source", json::codec::field("source_id", &SharedSourceAuthenticationV2::source_id),
                       json::codec::field("source_lineage_digest",
                                          &SharedSourceAuthenticationV2::source_lineage_digest)));

struct NativeConnectionV2 {
  std::string provider;
  DecisionWireProtocolV2 wire_protocol = DecisionWireProtocolV2::kestrion;
  std::string model;
  std::string endpoint;
  std::uint64_t timeout_ms = 0;
  DecisionAuthenticationV2 authentication;
  friend bool operator==(const NativeConnectionV2&, const NativeConnectionV2&) = default;
};

struct CustomConnectionV2 {
  std::string endpoint;
  std::uint64_t timeout_ms = 0;
  std::optional<ClassifierAuthHeaderV1> auth_header;
  friend bool operator==(const CustomConnectionV2&, const CustomConnectionV2&) = default;
};

struct DecisionConnectionV2 : std::variant<NativeConnectionV2, CustomConnectionV2> {
  using variant::variant;
  using Native = NativeConnectionV2;
  using Custom = CustomConnectionV2;

  // True when the connection can be called: a callable transport, and for a native connection a checked
  // provider (128) and model (256), the Authorization header for its own authentication, or a
  // decision-service identifier and a canonical lineage digest for a shared source.
  bool validate() const;
};
// A custom connection always writes its header, null for none, and its array form holds that element.
NORVANE_JSON_UNION(DecisionConnectionV2, "DecisionConnectionV2", json::codec::internally_tagged("kind"),
                   json::codec::fields<NativeConnectionV2>(
                       "native", json::codec::field("provider", &NativeConnectionV2::provider),
                       json::codec::field("wire_protocol", &NativeConnectionV2::wire_protocol),
                       json::codec::field("model", &NativeConnectionV2::model),
                       json::codec::field("endpoint", &NativeConnectionV2::endpoint),
                       json::codec::field("timeout_ms", &NativeConnectionV2::timeout_ms),
                       json::codec::field("authentication", &NativeConnectionV2::authentication)),
                   json::codec::fields<CustomConnectionV2>(
                       "custom", json::codec::field("endpoint", &CustomConnectionV2::endpoint),
                       json::codec::field("timeout_ms", &CustomConnectionV2::timeout_ms),
                       json::codec::field("auth_header", &CustomConnectionV2::auth_header).write_null()));

// Marks the record's version; it has one value.
enum class DecisionServiceSchemaV2 : std::uint8_t { v2 };
NORVANE_JSON_ENUM(DecisionServiceSchemaV2, "DecisionServiceSchemaV2", json::codec::EnumOptions{},
                  {DecisionServiceSchemaV2::v2, "norvane.decision-service/v2"});

struct DecisionServiceV2 {
  DecisionServiceSchemaV2 schema = DecisionServiceSchemaV2::v2;
  std::string id;
  std::uint64_t revision = 0;
  std::string name;
  DecisionConnectionV2 connection;

  // True when the service may be saved: a decision-service identifier, a revision from 1, a checked name of
  // 128 characters and a valid connection.
  bool validate() const;

  friend bool operator==(const DecisionServiceV2&, const DecisionServiceV2&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceV2, "DecisionServiceV2", json::codec::strict,
                    json::codec::field("schema", &DecisionServiceV2::schema),
                    json::codec::field("id", &DecisionServiceV2::id),
                    json::codec::field("revision", &DecisionServiceV2::revision),
                    json::codec::field("name", &DecisionServiceV2::name),
                    json::codec::field("connection", &DecisionServiceV2::connection));

// The revision a change expects of one source the service depends on.
struct DecisionExpectedSourceRevisionV1 {
  std::string source_id;
  std::uint64_t revision = 0;
  friend bool operator==(const DecisionExpectedSourceRevisionV1&, const DecisionExpectedSourceRevisionV1&) = default;
};
NORVANE_JSON_RECORD(DecisionExpectedSourceRevisionV1, "DecisionExpectedSourceRevisionV1", json::codec::strict,
                    json::codec::field("source_id", &DecisionExpectedSourceRevisionV1::source_id),
                    json::codec::field("revision", &DecisionExpectedSourceRevisionV1::revision));

// A request to save a second-version service (with its new content) or to delete one (without), against the
// revisions the front end last saw of the service and of the sources it depends on.
struct DecisionServiceChangeV2 {
  std::string id;
  std::uint64_t expected_revision = 0;
  std::optional<DecisionServiceV2> service;
  std::vector<DecisionExpectedSourceRevisionV1> expected_source_revisions;

  // A decision-service identifier; a valid service of the same identifier at exactly the next revision, or
  // a deletion of an existing revision; source identifiers that are decision-service identifiers, named once
  // each, at revisions from 1.
  bool validate() const;

  friend bool operator==(const DecisionServiceChangeV2&, const DecisionServiceChangeV2&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceChangeV2, "DecisionServiceChangeV2", json::codec::strict,
                    json::codec::field("id", &DecisionServiceChangeV2::id),
                    json::codec::field("expected_revision", &DecisionServiceChangeV2::expected_revision),
                    json::codec::field("service", &DecisionServiceChangeV2::service).write_null(),
                    json::codec::field("expected_source_revisions",
                                       &DecisionServiceChangeV2::expected_source_revisions));

}  // namespace norvane_domain::routing
