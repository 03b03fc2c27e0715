/*
 * Pins the JSON form of network failures, policies, route reasons, source records and mutations by
 * comparing the written text or error exactly. The types nest: a mutation holds up to two records
 * and a record holds a policy, so an inner error surfaces unchanged from the outer type. Value
 * rows check forms, types and presence, while text rows cover repeated keys, which are refused
 * when the text is decoded directly. Unlike the model metadata structs, the structs here do not
 * accept arrays.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "norvane/domain/compute/network.hpp"
#include "norvane/domain/compute/network/failure.hpp"
#include "norvane/domain/compute/network/records.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::network {
namespace {

using failure::NativeNetworkFailurePhaseV1;
using failure::NativeNetworkFailureV1;
using records::NativeNetworkMutationV1;
using records::NativeSourceNetworkRecordV1;
using testing::check_text_rows;
using testing::check_value_rows;

// The tail of the unknown variant message, shared by the rows that try a wrong phase. A new phase
// has to be added here in its declared position.
const std::string phases =
    "one of `route_unavailable`, `proxy_connect`, `proxy_tls`, `proxy_auth`, `proxy_negotiation`, "
    "`upstream_connect`, `upstream_tls`, `upstream_auth`, `directory`, `inference`, `transport_unknown`";

TEST(NetworkFailure, ReadsAnyOrderAndWritesPhaseCodeRetryable) {
  // Already in the writer's order and form, so it can serve as both input and expected output, for
  // value rows and text rows alike.
  const char* report = R"({"phase":"upstream_tls","code":"CERT_EXPIRED","retryable":false})";
  // The phase may take the object form, but its name must match in case and separator: `proxy-tls`
  // and `PROXY_TLS` both fail. The retryable flag has no default and is not converted from 0 or
  // "false", so a sender that omits it gets an error and not a silent choice. An array fails even
  // with three values of the right types.
  check_value_rows<NativeNetworkFailureV1>({
      {report, report},
      {R"({"retryable":true,"code":"","phase":"transport_unknown"})",
       R"({"phase":"transport_unknown","code":"","retryable":true})"},
      {R"({"phase":{"proxy_auth":null},"code":"c","retryable":true})",
       R"({"phase":"proxy_auth","code":"c","retryable":true})"},
      {R"({"phase":"upstream_tls","code":"c"})", "error: missing field `retryable`"},
      {R"({"phase":"upstream_tls","code":"c","retryable":"false"})",
       "error: invalid type: string \"false\", expected a boolean"},
      {R"({"phase":"upstream_tls","code":"c","retryable":0})",
       "error: invalid type: integer `0`, expected a boolean"},
      {R"({"phase":"tls","code":"c","retryable":true})", "error: unknown variant `tls`, expected " + phases},
      {R"({"phase":"proxy-tls","code":"c","retryable":true})",
       "error: unknown variant `proxy-tls`, expected " + phases},
      {R"({"phase":"PROXY_TLS","code":"c","retryable":true})",
       "error: unknown variant `PROXY_TLS`, expected " + phases},
      {R"({"phase":"directory","code":null,"retryable":true})",
       "error: invalid type: null, expected a string"},
      {R"({"phase":"directory","code":"c","retryable":true,"message":"m"})",
       "error: unknown field `message`, expected one of `phase`, `code`, `retryable`"},
      {R"(["directory","c",true])", "error: invalid type: sequence, expected struct NativeNetworkFailureV1"},
  });
  // A second code is refused rather than replacing the first, so a report with two different codes
  // cannot be read as either one.
  check_text_rows<NativeNetworkFailureV1>({
      {report, report},
      {R"({"phase":"directory","code":"a","code":"b","retryable":true})", "error: duplicate field `code`"},
  });
  // Absence and null both mean no report where a record holds one.
  check_value_rows<std::optional<NativeNetworkFailureV1>>({{"null", "null"}});
}

// The mode selects which members are allowed. It may come last in the input, as in the fourth row,
// so the other members cannot be judged until it has been found; on writing it comes first.
TEST(NetworkPolicy, ModesReadTheirOwnMembersOnly) {
  // Under `direct` and `inherit` any further member is an error, so a leftover proxy_url is not
  // dropped quietly. Under `manual` proxy_url is required, while no_proxy may be left out and is
  // still written; null is refused for both. The texts are held exactly as read, with their
  // spaces, capitals and repeated entries, so trimming and splitting have to happen where the
  // policy is used.
  check_value_rows<NativeNetworkPolicyV1>({
      {R"({"mode":"direct"})", R"({"mode":"direct"})"},
      {R"({"mode":"inherit"})", R"({"mode":"inherit"})"},
      {R"({"mode":"manual","proxy_url":""})", R"({"mode":"manual","proxy_url":"","no_proxy":""})"},
      {R"({"no_proxy":" Example.COM,,10.0.0.0/8 , example.com","proxy_url":"  HTTP://Proxy:8080 ","mode":"manual"})",
       R"({"mode":"manual","proxy_url":"  HTTP://Proxy:8080 ","no_proxy":" Example.COM,,10.0.0.0/8 , example.com"})"},
      {R"({"mode":"direct","proxy_url":"x"})", "error: unknown field `proxy_url`, there are no fields"},
      {R"({"mode":"inherit","no_proxy":""})", "error: unknown field `no_proxy`, there are no fields"},
      {R"({"mode":"manual","no_proxy":"a"})", "error: missing field `proxy_url`"},
      {R"({"mode":"manual","proxy_url":"p","no_proxy":null})",
       "error: invalid type: null, expected a string"},
      {R"({"mode":"manual","proxy_url":null})", "error: invalid type: null, expected a string"},
      {R"({"mode":"manual","proxy_url":"p","bypass":""})",
       "error: unknown field `bypass`, expected `proxy_url` or `no_proxy`"},
      {R"({"mode":"Manual","proxy_url":"p"})",
       "error: unknown variant `Manual`, expected one of `direct`, `inherit`, `manual`"},
      {R"({"mode":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"proxy_url":"p"})", "error: missing field `mode`"},
      {R"(["direct"])",
       "error: invalid type: sequence, expected internally tagged enum NativeNetworkPolicyV1"},
      {R"(["manual","p",""])",
       "error: invalid type: sequence, expected internally tagged enum NativeNetworkPolicyV1"},
      {R"("direct")",
       "error: invalid type: string \"direct\", expected internally tagged enum NativeNetworkPolicyV1"},
  });
  // A repeated mode is refused even when both values agree, and the members of `manual` follow the
  // same rule.
  check_text_rows<NativeNetworkPolicyV1>({
      {R"({"mode":"direct","mode":"direct"})", "error: duplicate field `mode`"},
      {R"({"mode":"manual","proxy_url":"a","proxy_url":"b"})", "error: duplicate field `proxy_url`"},
      {R"({"mode":"manual","proxy_url":"a","no_proxy":"","no_proxy":""})",
       "error: duplicate field `no_proxy`"},
  });
}

TEST(NetworkPolicy, ModeAndRouteReasonAreExactStrings) {
  // The mode on its own is an ordinary enumeration, so a plain string or a one-member object is
  // accepted. A policy is stricter: there the bare string "direct" is an error.
  check_value_rows<NativeNetworkModeV1>({
      {R"("inherit")", R"("inherit")"},
      {R"({"manual":null})", R"("manual")"},
      {R"("Direct")", "error: unknown variant `Direct`, expected one of `direct`, `inherit`, `manual`"},
  });
  const std::string reasons =
      "one of `policy_direct`, `loopback`, `bypass_matched`, `no_proxy_configured`, `selected_proxy`";
  // A shortened name such as `bypass` is not matched to `bypass_matched`, and case counts as well.
  check_value_rows<NativeNetworkRouteReasonV1>({
      {R"("bypass_matched")", R"("bypass_matched")"},
      {R"({"selected_proxy":null})", R"("selected_proxy")"},
      {R"("bypass")", "error: unknown variant `bypass`, expected " + reasons},
      {R"("Bypass_Matched")", "error: unknown variant `Bypass_Matched`, expected " + reasons},
  });
  // Wrapped in an optional, null means that there is no reason, and it is written back as null.
  check_value_rows<std::optional<NativeNetworkRouteReasonV1>>({{"null", "null"}});
}

// A record at the low end: revision 0 and a digest with capitals and few digits. It must pass
// unchanged, because decoding does not check the form of these texts.
const std::string record =
    R"({"schema":"","source_id":"a..b","lineage_digest":"sha256:ABCDEF","network_revision":0,)"
    R"("policy":{"mode":"direct"}})";
// The opposite end: the largest unsigned 64-bit revision, a digest of 64 characters and a policy
// with members. The std::string in the middle is what allows + to join the raw literals around it.
const std::string manual_record =
    R"({"schema":"norvane.native-source-network/v1","source_id":"openai","lineage_digest":"sha256:)" +
    std::string(64, 'a') +
    R"(","network_revision":18446744073709551615,"policy":{"mode":"manual","proxy_url":"http://p:3128","no_proxy":""}})";

TEST(SourceNetworkRecord, TextsAreHeldAsReadAndEveryMemberIsRequired) {
  // All five members are required and are written in declaration order. The revision must be an
  // unsigned 64-bit integer: a quoted 5 is not converted, and 18446744073709551616, one past the
  // largest, arrives as floating point and is refused. The policy keeps its own strictness inside
  // the record, so a proxy_url beside `direct` fails the whole record.
  check_value_rows<NativeSourceNetworkRecordV1>({
      {record, record},
      {manual_record, manual_record},
      {R"({"policy":{"mode":"inherit"},"network_revision":5,"lineage_digest":"d","source_id":"s","schema":"x"})",
       R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":5,"policy":{"mode":"inherit"}})"},
      {R"({"schema":"x","source_id":"s","network_revision":5,"policy":{"mode":"direct"}})",
       "error: missing field `lineage_digest`"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":"5","policy":{"mode":"direct"}})",
       "error: invalid type: string \"5\", expected u64"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":-1,"policy":{"mode":"direct"}})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":1.5,"policy":{"mode":"direct"}})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":18446744073709551616,)"
       R"("policy":{"mode":"direct"}})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"schema":null,"source_id":"s","lineage_digest":"d","network_revision":1,"policy":{"mode":"direct"}})",
       "error: invalid type: null, expected a string"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":1,"policy":{"mode":"direct"},"x":1})",
       "error: unknown field `x`, expected one of `schema`, `source_id`, `lineage_digest`, "
       "`network_revision`, "
       "`policy`"},
      {R"({"schema":"x","source_id":"s","lineage_digest":"d","network_revision":1,)"
       R"("policy":{"mode":"direct","proxy_url":"p"}})",
       "error: unknown field `proxy_url`, there are no fields"},
      {R"(["x","s","d",1,{"mode":"direct"}])",
       "error: invalid type: sequence, expected struct NativeSourceNetworkRecordV1"},
  });
  // The two schema values are equal and still refused, since the key is what may not repeat.
  check_text_rows<NativeSourceNetworkRecordV1>({
      {record, record},
      {R"({"schema":"x","schema":"x","source_id":"s","lineage_digest":"d","network_revision":1,)"
       R"("policy":{"mode":"direct"}})",
       "error: duplicate field `schema`"},
  });
}

TEST(NetworkMutation, RecordsAreWrittenAsNullWhenAbsent) {
  // Before and after may each be missing or null, and both cases are written as null, so even a
  // mutation with neither is accepted. The two are not compared: the fourth row pairs records with
  // different source ids. Errors from inside a record carry no path, so the message for an extra
  // member does not tell whether before or after held it.
  check_value_rows<NativeNetworkMutationV1>({
      {R"({"schema":"m"})", R"({"schema":"m","before":null,"after":null})"},
      {R"({"schema":"m","before":null,"after":)" + record + "}",
       R"({"schema":"m","before":null,"after":)" + record + "}"},
      {R"({"after":null,"before":)" + manual_record + R"(,"schema":"m"})",
       R"({"schema":"m","before":)" + manual_record + R"(,"after":null})"},
      {R"({"schema":"m","before":)" + record + R"(,"after":)" + manual_record + "}",
       R"({"schema":"m","before":)" + record + R"(,"after":)" + manual_record + "}"},
      {R"({"before":null})", "error: missing field `schema`"},
      {R"({"schema":"m","note":""})",
       "error: unknown field `note`, expected one of `schema`, `before`, `after`"},
      {R"({"schema":"m","after":{"schema":"x","source_id":"s","lineage_digest":"d","network_revision":1,)"
       R"("policy":{"mode":"direct"},"extra":true}})",
       "error: unknown field `extra`, expected one of `schema`, `source_id`, `lineage_digest`, "
       "`network_revision`, "
       "`policy`"},
      {R"({"schema":"m","before":{"schema":"x","source_id":"s","lineage_digest":"d","network_revision":1,)"
       R"("policy":{"mode":"inherit","no_proxy":""}}})",
       "error: unknown field `no_proxy`, there are no fields"},
      {R"({"schema":"m","before":[]})",
       "error: invalid type: sequence, expected struct NativeSourceNetworkRecordV1"},
      {R"(["m",null,null])", "error: invalid type: sequence, expected struct NativeNetworkMutationV1"},
  });
  // A null already counts as the member being given, so a second null is a duplicate although
  // neither holds a record.
  check_text_rows<NativeNetworkMutationV1>({
      {R"({"schema":"m","after":null,"after":null})", "error: duplicate field `after`"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::network
