/*
 * Pins how a model reference view and its render convention are read from JSON and written back.
 * Small builders splice JSON fragments onto one shared head, and the tests pass the results as
 * pairs to row checkers. The second half of a pair is either the exact JSON expected on writing
 * or, when it starts with "error: ", the exact refusal message. Accepted input need not equal its
 * output, because writing settles member order, fills in nulls and turns alternative forms into
 * one. Most rows go through the value checker, and a few through the text checker.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <string>

#include "norvane/domain/compute/ratings/reference.hpp"
#include "norvane/domain/compute/release_facts.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_domain::compute::ratings::reference {
namespace {

using release_facts::NativeReasoningRenderConventionV1;
using testing::check_text_rows;
using testing::check_value_rows;

// Ends in a comma on purpose, so it is not valid JSON until something follows. It leaves out
// `rating_snapshots`, which is also required, so each row supplies it or tests its absence. The
// empty `evidence_kind` under `vision` shows that an empty string is accepted there.
const std::string head =
    R"({"model_configuration_id":"anthropic/claude","model_revision":7,"display_name":"Claude","publisher_id":"p",)"
    R"("data_version":"2026.05",)"
    R"("tool":{"state":"known_supported","evidence_kind":"documented"},)"
    R"("vision":{"state":"known_unsupported","evidence_kind":""},)"
    R"("streaming":{"state":"unknown","evidence_kind":"none"},)";

// A view with the required members and `members` after them.
std::string view(std::string_view members) {
  // `members` must hold at least one member, since the head's trailing comma would otherwise sit
  // right before the brace.
  return head + std::string(members) + "}";
}

// The written form when the optional members are absent: three are spelled out as null, while
// `native_render_convention` is left out entirely. It is built from `head` during static
// initialization, so it must stay below it.
const std::string bare_written =
    view(R"("context_tokens":null,"max_output_tokens":null,"native_reasoning":null,"rating_snapshots":[])");

// `convention` is spliced in as raw JSON, so a name must bring its own quotes; this lets rows also
// pass numbers, arrays and objects.
std::string with_convention(std::string_view convention) {
  return view(R"("native_render_convention":)" + std::string(convention) + R"(,"rating_snapshots":[])");
}
// Here `name` is the bare name and the quotes are added, because the written convention is a JSON
// string whichever form was read.
std::string written_with_convention(std::string_view name) {
  return view(R"("context_tokens":null,"max_output_tokens":null,"native_reasoning":null,)"
              R"("native_render_convention":")" +
              std::string(name) + R"(","rating_snapshots":[])");
}

TEST(ModelReferenceView, AbsentMembersAreNullExceptTheConvention) {
  // The second snapshot lists its members in reverse, to show that input order inside an object
  // does not matter.
  const std::string snapshots = R"("rating_snapshots":[{"version":"b","digest":"d","scale_version":"s"},)"
                                R"({"scale_version":"s","digest":"d","version":"a"}])";
  // Members come back as version, digest, scale_version, but the array keeps its order: "b" stays
  // ahead of "a", so snapshots are not sorted.
  const std::string snapshots_written =
      R"("rating_snapshots":[{"version":"b","digest":"d","scale_version":"s"},)"
      R"({"version":"a","digest":"d","scale_version":"s"}])";
  // The first three inputs differ only in absent versus explicit null members and give the same
  // output. The fourth checks that 0 stays 0 rather than becoming null, that the largest u64
  // survives, and that the array `["toggle","thinking"]` is written as an object with `kind` and
  // `parameter`. In the last, a null `default_profile` is dropped on writing, unlike the null
  // token limits.
  check_value_rows<ModelReferenceViewV1>({
      {view(R"("rating_snapshots":[])"), bare_written},
      {view(R"("native_render_convention":null,"rating_snapshots":[])"), bare_written},
      {view(
           R"("context_tokens":null,"max_output_tokens":null,"native_reasoning":null,"rating_snapshots":[])"),
       bare_written},
      {view(R"("native_render_convention":"zhipu_thinking_chat","native_reasoning":["toggle","thinking"],)"
            R"("max_output_tokens":0,"context_tokens":18446744073709551615,)" +
            snapshots),
       view(R"("context_tokens":18446744073709551615,"max_output_tokens":0,)"
            R"("native_reasoning":{"kind":"toggle","parameter":"thinking"},)"
            R"("native_render_convention":"zhipu_thinking_chat",)" +
            snapshots_written)},
      {view(
           R"("native_reasoning":{"kind":"discrete","parameter":"effort","profiles":["low"],"default_profile":null},)"
           R"("rating_snapshots":[])"),
       view(
           R"("context_tokens":null,"max_output_tokens":null,)"
           R"("native_reasoning":{"kind":"discrete","parameter":"effort","profiles":["low"]},"rating_snapshots":[])")},
  });
}

TEST(ModelReferenceView, RefusesWhatIsNotItsShape) {
  // Left open after the colon, so each row adds a revision and the closing brace.
  const std::string revision_head = R"({"model_configuration_id":"m","model_revision":)";
  // Many inputs are deliberately incomplete: a bad member is reported before the missing ones, so
  // `{"vision":null}` fails on its type, not on the absent id. With revision 0 nothing present is
  // wrong, and the first absent member, `display_name`, is named. 18446744073709551616 is one past
  // the u64 maximum and is read as floating point, so it gives a type error where -1 gives a value
  // error.
  check_value_rows<ModelReferenceViewV1>({
      {head.substr(0, head.size() - 1) + "}", "error: missing field `rating_snapshots`"},
      {view(R"("rating_snapshots":null)"), "error: invalid type: null, expected a sequence"},
      {view(R"("rating_snapshots":[],"input_modalities":[])"),
       "error: unknown field `input_modalities`, expected one of `model_configuration_id`, `model_revision`, "
       "`display_name`, `publisher_id`, `data_version`, `tool`, `vision`, `streaming`, `context_tokens`, "
       "`max_output_tokens`, `native_reasoning`, `native_render_convention`, `rating_snapshots`"},
      {view(R"("rating_snapshots":[{"version":"v","digest":"d"}])"), "error: missing field `scale_version`"},
      {view(R"("context_tokens":-1,"rating_snapshots":[])"),
       "error: invalid value: integer `-1`, expected u64"},
      {view(R"("native_reasoning":{"kind":"fixed"},"rating_snapshots":[])"),
       "error: missing field `profile`"},
      {revision_head + R"(0})", "error: missing field `display_name`"},
      {revision_head + R"(-1})", "error: invalid value: integer `-1`, expected u64"},
      {revision_head + R"(1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {revision_head + R"(18446744073709551616})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"model_configuration_id":null})", "error: invalid type: null, expected a string"},
      {R"({"tool":{"state":"known_supported","evidence_kind":"e","note":""}})",
       "error: unknown field `note`, expected `state` or `evidence_kind`"},
      {R"({"tool":{"state":"supported","evidence_kind":"e"}})",
       "error: unknown variant `supported`, expected one of `known_supported`, `known_unsupported`, "
       "`unknown`"},
      {R"({"vision":{"state":"unknown"}})", "error: missing field `evidence_kind`"},
      {R"({"vision":null})", "error: invalid type: null, expected struct ReferenceCapabilityV1"},
      {R"({"vision":["unknown","e"]})",
       "error: invalid type: sequence, expected struct ReferenceCapabilityV1"},
      {R"(["m",7])", "error: invalid type: sequence, expected struct ModelReferenceViewV1"},
  });
  // Revisions at both ends of the range are written back as they came.
  for (std::string revision : {"0", "18446744073709551615"}) {
    // Borrows everything from `display_name` onward out of the written form, so only the revision
    // varies.
    const std::string text = R"({"model_configuration_id":"m","model_revision":)" + revision +
                             bare_written.substr(bare_written.find(R"(,"display_name")"));
    // The text is already in written order with its nulls present, so input and output must match
    // exactly.
    check_value_rows<ModelReferenceViewV1>({{text, text}});
  }
  // Both values are valid alone; the repeat itself is refused, so neither 1 nor 2 wins.
  check_text_rows<ModelReferenceViewV1>({
      {view(R"("rating_snapshots":[],"context_tokens":1,"context_tokens":2)"),
       "error: duplicate field `context_tokens`"},
  });
}

// The convention takes null or {} under its one key in any read, a plain value read or a text read alike;
// the count of entries is judged first, then the key, then what it holds.
TEST(NativeReasoningRenderConvention, NameOrOneKeyObject) {
  // Shared tail of the unknown-name messages; it lists the accepted names in order.
  const std::string unknown = ", expected `claude_adaptive_effort_messages` or `zhipu_thinking_chat`";
  // Names match exactly, so a capital letter or a leading space is refused.
  // `{"Zhipu_thinking_chat":1}` has a bad key and a bad content and reports the key; with a known
  // key the same 1 is reported as not a unit. An empty object counts as a unit, but `{"a":null}`
  // does not.
  check_value_rows<ModelReferenceViewV1>({
      {with_convention(R"("claude_adaptive_effort_messages")"),
       written_with_convention("claude_adaptive_effort_messages")},
      {with_convention(R"({"zhipu_thinking_chat":null})"), written_with_convention("zhipu_thinking_chat")},
      {with_convention(R"({"zhipu_thinking_chat":{}})"), written_with_convention("zhipu_thinking_chat")},
      {with_convention(R"({"claude_adaptive_effort_messages":{}})"),
       written_with_convention("claude_adaptive_effort_messages")},
      {with_convention("0"), "error: invalid type: integer `0`, expected string or map"},
      {with_convention("true"), "error: invalid type: boolean `true`, expected string or map"},
      {with_convention(R"(["zhipu_thinking_chat"])"),
       "error: invalid type: sequence, expected string or map"},
      {with_convention("{}"), "error: invalid value: map, expected map with a single key"},
      {with_convention(R"({"zhipu_thinking_chat":null,"claude_adaptive_effort_messages":null})"),
       "error: invalid value: map, expected map with a single key"},
      {with_convention(R"("Zhipu_thinking_chat")"), "error: unknown variant `Zhipu_thinking_chat`" + unknown},
      {with_convention(R"(" zhipu_thinking_chat")"),
       "error: unknown variant ` zhipu_thinking_chat`" + unknown},
      {with_convention(R"({"Zhipu_thinking_chat":1})"),
       "error: unknown variant `Zhipu_thinking_chat`" + unknown},
      {with_convention(R"({"claude_adaptive_effort_messages":1})"),
       "error: invalid type: integer `1`, expected unit"},
      {with_convention(R"({"zhipu_thinking_chat":{"a":null}})"), "error: invalid type: map, expected unit"},
  });
  check_text_rows<ModelReferenceViewV1>({
      {with_convention(R"({"zhipu_thinking_chat":{}})"), written_with_convention("zhipu_thinking_chat")},
  });
  // Read on its own, outside a view, the convention gives the same errors and is written as a bare
  // JSON string.
  check_value_rows<NativeReasoningRenderConventionV1>({
      {R"({"claude_adaptive_effort_messages":{}})", R"("claude_adaptive_effort_messages")"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  });
  using Codec = json::codec::Codec<NativeReasoningRenderConventionV1>;
  // The codec's direct name conversions, one name tried in each direction.
  EXPECT_EQ(Codec::text(NativeReasoningRenderConventionV1::zhipu_thinking_chat), "zhipu_thinking_chat");
  EXPECT_EQ(Codec::from_text("claude_adaptive_effort_messages"),
            NativeReasoningRenderConventionV1::claude_adaptive_effort_messages);
  // A further convention changes this count and has to be added to the expected name list above.
  ASSERT_EQ(Codec::names().size(), 2U);
}

}  // namespace
}  // namespace norvane_domain::compute::ratings::reference
