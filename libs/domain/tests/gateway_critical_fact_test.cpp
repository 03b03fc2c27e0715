/*
 * Pins how a fact that is either known or unknown is read from JSON and written back, over a bool,
 * an unsigned number, an optional number and an authentication payload, and then how two such
 * facts sit in the stored model support record. Each row pairs an input with the text expected
 * after reading and writing, or with the exact error message. The payload type decides what an
 * absent or null value means, so the same input can pass for one payload and fail for another.
 */
#include <gtest/gtest.h>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"
#include "norvane/domain/routing/stored_capability.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using stored_capability::StoredModelSupportV1;
using testing::check_text_rows;
using testing::check_value_rows;

using BoolFact = GatewayCriticalFactV1<bool>;
using CountFact = GatewayCriticalFactV1<std::uint64_t>;
using TotalFact = GatewayCriticalFactV1<std::optional<std::uint64_t>>;
using AuthFact = GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>;

// Keys may come in either order, but the writer puts state first and leaves value out for unknown.
// The object form lets unknown omit its value or give null, while the array form must have two
// elements, so ["unknown"] fails and ["unknown",null] passes. Unknown takes no other payload:
// false, 0, an empty string, an empty list and an empty map are each rejected rather than treated
// as null. State names are case sensitive.
TEST(GatewayCriticalFact, BooleanRows) {
  check_value_rows<BoolFact>({
      {R"({"state":"exact","value":true})", R"({"state":"exact","value":true})"},
      {R"({"value":false,"state":"exact"})", R"({"state":"exact","value":false})"},
      {R"({"state":"unknown"})", R"({"state":"unknown"})"},
      {R"({"state":"unknown","value":null})", R"({"state":"unknown"})"},
      {R"(["exact",true])", R"({"state":"exact","value":true})"},
      {R"(["unknown",null])", R"({"state":"unknown"})"},
      {R"(["unknown"])", "error: invalid length 1, expected adjacently tagged enum GatewayCriticalFactV1"},
      {R"(["exact",true,null])",
       "error: invalid length 3, expected adjacently tagged enum GatewayCriticalFactV1"},
      {R"({"state":"unknown","value":false})", "error: invalid type: boolean `false`, expected unit"},
      {R"({"state":"unknown","value":0})", "error: invalid type: integer `0`, expected unit"},
      {R"({"state":"unknown","value":""})", "error: invalid type: string \"\", expected unit"},
      {R"({"state":"unknown","value":[]})", "error: invalid type: sequence, expected unit"},
      {R"({"state":"unknown","value":{}})", "error: invalid type: map, expected unit"},
      {R"({"state":"exact"})", "error: missing field `value`"},
      {R"({"state":"exact","value":"true"})", "error: invalid type: string \"true\", expected a boolean"},
      {R"({"state":"Exact","value":true})", "error: unknown variant `Exact`, expected `exact` or `unknown`"},
      {R"({"state":"","value":true})", "error: unknown variant ``, expected `exact` or `unknown`"},
      {R"({"value":true})", "error: missing field `state`"},
      {R"({"state":"exact","value":true,"note":1})",
       "error: unknown field `note`, expected `state` or `value`"},
      {R"({"state":"unknown","note":1})", "error: unknown field `note`, expected `state` or `value`"},
      {"true", "error: invalid type: boolean `true`, expected adjacently tagged enum GatewayCriticalFactV1"},
  });
}

// The range ends are 0 and 18446744073709551615, which is 2^64 - 1 and would lose digits if it
// passed through a double. A number written with a fraction is rejected even when it is whole, as
// 1.0 shows. With a plain number as payload, null and a missing value are both errors, and the two
// messages differ.
TEST(GatewayCriticalFact, UnsignedRows) {
  check_value_rows<CountFact>({
      {R"({"state":"exact","value":0})", R"({"state":"exact","value":0})"},
      {R"({"state":"exact","value":18446744073709551615})",
       R"({"state":"exact","value":18446744073709551615})"},
      {R"({"state":"exact","value":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"state":"exact","value":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"state":"exact","value":1.0})", "error: invalid type: floating point `1.0`, expected u64"},
      {R"({"state":"exact","value":null})", "error: invalid type: null, expected u64"},
      {R"({"state":"exact","value":"1"})", "error: invalid type: string \"1\", expected u64"},
      {R"({"state":"exact"})", "error: missing field `value`"},
  });
}

