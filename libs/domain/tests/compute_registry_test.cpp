/*
 * Pins the JSON form of the compute registry's enumerations and of ProtocolEndpointV1, error texts
 * included. A row pairs an input with the text expected back, either the value written again or
 * "error: " and the message, so reading and writing are checked in one comparison. The enumeration
 * tests use check_enumeration for the accepted names and row tables for near misses. The endpoint
 * tests build most inputs by adding members to one shared opening text that holds the required
 * members and lacks its closing brace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/compute/source.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::registry {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;
using testing::from_value_written;

// Adds the quotes and escapes nothing, so the text must hold no quote, backslash or control
// character; the names passed here are letters and underscores.
std::string as_json_string(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Every value reads from its string and from the one-member object, and writes back as the string; the
// same text with a capital first letter is unknown, and the message lists the names in declaration order.
template <class E>
void check_enumeration(std::initializer_list<std::string_view> names, std::string_view listed) {
  for (auto name : names) {
    EXPECT_EQ(from_value_written<E>(as_json_string(name)), as_json_string(name));
    // The object form is read but not written: {"responses":null} comes back as "responses".
    EXPECT_EQ(from_value_written<E>("{" + as_json_string(name) + ":null}"), as_json_string(name));
    std::string capital(name);
    // Shifts one ASCII letter, 'r' (114) to 'R' (82), so a name must be non-empty and start with a
    // lower-case letter.
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
    // The refused text is quoted with its capital, so responses gives unknown variant `Responses`.
    // The caller's listed text has to bring its own "one of" where the message has it.
    EXPECT_EQ(from_value_written<E>(as_json_string(capital)),
              "error: unknown variant `" + capital + "`, expected " + std::string(listed));
  }
}

// A new value has to go both into the name list and into the listed text, since the message names
// the complete set. Two names are joined with "or"; three or more follow "one of".
TEST(RegistryVocabulary, EveryEnumerationReadsItsStringsExactly) {
  check_enumeration<UpstreamProtocol>({"responses", "chat_completions", "messages"},
                                      "one of `responses`, `chat_completions`, `messages`");
  check_enumeration<BillingClass>({"free", "subscription", "paid", "unknown"},
                                  "one of `free`, `subscription`, `paid`, `unknown`");
  check_enumeration<ConnectionOrigin>({"native_api", "agent_subscription", "free_catalog"},
                                      "one of `native_api`, `agent_subscription`, `free_catalog`");
  check_enumeration<ConnectorRuntimeKind>({"builtin_native", "cpa_bridge"},
                                          "`builtin_native` or `cpa_bridge`");
  check_enumeration<FreeAccess>({"direct", "api_key_required"}, "`direct` or `api_key_required`");
  check_enumeration<source::MaterializationState>(
      {"needs_credential", "needs_authorization", "ready", "disabled"},
      "one of `needs_credential`, `needs_authorization`, `ready`, `disabled`");
}

// Matching is by exact text: a hyphen for the underscore, a blank inside or a leading blank makes
// another name. In the object form the value must be null, so {"responses":{}} fails on its value,
// and two valid names together are refused as well.
TEST(RegistryVocabulary, NoAliasNoBlanksAndNoOtherKinds) {
  const std::string protocols = "one of `responses`, `chat_completions`, `messages`";
  check_value_rows<UpstreamProtocol>({
      {R"("chat-completions")", "error: unknown variant `chat-completions`, expected " + protocols},
      {R"("chat completions")", "error: unknown variant `chat completions`, expected " + protocols},
      {R"(" responses")", "error: unknown variant ` responses`, expected " + protocols},
      {"0", "error: invalid type: integer `0`, expected string or map"},
      {"null", "error: invalid type: null, expected string or map"},
      {R"(["responses"])", "error: invalid type: sequence, expected string or map"},
      {R"({"responses":{}})", "error: invalid type: map, expected unit"},
      {R"({"responses":null,"messages":null})", "error: invalid value: map, expected map with a single key"},
  });
  // An empty string is reported as an unknown name with nothing between the backticks, not as a
  // missing value.
  check_value_rows<BillingClass>({
      {R"("none")",
       "error: unknown variant `none`, expected one of `free`, `subscription`, `paid`, `unknown`"},
      {R"("")", "error: unknown variant ``, expected one of `free`, `subscription`, `paid`, `unknown`"},
  });
  check_value_rows<source::MaterializationState>({
      {R"("authorized")",
       "error: unknown variant `authorized`, expected one of `needs_credential`, "
       "`needs_authorization`, `ready`, `disabled`"},
  });
  // Lists keep their order and their repeats.
  check_value_rows<std::vector<UpstreamProtocol>>({
      {R"(["messages","responses","messages"])", R"(["messages","responses","messages"])"},
  });
}

// The seven required members, in table order.
const std::string required =
    R"({"protocol_endpoint_id":"anthropic-messages","protocol":"messages","base_url":"https://api.example.com",)"
    R"("request_path":"/v1/messages","adapter_ref":"adapter.messages","adapter_revision":7,"stable_preference":10)";

// Null and empty are not the same for the optional members. A null path or authentication and an
// empty header list vanish on writing, while an empty inventory_path is a value and stays.
TEST(ProtocolEndpoint, OptionalMembersAreLeftOutWhenAbsentOrEmpty) {
  // The shared opening text is still an open object, so further members follow a leading comma and
  // the last piece closes it. The header pair with an empty second text must survive.
  const std::string full =
      required +
      R"(,"inventory_path":"/v1/models","authentication_semantics":{"kind":"api_key_header",)"
      R"("header":"X-Api-Key"},"required_headers":[["anthropic-version","2023-06-01"],["X-B",""]]})";
  check_value_rows<ProtocolEndpointV1>({
      {required + "}", required + "}"},
      {required + R"(,"required_headers":[]})", required + "}"},
      {required + R"(,"inventory_path":null,"authentication_semantics":null})", required + "}"},
      {required + R"(,"inventory_path":""})", required + R"(,"inventory_path":""})"},
      {full, full},
      // Members in another order are written back in table order.
      {R"({"required_headers":[["a","b"]],"stable_preference":0,"adapter_revision":0,"adapter_ref":"r",)"
       R"("request_path":"/p","base_url":"u","protocol":"responses","authentication_semantics":{"kind":"none"},)"
       R"("protocol_endpoint_id":"e"})",
       R"({"protocol_endpoint_id":"e","protocol":"responses","base_url":"u","request_path":"/p","adapter_ref":"r",)"
       R"("adapter_revision":0,"stable_preference":0,"authentication_semantics":{"kind":"none"},)"
       R"("required_headers":[["a","b"]]})"},
  });
}

// The limits come from the member types: 65535 is the largest u16 and 18446744073709551615 the
// largest u64, so the first row passes and 65536 fails. Numbers are not converted: 1.0 and "1" are
// refused for a u64 although both spell one. A header is an array of exactly two strings, and a
// null header list is an error, unlike a null inventory_path.
TEST(ProtocolEndpoint, RefusesWrongShapes) {
  // Stops before the two numeric members so that a row can supply its own; `required` already
  // holds both.
  const std::string endpoint_head = R"({"protocol_endpoint_id":"e","protocol":"responses","base_url":"u",)"
                                    R"("request_path":"/p","adapter_ref":"r",)";
  check_value_rows<ProtocolEndpointV1>({
      {endpoint_head + R"("adapter_revision":18446744073709551615,"stable_preference":65535})",
       endpoint_head + R"("adapter_revision":18446744073709551615,"stable_preference":65535})"},
      {endpoint_head + R"("adapter_revision":1,"stable_preference":65536})",
       "error: invalid value: integer `65536`, expected u16"},
      {endpoint_head + R"("adapter_revision":-1,"stable_preference":1})",
       "error: invalid value: integer `-1`, expected u64"},
      {endpoint_head + R"("adapter_revision":1.0,"stable_preference":1})",
       "error: invalid type: floating point `1.0`, expected u64"},
      {endpoint_head + R"("adapter_revision":"1","stable_preference":1})",
       "error: invalid type: string \"1\", expected u64"},
      {endpoint_head + R"("adapter_revision":1})", "error: missing field `stable_preference`"},
      {required + R"(,"required_headers":null})", "error: invalid type: null, expected a sequence"},
      {required + R"(,"required_headers":[["a"]]})", "error: invalid length 1, expected a tuple of size 2"},
      {required + R"(,"required_headers":[["a","b","c"]]})",
       "error: invalid length 3, expected a tuple of size 2"},
      {required + R"(,"required_headers":[{"a":"b"}]})",
       "error: invalid type: map, expected a tuple of size 2"},
      {required + R"(,"required_headers":[["a",1]]})", "error: invalid type: integer `1`, expected a string"},
      {required + R"(,"inventory_path":1})", "error: invalid type: integer `1`, expected a string"},
      {required + R"(,"authentication_semantics":{"kind":"Bearer"}})",
       "error: unknown variant `Bearer`, expected one of `bearer`, `api_key_header`, `none`"},
      {required + R"(,"base_uri":"u"})",
       "error: unknown field `base_uri`, expected one of `protocol_endpoint_id`, `protocol`, `base_url`, "
       "`request_path`, `adapter_ref`, `adapter_revision`, `stable_preference`, `inventory_path`, "
       "`authentication_semantics`, `required_headers`"},
      {R"(["e","responses","u","/p","r",1,1])",
       "error: invalid type: sequence, expected struct ProtocolEndpointV1"},
  });
  // The repeated member has to be seen in the text itself, so these rows go through
  // check_text_rows. `required` already holds base_url, which makes the added one the second.
  check_text_rows<ProtocolEndpointV1>({
      {required + "}", required + "}"},
      {required + R"(,"base_url":"v"})", "error: duplicate field `base_url`"},
  });
}

// An explicit kind of none is written back, so it stays distinct from absent authentication, which
// is left out. The header name keeps its mixed case.
TEST(ProtocolEndpoint, EachAuthenticationSurvivesAReadAndAWrite) {
  for (const char* semantics :
       {R"({"kind":"bearer"})", R"({"kind":"api_key_header","header":"x-API-key"})", R"({"kind":"none"})"}) {
    const std::string endpoint = required + R"(,"authentication_semantics":)" + semantics + "}";
    EXPECT_EQ(from_value_written<ProtocolEndpointV1>(endpoint), endpoint);
  }
}

}  // namespace
}  // namespace norvane_domain::compute::registry
