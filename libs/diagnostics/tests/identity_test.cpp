/*
 * Exercises parsing, printing and JSON reading of the diagnostic identifier types, then the
 * derivation of correlation tokens from a key. The text tests pair accepted strings with near
 * misses that each break one rule, so the bounds are held from both sides. The JSON test goes
 * through the codec and checks that a refused token surfaces there with the same message as a
 * direct parse. The correlation tests use fixed keys, which makes the expected tokens constant
 * from run to run.
 */
#include "norvane/diagnostics/identity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/diagnostics/correlation.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_diagnostics::identity {
namespace {

namespace codec = norvane_domain::json::codec;

TEST(Identity, HexIdentifiersReadOnlyExactLowerCaseText) {
  const std::string valid = "00112233445566778899aabbccddeeff";
  auto parsed = SessionId::parse(valid);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->bytes()[0], 0x00);
  EXPECT_EQ(parsed->bytes()[1], 0x11);
  EXPECT_EQ(parsed->bytes()[15], 0xff);
  EXPECT_EQ(parsed->to_hex(), valid);
  EXPECT_TRUE(BootId::parse(valid));
  EXPECT_TRUE(SpanId::parse(valid));

  // In order: an upper-case digit, 31 digits, 33 digits, a space in an otherwise 32-long text, a
  // letter past f, and nothing at all.
  for (const std::string& text : std::vector<std::string>{"00112233445566778899aAbbccddeeff", "00112233445566778899aabbccddeef",
                           "00112233445566778899aabbccddeeff0", "0011223344556677889 aabbccddeeff",
                           "00112233445566778899aabbccddeefg", ""}) {
    EXPECT_EQ(SessionId::parse(text), std::unexpected(InvalidTokenError{})) << text;
  }
  EXPECT_EQ(InvalidTokenError::text, "invalid diagnostic identifier token");

  // Correlation tokens take 64 digits, so the 32-digit session text and a 65-digit one both fail.
  const std::string token(64, 'a');
  EXPECT_TRUE(CorrelationToken::parse(token));
  EXPECT_FALSE(CorrelationToken::parse(valid));
  EXPECT_FALSE(CorrelationToken::parse(token + "a"));
}

TEST(Identity, RandomIdentifiersDiffer) {
  auto first = SessionId::random();
  auto second = SessionId::random();
  // Both results must hold a value before they are dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(SessionId::parse(first->to_hex()));
}

TEST(Identity, EncodeHex) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(encode_hex(bytes), "000fa0ff");
  EXPECT_EQ(encode_hex({}), "");
}

// A leading number may have six digits (000001) but not seven, and a suffix may be 32 characters
// long but not 33. The suffix may also be empty after its dash, and the bare word is accepted only
// in lower case.
TEST(Identity, VersionTokens) {
  for (const std::string& text : std::vector<std::string>{"unknown", "0.5.3", "1.2.3-beta.1", "1.2.3+build-7", "1.2.3-", "000001.2.3",
                           "1.2.3-" + std::string(32, 'a')}) {
    auto token = VersionToken::parse(text);
    ASSERT_TRUE(token) << text;
    EXPECT_EQ(token->text(), text);
  }
  for (const std::string& text : std::vector<std::string>{"1.2", "1.2.3.4", "1234567.0.0", "1..3", "1.2.3-" + std::string(33, 'a'), "1.2.3-a b",
                           "v1.2.3", "", "Unknown", "1.2.3_x"}) {
    EXPECT_FALSE(VersionToken::parse(text)) << text;
  }
  // Parsing also takes a 40-digit hex revision and stores it in lower case. The two narrower
  // readers stay apart: from_revision refuses 39 digits or a g, and from_version refuses a
  // revision.
  const std::string revision = "0123456789ABCDEF0123456789abcdef01234567";
  auto stored = VersionToken::parse(revision);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->text(), "0123456789abcdef0123456789abcdef01234567");
  EXPECT_FALSE(VersionToken::from_revision(revision.substr(1)));
  EXPECT_FALSE(VersionToken::from_revision("g123456789abcdef0123456789abcdef01234567"));
  EXPECT_FALSE(VersionToken::from_version(revision));
}

