#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/model_feed/status.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::model_feed {
namespace {

using namespace test_support;

// Stands in the same member order as the writer uses, because `minimal_written` repeats this
// object literally.
constexpr std::string_view feed_selected = R"({"generation":1,"data_revision":2,"data_digest":"d"})";
constexpr std::string_view feed_counts = R"({"descriptive_records":1,"qualified_models":2,"restricted_models":3})";

// The status with only its required members: `extra` goes in before `retrieval_enabled` (a repeated name
// takes the later value), and `counts` replaces the counts.
std::string minimal_status(std::string_view extra = "", std::string_view counts = feed_counts) {
  // `extra` follows `selected`, so a second `selected` in it wins over the first and can test a
  // refusal. It must end in a comma unless it is empty. The `note` beside the kind `none` is
  // surplus on purpose: it is accepted and is gone from `minimal_written`.
  return R"({"selected":)" + std::string(feed_selected) + R"(,"selected_origin":"o",)" + std::string(extra) +
         R"("retrieval_enabled":true,"verification":{"kind":"none","note":"x"},"counts":)" + std::string(counts) +
         R"(,"disclosure":"D","disclosure_acknowledged":false})";
}

// What the smallest input grows into: the omitted optional members appear as null, and
// `recovery_available` appears as false, its default.
const std::string minimal_written =
    R"({"selected":{"generation":1,"data_revision":2,"data_digest":"d"},"selected_origin":"o",)"
    R"("highest_accepted_data_revision":null,"last_success_at":null,"recovery_available":false,)"
    R"("retrieval_enabled":true,"held":null,"highest_accepted_sequence":null,"last_attempt":null,)"
    R"("verification":{"kind":"none"},"counts":{"descriptive_records":1,"qualified_models":2,"restricted_models":3},)"
    R"("next_automatic_attempt_at":null,"disclosure":"D","disclosure_acknowledged":false})";

// `recovery_available` may be left out and is then false, but an explicit null is refused, unlike
// for the optional members around it. Writing the default out in the input gives the same text as
// leaving it out.
TEST(ModelFeedStatus, WritesAllFourteenMembersAndRefusesNullForItsDefault) {
  // Each optional member has a value here, so none of them can be lost without the row failing.
  // `issued_at` is no date and still passes, which shows it is plain text to the reader, and the
  // revision is the largest u64.
  const std::string full =
      R"({"selected":{"generation":1,"data_revision":2,"data_digest":"d"},"selected_origin":"o",)"
      R"("highest_accepted_data_revision":18446744073709551615,"last_success_at":5,"recovery_available":true,)"
      R"("retrieval_enabled":false,"held":{"sequence":7,"issued_at":"not a date","retrieved_at":8},)"
      R"("highest_accepted_sequence":7,"last_attempt":{"at":9,"result":"older_sequence","reason":"r"},)"
      R"("verification":{"kind":"discarded","reason":"feed_state_invalid"},)"
      R"("counts":{"descriptive_records":1,"qualified_models":2,"restricted_models":3},)"
      R"("next_automatic_attempt_at":10,"disclosure":"D","disclosure_acknowledged":true})";
  // The array of four elements is reported as length 5. The fifth member, `recovery_available`, is
  // filled from its default when the array ends, so the sixth, `retrieval_enabled`, is the first
  // that cannot be read, with five counted before it. With fifteen elements the fourteen are read
  // first and the surplus one is then refused.
  check_value_rows<ModelFeedStatusV2>({
      {minimal_status(), minimal_written},
      {minimal_status(R"("recovery_available":false,)"), minimal_written},
      {full, full},
      {R"([[1,2,"d"],"o",null,null,false,true,null,null,null,["none"],[1,2,3],null,"D",false])", minimal_written},
      {R"([[1,2,"d"],"o",18446744073709551615,5,true,false,[7,"not a date",8],7,[9,"older_sequence","r"],)"
       R"(["discarded","feed_state_invalid"],[1,2,3],10,"D",true])",
       full},
      {minimal_status(R"("recovery_available":null,)"), "error: invalid type: null, expected a boolean"},
      {minimal_status("", R"({"descriptive_records":1,"qualified_models":2,"restricted_models":3,"extra":0})"),
       "error: unknown field `extra`, expected one of `descriptive_records`, `qualified_models`, "
       "`restricted_models`"},
      {minimal_status("", R"({"descriptive_records":1,"qualified_models":2})"),
       "error: missing field `restricted_models`"},
      {minimal_status(R"("last_success_at":-1,)"), "error: invalid value: integer `-1`, expected u64"},
      {minimal_status(R"("held":{"sequence":1,"issued_at":"t"},)"), "error: missing field `retrieved_at`"},
      {minimal_status(R"("last_attempt":{"at":1.5,"result":"ok"},)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {minimal_status(R"("selected":null,)"), "error: invalid type: null, expected struct ModelMetadataSnapshotRefV1"},
      {R"([[1,2,"d"],"o",null,null])", "error: invalid length 5, expected struct ModelFeedStatusV2 with 14 elements"},
      {R"([[1,2,"d"],"o",null,null,false,true,null,null,null,["none"],[1,2,3],null,"D",false,1])",
       "error: invalid length 15, expected fewer elements in array"},
      {R"({"selected_origin":"o"})", "error: missing field `selected`"},
  });
}

TEST(ModelFeedStatus, PartsReadByTheirOwnForms) {
  // The kinds without content ignore further members in an object, but `discarded` refuses any
  // name except `reason`. In an array the tag comes first and is not counted: `["discarded"]` has
  // length 0 and `["validated",1]` length 1. Kind names match by exact case, and an empty array
  // counts as having no `kind`.
  check_value_rows<ModelFeedVerificationV1>({
      {R"({"kind":"validated","reason":1})", R"({"kind":"validated"})"},
      {R"({"note":"x","kind":"none"})", R"({"kind":"none"})"},
      {R"({"reason":"r","kind":"discarded"})", R"({"kind":"discarded","reason":"r"})"},
      {R"(["discarded","r"])", R"({"kind":"discarded","reason":"r"})"},
      {R"({"kind":"discarded"})", "error: missing field `reason`"},
      {R"({"kind":"discarded","reason":"r","note":1})", "error: unknown field `note`, expected `reason`"},
      {R"(["validated",1])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["discarded"])",
       "error: invalid length 0, expected struct variant ModelFeedVerificationV1::Discarded with 1 element"},
      {R"({"kind":"Validated"})", "error: unknown variant `Validated`, expected one of `validated`, `none`, `discarded`"},
      {R"({"kind":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {"[]", "error: missing field `kind`"},
      {R"("none")", "error: invalid type: string \"none\", expected internally tagged enum ModelFeedVerificationV1"},
  });
  // `result` is free text, as `whatever` shows. `reason` may be absent from an object but needs
  // its place in an array, so `[4,"ok"]` is refused where `[4,"whatever",null]` is read.
  check_value_rows<ModelFeedAttemptV1>({
      {R"({"result":"schema","at":4})", R"({"at":4,"result":"schema","reason":null})"},
      {R"([4,"whatever",null])", R"({"at":4,"result":"whatever","reason":null})"},
      {R"([4,"ok"])", "error: invalid length 2, expected struct ModelFeedAttemptV1 with 3 elements"},
      {R"({"at":4,"result":"ok","reason":false})", "error: invalid type: boolean `false`, expected a string"},
  });
  // Both languages are required, yet either may be empty. The output puts `en` first whatever the
  // input order, and text outside ASCII is written as it is, not as escapes.
  check_value_rows<ModelFeedTextV1>({
      {R"({"zh":"模型","en":"Model"})", R"({"en":"Model","zh":"模型"})"},
      {R"(["",""])", R"({"en":"","zh":""})"},
      {R"({"en":"e"})", "error: missing field `zh`"},
      {R"({"en":"e","zh":"z","fr":"f"})", "error: unknown field `fr`, expected `en` or `zh`"},
  });
}

// Null and false must stay apart in this request: `[false,null]` comes back as false and null, so
// a member that was not given is never written as a refusal or a consent. As in the other records
// an object may omit what an array has to hold.
TEST(ModelFeedSettingsRequest, WritesBothMembersWithNullForNone) {
  check_value_rows<ModelFeedSettingsRequestV1>({
      {"{}", R"({"retrieval_enabled":null,"acknowledge_disclosure":null})"},
      {R"({"acknowledge_disclosure":true})", R"({"retrieval_enabled":null,"acknowledge_disclosure":true})"},
      {R"([false,null])", R"({"retrieval_enabled":false,"acknowledge_disclosure":null})"},
      {"[true]", "error: invalid length 1, expected struct ModelFeedSettingsRequestV1 with 2 elements"},
      {"[true,null,false]", "error: invalid length 3, expected fewer elements in array"},
      {R"({"retrieval_enabled":"yes"})", "error: invalid type: string \"yes\", expected a boolean"},
      {R"({"enabled":true})", "error: unknown field `enabled`, expected `retrieval_enabled` or `acknowledge_disclosure`"},
      {"null", "error: invalid type: null, expected struct ModelFeedSettingsRequestV1"},
  });
}

TEST(ModelFeedStatus, StandinRepliesReadBackUnchanged) {
  // The four replies share one record type, so a change to the status record has to keep each of
  // these files readable.
  for (const char* name : {"GetModelFeedStatus.json", "RefreshModelFeed.json", "ApplyModelFeedSettings.json",
                           "ApplyModelFeedRemoval.json"}) {
    expect_fixture_round_trip<ModelFeedStatusV2>(name);
  }
}

}  // namespace
}  // namespace norvane_application_api::model_feed
