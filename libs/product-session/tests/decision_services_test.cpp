/*
 * Tests how a typed secret is taken out of a save request and replaced by references before the
 * record travels on. The path runs from JSON text through the strict readers into the binding,
 * which registers the protected value with a fake host and returns the rewritten record with a
 * guard over the registered input. Small builders write the request texts, and tables of cases
 * compare what a binding left behind with what was expected. The guard releases its input when it
 * goes out of scope unless it was told to keep it, so several tests depend on when the host's
 * lists are read. The last test watches that the secret and the texts made from it are wiped.
 */
#include "norvane/product_session/decision_services.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/session_authority.hpp"
#include "session_test_support.hpp"

namespace norvane_product_session::session::decision_services {
namespace {

namespace json = norvane_domain::json;
using norvane_application_api::testing::SecretWipes;
using norvane_domain::change::CanonicalDigest;
using testing::FakeHost;

// ----- The page's records -----

constexpr std::string_view endpoint = R"("endpoint":"https://judge.example/v1","timeout_ms":5000)";

// The old header name and reference are there to be replaced. A result that still says x-old shows
// that the binding left the connection alone.
std::string kestrion() {
  return R"({"kind":"kestrion","provider":"p","model":"m",)" + std::string(endpoint) +
         R"(,"auth_header":{"name":"x-old","value_secret_ref":"old"}})";
}
// Without a header the member is written as null instead of being left out. A custom endpoint has
// no header name of its own to fall back on, so that form refuses a secret.
std::string custom(bool header) {
  return R"({"kind":"custom",)" + std::string(endpoint) + R"(,"auth_header":)" +
         (header ? R"({"name":"X-Judge-Key","value_secret_ref":"old"})" : "null") + "}";
}
// A shared source brings its authentication from elsewhere and has no header to fill, while the
// independent form carries its own. The lineage digest is computed from a short text so that it
// has the form of a real one.
std::string native(bool shared) {
  const std::string authentication =
      shared ? R"({"kind":"shared_source","source_id":"source-1","source_lineage_digest":")" +
                   CanonicalDigest::of_bytes(std::string_view("lineage")).text() + R"("})"
             : R"({"kind":"independent","auth_header":{"name":"x-old","value_secret_ref":"old"}})";
  return R"({"kind":"native","provider":"p","wire_protocol":"kestrion","model":"m",)" +
         std::string(endpoint) + R"(,"authentication":)" + authentication + "}";
}

// A save of the service "judge" from revision 4 to `revision` (5 is valid), or its deletion.
std::string change_v1(const std::optional<std::string>& connection, std::uint64_t revision = 5,
                      std::string_view extra = "") {
  // The service must arrive at one revision above the expected one: 4 gives 5. Passing 8 or 9
  // makes a change that reads well but fails its own check. The extra text lands among the
  // change's members and must bring its leading comma.
  std::string change = R"({"id":"judge","expected_revision":4)" + std::string(extra);
  if (connection) {
    change += R"(,"service":{"id":"judge","revision":)" + std::to_string(revision) +
              R"(,"name":"Judge","connection":)" + *connection + "}";
  }
  return change + "}";
}
// Versions 2 and 3 share the change's shape; only the service's schema differs. A third-version custom
// endpoint carries no context.
std::string change_v2(const std::optional<std::string>& connection, int version = 2,
                      std::uint64_t revision = 5) {
  // Without a connection the version leaves no trace in the text, so a deletion reads the same for
  // versions 2 and 3 and the input type alone tells them apart.
  std::string change = R"({"id":"judge","expected_revision":4,"expected_source_revisions":[])";
  if (connection) {
    change += R"(,"service":{"schema":"norvane.decision-service/v)" + std::to_string(version) +
              R"(","id":"judge","revision":)" + std::to_string(revision) +
              R"(,"name":"Judge","connection":)" + *connection + "}";
  }
  return change + "}";
}

std::string save(const std::string& change, const std::optional<std::string>& secret) {
  // The secret is raw JSON, quotes included, so that a case can write escapes or null. An empty
  // optional leaves the member out altogether.
  return R"({"change":)" + change + (secret ? R"(,"secret":)" + *secret : std::string()) + "}";
}

