/*
 * Tables of accepted and refused texts for the worker rules: references, titles, cursors, working
 * directories and idempotency keys. Rules that answer yes or no share check_worker_rule, while
 * title normalisation has its own table because it returns a text or nothing. Two final tests read
 * a shared allocation counter before and after the calls, so the yes-or-no rules must not touch
 * the heap and the title may do so once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/worker/rules.hpp"
#include "norvane/domain/operation/operation.hpp"
#include "norvane/domain/testing/allocation_counter.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::worker {
namespace {

using norvane_domain::testing::allocation_count;
using test_support::repeated;

struct WorkerRuleCase {
  std::string text;
  bool passes;
};

// Takes a plain function pointer, so a rule with another result type needs a small wrapper, such
// as idempotency_key_passes.
void check_worker_rule(bool (*rule)(std::string_view), const std::vector<WorkerRuleCase>& cases) {
  for (const auto& rule_case : cases) EXPECT_EQ(rule(rule_case.text), rule_case.passes) << rule_case.text;
}

bool idempotency_key_passes(std::string_view key) {
  return norvane_domain::operation::validate_idempotency_key(key).has_value();
}

TEST(WorkerReference, AcceptsOnlyShortRelativeAsciiReferencesWithoutDoubleDots) {
  // The length limit is 256, and slashes and single dots are fine except for a slash at the start.
  // Two dots in a row are refused anywhere, even inside a name as in `v1..2`. The text with a NUL
  // is built with its length, as a bare literal would end at the NUL and pass as `a`.
  const std::vector<WorkerRuleCase> cases = {
      {repeated("a", 256), true},
      {"task/", true},
      {"a//b", true},
      {"Task_01:run-2.x/y", true},
      {".", true},
      {"./a", true},
      {"a/.", true},
      {"a.b.c", true},
      {"", false},
      {repeated("a", 257), false},
      {"/task", false},
      {"a..b", false},
      {"a...b", false},
      {"..", false},
      {"x/../y", false},
      {"v1..2", false},
      {"run 1", false},
      {"run+1", false},
      {"r\xC3\xBCn", false},
      {"a@b", false},
      {"a~b", false},
      {"a%b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {" run", false},
  };
  check_worker_rule(reference, cases);
}

struct WorkerTitleCase {
  std::string title;
  bool drop_unsafe;
  // Empty means the title was refused, which differs from an empty string: a title of blanks alone
  // normalises to "".
  std::optional<std::string> normalized;
};

TEST(WorkerTitle, FoldsBlanksAndRefusesOrDropsUnsafeCharacters) {
  // Literals are split before `B` because a hex escape would swallow that letter as a further
  // digit. Runs of blanks, no-break and ideographic spaces included, become one space and are
  // trimmed at the ends. Zero-width space, word joiner and byte order mark are kept. With
  // drop_unsafe, dropping comes before folding: `A `, a direction mark and ` B` end as `A B` with
  // one space.
  const std::vector<WorkerTitleCase> cases = {
      {"  Fix\t\tthe   build\n", false, "Fix the build"},
      {" \t\r\n\xC2\xA0", false, ""},
      {"", false, ""},
      {"A\xC2\xA0\xE3\x80\x80"
       "B",
       false, "A B"},
      {"A\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F"
       "B",
       false, "A B"},
      {"A\xE2\x80\x8B"
       "B",
       false,
       "A\xE2\x80\x8B"
       "B"},
      {"\xEF\xBB\xBF"
       "A\xE2\x81\xA0",
       false,
       "\xEF\xBB\xBF"
       "A\xE2\x81\xA0"},
      {"Caf\xC3\xA9 \xF0\x9F\x99\x82", false, "Caf\xC3\xA9 \xF0\x9F\x99\x82"},
      {"A\xE2\x80\x8E"
       "B",
       false, std::nullopt},
      {"A\x0B"
       "B",
       false, std::nullopt},
      {"A\x0C"
       "B",
       false, std::nullopt},
      {"A\xC2\x85"
       "B",
       false, std::nullopt},
      {"A\x7F"
       "B",
       false, std::nullopt},
      {"A\xD8\x9C"
       "B",
       false, std::nullopt},
      {"A\xE2\x80\xAA"
       "B",
       false, std::nullopt},
      {"A\xE2\x81\xA9"
       "B",
       false, std::nullopt},
      {"A\xFF"
       "B",
       false, std::nullopt},
      {"A\xE2\x80\x8E"
       "B",
       true, "AB"},
      {"A \xE2\x80\xAE B", true, "A B"},
      {std::string("\0", 1), true, ""},
      {"\x0B"
       "A\x0B \x0B"
       "B\x0B",
       true, "A B"},
      {"A\xFF"
       "B",
       true, "AB"},
  };
  for (const auto& title_case : cases) {
    EXPECT_EQ(normalize_title_chars(title_case.title, title_case.drop_unsafe), title_case.normalized)
        << title_case.title;
  }
}

TEST(WorkerCursor, TakesAnyTextOfOneTo4096BytesWithoutControls) {
  // More lenient than the title: the direction mark U+200E, refused there, passes here, and blanks
  // are left alone.
  const std::vector<WorkerRuleCase> cases = {
      {repeated("c", 4096), true},
      {"abc def", true},
      {"\xE2\x80\x8E"
       "a",
       true},
      {"\xC3\xBC", true},
      {"", false},
      {repeated("c", 4097), false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\xC2\x85"
       "b",
       false},
      {"a\x7F", false},
      {"a\xFF", false},
  };
  check_worker_rule(valid_cursor, cases);
}

TEST(WorkerWorkingDirectory, TakesAnAbsolutePathWithoutControls) {
  // The slash counts towards the limit: 1 + 4095 = 4096 passes, one more fails. Dot segments and a
  // trailing slash are accepted as they stand, and `~` is not taken as absolute.
  const std::vector<WorkerRuleCase> cases = {
      {"/", true},
      {"/tmp/../x", true},
      {"/a/", true},
      {"/" + repeated("d", 4095), true},
      {"/" + repeated("d", 4096), false},
      {"tmp", false},
      {"~/x", false},
      {"", false},
      {"/a\nb", false},
      {"/a\xC2\x9F", false},
  };
  check_worker_rule(valid_working_directory, cases);
}

TEST(WorkerIdempotencyKey, RefusesTheSlashAReferenceMayHold) {
  // Nearly the reverse of a reference: `..` is allowed, the slash is not, and the limit is 200
  // instead of 256.
  const std::vector<WorkerRuleCase> cases = {
      {repeated("k", 200), true}, {"a..b", true}, {repeated("k", 201), false}, {"key/1", false}, {"", false},
  };
  check_worker_rule(idempotency_key_passes, cases);
}

TEST(WorkerRules, AllocateNothingWhetherTheyPassOrFail) {
  // Built before the counter is read, so that these strings' own allocations stay out of the
  // comparison.
  const std::vector<std::string> texts = {
      repeated("a", 256), repeated("a", 4097), "/tmp/x", "a..b", "r\xC3\xBCn", "a\nb", "", "key/1"};
  const std::size_t before = allocation_count;
  std::size_t passed = 0;
  for (const std::string& text : texts) {
    passed +=
        reference(text) + valid_cursor(text) + valid_working_directory(text) + idempotency_key_passes(text);
  }
  EXPECT_EQ(allocation_count, before);
  // By text, in order, the four rules pass 2, 0, 2, 2, 1, 0, 0 and 2 times, which makes 9. The sum
  // shows that both outcomes were exercised; a new text or a changed limit alters it.
  EXPECT_EQ(passed, 9u);
}

TEST(WorkerTitle, AllocatesOnlyItsOutput) {
  const std::string title = "  Fix\t\tthe   build\n";
  const std::size_t before = allocation_count;
  const auto normalized = normalize_title_chars(title, false);
  // The counter is checked before the text is compared, so nothing but the call lies between the
  // two readings. The 19-byte title shrinks to 13 bytes in a single allocation.
  EXPECT_EQ(allocation_count, before + 1);
  EXPECT_EQ(normalized, "Fix the build");
}

}  // namespace
}  // namespace norvane_application_api::worker
