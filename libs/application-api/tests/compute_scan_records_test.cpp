/*
 * Checks how the compute-scan records read from JSON and write back, by feeding them short literal
 * documents and comparing the compact output or the exact error text. Tables go through
 * check_value_rows, where the left text is the input and the right text is either the expected
 * output or a message beginning `error: `. Many faulty inputs come from swapping one piece of a
 * good constant with replaced, so those constants' spelling and member order matter to the rows
 * built on them. Request records are mostly filled in code and only written, while several daemon
 * replies also go through expect_fixture_round_trip with a named fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_scan {
namespace {

using namespace norvane_application_api::test_support;

// Sixty-four lower-case hex digits, the run from 0 to f four times over. The reference tests cut,
// extend and alter this text, so its length and case must hold: with another length, the rows that
// drop or add a digit would no longer sit one step either side of the accepted size.
constexpr std::string_view scan_hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Serves as input and as expected output, so its members stand in the order the record writes
// them. The digest members hold `c`, `not a digest` and an empty string and still read without
// error, which shows that reading carries them as text and applies no digest format.
constexpr std::string_view provenance_text =
    R"({"product_release":"r","catalog_binding_id":"b","release_sequence":7,"connector_registry_digest":"c",)"
    R"("model_data_digest":"not a digest","cross_reference_digest":""})";

// A connection point with only its required members, as the writer gives it back.
constexpr std::string_view least_point =
    R"({"connection_ref":"p","context_ref":"x","connection_option_id":null,"endpoint_profile_id":null,)"
    R"("target":null,"agent_id":"a","display_name":"P","native_provider_id":null,"protocol":null,)"
    R"("declared_model_ids":[],"default_model_id":null,"configuration_state":"ready","discovery":null,)"
    R"("actions_required":[]})";

// A scan result holding `connections` and `diagnostics` (JSON arrays' contents).
std::string scan_result(std::string_view connections, std::string_view diagnostics = "") {
  // Both arguments are pasted between the brackets as they stand, so a caller passes whole JSON
  // objects, joined by commas if there are several. An empty argument gives an empty array:
  // scan_result("") ends in `"connections":[],"diagnostics":[]}`.
  return R"({"schema":"s","catalog":)" + std::string(provenance_text) + R"(,"connections":[)" +
         std::string(connections) + R"(],"diagnostics":[)" + std::string(diagnostics) + "]}";
}

// ----- catalogue provenance and discovery references -----

TEST(ComputeCatalogProvenanceView, CarriesItsDigestsAsReadAndRefusesAnyOtherShape) {
  // The two number rows fail differently: `"7"` is the wrong kind of JSON value and gives `invalid
  // type`, while -1 is an integer outside the unsigned range and gives `invalid value`. The last
  // row lists six entries in member order and is still refused, so this record has no positional
  // form.
  check_value_rows<ComputeCatalogProvenanceViewV1>({
      {provenance_text, provenance_text},
      // Any member order reads; the writer's order is the record's.
      {R"({"cross_reference_digest":"","model_data_digest":"not a digest","connector_registry_digest":"c",)"
       R"("release_sequence":7,"catalog_binding_id":"b","product_release":"r"})",
       provenance_text},
      {replaced(provenance_text, R"({)", R"({"extra":1,)"),
       "error: unknown field `extra`, expected one of `product_release`, `catalog_binding_id`, "
       "`release_sequence`, `connector_registry_digest`, `model_data_digest`, `cross_reference_digest`"},
      {replaced(provenance_text, R"(,"cross_reference_digest":"")", ""),
       "error: missing field `cross_reference_digest`"},
      {replaced(provenance_text, R"("release_sequence":7)", R"("release_sequence":"7")"),
       "error: invalid type: string \"7\", expected u64"},
      {replaced(provenance_text, R"("release_sequence":7)", R"("release_sequence":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {R"(["r","b",7,"c","d","e"])", "error: invalid type: sequence, expected struct ComputeCatalogProvenanceViewV1"},
  });
}

TEST(ComputeDiscoveryRef, ValidOnlyWithTheExactPrefixSixtyFourLowerHexDigitsAndARevision) {
  // A std::string copy is needed because the rows join it to literals with `+`, which a
  // string_view does not offer for a literal.
  const std::string hex(scan_hex);
  struct Case {
    std::string ref;
    std::uint64_t revision;
    bool valid;
  };
  // Most refused rows break one rule alone: revision 0, 63 digits, 65 digits, a capital in the
  // prefix, a colon for the slash, a final `F`, a final `g`. The two altered-digit rows keep 63
  // good digits and add one, so their length is right and the last character is what fails. The
  // accepted revisions 1 and UINT64_MAX are the two ends of the valid range.
  const Case cases[] = {
      {"discovery/" + hex, 1, true},
      {"discovery/" + hex, UINT64_MAX, true},
      {"discovery/" + hex, 0, false},
      {"discovery/" + hex.substr(1), 1, false},
      {"discovery/" + hex + "0", 1, false},
      {"Discovery/" + hex, 1, false},
      {"discovery:" + hex, 1, false},
      {"discovery/" + hex.substr(0, 63) + "F", 1, false},
      {"discovery/" + hex.substr(0, 63) + "g", 1, false},
      {"discovery/", 1, false},
      {"", 1, false},
  };
  for (const auto& each : cases) {
    const ComputeDiscoveryRefV1 discovery{each.ref, each.revision};
    EXPECT_EQ(discovery.valid(), each.valid) << each.ref << " " << each.revision;
    // valid() and prepare are held to the same flag, so they must agree on every row: prepare
    // yields a request where valid() is true and an empty result where it is false.
    EXPECT_EQ(PrepareDiscoveredModelConnectionRequestV1::prepare(discovery).has_value(), each.valid) << each.ref;
  }
}

TEST(ComputeDiscoveryRef, ReadsAnyReferenceStrictlyByMember) {
  // Reading does not apply the rules of valid(): `short` with revision 0 comes back unchanged
  // except for member order. Code that holds a reference it has read must therefore still ask
  // valid(), or go through prepare, before relying on it. The unknown-field message joins two
  // names with `or`, where longer records say `expected one of`.
  check_value_rows<ComputeDiscoveryRefV1>({
      {R"({"discovery_revision":0,"discovery_ref":"short"})", R"({"discovery_ref":"short","discovery_revision":0})"},
      {R"({"discovery_ref":"d"})", "error: missing field `discovery_revision`"},
      {R"({"discovery_ref":"d","discovery_revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"discovery_ref":"d","discovery_revision":1,"x":null})",
       "error: unknown field `x`, expected `discovery_ref` or `discovery_revision`"},
      {R"(["d",1])", "error: invalid type: sequence, expected struct ComputeDiscoveryRefV1"},
  });
}

TEST(PrepareDiscoveredModelConnectionRequest, NamesThePreparationByTheDigitsAndIsRegisteredUnderItsDigest) {
  const std::string hex = std::string(scan_hex).substr(0, 16);
  // Four copies of a 16-digit run give the 64 digits that prepare demands; a different count would
  // leave the request empty.
  const std::string digits = hex + hex + hex + hex;
  auto request = PrepareDiscoveredModelConnectionRequestV1::prepare({"discovery/" + digits, 1});
  // Stops the test here if prepare refused the reference, because the lines below dereference the
  // result.
  ASSERT_TRUE(request);
  EXPECT_EQ(request->prepare_id, "desktop/" + digits);
  // The prefix `desktop/` has 8 characters and the digits number 64, which makes 72. The
  // identifier carries no revision; that is found in the discovery member alone.
  EXPECT_EQ(request->prepare_id.size(), 72u);
  EXPECT_EQ(codec::to_compact(*request), R"({"discovery":{"discovery_ref":"discovery/)" + digits +
                                             R"(","discovery_revision":1},"prepare_id":"desktop/)" + digits +
                                             R"("})");
  // The digest is compared with fixed text instead of being computed again, so a change in how it
  // is formed shows up here even if the compact form above still matches. Altering the digits or
  // the revision in this test means replacing this value too.
  EXPECT_EQ(request->digest().text(),
            "sha256:0a303883378e1bba8123ca060dda8200813bec620e6f87faef341060eaffa3f4");
  // The daemon answers with the candidate it prepared.
  expect_fixture_round_trip<compute_change::ComputeCandidateViewV2>("PrepareDiscoveredModelConnection.json");
}

// ----- the scan -----

TEST(ComputeScanRequest, WritesItsSchemaAndTheTargetOnlyWhenNamed) {
  ComputeScanRequestV2 request;
  // A request as constructed already carries its schema name, so callers need not set it. The
  // unset target is left out altogether and not written as null.
  EXPECT_EQ(codec::to_compact(request), R"({"schema":"norvane.compute-scan-request/v2"})");
  // The target is a choice between kinds. On writing, the chosen kind becomes a `kind` member
  // beside that kind's own members, so `config_root` is not nested one level deeper.
  request.native_target = AgentNativeTargetV1{AgentNativeTargetV1::Hermes{"/home/u/.hermes"}};
  EXPECT_EQ(codec::to_compact(request),
            R"({"schema":"norvane.compute-scan-request/v2","native_target":{"kind":"hermes","config_root":"/home/u/.hermes"}})");
}

TEST(ComputeScanResult, ReadsTheStandinReplyAndWritesAbsentPointMembersAsNull) {
  expect_fixture_round_trip<ComputeScanResultV2>("ScanCompute.json");
  // Holds seven of a point's fourteen members. The other seven are those that least_point shows as
  // null, so pairing the two texts below proves that an absent member and a null one read alike,
  // and that both are written as null.
  const std::string bare_point =
      R"({"connection_ref":"p","context_ref":"x","agent_id":"a","display_name":"P","declared_model_ids":[],)"
      R"("configuration_state":"ready","actions_required":[]})";
  // This reference breaks both rules of valid(): `short` is not 64 hex digits, and the revision is
  // 0.
  const std::string invalid_discovery = replaced(
      least_point, R"("discovery":null)", R"("discovery":{"discovery_ref":"discovery/short","discovery_revision":0})");
  // The schema is carried as plain text: both `s` and an empty string pass and come back as given.
  // In the last row a diagnostic with two members gains `native_provider_id` and `model_id` as
  // null, by the same rule that fills in a bare point.
  check_value_rows<ComputeScanResultV2>({
      {scan_result(""), scan_result("")},
      {replaced(scan_result(""), R"("schema":"s")", R"("schema":"")"),
       replaced(scan_result(""), R"("schema":"s")", R"("schema":"")")},
      {scan_result(bare_point), scan_result(least_point)},
      {scan_result(least_point), scan_result(least_point)},
      // A reference that would not pass for preparation is still carried.
      {scan_result(invalid_discovery), scan_result(invalid_discovery)},
      {scan_result("", R"({"agent_id":"a","reason":"r"})"),
       scan_result("", R"({"agent_id":"a","reason":"r","native_provider_id":null,"model_id":null})")},
  });
}

TEST(ComputeScanResult, OneUnreadablePointOrDiagnosticRefusesTheWholeResult) {
  // In the first two rows a good point comes before the bad one, and the expected outcome is still
  // the error alone, not a list of what could be read. Protocol names match by exact case, so
  // `Responses` fails. In the last row the empty object would lack the catalogue's members, but
  // the message names the outer array, whose shape is refused first.
  check_value_rows<ComputeScanResultV2>({
      {scan_result(std::string(least_point) + "," + replaced(least_point, R"(,"configuration_state":"ready")", "")),
       "error: missing field `configuration_state`"},
      {scan_result(std::string(least_point) + "," + replaced(least_point, R"({)", R"({"note":"",)")),
       "error: unknown field `note`, expected one of `connection_ref`, `context_ref`, `connection_option_id`, "
       "`endpoint_profile_id`, `target`, `agent_id`, `display_name`, `native_provider_id`, `protocol`, "
       "`declared_model_ids`, `default_model_id`, `configuration_state`, `discovery`, `actions_required`"},
      {scan_result(replaced(least_point, R"("protocol":null)", R"("protocol":"Responses")")),
       "error: unknown variant `Responses`, expected one of `responses`, `chat_completions`, `messages`"},
      {scan_result("", R"({"agent_id":"a"})"), "error: missing field `reason`"},
      {scan_result("", R"({"agent_id":"a","reason":"r","extra":1})"),
       "error: unknown field `extra`, expected one of `agent_id`, `reason`, `native_provider_id`, `model_id`"},
      {replaced(scan_result(""), R"(,"diagnostics":[])", ""), "error: missing field `diagnostics`"},
      {R"(["s",{},[],[]])", "error: invalid type: sequence, expected struct ComputeScanResultV2"},
  });
}

// ----- connection options and the apply request -----

TEST(ComputeConnectionOptionsRequest, WritesOnlyWhatItHolds) {
  ComputeConnectionOptionsRequestV1 request;
  EXPECT_EQ(codec::to_compact(request), "{}");
  request.include_request_model_ids = true;
  EXPECT_EQ(codec::to_compact(request), R"({"include_request_model_ids":true})");
  // Although it is set last, the candidate is written first: output follows the record's member
  // order and not the order of assignment.
  request.candidate = compute_change::ComputeCandidateRefV2{"c", 2};
  EXPECT_EQ(codec::to_compact(request),
            R"({"candidate":{"candidate_ref":"c","candidate_revision":2},"include_request_model_ids":true})");
}

// Written exactly as the record writes it, with map keys in order and the check flag spelled out
// as false, because most accepted rows below expect this text back. It has no `request_model_ids`,
// since an option without them leaves that member out.
constexpr std::string_view option_text =
    R"({"endpoints":[],"known_models":{"a":"A","b":"B"},"connection_option_id":"o","display_name":"O",)"
    R"("connector_id":"c","connector_revision":1,"endpoint_profile_id":"e","endpoint_profile_revision":0,)"
    R"("origin":"agent_subscription","billing_class":"subscription","authentication":"none",)"
    R"("model_configuration_ids":["m"],"registered_check_available":false})";

TEST(ComputeConnectionOption, DefaultsTheCheckFlagAndWritesMapsInKeyOrder) {
  // Puts the extra map where the writer places it, just before `connection_option_id`, but with
  // its keys out of order. The row using it then differs from its expected text in key order
  // alone: `B`, `A` goes in and `A`, `B` comes out.
  const std::string with_ids = replaced(option_text, R"("connection_option_id")",
                                        R"("request_model_ids":{"B":["x"],"A":[]},"connection_option_id")");
  // Absent and null are not the same for every member. A null `request_model_ids` counts as absent
  // and disappears on writing. `registered_check_available` becomes false when it is left out, but
  // a null there is an error, since the default fills a missing member and does not replace a bad
  // value.
  check_value_rows<ComputeConnectionOptionV1>({
      {option_text, option_text},
      {replaced(option_text, R"(,"registered_check_available":false)", ""), option_text},
      {replaced(option_text, R"({"a":"A","b":"B"})", R"({"b":"B","a":"A"})"), option_text},
      {with_ids, replaced(with_ids, R"({"B":["x"],"A":[]})", R"({"A":[],"B":["x"]})")},
      {replaced(option_text, R"("connection_option_id")", R"("request_model_ids":null,"connection_option_id")"),
       option_text},
      {replaced(option_text, R"("registered_check_available":false)", R"("registered_check_available":null)"),
       "error: invalid type: null, expected a boolean"},
      {replaced(option_text, R"("connector_revision":1)", R"("connector_revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {replaced(option_text, R"(,"model_configuration_ids":["m"])", ""),
       "error: missing field `model_configuration_ids`"},
      {replaced(option_text, R"("origin":"agent_subscription")", R"("origin":"elsewhere")"),
       "error: unknown variant `elsewhere`, expected one of `native_api`, `agent_subscription`, `free_catalog`"},
  });
}

TEST(ComputeConnectionOptionsResult, ReadsTheStandinReplyAndLeavesAbsentPartsOut) {
  expect_fixture_round_trip<ComputeConnectionOptionsResultV1>("ListConnectionOptions.json");
  const std::string least = R"({"schema":"s","catalog":)" + std::string(provenance_text) + R"(,"options":[]})";
  const std::string with_option =
      R"({"schema":"s","catalog":)" + std::string(provenance_text) + R"(,"options":[)" + std::string(option_text) + "]}";
  // The optional parts here are dropped on writing when null or absent, unlike a scan's connection
  // points, which write null. A fault inside an option or inside `subscriptions` refuses the whole
  // result, and the message is the inner record's own, with no path to where it arose.
  check_value_rows<ComputeConnectionOptionsResultV1>({
      {least, least},
      {replaced(least, R"(,"options":[])", R"(,"options":[],"subscriptions":null,"metadata_catalog":null,"candidate":null)"),
       least},
      {with_option, with_option},
      {replaced(with_option, R"("connector_revision":1)", R"("connector_revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {replaced(least, R"(,"options":[])", R"(,"options":[],"subscriptions":{"candidates":[]})"),
       "error: missing field `discovery_state`"},
      {replaced(least, R"("schema":"s",)", ""), "error: missing field `schema`"},
  });
}

TEST(ComputeConnectionApplyRequest, WritesItsFourMembersInOrder) {
  ComputeConnectionApplyRequestV1 request;
  request.spec.command_id = "compute.save";
  // A null desired state is a value in its own right and is written as `null`, not left out. The
  // schema version is not set here, so it appears as 0 and 0.
  request.spec.desired_state = nullptr;
  // `sha256:a` is far too short for a SHA-256 digest; from_unchecked_text takes it as it is, which
  // suits a test that looks only at how the text is written.
  request.accept_digest = CanonicalDigest::from_unchecked_text("sha256:a");
  request.expected_revisions.target = 3;
  request.idempotency_key = "k";
  EXPECT_EQ(codec::to_compact(request),
            R"({"spec":{"schema_version":{"major":0,"minor":0},"command_id":"compute.save","desired_state":null},)"
            R"("accept_digest":"sha256:a","expected_revisions":{"target":3},"idempotency_key":"k"})");
}

// ----- subscription candidates and the one-member requests -----

TEST(ComputeSubscriptionCandidates, ReadsStrictlyAndWritesTheReasonOnlyWhenPresent) {
  expect_fixture_round_trip<ComputeSubscriptionCandidatesV2>("ListComputeSubscriptions.json");
  constexpr std::string_view unavailable = R"({"candidates":[],"discovery_state":"runtime_unavailable"})";
  // A null reason is dropped, but an empty one is kept, so an empty string must not be taken to
  // mean that there is no reason. With `{}` both required members are missing and the error names
  // `candidates`, the first in record order.
  check_value_rows<ComputeSubscriptionCandidatesV2>({
      {unavailable, unavailable},
      {R"({"reason_code":null,"discovery_state":"runtime_unavailable","candidates":[]})", unavailable},
      {R"({"candidates":[],"discovery_state":"complete","reason_code":""})",
       R"({"candidates":[],"discovery_state":"complete","reason_code":""})"},
      {R"({"candidates":[],"discovery_state":"complete","extra":1})",
       "error: unknown field `extra`, expected one of `candidates`, `discovery_state`, `reason_code`"},
      {R"({"candidates":[]})", "error: missing field `discovery_state`"},
      {R"({})", "error: missing field `candidates`"},
      {R"({"candidates":[],"discovery_state":"Complete"})",
       "error: unknown variant `Complete`, expected `complete` or `runtime_unavailable`"},
      {R"([[],"complete"])", "error: invalid type: sequence, expected struct ComputeSubscriptionCandidatesV2"},
  });
  // Both copies hold the same value, so it is the repetition that is refused and not a conflict
  // between values.
  EXPECT_EQ(from_text_written<ComputeSubscriptionCandidatesV2>(
                R"({"candidates":[],"discovery_state":"complete","discovery_state":"complete"})"),
            "error: duplicate field `discovery_state`");
}

TEST(ComputeSubscriptionCandidatesQuery, AnswersTheThreeArgumentShapesAndRefusesTheRest) {
  struct Case {
    std::optional<std::string> source_id;
    std::optional<std::uint64_t> revision;
    std::optional<bool> native_only;
    std::string_view written;  // empty: refused
  };
  // The source id and the revision must come together or not at all, and they cannot be combined
  // with a true native_only. A false native_only acts like an absent one: with no source it gives
  // `{}`, and with `s` and revision 0 it gives the source alone. Revision 0 is a real value here
  // and does not count as absent.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "{}"},
      {std::nullopt, std::nullopt, false, "{}"},
      {std::nullopt, std::nullopt, true, R"({"native_only":true})"},
      {"s", 4, std::nullopt, R"({"source":{"source_id":"s","expected_source_revision":4}})"},
      {"s", 0, false, R"({"source":{"source_id":"s","expected_source_revision":0}})"},
      {"s", std::nullopt, std::nullopt, ""},
      {std::nullopt, 4, std::nullopt, ""},
      {"s", 4, true, ""},
      {"s", std::nullopt, true, ""},
  };
  for (const auto& each : cases) {
    auto query = ComputeSubscriptionCandidatesQueryV1::from_arguments(each.source_id, each.revision, each.native_only);
    // A refused query is compared as an empty string. That cannot be confused with an accepted
    // one, whose shortest form is `{}`.
    EXPECT_EQ(query ? codec::to_compact(*query) : std::string(), each.written)
        << each.source_id.value_or("-") << " " << each.revision.value_or(0) << " " << each.native_only.value_or(false);
  }
}

TEST(ComputeOneMemberRequests, AlwaysWriteTheirMember) {
  const protocol::OperationReferenceV1 operation{"op-1", "succeeded", 2, false};
  constexpr std::string_view operation_text =
      R"({"operation_id":"op-1","state":"succeeded","sequence":2,"cancellable":false})";
  EXPECT_EQ(codec::to_compact(ComputeSaveResultQueryV2{operation}),
            R"({"operation":)" + std::string(operation_text) + "}");
  EXPECT_EQ(codec::to_compact(ComputeSubscriptionCheckPreviewRequestV2{{"c", 1}}),
            R"({"candidate":{"candidate_ref":"c","candidate_revision":1}})");
  // The change is read from JSON, and the expected text below is written from that same object.
  // The check therefore covers the wrapping in a `change` member and not the form of the change
  // itself.
  const auto change = read_value_record<ComputeManagementChangeV2>(
      R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"s"},)"
      R"("expected_revisions":{"target":1},"selected_model_refs":[],"intent":"save_ready"})");
  EXPECT_EQ(codec::to_compact(ComputeSavePreviewRequestV2{change}),
            R"({"change":)" + codec::to_compact(change) + "}");
}

}  // namespace
}  // namespace norvane_application_api::compute_scan
