/*
 * Checks the model, key and source views that a compute snapshot is made of, one level at a time
 * and then nested in each other. Each view has a shortest valid text; tests alter one piece of it
 * and compare either the written form or the refusal message. The texts build on one another:
 * capabilities go into models, and models and keys go into a source. The last test fixes the names
 * of the enumerations, which are also the words that appear in the refusal messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_read_model/key_view.hpp"
#include "norvane/application_api/compute_read_model/model_view.hpp"
#include "norvane/application_api/compute_read_model/source_view.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::compute_read_model {
namespace {

using namespace norvane_application_api::test_support;

// Lists an enumeration's names in the order the codec declares them, which is also the order in
// which the refusal messages offer them.
template <class E>
std::vector<std::string_view> read_model_enum_names() {
  // Taken from the codec itself, so a name added, removed or moved there fails the comparison in
  // the tests.
  const auto names = codec::Codec<E>::names();
  // Copied into a vector so that it can be compared with a literal list, whatever kind of range
  // names() returns.
  return {names.begin(), names.end()};
}

// A fact with a value. In the capabilities below, the facts with basis unknown have no value
// member at all, and it is not written as null either, since these texts must read back unchanged.
constexpr std::string_view read_model_fact = R"({"value":true,"basis":"observed"})";
// This string and the two model texts are built at start-up, in the order they stand in the file.
// It has to stay above them, or they would be built from a string that is not there yet.
const std::string read_model_capabilities =
    R"({"tool":)" + std::string(read_model_fact) + R"(,"vision":{"basis":"unknown"},"streaming":)" +
    std::string(read_model_fact) +
    R"(,"context_tokens":{"value":8192,"basis":"registered_catalog"},"max_output_tokens":{"basis":"unknown"},"native_reasoning":{"basis":"unknown"}})";

// A model view with its optional members none: eight members, the presentation with three.
const std::string least_model_text =
    R"({"model_ref":"m/1","binding_id":"b-1","revision":3,"upstream_model_id":"up-1","display_name":"One","membership":"catalog","capabilities":)" +
    read_model_capabilities +
    R"(,"presentation":{"billing_class":"paid","availability":"available","evaluated_at_ms":1700000000000}})";
// The same model with the optional members present. It also has a negative evaluation time, a
// currency in lower case and two price contexts, all of which must come back as given.
const std::string full_model_text =
    R"({"model_ref":"m/1","binding_id":"b-1","revision":3,"upstream_model_id":"up-1","display_name":"One","catalog_configuration_id":"cat/1","membership":"observed","capabilities":)" +
    read_model_capabilities +
    R"(,"native_reasoning":{"kind":"toggle","parameter":"think"},"presentation":{"billing_class":"subscription","availability":"unavailable","reason_code":"model_not_allowed","evaluated_at_ms":-1,"price_contexts":[{"currency":"USD","valuation_kind":"usage_estimate"},{"currency":"eur","valuation_kind":"api_equivalent"}]}})";

// An optional member may arrive absent or as null, but is only ever left out when written. The
// list of price contexts follows a similar rule: an empty list is left out.
TEST(ComputeManagedModelView, OptionalMembersAreLeftOutNeverWrittenAsNull) {
  // Replaces one piece of the shortest text. The search text has to be specific enough to hit the
  // intended member, which is why some of them include the comma or brace that follows.
  const auto least_with = [](std::string_view from, std::string_view to) {
    return replaced(least_model_text, from, to);
  };
  // An available model with a reason looks contradictory, but reading accepts it and keeps both.
  const std::string available_with_reason =
      least_with(R"("available",)", R"("available","reason_code":"source_disabled",)");
  // The largest u64, which must survive without rounding.
  const std::string widest_revision = least_with(R"("revision":3)", R"("revision":18446744073709551615)");
  // Rows with least_model_text on the right show that a variant of the input falls back to the
  // shortest form. The last row uses the smallest i64 as evaluation time, so that time is signed
  // while the revision is not.
  check_value_rows<ComputeManagedModelViewV2>({
      {least_model_text, least_model_text},
      {full_model_text, full_model_text},
      {least_with(R"("membership")", R"("catalog_configuration_id":null,"native_reasoning":null,"membership")"),
       least_model_text},
      {least_with(R"("available",)", R"("available","reason_code":null,)"), least_model_text},
      {least_with(R"(1700000000000})", R"(1700000000000,"price_contexts":[]})"), least_model_text},
      // Members read by name wherever they stand, written in table order.
      {least_with(R"({"model_ref":"m/1",)", R"({"native_reasoning":null,"model_ref":"m/1",)"), least_model_text},
      // No rule ties a reason to an availability; the widths are the daemon's.
      {available_with_reason, available_with_reason},
      {widest_revision, widest_revision},
      {least_with("1700000000000", "-9223372036854775808"),
       least_with("1700000000000", "-9223372036854775808")},
  });
  // Looks at the record as well, because the written text cannot tell a member that is none from
  // one that was read and then lost.
  const auto model = read_value_record<ComputeManagedModelViewV2>(least_model_text);
  EXPECT_FALSE(model.catalog_configuration_id);
  EXPECT_FALSE(model.native_reasoning);
  EXPECT_FALSE(model.presentation.reason_code);
  EXPECT_TRUE(model.presentation.price_contexts.empty());
}

// Each row differs from a valid model in one piece, apart from the last, which is an array instead
// of an object.
TEST(ComputeManagedModelView, RefusesWhatTheViewDoesNotAllow) {
  const auto least_with = [](std::string_view from, std::string_view to) {
    return replaced(least_model_text, from, to);
  };
  // Null is accepted for the optional members but not for price_contexts: that list may be absent
  // or empty, never null. The time 9223372036854775808 is one above the largest i64 and is
  // reported as an invalid value. An availability must match a listed word in full, so both
  // Available and cooling are refused.
  check_value_rows<ComputeManagedModelViewV2>({
      {least_with(R"("membership")", R"("catalog_admitted":true,"membership")"),
       "error: unknown field `catalog_admitted`, expected one of `model_ref`, `binding_id`, `revision`, "
       "`upstream_model_id`, `display_name`, `catalog_configuration_id`, `membership`, `capabilities`, "
       "`native_reasoning`, `presentation`"},
      {least_with(R"(1700000000000})", R"(1700000000000,"price_contexts":null})"),
       "error: invalid type: null, expected a sequence"},
      {least_with(R"("available")", R"("Available")"),
       "error: unknown variant `Available`, expected one of `available`, `cooling_down`, `disabled`, "
       "`needs_credentials`, `unavailable`, `unknown`"},
      {least_with(R"("available")", R"("cooling")"),
       "error: unknown variant `cooling`, expected one of `available`, `cooling_down`, `disabled`, "
       "`needs_credentials`, `unavailable`, `unknown`"},
      {least_with(R"("revision":3)", R"("revision":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {least_with(R"("revision":3)", R"("revision":3.0)"),
       "error: invalid type: floating point `3.0`, expected u64"},
      {least_with("1700000000000", "9223372036854775808"),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {least_with(R"("binding_id":"b-1",)", ""), "error: missing field `binding_id`"},
      {least_with(R"("billing_class":"paid",)", ""), "error: missing field `billing_class`"},
      {R"(["m/1"])", "error: invalid type: sequence, expected struct ComputeManagedModelViewV2"},
  });
  // The availability of a model admits "needs_credentials"; the presentation is read from objects only.
  check_value_rows<ComputeModelPresentationV1>({
      {R"({"billing_class":"free","availability":"needs_credentials","evaluated_at_ms":0})",
       R"({"billing_class":"free","availability":"needs_credentials","evaluated_at_ms":0})"},
      {R"(["free","available",null,0])", "error: invalid type: sequence, expected struct ComputeModelPresentationV1"},
  });
  // The currency is free text and may even be empty, while the valuation kind must be one of two
  // words.
  check_value_rows<ComputePriceContextV1>({
      {R"({"currency":"","valuation_kind":"api_equivalent"})", R"({"currency":"","valuation_kind":"api_equivalent"})"},
      {R"({"currency":"USD","valuation_kind":"retail"})",
       "error: unknown variant `retail`, expected `usage_estimate` or `api_equivalent`"},
      {R"({"currency":"USD"})", "error: missing field `valuation_kind`"},
  });
}

// ----- Key views -----

const std::string least_key_text =
    R"({"key_id":"k-1","generation":0,"fingerprint_hint":"","ordinal":4294967295,"enabled":false,"model_statuses":[]})";

// The members of the key itself are always written, even when empty, zero or false. The optional
// one is in the model statuses: cooldown_until_ms is left out when there is none.
TEST(ComputeManagedKeyView, ReadsAndWritesEveryMemberAlways) {
  // Has b-2 twice with different availabilities, an empty binding id and a negative cooldown time.
  // None of these is merged, refused or corrected on reading.
  const std::string statuses_text =
      R"({"key_id":"k-1","generation":7,"fingerprint_hint":"…ab12","ordinal":1,"enabled":true,"model_statuses":[{"binding_id":"b-2","availability":"cooling_down","cooldown_until_ms":-5},{"binding_id":"b-2","availability":"available"},{"binding_id":"","availability":"unknown"}]})";
  // In the third row the closing brace in the search text picks out the status without a cooldown.
  // The null added there is read as none and dropped again.
  check_value_rows<ComputeManagedKeyViewV2>({
      {least_key_text, least_key_text},
      {statuses_text, statuses_text},
      {replaced(statuses_text, R"("available"})", R"("available","cooldown_until_ms":null})"), statuses_text},
  });
  // A key's availability does not include needs_credentials, although a model's does. A cooldown
  // time may accompany any availability; here it is on a disabled entry, with the largest i64.
  check_value_rows<ComputeManagedKeyModelStatusV2>({
      {R"({"availability":"disabled","binding_id":"b","cooldown_until_ms":9223372036854775807})",
       R"({"binding_id":"b","availability":"disabled","cooldown_until_ms":9223372036854775807})"},
      {R"({"binding_id":"b","availability":"needs_credentials"})",
       "error: unknown variant `needs_credentials`, expected one of `available`, `cooling_down`, `disabled`, "
       "`unavailable`, `unknown`"},
      {R"({"binding_id":"b","availability":"available","cooldown_until_ms":1.5})",
       "error: invalid type: floating point `1.5`, expected i64"},
      {R"(["b","available"])", "error: invalid type: sequence, expected struct ComputeManagedKeyModelStatusV2"},
  });
  // The daemon's order is kept: statuses are not grouped by binding, nor keys sorted by ordinal.
  const auto key = read_value_record<ComputeManagedKeyViewV2>(statuses_text);
  // Three entries, although two share a binding. It is an ASSERT because the lines below index
  // into the list.
  ASSERT_EQ(key.model_statuses.size(), 3u);
  // The cooldown belongs to the first b-2 entry alone; the second one, with the same binding id,
  // has none.
  EXPECT_EQ(key.model_statuses[0].cooldown_until_ms, -5);
  EXPECT_FALSE(key.model_statuses[1].cooldown_until_ms);
}

// The shortest key sets its ordinal to 4294967295, the largest u32, so the row that adds one to it
// tests the exact edge.
TEST(ComputeManagedKeyView, RefusesWhatTheViewDoesNotAllow) {
  // Search texts such as false and [] work because each occurs just once in the shortest key; a
  // second one in that text would make these rows ambiguous.
  const auto key_with = [](std::string_view from, std::string_view to) { return replaced(least_key_text, from, to); };
  // A masked key is refused as an unknown member, so the text of a key cannot arrive in this view;
  // it has a view of its own. The text "true" does not count as a boolean.
  check_value_rows<ComputeManagedKeyViewV2>({
      {key_with(R"(,"model_statuses":[])", ""), "error: missing field `model_statuses`"},
      {key_with("4294967295", "4294967296"), "error: invalid value: integer `4294967296`, expected u32"},
      {key_with("4294967295", "-1"), "error: invalid value: integer `-1`, expected u32"},
      {key_with(R"("generation":0)", R"("generation":-1)"), "error: invalid value: integer `-1`, expected u64"},
      {key_with("false", R"("true")"), "error: invalid type: string \"true\", expected a boolean"},
      {key_with(R"("enabled")", R"("masked_key":"sk-…","enabled")"),
       "error: unknown field `masked_key`, expected one of `key_id`, `generation`, `fingerprint_hint`, `ordinal`, "
       "`enabled`, `model_statuses`"},
      {key_with("[]", "null"), "error: invalid type: null, expected a sequence"},
  });
}

// ----- Source views -----

constexpr std::string_view source_target =
    R"({"scheme":"https","authority":"api.example","port":443,"request_path":"/v1","upstream_protocol":"responses","protocol_profile_id":"p","protocol_profile_revision":1})";
// Begins with a comma because it is placed right after the authentication member. Its recheck is
// written as null and not left out, unlike the optional members of the source itself.
constexpr std::string_view source_endpoint_tail =
    R"(,"additional_native_endpoints":[{"target":{"scheme":"https","authority":"api.example","port":443,"request_path":"/v1/chat","upstream_protocol":"chat_completions","protocol_profile_id":"c","protocol_profile_revision":2},"authentication":{"kind":"bearer"},"recheck":null}])";

// The twelve members always written; `middle` stands after `authentication`, `front` before `source_id`.
std::string source_text(std::string_view front = {}, std::string_view middle = {}, std::string_view actions = "[]") {
  // The front text must end with a comma and the middle text must begin with one; nothing is added
  // here, and a missing comma would make the JSON invalid. The ready model count is the largest
  // u32 while the model list is empty, so reading does not compare the two.
  return "{" + std::string(front) +
         R"("source_id":"s-1","revision":5,"display_name":"Alpha","provenance":"registered","connection_identity":{"access_kind":"api"},"target":)" +
         std::string(source_target) + R"(,"authentication":{"kind":"api_key_header","header":"x-key"})" +
         std::string(middle) + R"(,"state":"ready","models":[],"keys":[],"ready_model_count":4294967295,"actions":)" +
         std::string(actions) + "}";
}

// Twelve members are always written. The display template and the inventory path come before them
// and the additional endpoints in their midst, each only when there is something to write.
TEST(ComputeManagedSourceView, WritesTwelveToFifteenMembersInTableOrder) {
  const std::string least = source_text();
  // All fifteen members. The actions are given as delete, edit, the reverse of their order in the
  // enumeration, and must keep that order.
  const std::string full = source_text(R"("display_template_id":"opt-1","inventory_path":"/models",)",
                                       source_endpoint_tail, R"(["delete","edit"])");
  // Nests the shortest model and then the shortest key, so the rules checked for them on their own
  // are also seen to hold inside a source.
  const std::string models_inside = replaced(least, R"("models":[])", R"("models":[)" + least_model_text + "]");
  const std::string both_inside = replaced(models_inside, R"("keys":[])", R"("keys":[)" + least_key_text + "]");
  // Null members and an empty endpoint list fall back to the shortest form. An empty
  // display_template_id is different: it is a value and is written as an empty string.
  check_value_rows<ComputeManagedSourceViewV2>({
      {least, least},
      {full, full},
      {both_inside, both_inside},
      {source_text(R"("display_template_id":null,"inventory_path":null,)", R"(,"additional_native_endpoints":[])"),
       least},
      {source_text(R"("display_template_id":"",)"), source_text(R"("display_template_id":"",)")},
  });
  // Only the access kind is required. A null option is dropped, an empty product label is kept,
  // and the access kind is compared with case, so API is refused.
  check_value_rows<ComputeConnectionIdentityV1>({
      {R"({"access_kind":"api"})", R"({"access_kind":"api"})"},
      {R"({"product_label":"Pro","connection_option_id":null,"access_kind":"subscription"})",
       R"({"access_kind":"subscription","product_label":"Pro"})"},
      {R"({"access_kind":"unknown","connection_option_id":"o","product_label":""})",
       R"({"access_kind":"unknown","connection_option_id":"o","product_label":""})"},
      {R"({"access_kind":"API"})", "error: unknown variant `API`, expected one of `api`, `subscription`, `unknown`"},
      {R"({"connection_option_id":"o"})", "error: missing field `access_kind`"},
      {R"(["api"])", "error: invalid type: sequence, expected struct ComputeConnectionIdentityV1"},
  });
  // Fixes both the words and their order. A new action has to be added here and in the refusal
  // message of the test below.
  EXPECT_EQ(read_model_enum_names<ComputeManagementActionV2>(),
            (std::vector<std::string_view>{"edit", "rename", "append_models", "remove_models", "delete", "add_key",
                                           "recheck", "reauthorize", "enable", "disable"}));
}

// Faults at different depths, in the source itself, its connection identity and one of its models,
// all refuse the source.
TEST(ComputeManagedSourceView, RefusesWhatTheViewDoesNotAllow) {
  const std::string least = source_text();
  // Actions are a closed set, so an unknown one such as archive refuses the source and is not
  // skipped, even though edit before it is valid. The display template may be null or absent but
  // not a number. In the model row the message names binding_id, the first member missing after
  // model_ref.
  check_value_rows<ComputeManagedSourceViewV2>({
      {source_text({}, R"(,"additional_native_endpoints":null)"), "error: invalid type: null, expected a sequence"},
      {replaced(least, "4294967295", "4294967296"), "error: invalid value: integer `4294967296`, expected u32"},
      {replaced(least, R"(,"keys":[])", ""), "error: missing field `keys`"},
      {replaced(least, R"(,"actions":[])", ""), "error: missing field `actions`"},
      {source_text({}, {}, R"(["edit","archive"])"),
       "error: unknown variant `archive`, expected one of `edit`, `rename`, `append_models`, `remove_models`, "
       "`delete`, `add_key`, `recheck`, `reauthorize`, `enable`, `disable`"},
      {replaced(least, R"("ready")", R"("Ready")"),
       "error: unknown variant `Ready`, expected one of `needs_credential`, `needs_authorization`, `ready`, "
       "`disabled`"},
      {replaced(least, R"("access_kind":"api")", R"("access_kind":"api","region":"eu")"),
       "error: unknown field `region`, expected one of `access_kind`, `connection_option_id`, `product_label`"},
      {source_text(R"("display_template_id":7,)"), "error: invalid type: integer `7`, expected a string"},
      {replaced(least, R"("models":[])", R"("models":[{"model_ref":"m"}])"), "error: missing field `binding_id`"},
      {R"([null,null,"s-1"])", "error: invalid type: sequence, expected struct ComputeManagedSourceViewV2"},
  });
}

// The two availability lists differ by one word: needs_credentials applies to a model but not to a
// key. Sharing one enumeration would let a key status carry a word its view must refuse.
TEST(ComputeReadModelEnumerations, KeyAndModelAvailabilityStayApart) {
  EXPECT_EQ(read_model_enum_names<ComputeModelAvailabilityV1>(),
            (std::vector<std::string_view>{"available", "cooling_down", "disabled", "needs_credentials",
                                           "unavailable", "unknown"}));
  EXPECT_EQ(read_model_enum_names<ComputeManagedKeyAvailabilityV2>(),
            (std::vector<std::string_view>{"available", "cooling_down", "disabled", "unavailable", "unknown"}));
  // A closed list as well. Which reason goes with which availability is not part of it, and the
  // model view does not check the pairing.
  EXPECT_EQ(read_model_enum_names<ComputeModelAvailabilityReasonV1>(),
            (std::vector<std::string_view>{"source_disabled", "binding_disabled", "credentials_missing",
                                           "all_credentials_cooling", "binding_not_ready", "source_not_ready",
                                           "subscription_updating", "authentication_required",
                                           "model_not_allowed", "runtime_unavailable", "facts_unavailable"}));
  EXPECT_EQ(read_model_enum_names<ComputeConnectionAccessKindV1>(),
            (std::vector<std::string_view>{"api", "subscription", "unknown"}));
}

}  // namespace
}  // namespace norvane_application_api::compute_read_model
