/*
 * Exercises two compute-change references through JSON reading, the shape check and, for the
 * validation reference, the digest. Each table row pairs an input text with either the text it is
 * written back as or the exact error, so reading and writing are checked together. Reading accepts
 * values that the shape check refuses, such as an empty reference or revision 0, which is why the
 * two steps are tested apart. The validation reference nests an operation reference; its tests
 * decode a JSON text first and then call the check or the digest on the record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "compute_change_test_support.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;
using compute_change::test_support::shape_text;

// Members stand in the order the writer emits them, so a text built from this can be both the
// input and the expected output of a row.
constexpr std::string_view approval_op1 =
    R"({"operation_id":"op-1","state":"accepted","sequence":7,"cancellable":false})";

// Splices its arguments in unescaped: `approval` must be a whole JSON value, `reference` the
// inside of a JSON string and `revision` a bare number. With "v" and "0" the result ends in
// `"validation_ref":"v","validation_revision":0}`.
std::string validation_text(std::string_view approval, std::string_view reference, std::string_view revision) {
  return R"({"approval_operation":)" + std::string(approval) + R"(,"validation_ref":")" + std::string(reference) +
         R"(","validation_revision":)" + std::string(revision) + "}";
}

// Strict on members and types, loose on content: blanks around the text survive and the revision
// spans all of u64. 18446744073709551615 still fits, while one more is reported as floating point
// 1.8446744073709552e+19. 1.0 and 1e2 are refused too, because a number written with a fraction or
// exponent counts as floating point whatever its value.
TEST(ComputeCandidateRef, ReadsEitherFormAndKeepsTextsAndRevisionsAsGiven) {
  constexpr std::string_view reference = R"({"candidate_ref":"c","candidate_revision":1})";
  check_value_rows<ComputeCandidateRefV2>({
      {reference, reference},
      {R"({"candidate_revision":1,"candidate_ref":"c"})", reference},
      {R"(["c",1])", reference},
      {R"({"candidate_ref":"  c\t","candidate_revision":0})", R"({"candidate_ref":"  c\t","candidate_revision":0})"},
      {R"(["",18446744073709551615])", R"({"candidate_ref":"","candidate_revision":18446744073709551615})"},
      {R"(["c"])", "error: invalid length 1, expected struct ComputeCandidateRefV2 with 2 elements"},
      {R"(["c",1,2])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"candidate_ref":"c"})", "error: missing field `candidate_revision`"},
      {R"({"candidate_ref":"c","candidate_revision":1,"extra":1})",
       "error: unknown field `extra`, expected `candidate_ref` or `candidate_revision`"},
      {R"({"candidate_ref":null,"candidate_revision":1})", "error: invalid type: null, expected a string"},
      {R"({"candidate_ref":"c","candidate_revision":null})", "error: invalid type: null, expected u64"},
      {R"(["c",-1])", "error: invalid value: integer `-1`, expected u64"},
      {R"(["c",1.5])", "error: invalid type: floating point `1.5`, expected u64"},
      {R"(["c",1.0])", "error: invalid type: floating point `1.0`, expected u64"},
      {R"(["c",1e2])", "error: invalid type: floating point `100.0`, expected u64"},
      {R"(["c",18446744073709551616])", "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"(["c","5"])", R"(error: invalid type: string "5", expected u64)"},
      {"null", "error: invalid type: null, expected struct ComputeCandidateRefV2"},
      {R"("c")", R"(error: invalid type: string "c", expected struct ComputeCandidateRefV2)"},
  });
}

// One character that is not white space is enough to pass, so " c " is accepted without trimming.
// White space reaches beyond ASCII: U+3000, U+00A0, U+0085, U+2028 and U+205F all count, and a
// check for ASCII blanks alone would let those rows through.
TEST(ComputeCandidateRef, BlankMeansUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string_view reference;
    std::uint64_t revision;
    std::string_view expected;
  };
  const Case cases[] = {
      {"candidate/native/a", 1, "ok"},
      {" c ", 1, "ok"},
      {"c", 18446744073709551615u, "ok"},
      {"\u200b", 1, "ok"},                // a zero-width space is not white space
      {"\x1c\x1d\x1e\x1f", 1, "ok"},      // nor are the information separators
      {"c", 0, "InvalidShape"},
      {"", 1, "InvalidShape"},
      {"\u3000\u00a0", 1, "InvalidShape"},
      {"\t\n", 1, "InvalidShape"},
      {"\u0085\u2028\u205f", 1, "InvalidShape"},
  };
  for (const auto& c : cases) {
    // Filled in directly instead of decoded, so the text reaches the check without passing through
    // JSON escapes.
    const ComputeCandidateRefV2 reference{std::string(c.reference), c.revision};
    EXPECT_EQ(shape_text(reference.validate_shape()), c.expected) << c.reference << " " << c.revision;
  }
}

// Strictness differs by level: an unknown member of the outer object is an error, while one inside
// `approval_operation` is dropped and does not appear in the written text. A missing member is an
// error at both levels, as the row without `state` shows.
TEST(ComputeValidationRef, ReadsStrictlyWhileItsOperationSkipsUnknownMembers) {
  const std::string reference = validation_text(approval_op1, "validation/1", "3");
  check_value_rows<ComputeValidationRefV2>({
      {reference, reference},
      {R"({"validation_revision":3,"validation_ref":"validation/1","approval_operation":{"cancellable":false,"extra":[1],"sequence":7,"state":"accepted","operation_id":"op-1"}})",
       reference},
      {R"([["op-1","accepted",7,false],"validation/1",3])", reference},
      {validation_text(approval_op1, "v", "0"), validation_text(approval_op1, "v", "0")},
      {R"([["op-1","accepted",7,false],"v"])",
       "error: invalid length 2, expected struct ComputeValidationRefV2 with 3 elements"},
      {R"([["op-1","accepted",7,false],"v",1,1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"approval_operation":["op-1","accepted",7,false],"validation_ref":"v","validation_revision":1,"x":1})",
       "error: unknown field `x`, expected one of `approval_operation`, `validation_ref`, `validation_revision`"},
      {R"({"approval_operation":["op-1","accepted",7,false],"validation_ref":"v"})",
       "error: missing field `validation_revision`"},
      {R"({"approval_operation":null,"validation_ref":"v","validation_revision":1})",
       "error: invalid type: null, expected struct OperationReferenceV1"},
      {R"({"approval_operation":{"operation_id":"op"},"validation_ref":"v","validation_revision":1})",
       "error: missing field `state`"},
      {R"({"approval_operation":["op-1","accepted",7,false],"validation_ref":"v","validation_revision":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {"[]", "error: invalid length 0, expected struct ComputeValidationRefV2 with 3 elements"},
      {"true", "error: invalid type: boolean `true`, expected struct ComputeValidationRefV2"},
  });
}

// A blank operation id, a blank reference and a zero revision all give the same InvalidValidation,
// so the result does not tell a caller which part failed.
TEST(ComputeValidationRef, CheckLooksAtTheOperationIdFirstAndNothingElseOfTheOperation) {
  struct Case {
    // Owns its text because validation_text returns a temporary; a string_view here would dangle
    // once the array is initialised.
    std::string text;
    std::string_view expected;
  };
  const Case cases[] = {
      {validation_text(approval_op1, "validation/1", "3"), "ok"},
      // State, sequence and cancellable are never examined.
      {validation_text(R"({"operation_id":"op","state":"","sequence":0,"cancellable":false})", "v", "1"), "ok"},
      {validation_text(R"({"operation_id":" \u3000","state":"s","sequence":1,"cancellable":true})", "v", "1"),
       "InvalidValidation"},
      {validation_text(R"({"operation_id":"","state":"s","sequence":1,"cancellable":true})", "", "0"),
       "InvalidValidation"},
      {validation_text(approval_op1, R"(\t\u2029)", "1"), "InvalidValidation"},
      {validation_text(approval_op1, "v", "0"), "InvalidValidation"},
      {validation_text(approval_op1, R"(\u200b)", "1"), "ok"},
  };
  for (const auto& c : cases) {
    auto reference = codec::from_value<ComputeValidationRefV2>(parsed(c.text));
    // Each row is meant to decode, whatever its shape. A text that does not decode ends the test
    // here, before the dereference below.
    ASSERT_TRUE(reference) << c.text;
    EXPECT_EQ(shape_text(reference->validate_shape()), c.expected) << c.text;
  }
}

// The digest is taken from the decoded record, so differences in spelling are gone before hashing;
// `note`, for one, is dropped while the operation is read.
TEST(ComputeValidationRef, DigestIsTheCanonicalDigestOfTheWrittenObject) {
  constexpr std::string_view expected = "sha256:56ca99a4fe8fedaa6e821e070044a753fbefa71b20df5513c5443d109fe327bc";
  // Member order on input, the positional form and members the operation reference drops change nothing.
  for (std::string_view text : {
           R"({"approval_operation":{"operation_id":"op-1","state":"accepted","sequence":7,"cancellable":false},"validation_ref":"validation/1","validation_revision":3})",
           R"({"validation_revision":3,"approval_operation":{"cancellable":false,"sequence":7,"state":"accepted","operation_id":"op-1","note":"x"},"validation_ref":"validation/1"})",
           R"([["op-1","accepted",7,false],"validation/1",3])",
       }) {
    auto reference = codec::from_value<ComputeValidationRefV2>(parsed(text));
    ASSERT_TRUE(reference) << text;
    EXPECT_EQ(reference->digest().text(), expected) << text;
  }
  // Differs from the texts above in the revision alone, 4 against 3, which shows that the revision
  // takes part in the digest.
  auto other = codec::from_value<ComputeValidationRefV2>(parsed(validation_text(approval_op1, "validation/1", "4")));
  ASSERT_TRUE(other);
  EXPECT_NE(other->digest().text(), expected);
}

}  // namespace
}  // namespace norvane_application_api::compute_change
