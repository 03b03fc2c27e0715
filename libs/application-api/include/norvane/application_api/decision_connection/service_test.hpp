#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/native_network/connection_check.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/network/failure.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/decision_failure.hpp"

// A test of one decision service: the front end names the service, its revision and the configuration it
// expects; the daemon tests it and answers with the outcome ("TestDecisionServiceV2", "TestDecisionServiceV3").
// A test changes nothing, so it is sent as read: no digest, no registration with the host authority.
namespace norvane_application_api::decision_connection {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::native_network::NativeNetworkCheckEvidenceV1;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::compute::network::failure::NativeNetworkFailureV1;
using norvane_domain::observation::decision_failure::DecisionFailureV1;

// What the front end asks for, and the payload of "TestDecisionServiceV2". The digest is not checked here:
// the daemon compares it with the service's configuration.
struct DecisionServiceTestRequestV2 {
  std::string id;
  std::uint64_t revision = 0;
  CanonicalDigest expected_configuration_digest;
  friend bool operator==(const DecisionServiceTestRequestV2&, const DecisionServiceTestRequestV2&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceTestRequestV2, "DecisionServiceTestRequestV2", codec::strict,
                    field("id", &DecisionServiceTestRequestV2::id),
                    field("revision", &DecisionServiceTestRequestV2::revision),
                    field("expected_configuration_digest", &DecisionServiceTestRequestV2::expected_configuration_digest));

// The payload of "TestDecisionServiceV3": the front end's request whole, asking also for the decision
// call's detailed failure. Written only; `include_decision_failure` is left out when false.
struct DecisionServiceNetworkTestRequestV3 {
  DecisionServiceTestRequestV2 request;
  bool include_decision_failure = false;