TEST(Identity, SourceFileRefs) {
  for (const std::string& text : std::vector<std::string>{"libs/diagnostics/src/record.cpp", "a.hpp", "x-y_z/1.cpp"}) {
    EXPECT_TRUE(SourceFileRef::parse(text)) << text;
  }
  for (const std::string& text : std::vector<std::string>{"/abs/file.cpp", "libs/../file.cpp", "libs\\file.cpp", "c:file.cpp", "my file.cpp", "",
                           std::string(253, 'a') + ".cpp", "file.rs", "file.cpp.txt"}) {
    EXPECT_FALSE(SourceFileRef::parse(text)) << text;
  }
  // With the extension this is 252 + 4 = 256 characters, the longest accepted; the 253-letter name
  // above makes 257.
  EXPECT_TRUE(SourceFileRef::parse(std::string(252, 'a') + ".cpp"));
}

TEST(Identity, TargetTriples) {
  for (const std::string& text : std::vector<std::string>{"macos-x86_64", "linux-x86_64", std::string(64, 'a')}) {
    EXPECT_TRUE(TargetTriple::parse(text)) << text;
  }
  for (const std::string& text : std::vector<std::string>{"Linux-x86_64", "linux.x86_64", "", std::string(65, 'a')}) {
    EXPECT_FALSE(TargetTriple::parse(text)) << text;
  }
  // The running platform's own triple must satisfy the same rules as a parsed one, on whichever
  // platform the test is built.
  auto current = TargetTriple::current();
  EXPECT_TRUE(TargetTriple::parse(current.text()));
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(current.text(), "linux-x86_64");
#endif
}

TEST(Identity, JsonForms) {
  const std::string hex = "00112233445566778899aabbccddeeff";
  auto id = codec::from_text<SpanId>("\"" + hex + "\"");
  ASSERT_TRUE(id);
  EXPECT_EQ(codec::to_compact(*id), "\"" + hex + "\"");
  // Two layers are checked: the read itself succeeds, and the optional it yields is empty.
  auto optional = codec::from_text<std::optional<SpanId>>("null");
  ASSERT_TRUE(optional);
  EXPECT_FALSE(*optional);

  for (const std::string& text : std::vector<std::string>{"\"00112233445566778899AABBCCDDEEFF\"", "\"1.2\""}) {
    auto refused = codec::from_text<SpanId>(text);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "invalid diagnostic identifier token");
  }
  auto version = codec::from_text<VersionToken>("\"1.2\"");
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error().message, "invalid diagnostic identifier token");
  // A value of the wrong JSON type fails before token rules apply, hence the different message.
  auto number = codec::from_text<SpanId>("5");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: integer `5`, expected a string");
  EXPECT_EQ(codec::to_compact(*VersionToken::parse("1.2.3-beta.1")), "\"1.2.3-beta.1\"");
}

using correlation::CorrelationKey;
using correlation::CorrelationKind;

CorrelationKey counting_key() {
  CorrelationKey::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return CorrelationKey(bytes);
}

// The two req-1 rows differ only in kind and must give different tokens. An empty value still
// gives one.
TEST(Correlation, TokensAreHmacOfPrefixKindAndValue) {
  struct Row {
    CorrelationKind kind;
    std::string value;
    std::string_view token;
  };
  const CorrelationKey key = counting_key();
  for (const Row& row : {
           Row{CorrelationKind::run, "", "031f0efb99c88ff51723aa389aeea8e2bd9ee84de66644c86451f7c852300ae5"},
           Row{CorrelationKind::control_request, "req-1",
               "089034c4b2f2a9f2a13d067da8ca3a056f5d251b99db34db2bc08d1c393340a6"},
           Row{CorrelationKind::operation, "req-1",
               "99453cc99b6de1579c1c213f98ace14e03c8ad11caad158a3adce310b764622c"},
       }) {
    EXPECT_EQ(key.token(row.kind, row.value).to_hex(), row.token) << correlation::kind_name(row.kind);
  }
  CorrelationKey::Bytes other{};
  other.fill(0xab);
  // The explicit length 3 keeps the leading NUL in the value; without it the view would end there
  // and be empty.
  EXPECT_EQ(CorrelationKey(other).token(CorrelationKind::native_routing_header, std::string_view("\0\xff\n", 3)).to_hex(),
            "c881aa83869be01e19ab8e4aead99c0c8edd60beb4472385d0b90c27a678dda9");
}

TEST(Correlation, KindNames) {
  const std::string_view names[] = {
      "control_request", "protected_registration", "model_request", "decision", "attempt",
      "operation",       "task",                   "run",           "plan",     "binding",
      "content_stream",  "external_request",       "native_routing_header"};
  // The position in the array is the enumerator's numeric value, so reordering the kinds breaks
  // this, and a new kind needs its name at its own index.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(correlation::kind_name(static_cast<CorrelationKind>(i)), names[i]);
  }
}

}  // namespace
}  // namespace norvane_diagnostics::identity