template <class T>
T read(const std::string& text) {
  auto read = json::codec::from_text<T>(text);
  // A request that should have been readable throws with its text and the reader's message, so a
  // mistake in a builder is not taken for a result of the binding.
  if (!read) throw std::runtime_error(text + ": " + read.error().message);
  return std::move(*read);
}

template <class T>
std::string read_error(const std::string& text) {
  auto read = json::codec::from_text<T>(text);
  // Success becomes the word "read", which lets one string column in a table stand for both
  // acceptance and the reader's message.
  return read ? "read" : read.error().message;
}

TEST(DecisionServiceInputs, AreReadStrictlyByNameOrPosition) {
  const std::string change = change_v1(kestrion());
  const std::string classifier = R"({"kind":"decision_service","service":{"id":"judge","revision":5,)"
                                 R"("name":"Judge","connection":)" +
                                 kestrion() + "}}";
  struct Case {
    std::string label;
    // Each input type has its own instance of the reader template. All have the same signature, so
    // a plain function pointer lets one table cover them.
    std::string (*reader)(const std::string&);
    std::string text;
    std::string expected;  // "read", or the start of the reader's message
  };
  // A record may come as an object or as an array of its members in order. Unknown and repeated
  // members are refused. For the service saves the secret may be missing or null, while the
  // classifier header's secret must be present and must be a string.
  const Case cases[] = {
      {"v1 by name", read_error<DecisionServiceSaveInput>, save(change, R"("abc")"), "read"},
      {"v1 by position", read_error<DecisionServiceSaveInput>, "[" + change + R"(,"abc"])", "read"},
      {"v1 by position, no secret", read_error<DecisionServiceSaveInput>, "[" + change + "]", "read"},
      {"v1 unknown member", read_error<DecisionServiceSaveInput>, R"({"change":)" + change + R"(,"note":1})",
       "unknown field `note`"},
      {"v1 repeated member", read_error<DecisionServiceSaveInput>,
       R"({"change":)" + change + R"(,"secret":"a","secret":"b"})", "duplicate field `secret`"},
      {"v1 without change", read_error<DecisionServiceSaveInput>, R"({"secret":"a"})",
       "missing field `change`"},
      {"v1 not a record", read_error<DecisionServiceSaveInput>, R"("abc")",
       "expected struct DecisionServiceSaveInput"},
      {"v2 by position", read_error<DecisionServiceSaveInputV2>, "[" + change_v2(native(false)) + R"(,null])",
       "read"},
      {"v2 not a record", read_error<DecisionServiceSaveInputV2>, "1",
       "expected struct DecisionServiceSaveInputV2"},
      {"v3 by name", read_error<DecisionServiceSaveInputV3>, save(change_v2(custom(true), 3), "null"),
       "read"},
      {"v3 not a record", read_error<DecisionServiceSaveInputV3>, "true",
       "expected struct DecisionServiceSaveInputV3"},
      {"header secret by position", read_error<ClassifierHeaderSecretSaveInput>, R"(["header-1","abc"])",
       "read"},
      {"header secret required", read_error<ClassifierHeaderSecretSaveInput>, R"({"secret_id":"header-1"})",
       "missing field `secret`"},
      {"header secret null", read_error<ClassifierHeaderSecretSaveInput>,
       R"({"secret_id":"header-1","secret":null})", "invalid type: null"},
      {"header secret not a record", read_error<ClassifierHeaderSecretSaveInput>, "[]",
       "invalid length 0, expected struct ClassifierHeaderSecretSaveInput"},
      {"classifier test", read_error<ClassifierDecisionTestInput>, R"({"classifier":)" + classifier + "}",
       "read"},
      {"classifier test unknown member", read_error<ClassifierDecisionTestInput>,
       R"({"classifier":)" + classifier + R"(,"plan":"p"})", "unknown field `plan`"},
      {"classifier test not a record", read_error<ClassifierDecisionTestInput>, "null",
       "invalid type: null, expected struct ClassifierDecisionTestInput"},
  };
  for (const Case& c : cases) {
    const std::string message = c.reader(c.text);
    EXPECT_TRUE(message.contains(c.expected)) << c.label << ": " << message;
  }
  // An absent and a null secret are the same.
  EXPECT_FALSE(read<DecisionServiceSaveInput>(save(change, "null")).secret);
  EXPECT_FALSE(read<DecisionServiceSaveInput>(save(change, std::nullopt)).secret);
  // Reading keeps the blanks around the secret. Whether they are trimmed is settled later by the
  // binding, since a custom header takes the value as typed.
  EXPECT_EQ(read<DecisionServiceSaveInput>(save(change, R"("  abc  ")")).secret->view(), "  abc  ");
}

