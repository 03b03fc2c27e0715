/*
 * Checks how model announcements and the availability reply are read and written. Most rows pair
 * an input text with the text written back or with an error message, and small helpers build the
 * reply around a single model so that a row shows just the part that varies. Objects and arrays
 * are both accepted as input, while the written form is an object with a fixed member order.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/model_feed/availability.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::model_feed {
namespace {

using namespace test_support;

// Serves as an input and as the expected output, so it has to stay in writer order.
constexpr std::string_view announcement_written =
    R"({"id":"a","kind":"launch","model_configuration_id":"m","headline":{"en":"H","zh":"标"},)"
    R"("note":{"en":"","zh":""},"links":[],"included_on":"soon"})";

TEST(ModelAnnouncement, ReadsSevenMembersInEitherForm) {
  // The array form takes exactly seven elements, and the two texts inside `headline` and `note`
  // are read as `en`, then `zh`. `included_on` is plain text: "soon" is accepted. A wrong type is
  // reported when it is met, so `{"id":"a","kind":1}` complains about the integer and not about
  // the five members that are absent.
  check_value_rows<ModelAnnouncementV1>({
      {announcement_written, announcement_written},
      {R"({"included_on":"soon","links":[],"note":["",""],"headline":{"zh":"标","en":"H"},)"
       R"("model_configuration_id":"m","kind":"launch","id":"a"})",
       announcement_written},
      {R"(["a","launch","m",["H","标"],["",""],[],"soon"])", announcement_written},
      {R"(["a","launch","m",["H","标"],["",""],[],"soon",1])", "error: invalid length 8, expected fewer elements in array"},
      {R"(["a","launch","m",["H","标"],["",""],[]])",
       "error: invalid length 6, expected struct ModelAnnouncementV1 with 7 elements"},
      {R"({"id":"a","kind":"k","model_configuration_id":"m","headline":["",""],"note":["",""],"links":[]})",
       "error: missing field `included_on`"},
      {R"({"id":"a","kind":"k","model_configuration_id":"m","headline":["",""],"note":["",""],"links":null,)"
       R"("included_on":"d"})",
       "error: invalid type: null, expected a sequence"},
      {R"({"id":"a","kind":1})", "error: invalid type: integer `1`, expected a string"},
  });
}

// One model whose members after `display_name` vary.
std::string model_text(std::string_view rest) {
  // `rest` is pasted in as raw member text without a leading comma; the closing brackets here end
  // the model, the list and the reply.
  return R"({"featured":[],"models":[{"model_configuration_id":"m","display_name":"M",)" + std::string(rest) + "}]}";
}

// Arguments are JSON values, so a string has to bring its own quotes, as `"rolling-alias"` does
// below. The null defaults reflect that `facts` and `identity_stability` are written even when the
// input leaves them out.
std::string model_written(std::string_view origin, std::string_view availability, std::string_view facts = "null",
                          std::string_view identity = "null") {
  // The binding ids and the reference count repeat the ones in with_tags and must change together
  // with them. The list b2, b1, b2 shows that neither order nor duplicates are altered.
  return R"({"featured":[],"models":[{"model_configuration_id":"m","display_name":"M","origin":)" +
         std::string(origin) + R"(,"identity_stability":)" + std::string(identity) + R"(,"availability":)" +
         std::string(availability) + R"(,"binding_ids":["b2","b1","b2"],"published_plan_references":0,"facts":)" +
         std::string(facts) + "}]}";
}

// Unlike in model_written, `facts` is a tail of members that starts with a comma, not a value. It
// can therefore carry `identity_stability` as well, or be empty to leave both out.
std::string with_tags(std::string_view origin, std::string_view availability, std::string_view facts = "") {
  return model_text(R"("origin":)" + std::string(origin) + R"(,"availability":)" + std::string(availability) +
                    R"(,"binding_ids":["b2","b1","b2"],"published_plan_references":0)" + std::string(facts));
}

TEST(ModelAvailability, WritesEveryMemberAndTagsWithTheirKindFirst) {
  const std::string published = R"({"kind":"published"})";
  const std::string executable = R"({"kind":"executable"})";
  // A tagged value can be an object with `kind` at any place, or an array with the kind first:
  // `["feed",7,"not a date"]` becomes sequence 7 and that `as_of`, with no check that it is a
  // date. Kinds without members of their own drop extra object members, so `count` beside
  // `executable` and `levels` beside `budget` vanish. The context size 18446744073709551615 is the
  // largest u64 and must survive exactly, which a detour through a double would not allow.
  check_value_rows<ModelAvailabilityResultV2>({
      {R"({"featured":[],"models":[]})", R"({"featured":[],"models":[]})"},
      {"[[],[]]", R"({"featured":[],"models":[]})"},
      {with_tags(published, executable), model_written(published, executable)},
      {with_tags(published, R"({"kind":"executable","count":3})"), model_written(published, executable)},
      {with_tags(R"(["feed",7,"not a date"])", R"({"count":2,"kind":"used_by_published_plans"})"),
       model_written(R"({"kind":"feed","sequence":7,"as_of":"not a date"})",
                     R"({"kind":"used_by_published_plans","count":2})")},
      {with_tags(R"({"kind":"embedded","client_version":"4.2"})", R"(["needs_newer_client","5.0"])"),
       model_written(R"({"kind":"embedded","client_version":"4.2"})",
                     R"({"kind":"needs_newer_client","version":"5.0"})")},
      {with_tags(published, R"({"kind":"descriptive_only"})",
                 R"(,"facts":{"publisher_id":"p","context_tokens":18446744073709551615,"tool":true,"vision":false})"),
       model_written(published, R"({"kind":"descriptive_only"})",
                     R"({"publisher_id":"p","context_tokens":18446744073709551615,"tool":true,"vision":false,)"
                     R"("reasoning":null})")},
      {with_tags(published, R"(["needs_connection"])",
                 R"(,"facts":["p",0,false,true,{"kind":"profiles","profiles":[]}],"identity_stability":"rolling-alias")"),
       model_written(published, R"({"kind":"needs_connection"})",
                     R"({"publisher_id":"p","context_tokens":0,"tool":false,"vision":true,)"
                     R"("reasoning":{"kind":"profiles","profiles":[]}})",
                     R"("rolling-alias")")},
      {with_tags(published, executable, R"(,"facts":{"publisher_id":"p","context_tokens":1,"tool":true,)"
                                        R"("vision":true,"reasoning":{"kind":"budget","levels":[1]}})"),
       model_written(published, executable,
                     R"({"publisher_id":"p","context_tokens":1,"tool":true,"vision":true,"reasoning":{"kind":"budget"}})")},
  });
}

TEST(ModelAvailability, RefusesTheWholeReplyOnOneBadValue) {
  const std::string published = R"({"kind":"published"})";
  const std::string executable = R"({"kind":"executable"})";
  // Lengths in tagged arrays are counted after the tag: `["feed",7]` is reported as length 1 where
  // 2 are expected, and `["needs_newer_client"]` as length 0. `["published",1]` is refused
  // although the object form would ignore an extra member. Kinds with members are strict in both
  // forms, so `count` beside `version` is an unknown field. A model given as an array needs all
  // eight elements, with null for absent facts, while the object form may omit `facts` and
  // `identity_stability`. A whole number written as `2.0` is still no u64.
  check_value_rows<ModelAvailabilityResultV2>({
      {with_tags(published, executable, R"(,"facts":{})"), "error: missing field `publisher_id`"},
      {with_tags(published, executable, R"(,"facts":{"publisher_id":"p","context_tokens":1,"tool":true,)"
                                        R"("vision":true,"reasoning":{"kind":"profiles"}})"),
       "error: missing field `profiles`"},
      {with_tags(published, R"({"kind":"needs_newer_client","version":"5","count":1})"),
       "error: unknown field `count`, expected `version`"},
      {with_tags(published, R"({"kind":"used_by_published_plans"})"), "error: missing field `count`"},
      {with_tags(published, R"({"kind":"used_by_published_plans","count":2.0})"),
       "error: invalid type: floating point `2.0`, expected u64"},
      {with_tags(R"(["published",1])", executable), "error: invalid length 1, expected 0 elements in sequence"},
      {with_tags(R"(["feed",7])", executable),
       "error: invalid length 1, expected struct variant ModelFactOriginV2::Feed with 2 elements"},
      {with_tags("[]", executable), "error: missing field `kind`"},
      {with_tags(R"({"kind":1})", executable), "error: invalid type: integer `1`, expected variant identifier"},
      {with_tags(R"("feed")", executable),
       "error: invalid type: string \"feed\", expected internally tagged enum ModelFactOriginV2"},
      {with_tags(R"({"kind":"Feed"})", executable),
       "error: unknown variant `Feed`, expected one of `embedded`, `feed`, `published`"},
      {with_tags(published, R"({"kind":"ready"})"),
       "error: unknown variant `ready`, expected one of `executable`, `needs_connection`, `descriptive_only`, "
       "`needs_newer_client`, `used_by_published_plans`"},
      {with_tags(published, R"(["needs_newer_client"])"),
       "error: invalid length 0, expected struct variant ModelAvailabilityV2::NeedsNewerClient with 1 element"},
      {with_tags(published, executable, R"(,"facts":["p",1,true,true,["profiles"]])"),
       "error: invalid length 0, expected struct variant AvailableModelReasoningV1::Profiles with 1 element"},
      {with_tags(published, executable, R"(,"facts":["p",1,true,true,"toggle"])"),
       "error: invalid type: string \"toggle\", expected internally tagged enum AvailableModelReasoningV1"},
      {model_text(R"("origin":{"kind":"published"},"availability":{"kind":"executable"},"binding_ids":null,)"
                  R"("published_plan_references":0)"),
       "error: invalid type: null, expected a sequence"},
      {model_text(R"("origin":{"kind":"published"},"availability":{"kind":"executable"},"binding_ids":[])"),
       "error: missing field `published_plan_references`"},
      {R"({"featured":[],"models":[["m","M",["published"],null,["executable"],[],-1,null]]})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"featured":[],"models":[["m","M",["published"],null,["executable"],[],1]]})",
       "error: invalid length 7, expected struct AvailableModelV2 with 8 elements"},
      {R"({"featured":[],"models":[["m","M",["published"],null,["executable"],[],1,null,1]]})",
       "error: invalid length 9, expected fewer elements in array"},
      {R"({"featured":[{"id":"a"}],"models":[]})", "error: missing field `kind`"},
      {R"({"models":[]})", "error: missing field `featured`"},
      {R"({"featured":[]})", "error: missing field `models`"},
  });
}

TEST(ModelAvailability, StandinReplyReadsBackUnchanged) {
  // The tables above use cut-down texts; this one takes a stored reply of the same type through
  // reading and writing.
  expect_fixture_round_trip<ModelAvailabilityResultV2>("GetModelAvailability.json");
}

}  // namespace
}  // namespace norvane_application_api::model_feed
