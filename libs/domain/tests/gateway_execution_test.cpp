/*
 * Pins the JSON forms of the gateway authentication setting: an object whose kind key selects the
 * variant, and an array whose first element does. Rows pair an input with its rewritten text or
 * its exact error. The two forms differ in how strictly they treat surplus data, so each has its
 * own test.
 */
#include "norvane/domain/routing/gateway_execution.hpp"

#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

// The tag may stand anywhere in the object, and output puts it first. Header text is kept as
// given, with its case, its spaces and even when empty. Only the variant with data refuses foreign
// keys, and its message lists just header because the tag is not one of the variant's own fields.
TEST(GatewayAuthentication, ObjectForm) {
  check_value_rows<GatewayAuthenticationSemanticsV1>({
      {R"({"kind":"bearer"})", R"({"kind":"bearer"})"},
      {R"({"kind":"none"})", R"({"kind":"none"})"},
      {R"({"header":"X-Api-KEY","kind":"api_key_header"})",
       R"({"kind":"api_key_header","header":"X-Api-KEY"})"},
      {R"({"kind":"api_key_header","header":" x "})", R"({"kind":"api_key_header","header":" x "})"},
      {R"({"kind":"api_key_header","header":""})", R"({"kind":"api_key_header","header":""})"},
      // Variants without data drop what stands beside the tag.
      {R"({"header":"x","kind":"bearer","extra":[1]})", R"({"kind":"bearer"})"},
      {R"({"kind":"none","header":null})", R"({"kind":"none"})"},
      {R"({"kind":"api_key_header"})", "error: missing field `header`"},
      {R"({"kind":"api_key_header","header":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":"api_key_header","header":7})", "error: invalid type: integer `7`, expected a string"},
      {R"({"kind":"api_key_header","header":"x","scheme":"y"})",
       "error: unknown field `scheme`, expected `header`"},
      {R"({"kind":"Bearer"})",
       "error: unknown variant `Bearer`, expected one of `bearer`, `api_key_header`, `none`"},
      {R"({"kind":"api-key-header"})",
       "error: unknown variant `api-key-header`, expected one of `bearer`, `api_key_header`, `none`"},
      {R"({"kind":""})", "error: unknown variant ``, expected one of `bearer`, `api_key_header`, `none`"},
      {R"({"kind":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"header":"x"})", "error: missing field `kind`"},
      {R"("bearer")",
       "error: invalid type: string \"bearer\", expected internally tagged enum "
       "GatewayAuthenticationSemanticsV1"},
      {"null", "error: invalid type: null, expected internally tagged enum GatewayAuthenticationSemanticsV1"},
  });
  // A repeated tag is refused even when both copies name the same variant.
  check_text_rows<GatewayAuthenticationSemanticsV1>({
      {R"({"kind":"bearer","kind":"bearer"})", "error: duplicate field `kind`"},
  });
}

// Lengths in the messages leave out the tag: ["api_key_header"] reports 0 and
// ["api_key_header","a","b"] reports 2. Unlike the object form, a variant without data rejects
// anything after its tag, so ["bearer","x"] fails. An empty array has no tag and is reported as a
// missing kind.
TEST(GatewayAuthentication, ArrayForm) {
  check_value_rows<GatewayAuthenticationSemanticsV1>({
      {R"(["bearer"])", R"({"kind":"bearer"})"},
      {R"(["none"])", R"({"kind":"none"})"},
      {R"(["api_key_header","X-Key"])", R"({"kind":"api_key_header","header":"X-Key"})"},
      {R"(["api_key_header"])",
       "error: invalid length 0, expected struct variant GatewayAuthenticationSemanticsV1::ApiKeyHeader with "
       "1 element"},
      {R"(["api_key_header","a","b"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["bearer","x"])", "error: invalid length 1, expected 0 elements in sequence"},
      {"[]", "error: missing field `kind`"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