TEST(DecisionServiceList, SkipsTheDaemonsOtherMembersAndIsWrittenWithServicesOnly) {
  const std::string service = R"({"id":"judge","revision":5,"name":"Judge","connection":)" + kestrion() + "}";
  // Unlike the save inputs, this reader lets unknown members pass: revision and cursor are
  // accepted here and are gone from the written form. The services member itself is still
  // required.
  const auto list =
      read<DecisionServiceList>(R"({"revision":9,"services":[)" + service + R"(],"cursor":null})");
  ASSERT_EQ(list.services.size(), 1u);
  EXPECT_EQ(json::codec::to_compact(list), R"({"services":[)" + service + "]}");
  EXPECT_EQ(read_error<DecisionServiceList>(R"({"revision":9})"), "missing field `services`");
  EXPECT_TRUE(read_error<DecisionServiceList>("[]").contains("expected struct DecisionServiceList"));
}

// ----- The binding -----

bool random_reference(std::string_view text, std::string_view prefix) {
  // A reference is the prefix followed by exactly 64 lowercase hex digits. With
  // "candidate/native/", which has 17 characters, the whole text must be 81 long. Checking the
  // prefix and length first keeps the later substr within the text.
  if (!text.starts_with(prefix) || text.size() != prefix.size() + 64) return false;
  return text.substr(prefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string sha256(std::string_view text) {
  return CanonicalDigest::of_bytes(text).text();
}

std::string code_of(const DesktopFailure& failure) {
  const std::string* code = failure.native_code();
  // A failure without a native code is shown in full, so a comparison that fails prints what
  // really happened.
  return code ? *code : failure.to_compact();
}

// What a binding left behind, whatever its version: the failure code, or the header and value it bound.
struct Outcome {
  std::string code;                   // empty on success
  std::optional<std::string> header;  // the header's name, when a secret was bound
  std::optional<std::string> digest;  // the SHA-256 of the protected value the host received
  std::size_t registered = 0;
  std::size_t released_at_once = 0;  // released before the binding answered
};

// The name of the header a written record sends, if any.
std::optional<std::string> header_of(const std::string& written) {
  // This searches the compact text instead of parsing it, so it depends on the name being the
  // header's first member. From "auth_header":{"name":"x-old" it returns x-old; a null header does
  // not match and gives nothing.
  const std::string_view header = R"("auth_header":{"name":")";
  const std::size_t at = written.find(header);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t name = at + header.size();
  return written.substr(name, written.find('"', name) - name);
}

// Refused; when the refusal came after the registration, the input was released before the answer.
Outcome refused(std::string code, bool after_registration = false) {
  Outcome outcome;
  outcome.code = std::move(code);
  // Both counts move together: an input registered before the refusal must have been released by
  // the time the failure is returned. An early refusal leaves both at zero.
  outcome.registered = outcome.released_at_once = after_registration ? 1 : 0;
  return outcome;
}
// Bound: the header's name and the value the host protected.
Outcome protected_as(std::string header, std::string_view value) {
  Outcome outcome;
  outcome.header = std::move(header);
  // The expected value is hashed because the host keeps digests of what it protected. The release
  // count stays zero, as the guard still holds the input when the counts are taken.
  outcome.digest = sha256(value);
  outcome.registered = 1;
  return outcome;
}
// No secret: nothing protected, the header (if any) as it was.
Outcome unchanged(std::optional<std::string> header = std::nullopt) {
  Outcome outcome;
  outcome.header = std::move(header);
  return outcome;
}

template <class Input>
Outcome bind_outcome(const std::string& text, std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>()) {
  // The default host is made anew for each call, so counts start at zero in each case. The counts
  // must be read while the bound result is alive, since its guard releases the input when this
  // function returns.
  auto bound = bind_secret(host, read<Input>(text));
  Outcome outcome;
  outcome.registered = host->registered.size();
  outcome.released_at_once = host->released.size();
  if (!bound) {
    outcome.code = code_of(bound.error());
    return outcome;
  }
  // Only references travel in the record.
  const std::string written = json::codec::to_compact(bound->record);
  // The secrets in the tables are variations of abc, so these three patterns catch the typed text,
  // the trimmed text and the finished header value.
  EXPECT_FALSE(written.contains("Bearer") || written.contains(R"("abc)") || written.contains(R"( abc)"))
      << written;
  outcome.header = header_of(written);
  if (!bound->input.input()) {
    // With no input registered, the record must not point at a protected value either.
    EXPECT_FALSE(written.contains("decision/")) << written;
    return outcome;
  }
  const std::string slot = bound->input.input()->candidate_ref;
  EXPECT_TRUE(random_reference(slot, "candidate/native/")) << slot;
  // The host must have seen one registration, under the same slot that the guard holds and the
  // record names. A difference between the three would leave the record pointing at nothing.
  EXPECT_EQ(host->registered, std::vector<std::string>{slot});
  EXPECT_TRUE(written.contains(R"("input_slot":")" + slot + '"')) << written;
  const std::size_t reference = written.find(R"("value_secret_ref":"decision/judge/)");
  EXPECT_NE(reference, std::string::npos) << written;
  if (reference != std::string::npos) {
    // The offset 20 skips "value_secret_ref":" with its quotes and colon, and 15 is the length of
    // "decision/judge/". The 64 digits after it complete the reference.
    EXPECT_TRUE(random_reference(written.substr(reference + 20, 15 + 64), "decision/judge/")) << written;
  }
  // The bounds-checked access turns a host that recorded no digest into a test failure by
  // exception instead of an invalid read.
  outcome.digest = host->secret_digests.at(0);
  return outcome;
}

TEST(DecisionServiceBinding, FirstVersion) {
  struct Case {
    std::string label;
    std::string input;
    Outcome expected;
  };
  const auto kestrion_change = change_v1(kestrion());
  // The connection's kind decides the header. Kestrion gets Authorization with "Bearer " and the
  // trimmed secret, so "  abc  " becomes "Bearer abc", while a custom endpoint keeps its header
  // name and the secret with its blanks. A line break is refused wherever it stands, even at the
  // end, where trimming would have removed it.
  const Case cases[] = {
      {"kestrion: Bearer and the trimmed secret", save(kestrion_change, R"("  abc  ")"),
       protected_as("Authorization", "Bearer abc")},
      {"custom with a header: the secret as typed", save(change_v1(custom(true)), R"("  abc  ")"),
       protected_as("X-Judge-Key", "  abc  ")},
      {"custom without a header", save(change_v1(custom(false)), R"("abc")"),
       refused("DECISION_AUTH_HEADER_REQUIRED")},
      {"no secret: the change goes on unchanged", save(change_v1(custom(false)), std::nullopt), unchanged()},
      {"null secret", save(kestrion_change, "null"), unchanged("x-old")},
      // Blank secrets are refused by every version; nothing is protected.
      {"blank secret", save(kestrion_change, R"("   ")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"empty secret", save(kestrion_change, R"("")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"line feed at the end", save(kestrion_change, R"("abc\n")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"carriage return inside", save(kestrion_change, R"("a\rbc")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"secret for a deletion", save(change_v1(std::nullopt), R"("abc")"),
       refused("DECISION_SERVICE_INVALID")},
      {"deletion without a secret", save(change_v1(std::nullopt), std::nullopt), unchanged()},
      {"slot already named",
       save(change_v1(kestrion(), 5, R"(,"input_slot":"candidate/native/x")"), std::nullopt),
       refused("DECISION_SERVICE_INVALID")},
      // The change's own check comes last: the input registered for it is released again.
      {"change fails its check", save(change_v1(kestrion(), 9), R"("abc")"),
       refused("DECISION_SERVICE_INVALID", true)},
      {"unchecked change without a secret", save(change_v1(kestrion(), 9), std::nullopt),
       refused("DECISION_SERVICE_INVALID")},
  };
  for (const Case& c : cases) {
    // The fields are compared one by one so that a failure names both the case and the part that
    // differs.
    const Outcome got = bind_outcome<DecisionServiceSaveInput>(c.input);
    EXPECT_EQ(got.code, c.expected.code) << c.label;
    EXPECT_EQ(got.header, c.expected.header) << c.label;
    EXPECT_EQ(got.digest, c.expected.digest) << c.label;
    EXPECT_EQ(got.registered, c.expected.registered) << c.label;
    EXPECT_EQ(got.released_at_once, c.expected.released_at_once) << c.label;
  }
}

TEST(DecisionServiceBinding, SecondAndThirdVersions) {
  struct Case {
    std::string label;
    int version;
    std::string input;
    Outcome expected;
  };
  // A native connection with its own authentication follows the Bearer rule, and a shared source
  // refuses a secret before anything is registered. Versions 2 and 3 agree on blank secrets and
  // line breaks. A wrong revision, here 8 where 5 is expected, is found only after registration,
  // so that input is released again.
  const Case cases[] = {
      {"v2 native, own authentication: Bearer", 2, save(change_v2(native(false)), R"("  abc  ")"),
       protected_as("Authorization", "Bearer abc")},
      {"v2 native, shared source, with a secret", 2, save(change_v2(native(true)), R"("abc")"),
       refused("DECISION_SERVICE_INVALID")},
      {"v2 native, shared source, no secret", 2, save(change_v2(native(true)), std::nullopt), unchanged()},
      {"v2 custom with a header", 2, save(change_v2(custom(true)), R"(" abc")"),
       protected_as("X-Judge-Key", " abc")},
      {"v2 custom without a header", 2, save(change_v2(custom(false)), R"("abc")"),
       refused("DECISION_AUTH_HEADER_REQUIRED")},
      {"v2 blank", 2, save(change_v2(native(false)), R"(" \t ")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"v2 line feed", 2, save(change_v2(native(false)), R"("abc\n")"),
       refused("DECISION_CREDENTIAL_INVALID")},
      {"v2 deletion with a secret", 2, save(change_v2(std::nullopt), R"("abc")"),
       refused("DECISION_SERVICE_INVALID")},
      {"v2 change fails its check", 2, save(change_v2(custom(true), 2, 8), R"("abc")"),
       refused("DECISION_SERVICE_INVALID", true)},
      {"v3 custom with a header", 3, save(change_v2(custom(true), 3), R"("abc ")"),
       protected_as("X-Judge-Key", "abc ")},
      {"v3 line feed", 3, save(change_v2(custom(true), 3), R"("abc\n")"),
       refused("DECISION_CREDENTIAL_INVALID")},
      {"v3 blank", 3, save(change_v2(custom(true), 3), R"("  ")"), refused("DECISION_CREDENTIAL_INVALID")},
      {"v3 change fails its check", 3, save(change_v2(custom(true), 3, 8), R"("abc")"),
       refused("DECISION_SERVICE_INVALID", true)},
      {"v3 deletion without a secret", 3, save(change_v2(std::nullopt, 3), std::nullopt), unchanged()},
  };
  for (const Case& c : cases) {
    // The two versions are separate input types, so the choice has to be made at compile time in
    // two branches; both give the same kind of outcome.
    const Outcome got = c.version == 2 ? bind_outcome<DecisionServiceSaveInputV2>(c.input)
                                       : bind_outcome<DecisionServiceSaveInputV3>(c.input);
    EXPECT_EQ(got.code, c.expected.code) << c.label;
    EXPECT_EQ(got.header, c.expected.header) << c.label;
    EXPECT_EQ(got.digest, c.expected.digest) << c.label;
    EXPECT_EQ(got.registered, c.expected.registered) << c.label;
    EXPECT_EQ(got.released_at_once, c.expected.released_at_once) << c.label;
  }
}

TEST(DecisionServiceBinding, TheOperationInputRecordsCarryTheSlot) {
  auto host = std::make_shared<FakeHost>();
  auto v2 = bind_secret(host, read<DecisionServiceSaveInputV2>(save(change_v2(custom(true)), R"("abc")")));
  ASSERT_TRUE(v2);
  // The slot is held twice, in the record for the daemon and in the guard for release, and the two
  // must be equal.
  EXPECT_EQ(v2->record.input_slot, v2->input.input()->candidate_ref);
  auto v3 = bind_secret(host, read<DecisionServiceSaveInputV3>(save(change_v2(custom(true), 3), R"("abc")")));
  ASSERT_TRUE(v3);
  // The start of the text is compared because it also fixes the order: the schema is written
  // first, then the change.
  EXPECT_TRUE(
      json::codec::to_compact(v3->record)
          .starts_with(R"({"schema":"norvane.decision-service-operation-input/v3","change":{"id":"judge")"));
  EXPECT_EQ(v3->record.input_slot, v3->input.input()->candidate_ref);
  // Without a secret no slot is written.
  auto bare =
      bind_secret(host, read<DecisionServiceSaveInputV3>(save(change_v2(custom(true), 3), std::nullopt)));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(json::codec::to_compact(bare->record).contains("input_slot"));
}

TEST(DecisionServiceBinding, AHostThatCannotRegisterIsAnsweredWithItsCode) {
  auto host = std::make_shared<FakeHost>();
  // Without its authority the fake host refuses to register. The binding must hand that failure's
  // code on unchanged for both kinds of secret and leave no registration behind.
  host->authority = false;
  EXPECT_EQ(bind_outcome<DecisionServiceSaveInput>(save(change_v1(kestrion()), R"("abc")"), host).code,
            "PROTECTED_INPUT_INVALID");
  EXPECT_EQ(
      bind_outcome<ClassifierHeaderSecretSaveInput>(R"({"secret_id":"header-1","secret":"abc"})", host).code,
      "PROTECTED_INPUT_INVALID");
  EXPECT_TRUE(host->registered.empty());
}

TEST(ClassifierHeaderSecretBinding, ControlsAreRefusedBeforeAnythingIsRegistered) {
  struct Case {
    std::string secret;  // as JSON text
    std::string code;
  };
  // This rule is stricter than the one for services: a tab, a zero character and a delete
  // character are refused along with line breaks, while blanks and accented letters pass. The
  // empty value gets past that check and is refused one step later, with a different code.
  const Case cases[] = {
      {R"("abc")", ""},
      {R"("  a b  ")", ""},
      {R"("caf\u00e9")", ""},
      {R"("a\nb")", "CLASSIFIER_SECRET_INVALID"},
      {R"("ab\r")", "CLASSIFIER_SECRET_INVALID"},
      {R"("a\tb")", "CLASSIFIER_SECRET_INVALID"},
      {R"("a\u0000b")", "CLASSIFIER_SECRET_INVALID"},
      {R"("a\u007fb")", "CLASSIFIER_SECRET_INVALID"},
      // Nothing to protect: the authority refuses an empty value.
      {R"("")", "PROTECTED_INPUT_INVALID"},
  };
  for (const Case& c : cases) {
    auto host = std::make_shared<FakeHost>();
    auto bound = bind_secret(
        host, read<ClassifierHeaderSecretSaveInput>(R"({"secret_id":"header-1","secret":)" + c.secret + "}"));
    if (!c.code.empty()) {
      ASSERT_FALSE(bound) << c.secret;
      EXPECT_EQ(code_of(bound.error()), c.code) << c.secret;
      // This holds for the empty value as well, although its refusal comes from the authority.
      EXPECT_TRUE(host->registered.empty()) << c.secret;
      continue;
    }
    ASSERT_TRUE(bound) << c.secret;
    ASSERT_EQ(host->registered.size(), 1u);
    EXPECT_TRUE(random_reference(host->registered[0], "candidate/native/"));
    EXPECT_EQ(
        json::codec::to_compact(bound->record),
        R"({"secret_id":"header-1","input_slot":")" + host->registered[0] + R"(","expected_generation":0})");
  }
}

TEST(DecisionServiceBinding, TheGuardReleasesItsInputUnlessKept) {
  auto host = std::make_shared<FakeHost>();
  // The test holds the session itself, so its list of inputs can still be read after the guards
  // have gone.
  auto session = std::make_shared<authority::SessionAuthority>(host);
  const auto input = [] { return read<DecisionServiceSaveInput>(save(change_v1(kestrion()), R"("abc")")); };
  std::string dropped;
  {
    auto bound = bind_secret(session, input());
    ASSERT_TRUE(bound);
    dropped = bound->input.input()->candidate_ref;
    // Moved along with its record, the guard still holds the one input.
    auto moved = std::move(*bound);
    EXPECT_TRUE(host->released.empty());
  }
  // Both the moved and the moved-from result have been destroyed here, yet the host saw one
  // release. The move must therefore empty the old guard, or the input would be released twice.
  EXPECT_EQ(host->released, std::vector<std::string>{dropped});
  EXPECT_TRUE(session->inputs_for_testing().empty());

  std::string kept;
  {
    auto bound = bind_secret(session, input());
    ASSERT_TRUE(bound);
    kept = bound->input.input()->candidate_ref;
    // After keep the guard holds nothing, so leaving the scope releases nothing and the input
    // stays registered with the session.
    bound->input.keep();
    EXPECT_FALSE(bound->input.input());
  }
  EXPECT_EQ(host->released, std::vector<std::string>{dropped});
  ASSERT_EQ(session->inputs_for_testing().size(), 1u);
  EXPECT_EQ(session->inputs_for_testing()[0].candidate_ref, kept);

  // A classifier header's guard is the same guard.
  {
    auto bound = bind_secret(session, read<ClassifierHeaderSecretSaveInput>(R"(["header-1","abc"])"));
    ASSERT_TRUE(bound);
  }
  // The two releases are the first binding's and this one's; the kept input is still not among
  // them.
  EXPECT_EQ(host->released.size(), 2u);
}

TEST(DecisionServiceBinding, TheSecretAndEveryTextDerivedFromItAreWiped) {
  // The recorder must exist before any secret is read, and it is asked only after the block has
  // ended and the bound result is destroyed.
  SecretWipes wipes;
  {
    auto host = std::make_shared<FakeHost>();
    auto bound =
        bind_secret(host, read<DecisionServiceSaveInput>(save(change_v1(kestrion()), R"("  abc  ")")));
    ASSERT_TRUE(bound);
    // Keeping the input leaves the registration in place, but the texts held on the way there must
    // be wiped all the same.
    bound->input.keep();
  }
  // Three texts held the secret: as typed, trimmed, and joined with the Bearer prefix. Each one
  // must be wiped for itself.
  EXPECT_TRUE(wipes.saw("  abc  "));
  EXPECT_TRUE(wipes.saw("abc"));
  EXPECT_TRUE(wipes.saw("Bearer abc"));

  // A refused secret is wiped too.
  EXPECT_EQ(bind_outcome<DecisionServiceSaveInputV2>(save(change_v2(native(true)), R"("shared-xyz")")).code,
            "DECISION_SERVICE_INVALID");
  // This text appears nowhere else in the test, so an earlier wipe cannot satisfy the check.
  EXPECT_TRUE(wipes.saw("shared-xyz"));
  EXPECT_EQ(bind_outcome<ClassifierHeaderSecretSaveInput>(R"({"secret_id":"h","secret":"head\ner"})").code,
            "CLASSIFIER_SECRET_INVALID");
  EXPECT_TRUE(wipes.saw("head\ner"));
}

}  // namespace
}  // namespace norvane_product_session::session::decision_services
