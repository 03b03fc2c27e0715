#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/decision_connection/model_connection_check.hpp"
#include "norvane/application_api/native_network/connection_check.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::native_network {
namespace {

using namespace norvane_application_api::test_support;
using decision_connection::ModelConnectionCheckViewV2;

// The saved-source check request of the first version, as written, and a network edit.
constexpr std::string_view saved_check_v1 =
    R"({"source_id":"source-1","expected_source_revision":4,"edit_revision":1,"check_id":"check-1"})";
// In writer order, so the text can be used both as input and as part of the expected output.
constexpr std::string_view check_edit = R"({"expected_network_revision":2,"policy":{"mode":"direct"}})";

// Both arguments are inserted as raw JSON, so `null` is passed as text for an edit that is not
// there. The order, request before edit, is the writer's, and callers rely on this when they use
// the result as the expected text.
std::string check_v2(std::string_view request, std::string_view edit) {
  return R"({"request":)" + std::string(request) + R"(,"network_edit":)" + std::string(edit) + "}";
}

// Three inputs lead to `without_edit`: the member left out, given as null, and null in second
// place of an array. An array that just stops after the request is refused with length 1 of 2,
// since leaving out is a matter for the object form.
TEST(SavedModelConnectionCheckRequestV2, TheEditIsOptionalAndWrittenAsNull) {
  const std::string without_edit = check_v2(saved_check_v1, "null");
  const std::string with_edit = check_v2(saved_check_v1, check_edit);
  const std::string positional = "[" + std::string(saved_check_v1) + "," + std::string(check_edit) + "]";
  const std::string short_array = "[" + std::string(saved_check_v1) + "]";
  const std::string long_array = "[" + std::string(saved_check_v1) + "," + std::string(check_edit) + ",1]";
  const std::string with_id = R"({"id":"x","request":)" + std::string(saved_check_v1) + "}";
  // Where the request is absent the message names `request`, whether or not an edit is given. The
  // unknown `id` is refused although a valid request follows it.
  check_value_rows<SavedModelConnectionCheckRequestV2>({
      {R"({"request":)" + std::string(saved_check_v1) + "}", without_edit},
      {without_edit, without_edit},
      {with_edit, with_edit},
      {R"({"network_edit":)" + std::string(check_edit) + R"(,"request":)" + std::string(saved_check_v1) + "}",
       with_edit},
      {positional, with_edit},
      {"[" + std::string(saved_check_v1) + ",null]", without_edit},
      {short_array, "error: invalid length 1, expected struct SavedModelConnectionCheckRequestV2 with 2 elements"},
      {long_array, "error: invalid length 3, expected fewer elements in array"},
      {"{}", "error: missing field `request`"},
      {R"({"network_edit":null})", "error: missing field `request`"},
      {with_id, "error: unknown field `id`, expected `request` or `network_edit`"},
      {R"("check")", R"(error: invalid type: string "check", expected struct SavedModelConnectionCheckRequestV2)"},
  });
}

// The digest the host authority registers is the canonical digest of the tree that is sent; an absent edit
// and a null one give one tree, and so one digest.
TEST(SavedModelConnectionCheckRequestV2, AbsentAndNullEditsRegisterOneDigest) {
  // The canonical form sorts names at both levels, so `network_edit` comes before `request` and
  // `check_id` before `source_id`, whatever order the record writes them in.
  constexpr std::string_view canonical =
      R"({"network_edit":null,"request":{"check_id":"check-1","edit_revision":1,"expected_source_revision":4,"source_id":"source-1"}})";
  // The first text has no `network_edit` and the second has it as null. Passing both through the
  // same expectations is what shows that they end in one tree.
  for (const std::string& text :
       {R"({"request":)" + std::string(saved_check_v1) + "}", check_v2(saved_check_v1, "null")}) {
    const auto written = written_check_request(read_value_record<SavedModelConnectionCheckRequestV2>(text));
    EXPECT_EQ(json::to_canonical(written.payload), canonical) << text;
    // The digest is fixed as a literal, not computed again from the payload. A change to the
    // canonical text or to the hashing therefore fails here even if the two still agree with each
    // other.
    EXPECT_EQ(written.digest.text(), "sha256:47d73dbfbc3d47340aa570f0394e6b39e02afc73fd8dd5354f097b2b70c68edb")
        << text;
    // The payload itself keeps the writer's order, request first. Sorting belongs to the canonical
    // form used for the digest and not to what is sent.
    EXPECT_EQ(json::to_compact(written.payload), check_v2(saved_check_v1, "null")) << text;
  }
  // The edit is part of what is registered.
  const auto edited =
      written_check_request(read_value_record<SavedModelConnectionCheckRequestV2>(check_v2(saved_check_v1, check_edit)));
  // The same request with an edit must not share the digest above, or two different checks would
  // be registered as one.
  EXPECT_NE(edited.digest.text(), "sha256:47d73dbfbc3d47340aa570f0394e6b39e02afc73fd8dd5354f097b2b70c68edb");
  // No literal is needed for the edited request: it is enough that the digest is the one computed
  // from its own payload.
  EXPECT_EQ(edited.digest, norvane_domain::change::CanonicalDigest::of(edited.payload));
  // Read as a check of a connection declared by hand, the same request is refused.
  EXPECT_FALSE(codec::from_value<NativeModelConnectionCheckRequestV2>(parsed(check_v2(saved_check_v1, "null"))));
}

// The native and registered requests must carry an edit. Their first-version requests are taken as written
// from empty ones, which is all the embedding needs.
TEST(ModelConnectionCheckRequestsV2, NativeAndRegisteredRefuseANullEdit) {
  // Taking the text from a default-constructed record keeps the rows valid when members are added
  // to the first version, as long as the record can read what it writes.
  const std::string native_v1 = codec::to_compact(compute_scan::NativeModelConnectionCheckRequestV1{});
  const std::string registered_v1 = codec::to_compact(compute_scan::RegisteredModelConnectionCheckRequestV1{});
  const std::string native_with_edit = check_v2(native_v1, check_edit);
  const std::string registered_with_edit = check_v2(registered_v1, check_edit);
  const std::string native_positional = "[" + native_v1 + "," + std::string(check_edit) + "]";
  const std::string native_short = "[" + native_v1 + "]";
  const std::string registered_short = "[" + registered_v1 + "]";
  const std::string native_missing = R"({"request":)" + native_v1 + "}";
  const std::string registered_missing = R"({"request":)" + registered_v1 + "}";
  const std::string native_null = check_v2(native_v1, "null");
  const std::string registered_null = check_v2(registered_v1, "null");
  // Leaving the edit out and giving it as null are refused with different messages: an absent one
  // is a missing field, a null one is a wrong type for `NativeNetworkEditV1`. With `{}` both
  // members are absent and `request`, the first in order, is the one named. The array form leads
  // to the same text as the object form.
  check_value_rows<NativeModelConnectionCheckRequestV2>({
      {native_with_edit, native_with_edit},
      {native_positional, native_with_edit},
      {native_null, "error: invalid type: null, expected struct NativeNetworkEditV1"},
      {native_missing, "error: missing field `network_edit`"},
      {"{}", "error: missing field `request`"},
      {native_short, "error: invalid length 1, expected struct NativeModelConnectionCheckRequestV2 with 2 elements"},
      {"7", "error: invalid type: integer `7`, expected struct NativeModelConnectionCheckRequestV2"},
  });
  // The same rules hold for the registered request. The rows are repeated because it is a type of
  // its own with its own name in the length message.
  check_value_rows<RegisteredModelConnectionCheckRequestV2>({
      {registered_with_edit, registered_with_edit},
      {registered_null, "error: invalid type: null, expected struct NativeNetworkEditV1"},
      {registered_missing, "error: missing field `network_edit`"},
      {"{}", "error: missing field `request`"},
      {registered_short,
       "error: invalid length 1, expected struct RegisteredModelConnectionCheckRequestV2 with 2 elements"},
  });
  // Each request is registered under the digest of exactly the tree it is sent as.
  const auto native = written_check_request(read_value_record<NativeModelConnectionCheckRequestV2>(native_with_edit));
  EXPECT_EQ(json::to_compact(native.payload), native_with_edit);
  EXPECT_EQ(native.digest, norvane_domain::change::CanonicalDigest::of(native.payload));
  const auto registered =
      written_check_request(read_value_record<RegisteredModelConnectionCheckRequestV2>(registered_with_edit));
  EXPECT_EQ(json::to_compact(registered.payload), registered_with_edit);
  EXPECT_EQ(registered.digest, norvane_domain::change::CanonicalDigest::of(registered.payload));
}

// Its `failure` is written out as null, so the route comes back unchanged when an evidence text is
// expected to equal its input.
constexpr std::string_view evidence_route =
    R"({"mode":"direct","route":"direct","reason":"policy_direct","destination":"d:443","state_revision":"r","failure":null})";

// The revision is passed as JSON text and not as a number, so that rows can put in `-1`, `1.5` or
// a quoted `"3"`, which an integer parameter could not carry.
std::string evidence(std::string_view policy, std::string_view revision) {
  return R"({"policy":)" + std::string(policy) + R"(,"expected_network_revision":)" + std::string(revision) +
         R"(,"route":)" + std::string(evidence_route) + "}";
}

// The three members are required. Order does not matter in an object, as `reordered` shows, but it
// does in an array, where policy, revision and route have fixed places.
TEST(NativeNetworkCheckEvidenceV1, ReadsPolicyRevisionAndRoute) {
  const std::string direct = evidence(R"({"mode":"direct"})", "3");
  // 2^64 - 1 must come back digit for digit, which a revision held as a double could not do.
  const std::string largest = evidence(R"({"mode":"inherit"})", "18446744073709551615");
  const std::string positional = R"([{"mode":"direct"},3,)" + std::string(evidence_route) + "]";
  const std::string short_array = R"([{"mode":"direct"},3])";
  const std::string long_array = R"([{"mode":"direct"},3,)" + std::string(evidence_route) + ",null]";
  const std::string reordered = R"({"route":)" + std::string(evidence_route) +
                                R"(,"expected_network_revision":3,"policy":{"mode":"direct"}})";
  const std::string without_route = R"({"policy":{"mode":"direct"},"expected_network_revision":3})";
  // A negative revision is refused by value, while a fraction or a quoted number is refused by
  // type, so a number in quotes is not converted. An empty policy fails on its own `mode`, and the
  // message then names the inner member and not `policy`.
  check_value_rows<NativeNetworkCheckEvidenceV1>({
      {direct, direct},
      {reordered, direct},
      {largest, largest},
      {positional, direct},
      {short_array, "error: invalid length 2, expected struct NativeNetworkCheckEvidenceV1 with 3 elements"},
      {long_array, "error: invalid length 4, expected fewer elements in array"},
      {evidence(R"({"mode":"direct"})", "-1"), "error: invalid value: integer `-1`, expected u64"},
      {evidence(R"({"mode":"direct"})", "1.5"), "error: invalid type: floating point `1.5`, expected u64"},
      {evidence(R"({"mode":"direct"})", R"("3")"), R"(error: invalid type: string "3", expected u64)"},
      {evidence("{}", "3"), "error: missing field `mode`"},
      {without_route, "error: missing field `route`"},
      {"null", "error: invalid type: null, expected struct NativeNetworkCheckEvidenceV1"},
  });
}

// The three reply data files read and write back exactly; the saved one carries a network failure.
TEST(ModelConnectionCheckViewV2, StandinRepliesReadBackExactly) {
  for (const char* name : {"CheckNativeModelConnectionV2.json", "CheckRegisteredModelConnectionV2.json",
                           "CheckSavedModelConnectionV2.json"}) {
    // The three kinds of check answer with the same view type, so one round trip serves for each
    // file.
    expect_fixture_round_trip<ModelConnectionCheckViewV2>(name);
    // `rfind` with position 0 can match at the very start alone, which makes this a test that the
    // reply begins with the `check` member. Anywhere else the result is `npos` and not 0.
    EXPECT_EQ(standin_fixture(name).rfind(R"({"check":{)", 0), 0u) << name;
  }
  const auto saved = read_value_record<ModelConnectionCheckViewV2>(standin_fixture("CheckSavedModelConnectionV2.json"));
  // ASSERT leaves the test here when there is no failure, so the line below does not reach through
  // an empty one.
  ASSERT_TRUE(saved.failure);
  EXPECT_EQ(saved.failure->code, "PROXY_CONNECT_REFUSED");
  // The revision is read from the `network` part, which is present although the check failed.
  EXPECT_EQ(saved.network.expected_network_revision, 3u);
}

TEST(ModelConnectionCheckViewV2, FailureIsOptionalAndNetworkRequired) {
  // The rows are cut out of this reply, and it is also the expected output. This works because its
  // `failure` is null and stands last, which is what the replacement below looks for.
  const std::string view = standin_fixture("CheckNativeModelConnectionV2.json");
  const std::string check = standin_member(parsed(view), "check");
  const std::string network = standin_member(parsed(view), "network");
  // Removes the null `failure` together with the comma before it and closes the object again. The
  // row then expects the reader to put the null back and give the whole `view`.
  const std::string without_failure = replaced(view, R"(,"failure":null})", "}");
  const std::string positional = "[" + check + "," + network + ",null]";
  const std::string short_array = "[" + check + "," + network + "]";
  // `failure` may be left out of an object but needs its null in an array, so two elements are
  // refused. `network` is required and may not be null. In the row with a phase of `inference` the
  // failure itself is well formed, so what remains to refuse is the absent `check`; with `dns` it
  // is the phase, whose names form a closed list.
  check_value_rows<ModelConnectionCheckViewV2>({
      {without_failure, view},
      {positional, view},
      {short_array, "error: invalid length 2, expected struct ModelConnectionCheckViewV2 with 3 elements"},
      {R"({"check":)" + check + R"(,"network":null})",
       "error: invalid type: null, expected struct NativeNetworkCheckEvidenceV1"},
      {R"({"check":)" + check + "}", "error: missing field `network`"},
      {R"({"failure":null})", "error: missing field `check`"},
      {R"({"network":)" + network + R"(,"failure":{"phase":"inference","code":"c","retryable":false}})",
       "error: missing field `check`"},
      {R"({"check":)" + check + R"(,"network":)" + network + R"(,"failure":{"phase":"dns","code":"c","retryable":false}})",
       "error: unknown variant `dns`, expected one of `route_unavailable`, `proxy_connect`, `proxy_tls`, "
       "`proxy_auth`, `proxy_negotiation`, `upstream_connect`, `upstream_tls`, `upstream_auth`, `directory`, "
       "`inference`, `transport_unknown`"},
      {R"("view")", R"(error: invalid type: string "view", expected struct ModelConnectionCheckViewV2)"},
  });
}

}  // namespace
}  // namespace norvane_application_api::native_network
