/*
 * Checks the SHA-256 digest of raw bytes and of JSON values, where a value is hashed through its
 * canonical text with object members sorted. Known vectors first establish the hash of bytes; JSON
 * digests are then compared with an independent OpenSSL hash of the text from to_canonical. The
 * remaining tests cover the sorting itself and the parsing of digest text.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <limits>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::change {
namespace {

using norvane_domain::testing::parsed;

// A default string_view has a null data pointer as well as length zero, so this also covers
// hashing without a buffer.
TEST(CanonicalDigest, OfBytesOfTheEmptyInput) {
  auto digest = CanonicalDigest::of_bytes(std::string_view());
  EXPECT_EQ(digest.text(), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(CanonicalDigest::of_bytes(std::string_view("abc")).text(),
            "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The published vectors of SHA-256 past one block and past many: every hex digit at many places.
TEST(CanonicalDigest, OfBytesMatchesThePublishedVectors) {
  // The first input has 56 bytes; SHA-256 padding needs at least 9 more, which makes 65 and spills
  // into a second 64-byte block. The million bytes fill exactly 15,625 blocks, so their padding
  // takes a block of its own.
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
  // Ties the digest to concrete bytes: the compact text with its members sorted at both levels.
  EXPECT_EQ(a, CanonicalDigest::of_bytes(std::string_view(R"({"a":[{"c":null,"d":true}],"b":1})")));
  EXPECT_EQ(a.text().size(), CanonicalDigest::text_size);

  // Differences that must survive canonical writing: array order, a null member against an absent
  // one, 1 against 1.0, and a string against a number.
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

// SHA-256 of the canonical text, held whole, straight from OpenSSL.
std::string sha256_of_canonical_text(const json::Value& value) {
  const std::string text = json::to_canonical(value);
  // The array has room for the largest digest OpenSSL makes; the call sets length to the 32 bytes
  // of SHA-256, which give 64 hex digits.
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), hash, &length, EVP_sha256(), nullptr), 1);
  std::string hex = "sha256:";
  for (unsigned int i = 0; i < length; ++i) {
    // The high half goes first, so byte 0xba becomes b and then a.
    hex.push_back("0123456789abcdef"[hash[i] >> 4]);
    hex.push_back("0123456789abcdef"[hash[i] & 0xf]);
  }
  return hex;
}

// The digest, fed as the text is written, is the hash of the whole canonical text, for every kind of value
// and at every size: past one write buffer and across many, in one string and in many members.
TEST(CanonicalDigest, OfAValueIsTheHashOfItsCanonicalText) {
  json::Object many_members;
  // 7919 shares no factor with 1000, so the 300 names are distinct, and they arrive out of order:
  // 0, 919, 838, 757 and so on.
  for (int i = 0; i < 300; ++i) many_members["member_" + std::to_string(i * 7919 % 1000)] = i;
  json::Object thirty;
  for (int i = 0; i < 30; ++i) thirty["field_" + std::to_string(i)] = i * 0.5;
  json::Array records;
  for (int i = 0; i < 400; ++i) {
    // The note is put in before the id, so these records need sorting, and its line feed and
    // quotes need escaping.
    records.push_back(json::Object{{"note", "line\n \"" + std::to_string(i)}, {"id", i}, {"score", i / 7.0}});
  }
  // The literal is split because a hex escape takes as many hex digits as follow: joined up, \x01
  // would swallow the c, a and f.
  const std::string escapes = std::string("\"\\\n\x01") + "caf\xc3\xa9";
  std::string long_text;
  // Fifty-two of the 5000 pieces are the 9-byte escapes and the rest are 8 plain bytes, 40,052
  // bytes in all. The uneven step moves the escapes to changing offsets within a write buffer.
  for (int i = 0; i < 5000; ++i) long_text += i % 97 == 0 ? escapes : "abcdefgh";

  const json::Value values[] = {
      nullptr,
      true,
      json::Value(std::string_view()),
      json::Array{},
      json::Object{},
      json::Array{json::Array{}, json::Object{}, json::Array{json::Array{nullptr}}},
      json::Value("quote \" backslash \\ controls \b\f\n\r\t \x01\x1f del \x7f"),
      json::Value("caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"),
      json::Array{0, 1, -1, std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
                  std::uint64_t{1} << 63, 99999999, 100000000},
      json::Array{0.0, -0.0, 1.0, -2.5, 0.1, 1e-5, 1e-6, 1e16, 1e17, 1.7976931348623157e308, 5e-324,
                  2.2250738585072014e-308, 123.456789e-20, -6.02214076e23, 126.84300000000002, 1e22},
      json::Object{{"b", 1}, {"a", 2}, {"B", 3}, {"\xc3\xa9", 4}, {"aa", 5}, {"", 6}, {"a\x7f", 7}, {"z", 8}},
      json::Object{{"abcdefgh1", 1}, {"abcdefgh", 2}, {"abcdefg", 3}, {"abcdefgi", 4}},
      json::Object{
          {"outer", json::Object{{"y", json::Array{json::Object{{"d", 1}, {"c", 2}}}}, {"x", nullptr}}}},
      many_members,
      thirty,
      records,
      json::Value(long_text),
      json::Object{{"text", long_text}, {"records", records}, {"a", long_text}},
  };
  for (const auto& value : values) {
    const CanonicalDigest digest = CanonicalDigest::of(value);
    EXPECT_EQ(digest.text(), sha256_of_canonical_text(value)) << json::to_canonical(value).substr(0, 80);
    EXPECT_EQ(digest, CanonicalDigest::of(value)) << "a second digest of the same value";
  }
}

// Sorting goes by bytes: B comes before a, a before aa, and é last because its UTF-8 form starts
// with 0xC3, above ASCII. The object inside the array is sorted too, while the array keeps its
// order.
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
  // Upper-case hex digits are accepted and lowered, so equal digests compare equal as text; the
  // sha256 prefix itself must be lower case.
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
    // Stops before error() is called on a result that holds a digest.
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().kind(), CanonicalDigestError::Kind::InvalidFormat);
    EXPECT_EQ(result.error().debug(), "InvalidFormat");
  }
}

}  // namespace
}  // namespace norvane_domain::change
