/*
 * Table-driven checks pin the JSON behaviour of subscription-to-API links, official model locators
 * and default preferences. A row given to `check_value_rows` pairs an input text with either the
 * text expected after writing the value back or an `error: ` message spelled out in full, so
 * wording, key order and accepted shapes are all part of the contract. Types are covered from the
 * inside out: a link before its list, a locator before the preference that embeds it, and a
 * preference before the maps that hold it. The legacy-change predicate stands apart, with rows
 * that expect a plain true or false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/compute/management/api_link.hpp"
#include "norvane/domain/compute/management/defaults.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::management {
namespace {

using testing::check_value_rows;

// ----- Subscription-to-API links -----

TEST(SubscriptionApiLink, LinksListsAndIntents) {
  using api_link::ComputeSubscriptionApiLinkIntentV1;
  using api_link::ComputeSubscriptionApiLinkV1;
  // Serves as both input and expected output, because it is already in the written form: an object
  // with `source_id` first. The reversed-key object and the array `["s1","a1"]` must both come
  // back as this text.
  const std::string link = R"({"source_id":"s1","api_source_id":"a1"})";
  // The array form is positional, source before API source, and is written back as an object. Too
  // few and too many elements give different messages: one element reports the two-element struct,
  // while three report "expected fewer elements in array". Empty strings decode, so a caller that
  // needs non-empty ids can't rely on decoding to reject them. With `{}` both fields are absent,
  // and the message names `source_id`, the first one.
  check_value_rows<ComputeSubscriptionApiLinkV1>({
      {link, link},
      {R"({"api_source_id":"a1","source_id":"s1"})", link},
      {R"(["s1","a1"])", link},
      {R"({"source_id":"","api_source_id":""})", R"({"source_id":"","api_source_id":""})"},
      {R"({"source_id":"s1","api_source_id":"a1","x":1})",
       "error: unknown field `x`, expected `source_id` or `api_source_id`"},
      {"{}", "error: missing field `source_id`"},
      {R"({"source_id":"s1"})", "error: missing field `api_source_id`"},
      {R"({"source_id":5,"api_source_id":"a1"})", "error: invalid type: integer `5`, expected a string"},
      {R"({"source_id":null,"api_source_id":"a1"})", "error: invalid type: null, expected a string"},
      {R"(["s1"])", "error: invalid length 1, expected struct ComputeSubscriptionApiLinkV1 with 2 elements"},
      {"[]", "error: invalid length 0, expected struct ComputeSubscriptionApiLinkV1 with 2 elements"},
      {R"(["s1","a1","x"])", "error: invalid length 3, expected fewer elements in array"},
      {R"([5,"a1"])", "error: invalid type: integer `5`, expected a string"},
      {R"("s1")", "error: invalid type: string \"s1\", expected struct ComputeSubscriptionApiLinkV1"},
      {"null", "error: invalid type: null, expected struct ComputeSubscriptionApiLinkV1"},
      {"true", "error: invalid type: boolean `true`, expected struct ComputeSubscriptionApiLinkV1"},
  });
  // An absent list and an empty one stay distinct: `null` comes back as `null` and `[]` as `[]`.
  // Object and array elements may be mixed in one list, and both are written as objects. One bad
  // element fails the whole list, and its message gives the field but not the element's position.
  check_value_rows<std::optional<std::vector<ComputeSubscriptionApiLinkV1>>>({
      {"[]", "[]"},
      {"null", "null"},
      {"[" + link + R"(,["s2","a2"]])", "[" + link + R"(,{"source_id":"s2","api_source_id":"a2"}])"},
      {"[" + link + R"(,{"source_id":"s2"}])", "error: missing field `api_source_id`"},
      {"{}", "error: invalid type: map, expected a sequence"},
      {R"("s1")", "error: invalid type: string \"s1\", expected a sequence"},
  });
  // The written form puts the `intent` tag first, even when the input had it last or used an
  // array.
  const std::string associate = R"({"intent":"associate","api_source_id":"a1"})";
  // Strictness depends on both variant and form. In an object, `associate` rejects an unknown
  // field, whereas `remove` drops extras such as `api_source_id` and `x`. In an array, `remove`
  // rejects extras too. Array lengths in the messages leave out the tag, so `["associate"]` has
  // length 0 and `["associate","a1","x"]` has length 2. Tag names are case-sensitive, and a bad
  // tag is reported ahead of a missing payload: `{"intent":"Associate"}` complains about the
  // variant, not `api_source_id`.
  check_value_rows<std::optional<ComputeSubscriptionApiLinkIntentV1>>({
      {associate, associate},
      {R"({"api_source_id":"a1","intent":"associate"})", associate},
      {R"({"intent":"associate","api_source_id":""})", R"({"intent":"associate","api_source_id":""})"},
      {R"({"intent":"remove"})", R"({"intent":"remove"})"},
      {R"({"intent":"remove","api_source_id":"a1","x":[1]})", R"({"intent":"remove"})"},
      {R"(["associate","a1"])", associate},
      {R"(["remove"])", R"({"intent":"remove"})"},
      {"null", "null"},
      {R"({"intent":"associate"})", "error: missing field `api_source_id`"},
      {R"({"api_source_id":"a1"})", "error: missing field `intent`"},
      {R"({"intent":"associate","api_source_id":"a1","source_id":"s1"})",
       "error: unknown field `source_id`, expected `api_source_id`"},
      {R"({"intent":"Associate"})", "error: unknown variant `Associate`, expected `associate` or `remove`"},
      {R"({"intent":"REMOVE"})", "error: unknown variant `REMOVE`, expected `associate` or `remove`"},
      {R"({"intent":"link"})", "error: unknown variant `link`, expected `associate` or `remove`"},
      {R"({"intent":0})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"({"intent":null})", "error: invalid type: null, expected variant identifier"},
      {R"({"intent":"associate","api_source_id":7})", "error: invalid type: integer `7`, expected a string"},
      {R"({"intent":"associate","api_source_id":null})", "error: invalid type: null, expected a string"},
      {R"(["associate"])",
       "error: invalid length 0, expected struct variant ComputeSubscriptionApiLinkIntentV1::Associate with "
       "1 element"},
      {R"(["associate","a1","x"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["associate",7])", "error: invalid type: integer `7`, expected a string"},
      {R"(["remove","a1"])", "error: invalid length 1, expected 0 elements in sequence"},
      {"[]", "error: missing field `intent`"},
      {R"("remove")",
       "error: invalid type: string \"remove\", expected internally tagged enum "
       "ComputeSubscriptionApiLinkIntentV1"},
      {"7",
       "error: invalid type: integer `7`, expected internally tagged enum "
       "ComputeSubscriptionApiLinkIntentV1"},
  });
}

// Three conditions must hold together: the exact schema string, a top-level `api_link` key, and no
// top-level `network` key. Presence is what counts for the two keys, so a null `api_link`
// qualifies and a null `network` disqualifies.
TEST(SubscriptionApiLink, LegacyChangeIsVersionFourWithApiLinkAndWithoutNetwork) {
  // In the second row `network` sits inside `change`, so it doesn't count and the result is still
  // true. The schema text is neither trimmed nor case-folded: a leading or trailing space, or a
  // capital `N`, gives false. A non-string schema, an enclosing array, a bare string and `null`
  // also yield false rather than an error.
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"schema":"norvane.compute-management-change/v4","api_link":null})", true},
      {R"({"change":{"network":1},"api_link":{"intent":"remove"},"schema":"norvane.compute-management-change/v4"})",
       true},
      {R"({"schema":"norvane.compute-management-change/v4","api_link":null,"network":null})", false},
      {R"({"schema":"norvane.compute-management-change/v4","api_link":1,"network":{}})", false},
      {R"({"schema":"norvane.compute-management-change/v4"})", false},
      {R"({"schema":"norvane.compute-management-change/v5","api_link":null})", false},
      {R"({"schema":"norvane.compute-management-change/v3","api_link":null})", false},
      {R"({"schema":"norvane.compute-management-change/v4 ","api_link":null})", false},
      {R"({"schema":" norvane.compute-management-change/v4","api_link":null})", false},
      {R"({"schema":"Norvane.compute-management-change/v4","api_link":null})", false},
      {R"({"schema":4,"api_link":null})", false},
      {R"({"api_link":null})", false},
      {R"([{"schema":"norvane.compute-management-change/v4","api_link":null}])", false},
      {R"("norvane.compute-management-change/v4")", false},
      {"null", false},
  };
  // The predicate receives parsed JSON rather than raw text, which is why `schema` may come last
  // in an object.
  for (const auto& [text, expected] : cases) {
    // Streaming the input names the failing row, since all rows share this one assertion.
    // `EXPECT_EQ` lets the loop carry on to later rows after a failure.
    EXPECT_EQ(api_link::is_legacy_subscription_api_change(testing::parsed(text)), expected) << text;
  }
}

// ----- Default fields, locators and preferences -----

const std::string official_locator =
    R"({"model_configuration_id":"cfg","upstream_model_id":"m","connector_id":"conn","endpoint_profile_id":"ep",)"
    R"("protocol_endpoint_id":"pe"})";

// All five members are required strings. `official_locator` is kept at namespace scope because the
// preference test embeds the same text.
TEST(OfficialModelLocator, FiveTextsInEitherForm) {
  using defaults::OfficialModelLocatorV1;
  // Five empty strings form a valid locator at this level, so decoding checks presence and type
  // but not content.
  const std::string empty =
      R"({"model_configuration_id":"","upstream_model_id":"","connector_id":"","endpoint_profile_id":"",)"
      R"("protocol_endpoint_id":""})";
  // Which error appears depends on what is met first. With `connector_id` set to 3 and a later
  // `x`, the type error wins. With only `model_configuration_id` and `x`, the unknown field is
  // reported although four required fields are also absent.
  check_value_rows<OfficialModelLocatorV1>({
      {official_locator, official_locator},
      {empty, empty},
      {R"(["cfg","m","conn","ep","pe"])", official_locator},
      {R"(["cfg","m","conn","ep"])",
       "error: invalid length 4, expected struct OfficialModelLocatorV1 with 5 elements"},
      {R"(["cfg","m","conn","ep","pe","x"])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"model_configuration_id":"cfg","upstream_model_id":"m","connector_id":"conn","endpoint_profile_id":"ep"})",
       "error: missing field `protocol_endpoint_id`"},
      {R"({"model_configuration_id":"cfg","upstream_model_id":"m","connector_id":null,"endpoint_profile_id":"ep",)"
       R"("protocol_endpoint_id":"pe"})",
       "error: invalid type: null, expected a string"},
      {R"({"model_configuration_id":"cfg","upstream_model_id":"m","connector_id":3,"endpoint_profile_id":"ep",)"
       R"("protocol_endpoint_id":"pe","x":1})",
       "error: invalid type: integer `3`, expected a string"},
      {R"({"model_configuration_id":"cfg","x":1})",
       "error: unknown field `x`, expected one of `model_configuration_id`, `upstream_model_id`, "
       "`connector_id`, "
       "`endpoint_profile_id`, `protocol_endpoint_id`"},
      {R"("cfg")", "error: invalid type: string \"cfg\", expected struct OfficialModelLocatorV1"},
  });
  // Null is accepted only in place of the whole optional locator; a null member inside one is
  // still an error, as the rows above show.
  check_value_rows<std::optional<OfficialModelLocatorV1>>(
      {{"null", "null"}, {official_locator, official_locator}});
}

// A preference is tagged by `intent`. In object form `follow_metadata` and `preserve_saved` ignore
// extra keys, while `custom` and `follow_official` accept only their own payload key. In array
// form surplus elements are rejected for `preserve_saved` as well, so `["preserve_saved",null]`
// fails with length 1.
TEST(ModelDefaultPreference, VariantsValuesAndForms) {
  using defaults::ModelDefaultPreferenceV1;
  // The custom value has no tag of its own, so a value that fits none of the accepted shapes gets
  // this one message, whatever the actual cause.
  const std::string mismatch = "error: data did not match any variant of untagged enum ModelDefaultValueV1";
  // Shared tail of the unknown-tag messages; renaming, adding or reordering a variant changes it.
  const std::string variants =
      "expected one of `custom`, `follow_metadata`, `preserve_saved`, `follow_official`";
  // Expected result for the locator given as an object or as a five-element array, and for either
  // order of `intent` and `locator`.
  const std::string official = R"({"intent":"follow_official","locator":)" + official_locator + "}";
  // Integers are accepted from 0 to 18446744073709551615, the largest unsigned 64-bit value; one
  // more is a mismatch. The number's written form matters as well: `3.0` and `1e3` are whole
  // numbers yet fail. A null value is legitimate and kept, unlike a missing `value`, which is an
  // error. The array `["budget","thinking",1024,32000,1024]` maps in order to kind, parameter,
  // minimum, maximum and step. In `["custom","x",2]` the bad value is reported before the surplus
  // element.
  check_value_rows<ModelDefaultPreferenceV1>({
      {R"({"intent":"custom","value":true})", R"({"intent":"custom","value":true})"},
      {R"({"value":true,"intent":"custom"})", R"({"intent":"custom","value":true})"},
      {R"({"intent":"custom","value":0})", R"({"intent":"custom","value":0})"},
      {R"({"intent":"custom","value":200000})", R"({"intent":"custom","value":200000})"},
      {R"({"intent":"custom","value":18446744073709551615})",
       R"({"intent":"custom","value":18446744073709551615})"},
      {R"({"intent":"custom","value":null})", R"({"intent":"custom","value":null})"},
      {R"({"intent":"custom","value":{"parameter":"effort","kind":"discrete","profiles":["low","high"]}})",
       R"({"intent":"custom","value":{"kind":"discrete","parameter":"effort","profiles":["low","high"]}})"},
      {R"({"intent":"custom","value":["budget","thinking",1024,32000,1024]})",
       R"({"intent":"custom","value":{"kind":"budget","parameter":"thinking","minimum_tokens":1024,)"
       R"("maximum_tokens":32000,"step_tokens":1024}})"},
      {R"({"intent":"custom","value":-1})", mismatch},
      {R"({"intent":"custom","value":1.5})", mismatch},
      {R"({"intent":"custom","value":3.0})", mismatch},
      {R"({"intent":"custom","value":1e3})", mismatch},
      {R"({"intent":"custom","value":18446744073709551616})", mismatch},
      {R"({"intent":"custom","value":"4096"})", mismatch},
      {R"({"intent":"custom","value":"true"})", mismatch},
      {R"({"intent":"custom","value":{}})", mismatch},
      {R"({"intent":"custom"})", "error: missing field `value`"},
      {R"({"intent":"custom","value":1,"locator":null})", "error: unknown field `locator`, expected `value`"},
      {R"({"intent":"follow_metadata"})", R"({"intent":"follow_metadata"})"},
      {R"({"value":5,"intent":"follow_metadata","x":[1]})", R"({"intent":"follow_metadata"})"},
      {R"({"intent":"preserve_saved","value":5})", R"({"intent":"preserve_saved"})"},
      {official, official},
      {R"({"locator":["cfg","m","conn","ep","pe"],"intent":"follow_official"})", official},
      {R"({"intent":"follow_official","locator":)" + official_locator + R"(,"value":1})",
       "error: unknown field `value`, expected `locator`"},
      {R"({"intent":"follow_official"})", "error: missing field `locator`"},
      {R"({"intent":"Custom","value":1})", "error: unknown variant `Custom`, " + variants},
      {R"({"intent":""})", "error: unknown variant ``, " + variants},
      {R"({"intent":"follow-metadata"})", "error: unknown variant `follow-metadata`, " + variants},
      {R"({"intent":null})", "error: invalid type: null, expected variant identifier"},
      {R"({"intent":0})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"({"value":1})", "error: missing field `intent`"},
      {R"(["custom",4096])", R"({"intent":"custom","value":4096})"},
      {R"(["custom",null])", R"({"intent":"custom","value":null})"},
      {R"(["preserve_saved"])", R"({"intent":"preserve_saved"})"},
      {R"(["follow_official",["cfg","m","conn","ep","pe"]])", official},
      {R"(["follow_official",)" + official_locator + "]", official},
      {R"(["custom"])",
       "error: invalid length 0, expected struct variant ModelDefaultPreferenceV1::Custom with 1 element"},
      {R"(["custom",1,2])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["custom","x",2])", mismatch},
      {R"(["preserve_saved",null])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["follow_official"])",
       "error: invalid length 0, expected struct variant ModelDefaultPreferenceV1::FollowOfficial with 1 "
       "element"},
      {"[]", "error: missing field `intent`"},
      {R"("custom")",
       "error: invalid type: string \"custom\", expected internally tagged enum ModelDefaultPreferenceV1"},
      {"null", "error: invalid type: null, expected internally tagged enum ModelDefaultPreferenceV1"},
      {"true",
       "error: invalid type: boolean `true`, expected internally tagged enum ModelDefaultPreferenceV1"},
      {"7", "error: invalid type: integer `7`, expected internally tagged enum ModelDefaultPreferenceV1"},
  });
}

// Two map layers are checked. The inner one accepts a fixed set of six field names, while the
// outer one takes arbitrary strings as keys, including the empty string.
TEST(ModelDefaultPreference, MapsByFieldAndByBindingId) {
  using defaults::ChangeDefaultPreferencesV1;
  using defaults::ModelDefaultPreferencesV1;
  // A bad inner key is reported as an unknown variant, not an unknown field, and this tail lists
  // the accepted names. Both tables below use it.
  const std::string fields =
      "expected one of `tool`, `vision`, `streaming`, `context_tokens`, `max_output_tokens`, "
      "`native_reasoning`";
  // Output follows the field order listed above, not input order: `native_reasoning`, `tool`,
  // `context_tokens` comes back as `tool`, `context_tokens`, `native_reasoning`. For a repeated
  // key the last entry wins, so `tool` ends as `follow_metadata`. Entries are decoded in input
  // order, which is why the bad `tool` value is reported before the misspelt `Tool` key.
  check_value_rows<ModelDefaultPreferencesV1>({
      {"{}", "{}"},
      {R"({"native_reasoning":{"intent":"preserve_saved"},"tool":{"intent":"custom","value":true},)"
       R"("context_tokens":{"intent":"follow_metadata"}})",
       R"({"tool":{"intent":"custom","value":true},"context_tokens":{"intent":"follow_metadata"},)"
       R"("native_reasoning":{"intent":"preserve_saved"}})"},
      // No pairing of value and field is enforced.
      {R"({"context_tokens":{"intent":"custom","value":false},"tool":["custom",3]})",
       R"({"tool":{"intent":"custom","value":3},"context_tokens":{"intent":"custom","value":false}})"},
      {R"({"tool":{"intent":"custom","value":true},"tool":{"intent":"follow_metadata"}})",
       R"({"tool":{"intent":"follow_metadata"}})"},
      {R"({"Tool":{"intent":"follow_metadata"}})", "error: unknown variant `Tool`, " + fields},
      {R"({"max_tokens":{"intent":"follow_metadata"}})", "error: unknown variant `max_tokens`, " + fields},
      {R"({"":{"intent":"follow_metadata"}})", "error: unknown variant ``, " + fields},
      {R"({"tool":{"intent":"custom","value":"x"},"Tool":1})",
       "error: data did not match any variant of untagged enum ModelDefaultValueV1"},
      {"[]", "error: invalid type: sequence, expected a map"},
      {"null", "error: invalid type: null, expected a map"},
  });
  check_value_rows<ChangeDefaultPreferencesV1>({
      {"{}", "{}"},
      {R"({"b":{},"B":{"vision":["follow_metadata"]},"a":{},"":{},"b\u00e9":{},"ab":{}})",
       R"({"":{},"B":{"vision":{"intent":"follow_metadata"}},"a":{},"ab":{},"b":{},"bé":{}})"},
      {R"({"m1":null})", "error: invalid type: null, expected a map"},
      {R"({"m1":[]})", "error: invalid type: sequence, expected a map"},
      {R"({"m1":{"intent":"follow_metadata"}})", "error: unknown variant `intent`, " + fields},
      {R"({"m1":{},"m2":{"tool":{"intent":"custom"}}})", "error: missing field `value`"},
      {"[]", "error: invalid type: sequence, expected a map"},
      {"null", "error: invalid type: null, expected a map"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::management
