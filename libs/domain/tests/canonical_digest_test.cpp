#include <gtest/gtest.h>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::change {
namespace {

using norvane_domain::testing::parsed;

TEST(CanonicalDigest, OfBytesOfTheEmptyInput) {
  auto digest = CanonicalDigest::of_bytes(std::string_view());
  EXPECT_EQ(digest.text(), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(CanonicalDigest::of_bytes(std::string_view("abc")).text(),
            "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The published vectors of SHA-256 past one block and past many: every hex digit at many places.
TEST(CanonicalDigest, OfBytesMatchesThePublishedVectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "sha256:248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "sha256:cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [bytes, digest] : vectors) EXPECT_EQ(CanonicalDigest::of_bytes(bytes).text(), digest);
}

TEST(CanonicalDigest, MemberOrderDoesNotChangeTheDigestWhileContentDoes) {
  auto a = CanonicalDigest::of(parsed(R"({"b":1,"a":[{"d":true,"c":null}]})"));
  auto b = CanonicalDigest::of(parsed(R"({"a":[{"c":null,"d":true}],"b":1})"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, CanonicalDigest::of_bytes(std::string_view(R"({"a":[{"c":null,"d":true}],"b":1})")));
  EXPECT_EQ(a.text().size(), CanonicalDigest::text_size);

  const std::pair<const char*, const char*> different[] = {
      {"[1,2]", "[2,1]"},
      {R"({"a":null})", "{}"},
      {R"({"a":1})", R"({"a":1.0})"},
      {R"({"a":"1"})", R"({"a":1})"},
  };
  for (auto [x, y] : different) {
    EXPECT_NE(CanonicalDigest::of(parsed(x)), CanonicalDigest::of(parsed(y))) << x << " vs " << y;
  }
}

TEST(CanonicalDigest, CanonicalizeSortsInPlaceRecursively) {
  json::Object built;
  built["é"] = 1;
  built["z"] = json::Array{json::Object{{"y", 1}, {"x", 2}}};
  built["aa"] = 1;
  built["a"] = 1;
  built["B"] = 1;
  auto sorted = canonicalize_json(built);
  EXPECT_EQ(json::to_compact(sorted), R"({"B":1,"a":1,"aa":1,"z":[{"x":2,"y":1}],"é":1})");
  EXPECT_EQ(CanonicalDigest::of(built), CanonicalDigest::of(sorted));
}

TEST(CanonicalDigest, Parse) {
  const std::string lower = "sha256:" + std::string(64, 'a');
  const std::string upper_digits = "sha256:" + std::string(32, 'A') + std::string(32, '0');
  auto accepted = CanonicalDigest::parse(upper_digits);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->text(), "sha256:" + std::string(32, 'a') + std::string(32, '0'));
  EXPECT_TRUE(CanonicalDigest::parse(lower));

  const std::string refused[] = {
      "",
      "SHA256:" + std::string(64, 'a'),
      "sha256:" + std::string(63, 'a'),
      "sha256:" + std::string(65, 'a'),
      "sha256:" + std::string(63, 'a') + "g",
      "sha512:" + std::string(64, 'a'),
  };
  for (const auto& text : refused) {
    auto result = CanonicalDigest::parse(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().kind(), CanonicalDigestError::Kind::InvalidFormat);
    EXPECT_EQ(result.error().debug(), "InvalidFormat");
  }
}

}  // namespace
}  // namespace norvane_domain::change
