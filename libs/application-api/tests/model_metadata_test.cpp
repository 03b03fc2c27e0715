#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/model_metadata/paging.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::model_metadata {
namespace {

using namespace test_support;

TEST(ModelMetadataRequests, WriteEveryMemberWithNullForNone) {
  // The search text keeps its outer blanks and a page size of 0 passes, so neither trimming nor a
  // lower bound belongs to reading. Leaving members out works in an object alone: `{}` is four
  // nulls while `[]` is refused with length 0 of 4.
  check_value_rows<ListModelMetadataV1>({
      {"{}", R"({"kind":null,"search":null,"page_size":null,"cursor":null})"},
      {"[null,null,null,null]", R"({"kind":null,"search":null,"page_size":null,"cursor":null})"},
      {R"({"cursor":"c","page_size":50,"search":" a ","kind":"provider"})",
       R"({"kind":"provider","search":" a ","page_size":50,"cursor":"c"})"},
      {R"({"page_size":0})", R"({"kind":null,"search":null,"page_size":0,"cursor":null})"},
      {R"({"page_size":65535})", R"({"kind":null,"search":null,"page_size":65535,"cursor":null})"},
      {R"({"page_size":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"page_size":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"page_size":1.5})", "error: invalid type: floating point `1.5`, expected u16"},
      {"[]", "error: invalid length 0, expected struct ListModelMetadataV1 with 4 elements"},
      {"[null,null,null,null,null]", "error: invalid length 5, expected fewer elements in array"},
      {R"({"limit":1})", "error: unknown field `limit`, expected one of `kind`, `search`, `page_size`, `cursor`"},
      {R"("provider")", "error: invalid type: string \"provider\", expected struct ListModelMetadataV1"},
  });
  // `kind` is plain text here, since `k` is accepted beside `client_run`, and the digest in the
  // snapshot is not checked for form either. The snapshot as a whole may be absent or null, but
  // one that is given needs its three members.
  check_value_rows<GetModelMetadataV1>({
      {R"({"key":"k","kind":"client_run"})", R"({"kind":"client_run","key":"k","snapshot":null})"},
      {R"(["evidence_source","k",[1,2,"not a digest"]])",
       R"({"kind":"evidence_source","key":"k","snapshot":{"generation":1,"data_revision":2,"data_digest":"not a digest"}})"},
      {R"({"kind":"k"})", "error: missing field `key`"},
      {R"(["k","k"])", "error: invalid length 2, expected struct GetModelMetadataV1 with 3 elements"},
      {R"({"kind":"k","key":"k","snapshot":{"generation":1,"data_revision":2}})", "error: missing field `data_digest`"},
      {R"({"kind":"k","key":"k","snapshot":{"generation":1,"data_revision":2,"data_digest":3}})",
       "error: invalid type: integer `3`, expected a string"},
  });
}

constexpr std::string_view metadata_snapshot = R"({"generation":1,"data_revision":2,"data_digest":"d"})";

// The default tail leaves out `next_cursor`, so an input built with it differs from the expected
// text, which has to name the null. `rest` begins with a comma because it follows the records
// directly.
std::string page_text(std::string_view records, std::string_view rest = R"(,"total":0,"complete":true)") {
  return R"({"snapshot":)" + std::string(metadata_snapshot) + R"(,"records":)" + std::string(records) +
         std::string(rest) + "}";
}

TEST(ModelMetadataPage, PassesEntryValuesThroughUnchanged) {
  // `z` stands before `a`, and the list mixes a negative and a fractional number, so a reader that
  // sorts names or converts numbers would change this text.
  const std::string entry_value =
      R"({"kind":"model_metadata","key":"k","origin":"website_cache","qualification":"q",)"
      R"("value":{"z":[1,-2,2.5],"a":{"y":null,"b":"t"}}})";
  // Null is a value of its own for an entry. It has to be told apart from an absent `value`, which
  // the rows refuse.
  const std::string null_value = R"({"kind":"k","key":"k","origin":"o","qualification":"q","value":null})";
  // The third input gives the snapshot, the entry and the page all as arrays and must still be
  // written as objects. An entry array of four elements is refused because a null value has to be
  // stated, and a null snapshot is refused because a page cannot do without one.
  check_value_rows<ModelMetadataPageV1>({
      {page_text("[]"), page_text("[]", R"(,"total":0,"next_cursor":null,"complete":true)")},
      {page_text("[" + entry_value + "," + null_value + "]", R"(,"total":18446744073709551615,"next_cursor":"c","complete":false)"),
       page_text("[" + entry_value + "," + null_value + "]", R"(,"total":18446744073709551615,"next_cursor":"c","complete":false)")},
      {R"([[1,2,"d"],[["k","k","o","q",null]],1,null,true])",
       page_text("[" + null_value + "]", R"(,"total":1,"next_cursor":null,"complete":true)")},
      {page_text(R"([{"kind":"k","key":"k","origin":"o","qualification":"q"}])"), "error: missing field `value`"},
      {page_text(R"([["k","k","o","q"]])"), "error: invalid length 4, expected struct ModelMetadataEntryV1 with 5 elements"},
      {page_text(R"([{"kind":"k","key":"k","origin":"o","qualification":"q","value":1,"extra":1}])"),
       "error: unknown field `extra`, expected one of `kind`, `key`, `origin`, `qualification`, `value`"},
      {page_text("[]", R"(,"total":0)"), "error: missing field `complete`"},
      {R"({"snapshot":null,"records":[],"total":0,"complete":true})",
       "error: invalid type: null, expected struct ModelMetadataSnapshotRefV1"},
      {R"({"snapshot":{"generation":1,"data_revision":2,"data_digest":"d","at":1},"records":[],"total":0,"complete":true})",
       "error: unknown field `at`, expected one of `generation`, `data_revision`, `data_digest`"},
  });
  // The input names `record` before `snapshot` and the output turns them round, while the order
  // inside the entry's value stays. Unlike `value` within an entry, the record itself may not be
  // null.
  check_value_rows<ModelMetadataDetailV1>({
      {R"({"record":)" + entry_value + R"(,"snapshot":)" + std::string(metadata_snapshot) + "}",
       R"({"snapshot":)" + std::string(metadata_snapshot) + R"(,"record":)" + entry_value + "}"},
      {R"({"snapshot":)" + std::string(metadata_snapshot) + R"(,"record":null})",
       "error: invalid type: null, expected struct ModelMetadataEntryV1"},
  });
}

TEST(ModelMetadataPage, StandinRepliesReadBackUnchanged) {
  // A list reply is a page and a get reply is a detail, so the two files need different types.
  expect_fixture_round_trip<ModelMetadataPageV1>("ListModelMetadata.json");
  expect_fixture_round_trip<ModelMetadataDetailV1>("GetModelMetadata.json");
}

}  // namespace
}  // namespace norvane_application_api::model_metadata
