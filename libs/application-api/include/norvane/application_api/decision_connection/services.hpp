#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/decision_connection/sources.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_record.hpp"

// The configured decision services with what the daemon reports beside each: the digest of its
// configuration, its credential state and the compute sources it goes with. Two list versions
// ("ListDecisionServicesV2", "ListDecisionServicesV3") hold the same entry; the desktop reads the list and
// writes the same record for the front end.
namespace norvane_application_api::decision_connection {

using norvane_domain::routing::DecisionServiceRecord;

// Pins the version-3 list: the one text it takes, also as {"norvane.decision-services/v3":null}.
enum class DecisionServicesSchemaV3 : std::uint8_t { v3 };
NORVANE_JSON_ENUM(DecisionServicesSchemaV3, "DecisionServicesSchemaV3", codec::EnumOptions{},
                  {DecisionServicesSchemaV3::v3, "norvane.decision-services/v3"});

// One listed service, of any stored version, carried as it is without a tag. Every member is written, a
// none as null, and `related_sources` must be there even when empty.
struct DecisionServiceViewV2 {
  DecisionServiceRecord service;
  std::string configuration_digest;  // the daemon's digest, passed through as text
  std::optional<CanonicalDigest> credential_state_revision;
  std::optional<DecisionSourceSummaryV1> source;
  std::vector<DecisionSourceSummaryV1> related_sources;
};
NORVANE_JSON_RECORD(DecisionServiceViewV2, "DecisionServiceViewV2", codec::strict,
                    field("service", &DecisionServiceViewV2::service),
                    field("configuration_digest", &DecisionServiceViewV2::configuration_digest),
                    field("credential_state_revision", &DecisionServiceViewV2::credential_state_revision)
                        .write_null(),
                    field("source", &DecisionServiceViewV2::source).write_null(),
                    field("related_sources", &DecisionServiceViewV2::related_sources));

// The answer of "ListDecisionServicesV2", in the daemon's order; it has no schema member.
struct DecisionServicesV2 {
  std::vector<DecisionServiceViewV2> services;
};
NORVANE_JSON_RECORD(DecisionServicesV2, "DecisionServicesV2", codec::strict,
                    field("services", &DecisionServicesV2::services));

// The answer of "ListDecisionServicesV3": the same entries after the schema pin.
struct DecisionServicesV3 {
  DecisionServicesSchemaV3 schema = DecisionServicesSchemaV3::v3;
  std::vector<DecisionServiceViewV2> services;
};
NORVANE_JSON_RECORD(DecisionServicesV3, "DecisionServicesV3", codec::strict,
                    field("schema", &DecisionServicesV3::schema),
                    field("services", &DecisionServicesV3::services));

}  // namespace norvane_application_api::decision_connection