// Over the optional number alone, "exact" without "value" is a known fact that states no number.
TEST(GatewayCriticalFact, OptionalUnsignedRows) {
  // The missing value is filled in for the object form only: {"state":"exact"} becomes null on
  // output, but ["exact"] still fails on its length. The inner number keeps the same strictness as
  // the plain one, so 1.0 and -1 fail here too. An unknown key is refused even when it holds null.
  check_value_rows<TotalFact>({
      {R"({"state":"exact","value":7})", R"({"state":"exact","value":7})"},
      {R"({"state":"exact","value":null})", R"({"state":"exact","value":null})"},
      {R"({"state":"exact"})", R"({"state":"exact","value":null})"},
      {R"(["exact",null])", R"({"state":"exact","value":null})"},
      {R"({"state":"unknown"})", R"({"state":"unknown"})"},
      {R"({"state":"unknown","value":null})", R"({"state":"unknown"})"},
      {R"(["exact"])", "error: invalid length 1, expected adjacently tagged enum GatewayCriticalFactV1"},
      {R"({"state":"exact","value":1.0})", "error: invalid type: floating point `1.0`, expected u64"},
      {R"({"state":"exact","value":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"state":"unknown","value":3})", "error: invalid type: integer `3`, expected unit"},
      {R"({"value":null})", "error: missing field `state`"},
      {R"({"state":"exact","note":null})", "error: unknown field `note`, expected `state` or `value`"},
  });
  // Reading straight from text must give the same filled-in null as reading from a parsed value. A
  // repeated key is an error even when both copies agree.
  check_text_rows<TotalFact>({
      {R"({"state":"exact"})", R"({"state":"exact","value":null})"},
      {R"({"state":"exact","state":"exact"})", "error: duplicate field `state`"},
  });
  // The rows above compare written text; this reads the short form and looks at the value in
  // memory.
  const auto read = json::codec::from_value<TotalFact>(testing::parsed(R"({"state":"exact"})"));
  // ASSERT_TRUE leaves the test on failure, so the dereference below is reached only when the read
  // gave a result.
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, TotalFact::exact(std::nullopt));
}

// Errors of the payload come through with their own wording and no prefix naming the fact around
// it. Null is handed to the payload, which rejects it by its own type name, whereas a missing
// value is reported by the fact itself, since this payload is not optional.
TEST(GatewayCriticalFact, AuthenticationRows) {
  check_value_rows<AuthFact>({
      {R"({"state":"exact","value":{"kind":"bearer"}})", R"({"state":"exact","value":{"kind":"bearer"}})"},
      {R"({"state":"exact","value":{"kind":"api_key_header","header":"x-key"}})",
       R"({"state":"exact","value":{"kind":"api_key_header","header":"x-key"}})"},
      {R"({"state":"unknown"})", R"({"state":"unknown"})"},
      {R"({"state":"exact","value":{"kind":"basic"}})",
       "error: unknown variant `basic`, expected one of `bearer`, `api_key_header`, `none`"},
      {R"({"state":"exact","value":null})",
       "error: invalid type: null, expected internally tagged enum GatewayAuthenticationSemanticsV1"},
      {R"({"state":"exact"})", "error: missing field `value`"},
  });
}

TEST(GatewayCriticalFact, ExactWithoutNumberIsNotUnknown) {
  // Known to have no number and not known at all must stay unequal, or a caller comparing facts
  // would mix them up.
  EXPECT_NE(TotalFact::exact(std::nullopt), TotalFact::unknown());
  // An empty list is also a known value: it is written as [] and does not turn into null or
  // unknown.
  EXPECT_EQ(json::codec::to_compact(GatewayCriticalFactV1<std::vector<std::string>>::exact({})),
            R"({"state":"exact","value":[]})");
}

// Both facts are required: a missing key does not default to unknown, and null is no substitute
// for it. In the array form the position decides, tools first and vision second, and an element
// may itself use the array form, as ["exact",true] does. Too few and too many elements give
// different messages, so both lengths have a row.
TEST(StoredModelSupport, Rows) {
  check_value_rows<StoredModelSupportV1>({
      {R"({"vision":{"state":"unknown"},"tools":{"state":"exact","value":true}})",
       R"({"tools":{"state":"exact","value":true},"vision":{"state":"unknown"}})"},
      {R"({"tools":{"state":"unknown"},"vision":{"state":"unknown"}})",
       R"({"tools":{"state":"unknown"},"vision":{"state":"unknown"}})"},
      {R"([{"state":"exact","value":false},["exact",true]])",
       R"({"tools":{"state":"exact","value":false},"vision":{"state":"exact","value":true}})"},
      {R"({"tools":{"state":"unknown"}})", "error: missing field `vision`"},
      {R"({"vision":{"state":"unknown"}})", "error: missing field `tools`"},
      {R"({"tools":{"state":"unknown"},"vision":{"state":"unknown"},"audio":{"state":"unknown"}})",
       "error: unknown field `audio`, expected `tools` or `vision`"},
      {R"({"tools":null,"vision":{"state":"unknown"}})",
       "error: invalid type: null, expected adjacently tagged enum GatewayCriticalFactV1"},
      {R"({"tools":{"state":"exact","value":"true"},"vision":{"state":"unknown"}})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"([{"state":"unknown"}])",
       "error: invalid length 1, expected struct StoredModelSupportV1 with 2 elements"},
      {R"([{"state":"unknown"},{"state":"unknown"},{"state":"unknown"}])",
       "error: invalid length 3, expected fewer elements in array"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
