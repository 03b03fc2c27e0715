/*
 * The tests here read a complexity classifier and its mode from JSON, write them back, and check
 * the rules applied after reading. Service texts held in constants are spliced into larger JSON
 * texts, so one service can appear under several mode tags and in both input and expected output.
 * Tables pair each input with either the rewritten JSON or an "error: " string, which lets one
 * comparison cover success and failure. Reading and validating are separate steps: a revision of 0
 * or a list of 65 keywords is read without complaint and refused only by validate().
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;

// This text has no schema member, which is why the same service placed under the
// decision_service_v2 tag fails with a missing `schema` error. Its id and revision come back as
// the identity ("judge", 1).
const std::string classifier_custom_v1 =
    R"({"id":"judge","revision":1,"name":"Judge","connection":{"kind":"custom","endpoint":"https://judge.example/v1",)"
    R"("timeout_ms":5000,"auth_header":null}})";
// The connection kind is what matters here: id and revision equal those of the custom service
// above, yet the mode built from this text reports no extension identity.
const std::string classifier_kestrion_v1 =
    R"({"id":"judge","revision":1,"name":"Judge","connection":{"kind":"kestrion","provider":"p","model":"m",)"
    R"("endpoint":"https://judge.example/v1","timeout_ms":5000,)"
    R"("auth_header":{"name":"authorization","value_secret_ref":"secret/judge"}}})";
// Id and revision differ from the v1 text, so an identity of ("ext", 4) can only have come from
// this service. The identity test also searches this text for "revision":4 and needs that exact
// spelling.
const std::string classifier_custom_v2 =
    R"({"schema":"norvane.decision-service/v2","id":"ext","revision":4,"name":"Ext","connection":)"
    R"({"kind":"custom","endpoint":"https://judge.example/v1","timeout_ms":5000,"auth_header":null}})";
// The digest is built as "ab" repeated 32 times, giving 64 hexadecimal digits after the prefix.
// Like the kestrion connection, a native one is valid but yields no identity.
const std::string classifier_native_v2 =
    R"({"schema":"norvane.decision-service/v2","id":"ext","revision":4,"name":"Ext","connection":)"
    R"({"kind":"native","provider":"Corvatel","wire_protocol":"kestrion","model":"judge-model",)"
    R"("endpoint":"https://judge.example/v1/kestrion","timeout_ms":5000,"authentication":{"kind":"shared_source",)"
    R"("source_id":"source-1","source_lineage_digest":"sha256:)" +
    testing::repeated("ab", 32) + R"("}}})";
const std::string classifier_custom_v3 =
    R"({"schema":"norvane.decision-service/v3","id":"judge","revision":1,"name":"Judge","connection":)"
    R"({"kind":"custom","endpoint":"https://judge.example/v1","timeout_ms":5000,"auth_header":null}})";

// A failed read is recorded with the input and the reader's message, but EXPECT does not stop the
// test, so a default mode is returned to let the caller go on. The error is fetched only on
// failure, since a successful result has none to give.
ComplexityClassifierModeV1 classifier_mode(std::string_view text) {
  auto mode = codec::from_value<ComplexityClassifierModeV1>(testing::parsed(text));
  EXPECT_TRUE(mode) << text << ": " << (mode ? "" : mode.error().message);
  return mode ? *mode : ComplexityClassifierModeV1{};
}

// The result is the mode's JSON in its written form or "error: " followed by the message, so
// callers can compare a single string.
std::string classifier_written(std::string_view text) {
  return testing::from_value_written<ComplexityClassifierModeV1>(text);
}

TEST(ComplexityClassifierMode, Forms) {
  const std::string service_v1 = R"({"kind":"decision_service","service":)" + classifier_custom_v1 + "}";
  const std::string service_v3 = R"({"kind":"decision_service_v3","service":)" + classifier_custom_v3 + "}";
  // The forms differ in strictness. As an object, local_rules ignores extra members, while the
  // service kinds refuse unknown ones. As an array, extra elements are refused even for
  // local_rules, and the tag is left out of the count: ["local_rules",1] is reported as length 1.
  // The tag may come after the service, but its spelling is case-sensitive and it must sit inside
  // an object or array, so a bare string is refused.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"kind":"local_rules","service":1})", R"({"kind":"local_rules"})"},
      {R"({"other":[],"kind":"local_rules"})", R"({"kind":"local_rules"})"},
      {R"(["local_rules"])", R"({"kind":"local_rules"})"},
      {R"(["local_rules",1])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"({"service":)" + classifier_custom_v1 + R"(,"kind":"decision_service"})", service_v1},
      {R"(["decision_service_v3",)" + classifier_custom_v3 + "]", service_v3},
      {R"(["decision_service_v3"])",
       "error: invalid length 0, expected struct variant ComplexityClassifierModeV1::DecisionServiceV3 with "
       "1 element"},
      {R"({"kind":"decision_service","service":)" + classifier_custom_v1 + R"(,"note":1})",
       "error: unknown field `note`, expected `service`"},
      {R"({"kind":"decision_service"})", "error: missing field `service`"},
      {R"({"service":)" + classifier_custom_v1 + "}", "error: missing field `kind`"},
      {R"({"kind":"Local_rules"})",
       "error: unknown variant `Local_rules`, expected one of `local_rules`, `decision_service`, "
       "`decision_service_v2`, `decision_service_v3`"},
      {R"({"kind":"decision_service_v2","service":)" + classifier_custom_v1 + "}",
       "error: missing field `schema`"},
      {R"("local_rules")",
       "error: invalid type: string \"local_rules\", expected internally tagged enum "
       "ComplexityClassifierModeV1"},
      {"null", "error: invalid type: null, expected internally tagged enum ComplexityClassifierModeV1"},
  };
  for (const auto& [input, expected] : rows) EXPECT_EQ(classifier_written(input), expected) << input;
  // Repeated members are checked through the text reader rather than the value reader used for the
  // table. The tag is refused when it appears twice, even with the same value both times.
  EXPECT_EQ(
      testing::from_text_written<ComplexityClassifierModeV1>(
          R"({"kind":"decision_service","kind":"decision_service","service":)" + classifier_custom_v1 + "}"),
      "error: duplicate field `kind`");
  // The two services are identical, so the refusal comes from the repetition itself and not from
  // conflicting contents.
  EXPECT_EQ(testing::from_text_written<ComplexityClassifierModeV1>(
                R"({"kind":"decision_service","service":)" + classifier_custom_v1 + R"(,"service":)" +
                classifier_custom_v1 + "}"),
            "error: duplicate field `service`");
}

TEST(ComplexityClassifierMode, ValidateIdentityAndCopies) {
  struct ModeCase {
    std::string text;
    bool valid;
    // Holds the expected id and revision, or nothing where the mode should report no identity.
    std::optional<std::pair<std::string, std::uint64_t>> identity;
  };
  std::string zero_revision = classifier_custom_v2;
  // The searched text "revision":4 is 12 characters long, quotes included, and its replacement has
  // the same length. If the constant's spelling changed, find would return npos and replace would
  // throw.
  zero_revision.replace(zero_revision.find(R"("revision":4)"), 12, R"("revision":0)");
  // Later checks pick entries 1, 3 and 6 by position, so new cases belong at the end. Only custom
  // connections give an identity. The entry with revision 0 is invalid and still reports ("ext",
  // 0), which shows that extension_identity() does not depend on validate().
  const std::vector<ModeCase> cases = {
      {R"({"kind":"local_rules"})", true, std::nullopt},
      {R"({"kind":"decision_service","service":)" + classifier_custom_v1 + "}", true,
       std::pair<std::string, std::uint64_t>("judge", 1)},
      {R"({"kind":"decision_service","service":)" + classifier_kestrion_v1 + "}", true, std::nullopt},
      {R"({"kind":"decision_service_v2","service":)" + classifier_custom_v2 + "}", true,
       std::pair<std::string, std::uint64_t>("ext", 4)},
      {R"({"kind":"decision_service_v2","service":)" + classifier_native_v2 + "}", true, std::nullopt},
      {R"({"kind":"decision_service_v2","service":)" + zero_revision + "}", false,
       std::pair<std::string, std::uint64_t>("ext", 0)},
      {R"({"kind":"decision_service_v3","service":)" + classifier_custom_v3 + "}", true,
       std::pair<std::string, std::uint64_t>("judge", 1)},
  };
  for (const auto& mode_case : cases) {
    const ComplexityClassifierModeV1 mode = classifier_mode(mode_case.text);
    EXPECT_EQ(mode.validate(), mode_case.valid) << mode_case.text;
    EXPECT_EQ(mode.extension_identity(), mode_case.identity) << mode_case.text;
  }

  // A copy owns its own service: changing it leaves the original as it was.
  const ComplexityClassifierModeV1 original = classifier_mode(cases[3].text);
  ComplexityClassifierModeV1 copy = original;
  // The two modes hold separate services, so equality has to look at the contents and not at where
  // they are stored.
  EXPECT_EQ(copy, original);
  // Entry 3 is a v2 service, which this std::get relies on; for another alternative it would
  // throw.
  std::get<ServiceClassifier<DecisionServiceV2>>(copy).service->name = "Other";
  EXPECT_NE(copy, original);
  EXPECT_EQ(std::get<ServiceClassifier<DecisionServiceV2>>(original).service->name, "Ext");

  // The same service under two versions' tags never compares equal; v3 services differing only in their
  // context do not either.
  EXPECT_NE(classifier_mode(cases[1].text), classifier_mode(R"({"kind":"local_rules"})"));
  ComplexityClassifierModeV1 with_context = classifier_mode(cases[6].text);
  // The text read above has no context member. Setting even a default configuration is enough to
  // make the two modes differ, so presence counts as well as content.
  std::get<ServiceClassifier<DecisionServiceV3>>(with_context).service->context =
      DecisionContextConfigurationV1{};
  EXPECT_NE(with_context, classifier_mode(cases[6].text));
}

// Yields "keyword 0", "keyword 1" and so on. No two are equal in lower case and each is valid
// alone, so the count is the only rule a long list can break.
std::vector<std::string> numbered_keywords(std::size_t count) {
  std::vector<std::string> keywords;
  for (std::size_t i = 0; i < count; ++i) keywords.push_back("keyword " + std::to_string(i));
  return keywords;
}

TEST(ComplexityClassifier, Validate) {
  struct KeywordCase {
    std::string_view label;
    std::vector<std::string> keywords;
    bool valid;
  };
  // Up to 64 keywords are allowed, each of 1 to 64 characters, counted as code points and not
  // bytes: 64 emoji take 256 bytes in UTF-8 and still pass. Edge whitespace is refused, the
  // no-break space included, and so is a tab inside, though an inner space is fine. Duplicates are
  // found after lower-casing. That is not case folding: the Kelvin sign lowers to k and clashes
  // with it, while sharp s is already lower case and stays distinct from "ss".
  const std::vector<KeywordCase> cases = {
      {"none", {}, true},
      {"64 distinct", numbered_keywords(64), true},
      {"65 distinct", numbered_keywords(65), false},
      {"letter case only", {"Fix", "fix"}, false},
      {"prefix of a longer keyword", {"fix", "fix it"}, true},
      {"inner space", {"two words"}, true},
      {"empty", {""}, false},
      {"leading space", {" fix"}, false},
      {"trailing no-break space", {"fix\u00a0"}, false},
      {"tab inside", {"fix\tit"}, false},
      {"64 letters", {testing::repeated("a", 64)}, true},
      {"65 letters", {testing::repeated("a", 65)}, false},
      {"64 CJK characters", {testing::repeated("\u6f22", 64)}, true},
      {"65 CJK characters", {testing::repeated("\u6f22", 65)}, false},
      {"64 emoji", {testing::repeated("\U0001F600", 64)}, true},
      {"65 emoji", {testing::repeated("\U0001F600", 65)}, false},
      // The full mapping: the capital sigma ending a word lowers to the final sigma.
      {"final sigma and its capital", {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"}, false},
      {"medial sigma is another letter", {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c3"}, true},
      // The capital I with dot above lowers to two characters: i and the combining dot.
      {"dotted capital I", {"\u0130", "i\u0307"}, false},
      {"dotted capital I and plain i", {"\u0130", "i"}, true},
      {"sharp s has no lower-case pair", {"\u00df", "ss"}, true},
      {"Kelvin sign", {"\u212a", "k"}, false},
  };
  for (const auto& keyword_case : cases) {
    // Revision and mode are valid in each round, so the verdict rests on the keywords alone.
    ComplexityClassifierV1 classifier{std::string(complexity_classifier_revision), LocalRulesClassifier{},
                                      keyword_case.keywords};
    EXPECT_EQ(classifier.validate(), keyword_case.valid) << keyword_case.label;
  }

  // The revision must match exactly; another letter case, a leading space or a different version
  // number is enough to refuse it.
  const std::vector<std::pair<std::string_view, bool>> revisions = {{"norvane-complexity-v1", true},
                                                                    {"Norvane-complexity-v1", false},
                                                                    {"norvane-complexity-v2", false},
                                                                    {" norvane-complexity-v1", false},
                                                                    {"", false}};
  for (const auto& [revision, valid] : revisions) {
    ComplexityClassifierV1 classifier{std::string(revision), LocalRulesClassifier{}, {"fix"}};
    EXPECT_EQ(classifier.validate(), valid) << revision;
  }

  // The replacement works on a temporary copy, so the shared constant keeps revision 1 for other
  // tests. The offset found in the constant also fits the copy because the texts are equal.
  // Revision string and empty keyword list are both acceptable, which leaves the nested service as
  // the sole cause: the classifier's validate() reaches into its mode.
  ComplexityClassifierV1 bad_service{
      std::string(complexity_classifier_revision),
      classifier_mode(R"({"kind":"decision_service","service":)" +
                      std::string(classifier_custom_v1)
                          .replace(classifier_custom_v1.find(R"("revision":1)"), 12, R"("revision":0)") +
                      "}"),
      {}};
  EXPECT_FALSE(bad_service.validate());
}

TEST(ComplexityClassifier, Forms) {
  // Builds ["k0","k1",...,"k64"], one entry more than validate() accepts, to show that the reader
  // does not apply that limit.
  const std::string keywords65 = [] {
    std::string list = "[";
    // The comma goes in front of each entry but the first, so none is left trailing at the end.
    for (std::size_t i = 0; i < 65; ++i) list += (i ? ",\"k" : "\"k") + std::to_string(i) + "\"";
    return list + "]";
  }();
  // Only user_keywords may be left out, in the object form or as the last array element, and it is
  // then written as []. An explicit null is not the same as leaving it out and is refused. Output
  // follows a fixed member order whatever the input order, and an unknown revision such as "x" is
  // read unchanged because only validate() judges it.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"revision":"norvane-complexity-v1","mode":{"kind":"local_rules"}})",
       R"({"revision":"norvane-complexity-v1","mode":{"kind":"local_rules"},"user_keywords":[]})"},
      {R"({"user_keywords":["Fix"],"mode":["local_rules"],"revision":"x"})",
       R"({"revision":"x","mode":{"kind":"local_rules"},"user_keywords":["Fix"]})"},
      {R"(["norvane-complexity-v1",{"kind":"local_rules"}])",
       R"({"revision":"norvane-complexity-v1","mode":{"kind":"local_rules"},"user_keywords":[]})"},
      {R"(["r",{"kind":"local_rules"},["a","b"]])",
       R"({"revision":"r","mode":{"kind":"local_rules"},"user_keywords":["a","b"]})"},
      {R"(["r",{"kind":"local_rules"},)" + keywords65 + "]",
       R"({"revision":"r","mode":{"kind":"local_rules"},"user_keywords":)" + keywords65 + "}"},
      {R"(["r"])", "error: invalid length 1, expected struct ComplexityClassifierV1 with 3 elements"},
      {R"(["r",{"kind":"local_rules"},[],1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"mode":{"kind":"local_rules"}})", "error: missing field `revision`"},
      {R"({"revision":"r"})", "error: missing field `mode`"},
      {R"({"revision":"r","mode":{"kind":"local_rules"},"user_keywords":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"revision":"r","mode":{"kind":"local_rules"},"keywords":[]})",
       "error: unknown field `keywords`, expected one of `revision`, `mode`, `user_keywords`"},
      {R"("r")", "error: invalid type: string \"r\", expected struct ComplexityClassifierV1"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<ComplexityClassifierV1>(input), expected) << input;
  }
  EXPECT_EQ(testing::from_text_written<ComplexityClassifierV1>(
                R"({"revision":"r","revision":"r","mode":{"kind":"local_rules"}})"),
            "error: duplicate field `revision`");
}

}  // namespace
}  // namespace norvane_domain::routing
