/*
 * These tests cover three records of decision context: a policy, its metadata, and a resolved
 * context that carries a digest of its own content. The policy and metadata are checked through
 * tables of JSON input and rewritten output or error. The resolved context starts from one fixed
 * valid example, which tests copy, change and, where needed, seal again so that the stored digest
 * matches the new content. Sealing has to come after the last change, since validate() refuses a
 * context whose digest no longer fits.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <cctype>
#include <functional>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/decision_context.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;
using testing::check_buffered_rows;
using testing::check_value_rows;

using norvane_domain::testing::repeated;

TEST(DecisionContextPolicy, Rows) {
  // An absent window and a null one both read as unset and are dropped on writing, while 0 is
  // kept. Windows stop at the u32 limit: 4294967295 is read and one more is refused. An enum value
  // may also be a map with exactly one key, such as {"custom":null}. In arrays the two windows may
  // be null. An array that ends early passes over these optional places and fails at the fourth,
  // so ["custom"] is reported as length 3 and not 1.
  const std::initializer_list<testing::Row> rows = {
      {R"({"mode":"automatic","corvatel_long_context":"automatic"})",
       R"({"mode":"automatic","corvatel_long_context":"automatic"})"},
      {R"({"corvatel_long_context":"disabled","mode":"automatic"})",
       R"({"mode":"automatic","corvatel_long_context":"disabled"})"},
      {R"({"mode":"custom","window_tokens":null,"corvatel_long_context":"disabled"})",
       R"({"mode":"custom","corvatel_long_context":"disabled"})"},
      {R"({"mode":"custom","window_tokens":0,"corvatel_long_context":"disabled"})",
       R"({"mode":"custom","window_tokens":0,"corvatel_long_context":"disabled"})"},
      {R"({"mode":"custom","per_question_tokens":8,"window_tokens":4294967295,"corvatel_long_context":"disabled"})",
       R"({"mode":"custom","window_tokens":4294967295,"per_question_tokens":8,"corvatel_long_context":"disabled"})"},
      {R"({"mode":"custom","window_tokens":4294967296,"corvatel_long_context":"disabled"})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"mode":"custom","window_tokens":-1,"corvatel_long_context":"disabled"})",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"mode":"custom","window_tokens":1.5,"corvatel_long_context":"disabled"})",
       "error: invalid type: floating point `1.5`, expected u32"},
      {R"({"mode":"Custom","corvatel_long_context":"disabled"})",
       "error: unknown variant `Custom`, expected `automatic` or `custom`"},
      {R"({"mode":"custom","corvatel_long_context":"on"})",
       "error: unknown variant `on`, expected `automatic` or `disabled`"},
      {R"({"mode":{"custom":null},"corvatel_long_context":"disabled"})",
       R"({"mode":"custom","corvatel_long_context":"disabled"})"},
      {R"({"mode":{"custom":null,"automatic":null},"corvatel_long_context":"disabled"})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"mode":{},"corvatel_long_context":"disabled"})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"mode":1,"corvatel_long_context":"disabled"})",
       "error: invalid type: integer `1`, expected string or map"},
      {R"(["custom",1000,null,"automatic"])", R"({"mode":"custom","window_tokens":1000,"corvatel_long_context":"automatic"})"},
      {R"([])", "error: invalid length 0, expected struct DecisionContextPolicyV1 with 4 elements"},
      {R"(["custom"])", "error: invalid length 3, expected struct DecisionContextPolicyV1 with 4 elements"},
      {R"(["custom",1000])", "error: invalid length 3, expected struct DecisionContextPolicyV1 with 4 elements"},
      {R"(["custom",1,2,"automatic",5])", "error: invalid length 5, expected fewer elements in array"},
      {"{}", "error: missing field `mode`"},
      {R"({"mode":"custom"})", "error: missing field `corvatel_long_context`"},
      {R"({"mode":"custom","window":1,"corvatel_long_context":"disabled"})",
       "error: unknown field `window`, expected one of `mode`, `window_tokens`, `per_question_tokens`, "
       "`corvatel_long_context`"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionContextPolicyV1"},
  };
  check_value_rows<DecisionContextPolicyV1>(rows);
  // The repeated mode has the same value twice and is still refused.
  EXPECT_EQ(testing::from_text_written<DecisionContextPolicyV1>(
                R"({"mode":"custom","mode":"custom","corvatel_long_context":"disabled"})"),
            "error: duplicate field `mode`");
}

TEST(DecisionContextPolicy, Equality) {
  auto object = codec::from_value<DecisionContextPolicyV1>(
      testing::parsed(R"({"mode":"custom","window_tokens":1000,"corvatel_long_context":"automatic"})"));
  // Here per_question_tokens is an explicit null, where the object above leaves it out; the two
  // must give equal policies.
  auto array = codec::from_value<DecisionContextPolicyV1>(testing::parsed(R"(["custom",1000,null,"automatic"])"));
  // Both results are dereferenced next, so a failed read has to end the test here.
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  DecisionContextPolicyV1 zero = *object;
  // A window of 0 is a value of its own and must not compare equal to an unset one.
  zero.per_question_tokens = 0;
  EXPECT_NE(zero, *object);
}

TEST(DecisionContextMetadata, Rows) {
  // All six members are required, though note may be an empty string. Evidence references keep
  // their input order, here e2 before e1, which matters because the digest of a resolved context
  // depends on it. The basis accepts a string or a map with one key, like the policy's enums, and
  // its spelling is case-sensitive.
  check_value_rows<DecisionContextMetadataV1>({
      {R"({"binding_key":"b","interface_key":"i","constraint_key":"c","basis":"documented","evidence_refs":[],"note":""})",
       R"({"binding_key":"b","interface_key":"i","constraint_key":"c","basis":"documented","evidence_refs":[],"note":""})"},
      {R"(["b","i","c",{"inferred":null},["e2","e1"],"n"])",
       R"({"binding_key":"b","interface_key":"i","constraint_key":"c","basis":"inferred","evidence_refs":["e2","e1"],"note":"n"})"},
      {R"(["b","i","c","inferred",[]])", "error: invalid length 5, expected struct DecisionContextMetadataV1 with 6 elements"},
      {R"(["b","i","c","inferred",[],"n",1])", "error: invalid length 7, expected fewer elements in array"},
      {R"({"binding_key":"b","interface_key":"i","constraint_key":"c","basis":"documented","evidence_refs":[]})",
       "error: missing field `note`"},
      {R"({"interface_key":"i","constraint_key":"c","basis":"documented","evidence_refs":[]})",
       "error: missing field `binding_key`"},
      {R"({"note":null})", "error: invalid type: null, expected a string"},
      {R"({"evidence_refs":[1]})", "error: invalid type: integer `1`, expected a string"},
      {R"({"evidence_refs":"e"})", "error: invalid type: string \"e\", expected a sequence"},
      {R"({"Basis":"documented"})",
       "error: unknown field `Basis`, expected one of `binding_key`, `interface_key`, `constraint_key`, `basis`, "
       "`evidence_refs`, `note`"},
      {R"({"basis":"Documented"})",
       "error: unknown variant `Documented`, expected one of `documented`, `inferred`, `maintainer_policy`"},
      {R"({"basis":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"basis":{"inferred":null,"documented":null}})", "error: invalid value: map, expected map with a single key"},
      {R"({"basis":0})", "error: invalid type: integer `0`, expected string or map"},
      {"null", "error: invalid type: null, expected struct DecisionContextMetadataV1"},
  });
}

// Part of the content behind the known digest and of the expected JSON below, so changing it means
// updating the digest literals too.
constexpr std::string_view catalog_digest = "sha256:abababababababababababababababababababababababababababababababab";

// Works on its own copy and returns it with a matching digest. The digest does not cover the
// context_digest field, which is why a context can be sealed again after a change and still
// validate. The calculated result is dereferenced without a check, so the context must be one for
// which a digest can be calculated.
ResolvedDecisionContextV1 sealed(ResolvedDecisionContextV1 context) {
  context.context_digest = *context.calculate_digest();
  return context;
}

// The valid starting point for the tests below. It has no metadata and the header flag is off.
// Each value set here enters the digest pinned in the tests, so a change to one of them changes
// that literal. Sealing comes last, after all fields are filled.
ResolvedDecisionContextV1 fallback_context() {
  ResolvedDecisionContextV1 context;
  context.request_window_tokens = 32768;
  context.per_question_window_tokens = 8192;
  context.request_source = DecisionContextSourceV1::fallback;
  context.per_question_source = DecisionContextSourceV1::fallback;
  context.catalog_revision = 7;
  context.catalog_digest = change::CanonicalDigest::from_unchecked_text(std::string(catalog_digest));
  context.accounting_algorithm = "escaped-utf8-v1";
  context.reserve_policy = "five-percent-min-1024-v1";
  return sealed(context);
}

// Valid metadata with an empty note, which is allowed. Two evidence references are given so that a
// test can swap them and another can clear them.
DecisionContextMetadataV1 metadata() {
  return {.binding_key = "b", .interface_key = "i", .constraint_key = "c",
          .basis = DecisionContextBasisV1::maintainer_policy, .evidence_refs = {"e1", "e2"}, .note = ""};
}

TEST(ResolvedDecisionContext, KnownDigest) {
  const ResolvedDecisionContextV1 context = fallback_context();
  // Pins the digest to a literal. The other tests compare digests calculated by the same code, so
  // they would not notice a change in how the content is turned into bytes; this one would.
  EXPECT_EQ(context.context_digest.text(),
            "sha256:09af6656ff4974a40f354d1bb69b60a7411460386af0fdf22dea6f00473a2053");
  EXPECT_TRUE(context.validate());

  ResolvedDecisionContextV1 upper = context;
  std::string text = context.context_digest.text();
  // Starts at 7 to leave the "sha256:" prefix alone, so only the hexadecimal letters change. The
  // digest still names the same number, but validate() accepts only the lower-case spelling.
  for (std::size_t i = 7; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(text[i]));
  upper.context_digest = change::CanonicalDigest::from_unchecked_text(text);
  EXPECT_FALSE(upper.validate());
}

TEST(ResolvedDecisionContext, Validate) {
  using Change = std::function<void(ResolvedDecisionContextV1&)>;
  // Each change is applied to a fresh fallback context. With reseal set, the digest is made to fit
  // again and the verdict comes from the field rules. Without it, the fields stay acceptable and
  // the stale digest is what must be noticed.
  struct Case {
    const char* name;
    Change change;
    bool reseal;
    bool valid;
  };
  const auto source = [](DecisionContextSourceV1 request, DecisionContextSourceV1 per_question) {
    // Captures by value because the returned function runs after the two parameters are gone.
    return [=](ResolvedDecisionContextV1& c) {
      c.request_source = request;
      c.per_question_source = per_question;
    };
  };
  using S = DecisionContextSourceV1;
  // The per-question window may equal the request window but not exceed it, and neither may be 0.
  // The accounting and reserve names must match exactly, version included. For the catalogue
  // digest, the digest of empty content is refused while a text like "x" passes, so its format is
  // not checked here. The note is limited to 2048 bytes, not characters: 683 euro signs at 3 bytes
  // each make 2049 and are refused.
  const Case cases[] = {
      {"request 0", [](auto& c) { c.request_window_tokens = 0; }, true, false},
      {"per-question 0", [](auto& c) { c.per_question_window_tokens = 0; }, true, false},
      {"equal windows", [](auto& c) { c.request_window_tokens = c.per_question_window_tokens = 4096; }, true, true},
      {"per-question above request",
       [](auto& c) {
         c.request_window_tokens = 4096;
         // One above the request window of 4096, the smallest excess that breaks the rule.
         c.per_question_window_tokens = 4097;
       },
       true, false},
      {"accounting capital", [](auto& c) { c.accounting_algorithm = "Escaped-utf8-v1"; }, true, false},
      {"accounting blank", [](auto& c) { c.accounting_algorithm = "escaped-utf8-v1 "; }, true, false},
      {"accounting v2", [](auto& c) { c.accounting_algorithm = "escaped-utf8-v2"; }, true, false},
      {"reserve unversioned", [](auto& c) { c.reserve_policy = "five-percent-min-1024"; }, true, false},
      {"reserve v2", [](auto& c) { c.reserve_policy = "five-percent-min-1024-v2"; }, true, false},
      {"revision 0", [](auto& c) { c.catalog_revision = 0; }, true, false},
      {"empty-content catalogue",
       [](auto& c) { c.catalog_digest = change::CanonicalDigest::of_bytes(std::string_view{}); }, true, false},
      {"catalogue digest any other text",
       [](auto& c) { c.catalog_digest = change::CanonicalDigest::from_unchecked_text("x"); }, true, true},
      {"window changed unsealed", [](auto& c) { c.request_window_tokens += 1; }, false, false},
      {"header changed unsealed", [](auto& c) { c.corvatel_long_context_header = true; }, false, false},
      {"header set sealed", [](auto& c) { c.corvatel_long_context_header = true; }, true, true},
      {"metadata source without metadata", source(S::metadata, S::fallback), true, false},
      {"per-question metadata source without metadata", source(S::user, S::metadata), true, false},
      {"user sources", source(S::user, S::user), true, true},
      {"metadata with user sources",
       [&](auto& c) {
         // The helper returns a function, which is called at once on this context. Metadata may be
         // present although neither source refers to it; the reverse, a metadata source without
         // metadata, is refused in the cases above.
         source(S::user, S::user)(c);
         c.metadata = metadata();
       },
       true, true},
      {"metadata with metadata sources",
       [&](auto& c) {
         source(S::metadata, S::metadata)(c);
         c.metadata = metadata();
       },
       true, true},
      {"empty binding key", [](auto& c) { c.metadata = metadata(), c.metadata->binding_key.clear(); }, true, false},
      {"empty interface key", [](auto& c) { c.metadata = metadata(), c.metadata->interface_key.clear(); }, true, false},
      {"empty constraint key", [](auto& c) { c.metadata = metadata(), c.metadata->constraint_key.clear(); }, true,
       false},
      {"no evidence", [](auto& c) { c.metadata = metadata(), c.metadata->evidence_refs.clear(); }, true, false},
      {"note 2048 bytes", [](auto& c) { c.metadata = metadata(), c.metadata->note = std::string(2048, 'n'); }, true,
       true},
      {"note 2049 bytes", [](auto& c) { c.metadata = metadata(), c.metadata->note = repeated("\u20AC", 683); }, true,
       false},
  };
  // The name is printed on failure, since many cases differ in one small detail.
  for (const auto& [name, change, reseal, valid] : cases) {
    // Built anew in each round, so one case's change cannot leak into the next.
    ResolvedDecisionContextV1 context = fallback_context();
    change(context);
    // Has to follow the change; sealing first would leave the digest describing the old content.
    if (reseal) context = sealed(context);
    EXPECT_EQ(context.validate(), valid) << name;
  }
}

TEST(ResolvedDecisionContext, DigestCoversEvidenceOrder) {
  ResolvedDecisionContextV1 a = fallback_context();
  a.metadata = metadata();
  // Copied before the swap, so the order of the evidence is the only difference between the two
  // contexts.
  ResolvedDecisionContextV1 b = a;
  b.metadata->evidence_refs = {"e2", "e1"};
  EXPECT_NE(*a.calculate_digest(), *b.calculate_digest());
  // Neither context was sealed after its change, so both still store the same old digest. The
  // inequality therefore comes from the metadata itself.
  EXPECT_NE(a, b);
}

TEST(ResolvedDecisionContext, Rows) {
  const std::string written = codec::to_compact(fallback_context());
  // Unset metadata is written as an explicit null, unlike the policy's unset windows, which are
  // left out.
  EXPECT_EQ(written,
            R"({"request_window_tokens":32768,"per_question_window_tokens":8192,"request_source":"fallback",)"
            R"("per_question_source":"fallback","catalog_revision":7,"catalog_digest":")" +
                std::string(catalog_digest) +
                R"(","metadata":null,"corvatel_long_context_header":false,"accounting_algorithm":"escaped-utf8-v1",)"
                R"("reserve_policy":"five-percent-min-1024-v1","context_digest":"sha256:09af6656ff4974a40f354d1bb69b60a7411460386af0fdf22dea6f00473a2053"})");
  // Removes the null member from the written text to show that absent metadata reads the same as
  // null. If the writer stopped emitting it, find would return npos and erase would throw instead
  // of passing unnoticed.
  const std::string without_metadata = [&] {
    std::string text = written;
    const std::string member = R"("metadata":null,)";
    text.erase(text.find(member), member.size());
    return text;
  }();
  // Ends with a comma and stops before the metadata and the header flag, so each row can supply
  // its own remaining members.
  const std::string head = R"({"request_window_tokens":1,"per_question_window_tokens":1,"request_source":"user",)"
                           R"("per_question_source":"user","catalog_revision":1,"catalog_digest":"d",)";
  // The closing bracket is left off on purpose: one row adds it to get the valid eleven elements,
  // and a later check adds ",1]" to get twelve.
  const std::string array = R"([32768,8192,"fallback","fallback",7,")" + std::string(catalog_digest) +
                            R"(",null,false,"escaped-utf8-v1","five-percent-min-1024-v1","sha256:09af6656ff4974a40f354d1bb69b60a7411460386af0fdf22dea6f00473a2053")";
  // Metadata is the one member that may be missing from an object; the header flag is required
  // even though it is false by default in these tests. Integers must be written as such, so 1.0
  // and "1" are both refused for a window. Rows with a single faulty member rely on that fault
  // being reported before the missing members.
  const std::string rows_input[][2] = {
      {without_metadata, written},
      {array + "]", written},
      {R"([1,1,"user","user",1,"d",null,false,"a","r"])",
       "error: invalid length 10, expected struct ResolvedDecisionContextV1 with 11 elements"},
      {head + R"("accounting_algorithm":"a","reserve_policy":"r","context_digest":"c"})",
       "error: missing field `corvatel_long_context_header`"},
      {head + R"("corvatel_long_context_header":false,"accounting_algorithm":"a","reserve_policy":"r","context_digest":"c","extra":1})",
       "error: unknown field `extra`, expected one of `request_window_tokens`, `per_question_window_tokens`, "
       "`request_source`, `per_question_source`, `catalog_revision`, `catalog_digest`, `metadata`, "
       "`corvatel_long_context_header`, `accounting_algorithm`, `reserve_policy`, `context_digest`"},
      {R"({"request_window_tokens":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"request_window_tokens":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"request_window_tokens":1.0})", "error: invalid type: floating point `1.0`, expected u32"},
      {R"({"request_window_tokens":"1"})", "error: invalid type: string \"1\", expected u32"},
      {R"({"catalog_revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"corvatel_long_context_header":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"context_digest":1})", "error: invalid type: integer `1`, expected a string"},
      {R"({"request_source":"User"})", "error: unknown variant `User`, expected one of `user`, `metadata`, `fallback`"},
      {R"({"request_source":{}})", "error: invalid value: map, expected map with a single key"},
      {R"({"request_source":2})", "error: invalid type: integer `2`, expected string or map"},
      {R"({"metadata":{"note":null}})", "error: invalid type: null, expected a string"},
      {"[]", "error: invalid length 0, expected struct ResolvedDecisionContextV1 with 11 elements"},
      {"\"x\"", "error: invalid type: string \"x\", expected struct ResolvedDecisionContextV1"},
  };
  for (const auto& [input, expected] : rows_input) {
    EXPECT_EQ(testing::from_value_written<ResolvedDecisionContextV1>(input), expected) << input;
    // The same rows go through a second, buffered reading path, which must give the same output
    // and the same error text.
    EXPECT_EQ(testing::from_buffered_written<ResolvedDecisionContextV1>(input), expected) << input;
  }
  EXPECT_EQ(testing::from_value_written<ResolvedDecisionContextV1>(array + ",1]"),
            "error: invalid length 12, expected fewer elements in array");
  // A fallback source written as a one-member map reads as the source.
  std::string mapped = written;
  // The quoted word is 10 characters long, and find returns its first occurrence, which is the
  // request source. The per-question source stays a plain string, so both spellings meet in one
  // input and must be written alike.
  mapped.replace(mapped.find(R"("fallback")"), 10, R"({"fallback":null})");
  EXPECT_EQ(testing::from_value_written<ResolvedDecisionContextV1>(mapped), written);
}

}  // namespace
}  // namespace norvane_domain::routing
