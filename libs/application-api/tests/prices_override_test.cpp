/*
 * Covers changing a price override, from the request through the preview to the apply step. The
 * request tests pin its JSON form and the digest taken over it; the preview tests read a fixture
 * and edited copies of it; the last test builds the apply record from a preview and checks that
 * spec, digest and revisions are carried over as they came. Edited copies are made by text
 * replacement, so they depend on the exact wording of the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/prices/price_override.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::prices {
namespace {

using namespace norvane_application_api::test_support;

// The word null occurs exactly once, as the binding revision. The test below relies on that when
// it swaps the text `null` for `2`.
constexpr std::string_view override_request_without_binding =
    R"({"target_locator":{"kind":"binding","binding_id":"binding-gpt"},"currency":"USD",)"
    R"("valuation_kind":"usage_estimate","action":{"kind":"follow_catalog"},"expected_source_revision":7,)"
    R"("expected_binding_revision":null,"expected_override_revision":0})";

// A single request is changed step by step, so later expectations build on earlier assignments.
// The binding revision set to 2 halfway through is still present in the last expected text.
TEST(PreviewPriceOverrideChange, WritesAllSevenMembersAndDigestsTheSentTree) {
  using norvane_domain::compute::source_price::FollowCatalog;
  PreviewPriceOverrideChangeV2 request{
      .target_locator = BindingLocator{"binding-gpt"},
      .currency = "USD",
      .valuation_kind = PriceValuationKindV1::usage_estimate,
      .action = FollowCatalog{},
      .expected_source_revision = 7,
      .expected_binding_revision = std::nullopt,
      .expected_override_revision = 0,
  };
  EXPECT_EQ(json::to_compact(codec::to_value(request)), override_request_without_binding);
  // SHA-256 of the key-sorted compact text, the null member included.
  EXPECT_EQ(request.digest().text(),
            "sha256:63a4bbf06b52073de84aa6ad6d67b414a22b3d93f5f9c242e01bff55fd85bff0");

  // Setting the revision changes both the text and the digest, which shows that the digest follows
  // the current members and is not fixed when the request is built.
  request.expected_binding_revision = 2;
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            replaced(override_request_without_binding, "null", "2"));
  EXPECT_EQ(request.digest().text(),
            "sha256:391a8f6e7b032eae355bf824bc72c46000b7afd1333e770f8f491e27ae303541");
  // Ties the digest to the same value tree that is sent. If the two were computed from different
  // trees, the receiver could not reproduce the digest from the request it gets.
  EXPECT_EQ(request.digest(), norvane_domain::change::CanonicalDigest::of(codec::to_value(request)));

  // Moves the action and then the locator to their other forms. The rates mix known and unknown
  // states, and a known price of 0 stays distinct from an unknown one.
  request.action = read_value_record<SourcePriceSettingV1>(
      R"({"kind":"set","rates":{"input_uncached":{"state":"known","micros_per_million_tokens":1},)"
      R"("output":{"state":"known","micros_per_million_tokens":2},"cache_read":{"state":"unknown",)"
      R"("reason":"price_not_collected"},"cache_write":{"state":"known","micros_per_million_tokens":0}}})");
  request.target_locator =
      SourceModelLocator{"s", norvane_domain::compute::source_price::CatalogModel{"gpt-5"}};
  // Compares the whole text to show that nested choices are written with their `kind` or `state`
  // first and that the untouched members keep their values.
  EXPECT_EQ(
      json::to_compact(codec::to_value(request)),
      R"({"target_locator":{"kind":"source_model","source_id":"s","model_identity":{"kind":"catalog_model",)"
      R"("id":"gpt-5"}},"currency":"USD","valuation_kind":"usage_estimate","action":{"kind":"set","rates":)"
      R"({"input_uncached":{"state":"known","micros_per_million_tokens":1},"output":{"state":"known",)"
      R"("micros_per_million_tokens":2},"cache_read":{"state":"unknown","reason":"price_not_collected"},)"
      R"("cache_write":{"state":"known","micros_per_million_tokens":0}}},"expected_source_revision":7,)"
      R"("expected_binding_revision":2,"expected_override_revision":0})");
}

TEST(PriceFieldChange, EachKindReadsItsOwnMembersWithTheTagAnywhere) {
  constexpr std::string_view follow = R"({"kind":"follow_catalog"})";
  // Its members are already in writing order, which lets the same text serve as input and as
  // expected output in the rows below.
  const std::string set =
      R"({"kind":"set","rates":{"input_uncached":{"state":"known","micros_per_million_tokens":1},)"
      R"("output":{"state":"known","micros_per_million_tokens":2},"cache_read":{"state":"known",)"
      R"("micros_per_million_tokens":3},"cache_write":{"state":"known","micros_per_million_tokens":4}}})";
  // Also in writing order, so the first row expects it back unchanged and the second row, with
  // members shuffled at both levels, expects it as the normalized result.
  constexpr std::string_view rate =
      R"({"kind":"rate","field":"output","before":{"state":"known","micros_per_million_tokens":5},)"
      R"("after":{"state":"unknown","reason":"ambiguous_rule"}})";
  // Each kind has its own member set: `field` is required for `rate` but unknown to `origin` and
  // `setting`. Only `setting` may lack a `before`, which is then written as null, whereas its
  // `after` is required. Names are matched exactly, so `Output` and `input-uncached` are refused.
  // For `fee` the tag is reported and the numeric `before` and `after` are not.
  check_value_rows<PriceFieldChangeV1>({
      {rate, rate},
      {R"({"field":"output","before":{"state":"known","micros_per_million_tokens":5},)"
       R"("after":{"reason":"ambiguous_rule","state":"unknown"},"kind":"rate"})",
       rate},
      {R"({"kind":"rate","before":{"state":"known","micros_per_million_tokens":5},"after":{"state":"known","micros_per_million_tokens":5}})",
       "error: missing field `field`"},
      {replaced(rate, R"("output")", R"("Output")"),
       "error: unknown variant `Output`, expected one of `input_uncached`, `output`, `cache_read`, "
       "`cache_write`"},
      {replaced(rate, R"("output")", R"("input-uncached")"),
       "error: unknown variant `input-uncached`, expected one of `input_uncached`, `output`, `cache_read`, "
       "`cache_write`"},
      {R"({"kind":"origin","before":"legacy_override","after":"manual"})",
       R"({"kind":"origin","before":"legacy_override","after":"manual"})"},
      {R"({"kind":"origin","before":"catalog","after":"manual","field":"output"})",
       "error: unknown field `field`, expected `before` or `after`"},
      {R"({"kind":"origin","before":"catalog","after":"Manual"})",
       "error: unknown variant `Manual`, expected one of `manual`, `catalog`, `legacy_override`, "
       "`api_reference`, "
       "`unknown`"},
      {R"({"kind":"setting","after":)" + std::string(follow) + "}",
       R"({"kind":"setting","before":null,"after":)" + std::string(follow) + "}"},
      {R"({"before":null,"after":)" + set + R"(,"kind":"setting"})",
       R"({"kind":"setting","before":null,"after":)" + set + "}"},
      {R"({"kind":"setting","before":)" + set + R"(,"after":)" + std::string(follow) + "}",
       R"({"kind":"setting","before":)" + set + R"(,"after":)" + std::string(follow) + "}"},
      {R"({"kind":"setting","before":)" + std::string(follow) + "}", "error: missing field `after`"},
      {R"({"kind":"setting","after":)" + std::string(follow) + R"(,"field":"output"})",
       "error: unknown field `field`, expected `before` or `after`"},
      {R"({"kind":"fee","before":1,"after":2})",
       "error: unknown variant `fee`, expected one of `rate`, `origin`, `setting`"},
      {R"({"before":"catalog","after":"manual"})", "error: missing field `kind`"},
  });
  // A repeated tag is refused even when both copies carry the same value, as `origin` does here.
  // This row goes through the text helper because the repetition exists in the text itself.
  check_text_rows<PriceFieldChangeV1>({
      {R"({"kind":"origin","before":"catalog","after":"manual","kind":"origin"})",
       "error: duplicate field `kind`"},
  });
}

TEST(PriceOverridePreview, TheStandInsPreviewReadsWithEveryKindOfFieldChange) {
  expect_fixture_round_trip<PriceOverridePreviewV2>("PreviewPriceOverrideChange.json");
  const auto preview =
      read_value_record<PriceOverridePreviewV2>(standin_fixture("PreviewPriceOverrideChange.json"));
  // Must be an assertion that ends the test, since the lines below index up to element 3 and would
  // read past the end of a shorter list.
  ASSERT_EQ(preview.field_changes.size(), 4u);
  // Each `std::get` also checks the kind at that position, because it throws when the variant
  // holds another one. The order of changes in the fixture is therefore part of what is tested.
  EXPECT_EQ(std::get<RateChange>(preview.field_changes[1]).field, PriceRateFieldV1::cache_write);
  EXPECT_EQ(std::get<OriginChange>(preview.field_changes[2]).after, PriceOriginV1::manual);
  // An absent `before` on a setting change reads as an empty optional, the counterpart of the null
  // written in the rows above.
  EXPECT_FALSE(std::get<SettingChange>(preview.field_changes[3]).before.has_value());
  EXPECT_EQ(preview.normalized_target.validate(), 255);
}

TEST(PriceOverridePreview, ReadsStrictlyAsAWhole) {
  const std::string preview = standin_fixture("PreviewPriceOverrideChange.json");
  const json::Value reply = parsed(preview);
  // Taken as text so it can be found again inside the fixture. The replacements below match only
  // while the member's text equals what stands in the file.
  const std::string changes = standin_member(reply, "field_changes");
  // Expected back unchanged in the first row, so an empty list is valid and the rest of the
  // fixture has to be in the compact written form already.
  const std::string without_changes =
      replaced(preview, R"("field_changes":)" + changes, R"("field_changes":[])");
  // Includes the leading comma, so that removing the member leaves valid JSON. This needs
  // `change_digest` to have another member before it.
  const std::string digest_member = R"(,"change_digest":)" + standin_member(reply, "change_digest");
  // Each refusal changes one spot in an otherwise valid preview, so the message can be traced to
  // that spot. Errors deep inside, such as an extra member next to `quote_digest`, refuse the
  // preview as a whole. The positional array form is not accepted for this type, so `[]` fails on
  // its type and not on its length.
  check_value_rows<PriceOverridePreviewV2>({
      {without_changes, without_changes},
      {replaced(preview, digest_member, ""), "error: missing field `change_digest`"},
      {replaced(preview, digest_member, digest_member + R"(,"warnings":[])"),
       "error: unknown field `warnings`, expected one of `normalized_target`, `before`, `after`, "
       "`field_changes`, "
       "`spec`, `change_digest`, `expected_revisions`"},
      {replaced(preview, R"("field_changes":)" + changes, R"("field_changes":null)"),
       "error: invalid type: null, expected a sequence"},
      {replaced(preview, R"({"kind":"origin","before":"catalog","after":"manual"})",
                R"({"kind":"origin","before":"catalog"})"),
       "error: missing field `after`"},
      {replaced(preview, R"("field":"input_uncached")", R"("field":"input")"),
       "error: unknown variant `input`, expected one of `input_uncached`, `output`, `cache_read`, "
       "`cache_write`"},
      {replaced(preview, R"("quote_digest":"sha256:quote-after")",
                R"("quote_digest":"sha256:quote-after","extra":1)"),
       "error: unknown field `extra`, expected one of `generation_ref`, `exact_target`, `actual_source_ref`, "
       "`actual_offer_ref`, `reference_model_offer_ref`, `valuation_kind`, `currency`, `unit`, `rates`, "
       "`origin`, "
       "`applied_override_refs`, `selected_rule_refs`, `attempt_execution_at`, `applied_schedule`, "
       "`billing_context`, "
       "`unknown_reasons`, `quote_digest`"},
      {"[]", "error: invalid type: sequence, expected struct PriceOverridePreviewV2"},
  });
}

TEST(ApplyPriceOverrideChange, IsBuiltFromThePreviewWithItsDigestUnchangedAndTheGivenKey) {
  const std::string preview_text = standin_fixture("PreviewPriceOverrideChange.json");
  const json::Value reply = parsed(preview_text);
  // Spec and revisions are kept as the fixture's own text and later spliced into the expected
  // record, so any rewriting on the way into the apply record would show up.
  const std::string spec = standin_member(reply, "spec");
  const std::string revisions = standin_member(reply, "expected_revisions");
  // Texts without characters that JSON escapes, so each stands between two quotes as written.
  struct DigestCase {
    std::string_view change_digest;  // as the daemon sent it
    std::string_view key;
  };
  // The first digest is the one already in the fixture, so that replacement changes nothing. The
  // others show that the digest is treated as opaque text: `SHA256:0F1A` keeps its capitals, and a
  // text that is no digest is neither refused nor corrected.
  const DigestCase cases[] = {
      {"sha256:0f1a3b5c7d9e2f40b6f2a8d0c1e39c1e3f5a7b2d4e6f8a0b1c3d5e7f9a2b4c6d",
       "5c2e9d1f0a4b7c3e8f6a2d9b1e0c4f7a3b8d2e6f9c1a5b0d7e4f3a8c2b6d9e1f"},
      {"SHA256:0F1A", "earlier-key"},
      {"not a digest at all", ""},
      {"", "k"},
  };
  for (const auto& item : cases) {
    const std::string digest_json = "\"" + std::string(item.change_digest) + "\"";
    // Swaps the digest in the preview's text and reads it again, so the value passes through the
    // reader before it reaches the apply record.
    const auto preview = read_value_record<PriceOverridePreviewV2>(
        replaced(preview_text, R"("sha256:0f1a3b5c7d9e2f40b6f2a8d0c1e39c1e3f5a7b2d4e6f8a0b1c3d5e7f9a2b4c6d")",
                 digest_json));
    // The key comes from the caller and is not derived from the preview.
    const auto apply = ApplyPriceOverrideChangeV2::from_preview(preview, std::string(item.key));
    EXPECT_EQ(apply.accept_digest.text(), item.change_digest);
    EXPECT_EQ(apply.idempotency_key, item.key);
    // Besides the two fields checked above, this pins the four members and their order, with the
    // preview's `change_digest` written under the name `accept_digest`.
    EXPECT_EQ(json::to_compact(codec::to_value(apply)),
              R"({"spec":)" + spec + R"(,"accept_digest":)" + digest_json + R"(,"expected_revisions":)" +
                  revisions + R"(,"idempotency_key":)" + "\"" + std::string(item.key) + "\"" + "}")
        << item.change_digest;
  }
}

}  // namespace
}  // namespace norvane_application_api::prices
