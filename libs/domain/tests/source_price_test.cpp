#include <gtest/gtest.h>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_domain::compute::source_price {
namespace {

const std::string source_digest = "sha256:" + std::string(64, 'b');

PriceTargetV1 target() {
  return {workspace::WorkspaceId::from_unchecked_text("personal/default"), "openai",
          change::CanonicalDigest::from_unchecked_text(source_digest), CatalogModel{"gpt-5"}, "USD",
          PriceValuationKindV1::usage_estimate};
}

TEST(ComputeRules, IdentifiersAndEvidence) {
  const std::pair<std::string, std::uint8_t> identifiers[] = {
      {"a", 255}, {std::string(256, 'a'), 255}, {std::string(257, 'a'), 1}, {"", 1}, {"provider/model-1:beta_2", 255},
      {"a..b", 1}, {"a//b", 1}, {"/", 255}, {"a b", 1}, {"a@b", 1}, {"é", 1}, {"a\n", 1},
  };
  for (const auto& [text, kind] : identifiers) EXPECT_EQ(common::validate_identifier(text), kind) << text;
  const std::string empty_content = change::CanonicalDigest::of_bytes(std::string_view()).text();
  std::string upper_empty = empty_content;
  for (std::size_t i = 7; i < upper_empty.size(); ++i) upper_empty[i] = static_cast<char>(std::toupper(upper_empty[i]));
  const std::pair<std::string, std::uint8_t> evidence[] = {
      {"sha256:" + std::string(64, 'a'), 255}, {"sha256:" + std::string(64, 'A'), 255},
      {"sha256:" + std::string(63, 'a'), 6},   {"SHA256:" + std::string(64, 'a'), 6},
      {empty_content, 6},                      {upper_empty, 6},
      {"", 6},
  };
  for (const auto& [text, kind] : evidence) EXPECT_EQ(common::validate_evidence(text), kind) << text;
}

TEST(PriceTarget, ValidationStopsAtTheFirstFailingRule) {
  struct Case {
    const char* name;
    void (*change)(PriceTargetV1&);
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"valid", [](PriceTargetV1&) {}, 255},
      {"workspace with //", [](PriceTargetV1& t) { t.workspace_id = workspace::WorkspaceId::from_unchecked_text("a//b"); }, 17},
      {"bad workspace and source",
       [](PriceTargetV1& t) {
         t.workspace_id = workspace::WorkspaceId::from_unchecked_text("");
         t.source_id = "a b";
       },
       17},
      {"bad source and currency",
       [](PriceTargetV1& t) {
         t.source_id = "";
         t.currency = "usd";
       },
       1},
      {"empty-content digest", [](PriceTargetV1& t) { t.source_identity_digest = change::CanonicalDigest::of_bytes(std::string_view()); }, 6},
      {"local model with ..", [](PriceTargetV1& t) { t.model_identity = LocalModel{"a..b"}; }, 1},
      {"two-letter currency", [](PriceTargetV1& t) { t.currency = "EU"; }, 17},
      {"GBP", [](PriceTargetV1& t) { t.currency = "GBP"; }, 255},
  };
  for (const auto& each : cases) {
    auto value = target();
    each.change(value);
    EXPECT_EQ(value.validate(), each.kind) << each.name;
    EXPECT_EQ(value.digest().has_value(), each.kind == 255) << each.name;
  }
}

TEST(PriceTarget, DigestIsTheCanonicalTextsAndReadingIsStrict) {
  const std::string canonical = R"({"currency":"USD","model_identity":{"id":"gpt-5","kind":"catalog_model"},)"
                                R"("source_id":"openai","source_identity_digest":")" + source_digest +
                                R"(","valuation_kind":"usage_estimate","workspace_id":"personal/default"})";
  EXPECT_EQ(target().digest().value(), change::CanonicalDigest::of_bytes(canonical));
  auto other = target();
  other.model_identity = LocalModel{"gpt-5"};
  EXPECT_NE(other.digest().value(), target().digest().value());
  EXPECT_EQ(json::codec::to_compact(target()),
            R"({"workspace_id":"personal/default","source_id":"openai","source_identity_digest":")" + source_digest +
                R"(","model_identity":{"kind":"catalog_model","id":"gpt-5"},"currency":"USD","valuation_kind":"usage_estimate"})");

  EXPECT_TRUE(json::codec::from_value<PriceTargetV1>(*json::parse(json::codec::to_compact(target()))));
  auto local = json::codec::from_value<PriceModelIdentityV1>(*json::parse(R"({"id":"m","kind":"local_model"})"));
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, PriceModelIdentityV1(LocalModel{"m"}));
  for (const char* refused : {R"({"kind":"catalog_model"})", R"({"id":"m"})", R"({"kind":"local_model","id":null})",
                              R"({"kind":"catalog_model","id":"m","x":1})"}) {
    EXPECT_FALSE(json::codec::from_value<PriceModelIdentityV1>(*json::parse(refused))) << refused;
  }
  auto extra = *json::parse(json::codec::to_compact(target()));
  extra.as_object()["x"] = 1;
  EXPECT_FALSE(json::codec::from_value<PriceTargetV1>(extra));
}

}  // namespace
}  // namespace norvane_domain::compute::source_price
