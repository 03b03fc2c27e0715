#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

// The third-version decision service: the second version's members under its own schema, plus the token
// policy the user chose for the judge and the context the daemon resolved for it.
namespace norvane_domain::routing {

// Marks the record's version; it has one value.
enum class DecisionServiceSchemaV3 : std::uint8_t { v3 };
NORVANE_JSON_ENUM(DecisionServiceSchemaV3, "DecisionServiceSchemaV3", json::codec::EnumOptions{},
                  {DecisionServiceSchemaV3::v3, "norvane.decision-service/v3"});

// The user's policy with the daemon's resolution of it. Whether the two agree is the service's rule, since
// it depends on the connection too.
struct DecisionContextConfigurationV1 {
  DecisionContextPolicyV1 policy;
  ResolvedDecisionContextV1 resolved;
  friend bool operator==(const DecisionContextConfigurationV1&, const DecisionContextConfigurationV1&) = default;
};
NORVANE_JSON_RECORD(DecisionContextConfigurationV1, "DecisionContextConfigurationV1", json::codec::strict,
                    json::codec::field("policy", &DecisionContextConfigurationV1::policy),
                    json::codec::field("resolved", &DecisionContextConfigurationV1::resolved));

struct DecisionServiceV3 {
  // The reader's one rule of content: a service whose context does not fit its connection never reads.
  static constexpr std::string_view context_mismatch =
      "V3 native connections require a valid context snapshot; custom extensions must omit it";

  DecisionServiceSchemaV3 schema = DecisionServiceSchemaV3::v3;
  std::string id;
  std::uint64_t revision = 0;
  std::string name;
  DecisionConnectionV2 connection;
  std::optional<DecisionContextConfigurationV1> context;

  // True when the service may be saved: a decision-service identifier, a revision from 1, a checked name of
  // 128 characters, a valid connection and a context that fits it.
  bool validate() const;
  // A native connection carries a valid context whose resolution matches its policy (the long-context
  // header exactly when allowed and the endpoint is the official one); a custom endpoint carries none.
  bool valid_context() const;

  friend bool operator==(const DecisionServiceV3&, const DecisionServiceV3&) = default;
};
// Read under the name "Wire" in its messages, as the daemon's reader names it.
NORVANE_JSON_SHAPE(DecisionServiceV3,
                   json::codec::record<DecisionServiceV3>(
                       "DecisionServiceV3", json::codec::RecordOptions{.struct_text = "Wire"},
                       json::codec::field("schema", &DecisionServiceV3::schema),
                       json::codec::field("id", &DecisionServiceV3::id),
                       json::codec::field("revision", &DecisionServiceV3::revision),
                       json::codec::field("name", &DecisionServiceV3::name),
                       json::codec::field("connection", &DecisionServiceV3::connection),
                       json::codec::field("context", &DecisionServiceV3::context).or_default().omit_none())
                       .validated([](const DecisionServiceV3& service) {
                         return service.valid_context() ? std::string_view() : DecisionServiceV3::context_mismatch;
                       }));

// A request to save a third-version service (with its new content) or to delete one (without), under the
// same rules as the second version's change.
struct DecisionServiceChangeV3 {
  std::string id;
  std::uint64_t expected_revision = 0;
  std::optional<DecisionServiceV3> service;
  std::vector<DecisionExpectedSourceRevisionV1> expected_source_revisions;

  bool validate() const;

  friend bool operator==(const DecisionServiceChangeV3&, const DecisionServiceChangeV3&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceChangeV3, "DecisionServiceChangeV3", json::codec::strict,
                    json::codec::field("id", &DecisionServiceChangeV3::id),
                    json::codec::field("expected_revision", &DecisionServiceChangeV3::expected_revision),
                    json::codec::field("service", &DecisionServiceChangeV3::service).write_null(),
                    json::codec::field("expected_source_revisions",
                                       &DecisionServiceChangeV3::expected_source_revisions));

}  // namespace norvane_domain::routing
