/*
 * Checks the records a change passes through, from preview to apply to the operation that tracks
 * it. A shared change spec is placed in a preview result, apply_request_from turns that result
 * into an apply request, and the expected texts are built from the same spec so that any
 * alteration on the way shows. Reading skips unknown members but is strict about types, missing
 * members and array lengths. Most cases are decoded from an already parsed value, where a repeated
 * member has collapsed to its last value; a refused repeat is therefore tested from text.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/application_api/protocol/preview.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

TEST(ProtocolOperation, ReferenceReadsEitherFormAndSkipsUnknownMembers) {
  constexpr std::string_view reference =
      R"({"operation_id":"op","state":"accepted","sequence":3,"cancellable":false})";
  // The sequence takes the full unsigned 64-bit range and comes back digit for digit. A number
  // spelled with a fraction or an exponent is refused even when it is whole: 1e2 is read as the
  // floating point 100.0. A negative integer has the right type but the wrong value, hence the
  // different message for -1. Empty strings pass, null does not.
  check_value_rows<OperationReferenceV1>({
      {reference, reference},
      {R"({"cancellable":false,"extra":{"a":[1,[2]]},"sequence":3,"state":"accepted","operation_id":"op"})",
       reference},
      {R"(["op","accepted",3,false])", reference},
      {R"({"operation_id":"","state":"","sequence":18446744073709551615,"cancellable":true})",
       R"({"operation_id":"","state":"","sequence":18446744073709551615,"cancellable":true})"},
      {R"(["op","accepted",3])",
       "error: invalid length 3, expected struct OperationReferenceV1 with 4 elements"},
      {R"(["op","accepted",3,false,1])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"state":"accepted","sequence":3,"cancellable":false})", "error: missing field `operation_id`"},
      {R"({"operation_id":"op","sequence":3,"cancellable":false})", "error: missing field `state`"},
      {R"({"operation_id":"op","state":"s","cancellable":false})", "error: missing field `sequence`"},
      {R"({"operation_id":"op","state":"s","sequence":3})", "error: missing field `cancellable`"},
      {R"({"operation_id":null,"state":"s","sequence":3,"cancellable":false})",
       "error: invalid type: null, expected a string"},
      {R"({"operation_id":"op","state":"s","sequence":-1,"cancellable":false})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"operation_id":"op","state":"s","sequence":1.5,"cancellable":false})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"operation_id":"op","state":"s","sequence":1e2,"cancellable":false})",
       "error: invalid type: floating point `100.0`, expected u64"},
      {R"({"operation_id":"op","state":"s","sequence":"3","cancellable":false})",
       R"(error: invalid type: string "3", expected u64)"},
      {"null", "error: invalid type: null, expected struct OperationReferenceV1"},
  });
  // Read from text because the repeat is gone once the input has become a value.
  check_text_rows<OperationReferenceV1>({
      {R"({"operation_id":"op","state":"a","state":"a","sequence":3,"cancellable":false})",
       "error: duplicate field `state`"},
  });
}

TEST(ProtocolOperation, ReferenceRoundTripsAtTheEdges) {
  // The upper end, 18446744073709551615, cannot be held exactly by a double, so a detour through
  // floating point would change it and fail the comparison.
  for (std::uint64_t sequence : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) {
    OperationReferenceV1 reference{"op", "needs_attention", sequence, true};
    auto back = codec::from_value<OperationReferenceV1>(codec::to_value(reference));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, reference);
  }
  // A freshly accepted operation starts at sequence 0 and can be cancelled.
  EXPECT_EQ(codec::to_compact(OperationReferenceV1::accepted("op-9")),
            R"({"operation_id":"op-9","state":"accepted","sequence":0,"cancellable":true})");
}

// The digest and the state are plain text to this record: "x" passes as a digest, and no list of
// states is consulted. Only the JSON type is enforced, so the number 7 is refused.
TEST(ProtocolOperation, ApplyResultTakesAnyDigestText) {
  check_value_rows<ApplyResultV1>({
      {R"({"operation_id":"op","accepted_digest":"x","state":"succeeded"})",
       R"({"operation_id":"op","accepted_digest":"x","state":"succeeded"})"},
      {R"(["op","sha256:00","rolled_back"])",
       R"({"operation_id":"op","accepted_digest":"sha256:00","state":"rolled_back"})"},
      {R"({"state":"s","z":null,"accepted_digest":"d","operation_id":""})",
       R"({"operation_id":"","accepted_digest":"d","state":"s"})"},
      {R"({"operation_id":"op","state":"s"})", "error: missing field `accepted_digest`"},
      {R"({"operation_id":"op","accepted_digest":7,"state":"s"})",
       "error: invalid type: integer `7`, expected a string"},
      {R"(["op","d"])", "error: invalid length 2, expected struct ApplyResultV1 with 3 elements"},
      {R"(["op","d","s",1])", "error: invalid length 4, expected fewer elements in array"},
  });
}

// Written in the writer's own member order, so it can be spliced unchanged into both inputs and
// expected outputs. Inside desired_state, b stands before a to show that this part is not sorted.
constexpr std::string_view spec =
    R"({"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":{"b":1,"a":2}})";

TEST(ProtocolOperation, ApplyRequestWritesTheCapabilityOnlyWhenPresent) {
  // The dependencies go in as z, a and are expected back as a, z: they are written sorted by name,
  // unlike the contents of desired_state.
  auto preview = codec::from_value<PreviewResultV1>(parsed(
      R"({"normalized_spec":)" + std::string(spec) +
      R"(,"change_digest":"not-a-digest","expected_revisions":{"target":4,"dependencies":{"z":1,"a":2}}})"));
  ASSERT_TRUE(preview) << preview.error().message;
  // The spec and the expected revisions carry over from the preview, and its change_digest becomes
  // accept_digest without a check of its format. The idempotency key is the caller's own.
  ApplyRequestV1 request = apply_request_from(*preview, "decision-service-01");
  const std::string expected =
      R"({"schema_version":{"major":1,"minor":0},"spec":)" + std::string(spec) +
      R"(,"accept_digest":"not-a-digest","expected_revisions":{"target":4,"dependencies":{"a":2,"z":1}},)"
      R"("idempotency_key":"decision-service-01"})";
  EXPECT_EQ(codec::to_compact(request), expected);
  EXPECT_EQ(json::to_compact(codec::to_value(request)), expected);
  // The capability is written last. The expected text is made by cutting the closing brace off the
  // earlier one and appending the new member with a brace of its own.
  request.apply_capability = "cap";
  EXPECT_EQ(codec::to_compact(request),
            expected.substr(0, expected.size() - 1) + R"(,"apply_capability":"cap"})");
}

// Leaving out effects or blockers gives an empty list, which is then written as []. An explicit
// null is not the same as leaving the member out and is refused.
TEST(ProtocolPreview, ResultReadsWithItsListsDefaulted) {
  const std::string revisions = R"({"target":4})";
  // Left without its closing brace on purpose, so each case can add members or just close the
  // object.
  const std::string head = R"({"normalized_spec":)" + std::string(spec) +
                           R"(,"change_digest":"d","expected_revisions":)" + revisions;
  const std::string written_head = head;
  // Owns its strings because the cases are joined at run time; views would outlive the temporaries
  // they point into.
  struct Case {
    std::string input;
    std::string expected;
  };
  // The array form follows the same defaults: three elements are enough, since only the two lists
  // may be left off, while two are too few and six too many. Nested records choose their form
  // independently, as the blocker given as ["b","s"] inside an object shows.
  const Case cases[] = {
      {head + "}", written_head + R"(,"effects":[],"blockers":[]})"},
      {head + R"(,"effects":[{"effect_id":"e","channel":"c","action":"a","target":"t","x":1}],)"
              R"("blockers":[["b","s"]],"later":true})",
       written_head + R"(,"effects":[{"effect_id":"e","channel":"c","action":"a","target":"t"}],)"
                      R"("blockers":[{"code":"b","details_schema":"s"}]})"},
      {head + R"(,"effects":null})", "error: invalid type: null, expected a sequence"},
      {head + R"(,"blockers":null})", "error: invalid type: null, expected a sequence"},
      {head + R"(,"effects":[{"effect_id":"e","channel":"c","action":"a"}]})",
       "error: missing field `target`"},
      {head + R"(,"effects":[{"effect_id":"e","channel":1,"action":"a","target":"t"}]})",
       "error: invalid type: integer `1`, expected a string"},
      {head + R"(,"blockers":[["b"]]})",
       "error: invalid length 1, expected struct BlockerV1 with 2 elements"},
      // The data is read from a value: a repeated list keeps the second.
      {head + R"(,"blockers":[["a","1"]],"blockers":[["b","2"]]})",
       written_head + R"(,"effects":[],"blockers":[{"code":"b","details_schema":"2"}]})"},
      {"[" + std::string(spec) + R"(,"d",)" + revisions + "]",
       written_head + R"(,"effects":[],"blockers":[]})"},
      {"[" + std::string(spec) + R"(,"d"])",
       "error: invalid length 2, expected struct PreviewResultV1 with 5 elements"},
      {"[" + std::string(spec) + R"(,"d",)" + revisions + ",[],[],1]",
       "error: invalid length 6, expected fewer elements in array"},
      {R"({"change_digest":"d","expected_revisions":{"target":4}})",
       "error: missing field `normalized_spec`"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(from_value_written<PreviewResultV1>(input), expected) << input;
}

TEST(ProtocolPreview, RequestWritesVersionThenSpec) {
  // Decoding the spec into its typed form first means the comparison below also covers its round
  // trip.
  auto change = codec::from_value<norvane_domain::change::ChangeSpecV1>(parsed(spec));
  ASSERT_TRUE(change);
  PreviewRequestV1 request{.schema_version = {1, 0}, .spec = *change};
  EXPECT_EQ(codec::to_compact(request),
            R"({"schema_version":{"major":1,"minor":0},"spec":)" + std::string(spec) + "}");
}

}  // namespace
}  // namespace norvane_application_api::protocol
