/*
 * Pins the JSON forms of the plan trust query and of its replay variant, which puts the same keys
 * and a list of thresholds into one flat object. Both tests compare against the shared texts
 * below, and the replay test builds its full text from the trust query's. The trust query can also
 * be read from an array, but the replay query cannot.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/trust.hpp"
#include "norvane/domain/testing/records.hpp"

// Both trust queries are written with all their keys, so the digested read request is the same whether the
// front end spelled out the defaults or not. The revision's forms and the flattened reading are also the
// codec's own test shapes (json_codec_test.cpp).
namespace norvane_domain::observation::trust {
namespace {

using testing::check_buffered_rows;
using testing::check_value_rows;

// What a query with nothing but a plan id must turn into: the revision falls back to `active` and
// the grouping to `model`, while the other absent members become null.
constexpr const char* bare =
    R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"model"})";
constexpr const char* full =
    R"({"plan_id":"p","branch_id":"b","revision":18446744073709551615,"from_ms":-1,"to_ms":9223372036854775807,)"
    R"("group_by":"executor"})";
// revision may be a word or a number, so a value that fits neither gets this general text. Absent
// means `active`, but an explicit null ends here.
constexpr const char* no_revision_form = "error: data did not match any variant of untagged enum TrustRevisionV1";

// Only plan_id lacks a default, and it comes first, so the array ["p"] is already complete.
TEST(PlanTrustQuery, SixKeysAlwaysWritten) {
  check_value_rows<PlanTrustQueryV1>({
      {R"({"plan_id":"p"})", bare},
      {R"(["p"])", bare},
      {full, full},
      {R"(["p","b",18446744073709551615,-1,9223372036854775807,"executor"])", full},
      {"[]", "error: invalid length 0, expected struct PlanTrustQueryV1 with 6 elements"},
      {"{}", "error: missing field `plan_id`"},
      {R"({"plan_id":null})", "error: invalid type: null, expected a string"},
      {R"({"plan_id":"p","revision":null})", no_revision_form},
      {R"({"plan_id":"p","group_by":null})", "error: invalid type: null, expected string or map"},
      {R"({"plan_id":"p","group_by":"Model"})", "error: unknown variant `Model`, expected `model` or `executor`"},
      {R"({"plan_id":"p","group_by":"branch"})", "error: unknown variant `branch`, expected `model` or `executor`"},
      {R"({"plan_id":"p","limit":1})",
       "error: unknown field `limit`, expected one of `plan_id`, `branch_id`, `revision`, `from_ms`, `to_ms`, "
       "`group_by`"},
  });
  // The buffered reading must give the same results, including the array form and the largest u64
  // revision without loss.
  check_buffered_rows<PlanTrustQueryV1>({{R"(["p"])", bare}, {full, full}});
}

TEST(PlanTrustReplayQuery, FlatObjectOnly) {
  // Cuts the closing brace off the full trust text, then appends the thresholds key and a new
  // brace.
  const std::string full_replay = std::string(full).replace(std::string(full).size() - 1, 1, "") +
                                  R"(,"thresholds_millis":[0,65535]})";
  // The thresholds are written last even when they come first in the input. A nested `query` key
  // is reported as unknown only once plan_id is present; without plan_id the missing field is
  // reported first.
  check_value_rows<PlanTrustReplayQueryV1>({
      {R"({"thresholds_millis":[],"plan_id":"p"})",
       R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"model",)"
       R"("thresholds_millis":[]})"},
      {full_replay, full_replay},
      {R"({"plan_id":"p","thresholds_millis":[-1]})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"plan_id":"p","thresholds_millis":[1.5]})", "error: invalid type: floating point `1.5`, expected u16"},
      {R"({"plan_id":"p","thresholds_millis":null})", "error: invalid type: null, expected a sequence"},
      // The missing thresholds are reported before anything the trust query lacks.
      {R"({"revision":"none"})", "error: missing field `thresholds_millis`"},
      {R"({"thresholds_millis":[1],"revision":"all"})", "error: missing field `plan_id`"},
      {R"({"query":{"plan_id":"p"},"thresholds_millis":[]})", "error: missing field `plan_id`"},
      {R"({"plan_id":"p","query":{},"thresholds_millis":[]})",
       "error: unknown field `query`, expected one of `plan_id`, `branch_id`, `revision`, `from_ms`, `to_ms`, "
       "`group_by`, `thresholds_millis`"},
      {R"(["p",null,"all",null,null,"executor",[1]])",
       "error: invalid type: sequence, expected struct PlanTrustReplayQueryV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation::trust