  // The request the third-version test sends for the front end's request: the same three members, with the
  // detailed failure asked for.
  static DecisionServiceNetworkTestRequestV3 asking_failure_detail(DecisionServiceTestRequestV2 request);
};
NORVANE_JSON_RECORD(DecisionServiceNetworkTestRequestV3, "DecisionServiceNetworkTestRequestV3", codec::object_only,
                    codec::flatten(&DecisionServiceNetworkTestRequestV3::request),
                    field("include_decision_failure", &DecisionServiceNetworkTestRequestV3::include_decision_failure)
                        .or_default()
                        .omit_false());

enum class DecisionTestOutcomeV2 : std::uint8_t { passed, failed };
NORVANE_JSON_ENUM(DecisionTestOutcomeV2, "DecisionTestOutcomeV2", codec::EnumOptions{},
                  {DecisionTestOutcomeV2::passed, "passed"}, {DecisionTestOutcomeV2::failed, "failed"});

// Why a test failed, as the daemon decides; the desktop only carries the code.
enum class DecisionFailureCodeV2 : std::uint8_t {
  invalid_configuration,
  source_not_found,
  source_lineage_mismatch,
  source_disabled,
  source_unavailable,
  no_usable_credentials,
  revision_conflict,
  in_use,
  timeout,
  authentication_rejected,
  rate_limited,
  input_rejected,
  malformed_output,
  transport_unavailable,
};
NORVANE_JSON_ENUM(DecisionFailureCodeV2, "DecisionFailureCodeV2", codec::EnumOptions{},
                  {DecisionFailureCodeV2::invalid_configuration, "DECISION_INVALID_CONFIGURATION"},
                  {DecisionFailureCodeV2::source_not_found, "DECISION_SOURCE_NOT_FOUND"},
                  {DecisionFailureCodeV2::source_lineage_mismatch, "DECISION_SOURCE_LINEAGE_MISMATCH"},
                  {DecisionFailureCodeV2::source_disabled, "DECISION_SOURCE_DISABLED"},
                  {DecisionFailureCodeV2::source_unavailable, "DECISION_SOURCE_UNAVAILABLE"},
                  {DecisionFailureCodeV2::no_usable_credentials, "DECISION_NO_USABLE_CREDENTIALS"},
                  {DecisionFailureCodeV2::revision_conflict, "DECISION_REVISION_CONFLICT"},
                  {DecisionFailureCodeV2::in_use, "DECISION_IN_USE"},
                  {DecisionFailureCodeV2::timeout, "DECISION_TIMEOUT"},
                  {DecisionFailureCodeV2::authentication_rejected, "DECISION_AUTHENTICATION_REJECTED"},
                  {DecisionFailureCodeV2::rate_limited, "DECISION_RATE_LIMITED"},
                  {DecisionFailureCodeV2::input_rejected, "DECISION_INPUT_REJECTED"},
                  {DecisionFailureCodeV2::malformed_output, "DECISION_MALFORMED_OUTPUT"},
                  {DecisionFailureCodeV2::transport_unavailable, "DECISION_TRANSPORT_UNAVAILABLE"});

// Each result version pins its schema to its one text, so the other version's result is refused.
enum class DecisionServiceTestResultSchemaV2 : std::uint8_t { v2 };
NORVANE_JSON_ENUM(DecisionServiceTestResultSchemaV2, "DecisionServiceTestResultSchemaV2", codec::EnumOptions{},
                  {DecisionServiceTestResultSchemaV2::v2, "norvane.decision-service-test-result/v2"});

enum class DecisionServiceTestResultSchemaV3 : std::uint8_t { v3 };
NORVANE_JSON_ENUM(DecisionServiceTestResultSchemaV3, "DecisionServiceTestResultSchemaV3", codec::EnumOptions{},
                  {DecisionServiceTestResultSchemaV3::v3, "norvane.decision-service-test-result/v3"});

// The answer of "TestDecisionServiceV2". The two tested members say what the result holds for: once the
// listed service's configuration digest or credential state differs, the result no longer applies.
struct DecisionServiceTestResultV2 {
  DecisionServiceTestResultSchemaV2 schema = DecisionServiceTestResultSchemaV2::v2;
  DecisionTestOutcomeV2 outcome{};
  std::optional<DecisionFailureCodeV2> failure_code;
  std::optional<std::uint64_t> duration_millis;
  CanonicalDigest tested_configuration_digest;
  std::optional<CanonicalDigest> tested_credential_state_revision;
  friend bool operator==(const DecisionServiceTestResultV2&, const DecisionServiceTestResultV2&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceTestResultV2, "DecisionServiceTestResultV2", codec::strict,
                    field("schema", &DecisionServiceTestResultV2::schema),
                    field("outcome", &DecisionServiceTestResultV2::outcome),
                    field("failure_code", &DecisionServiceTestResultV2::failure_code).write_null(),
                    field("duration_millis", &DecisionServiceTestResultV2::duration_millis).write_null(),
                    field("tested_configuration_digest", &DecisionServiceTestResultV2::tested_configuration_digest),
                    field("tested_credential_state_revision",
                          &DecisionServiceTestResultV2::tested_credential_state_revision)
                        .write_null());

// The answer of "TestDecisionServiceV3": the version-2 result whole, with the network side of the call.
// `decision_failure` is the one member left out when none; the others are written as null.
struct DecisionServiceTestResultV3 {
  DecisionServiceTestResultSchemaV3 schema = DecisionServiceTestResultSchemaV3::v3;
  DecisionServiceTestResultV2 check;
  std::optional<NativeNetworkCheckEvidenceV1> network;
  std::optional<NativeNetworkFailureV1> failure;
  std::optional<DecisionFailureV1> decision_failure;
};
NORVANE_JSON_RECORD(DecisionServiceTestResultV3, "DecisionServiceTestResultV3", codec::strict,
                    field("schema", &DecisionServiceTestResultV3::schema),
                    field("check", &DecisionServiceTestResultV3::check),
                    field("network", &DecisionServiceTestResultV3::network).write_null(),
                    field("failure", &DecisionServiceTestResultV3::failure).write_null(),
                    field("decision_failure", &DecisionServiceTestResultV3::decision_failure).omit_none());

}  // namespace norvane_application_api::decision_connection
