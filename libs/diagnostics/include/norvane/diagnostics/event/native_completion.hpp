/*
 * Gives each C++ type a table that the JSON codec reads and writes it by. A
 * NativeCompletionUnknown identifies the request and the attempt and holds one
 * NativeCompletionEvidence by value, which in turn may hold a frame index and an event shape. Both
 * records are strict, so a new member needs an entry in its table, and a reader with the older
 * table rejects a body that has the new key. Equality is defaulted for both records and compares
 * every member.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "norvane/diagnostics/event/model.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// The daemon's evidence that it could not tell whether a provider's native response had completed.
namespace norvane_diagnostics::event::native_completion {

namespace codec = norvane_domain::json::codec;
using codec::field;

// What the evidence found. "generic" is an ordinary value, never a stand-in for unlisted strings.
enum class NativeCompletionReason : std::uint8_t {
  // The first enumerator has the value 0, so a value-initialized reason is this one. Putting
  // another in front of it changes what a default-built NativeCompletionEvidence holds.
  event_type_missing,
  event_type_mismatch,
  unowned_event,
  untracked_tool_item,
  terminal_status,
  missing_output,
  missing_output_item,
  item_identity,
  item_snapshot,
  added_text_prefix,
  invalid_delta,
  delta_position,
  delta_identity,
  delta_after_done,
  duplicate_done,
  delta_final_type,
  delta_final_identity,
  delta_final_text,
  done_final_text,
  evidence_budget,
  post_terminal,
  generic,
};
// Each string is spelled out apart from its enumerator, so renaming an enumerator leaves the JSON
// text alone, while changing a string makes it differ from logs already written.
NORVANE_JSON_ENUM(NativeCompletionReason, "NativeCompletionReason", codec::EnumOptions{},
                  {NativeCompletionReason::event_type_missing, "event_type_missing"},
                  {NativeCompletionReason::event_type_mismatch, "event_type_mismatch"},
                  {NativeCompletionReason::unowned_event, "unowned_event"},
                  {NativeCompletionReason::untracked_tool_item, "untracked_tool_item"},
                  {NativeCompletionReason::terminal_status, "terminal_status"},
                  {NativeCompletionReason::missing_output, "missing_output"},
                  {NativeCompletionReason::missing_output_item, "missing_output_item"},
                  {NativeCompletionReason::item_identity, "item_identity"},
                  {NativeCompletionReason::item_snapshot, "item_snapshot"},
                  {NativeCompletionReason::added_text_prefix, "added_text_prefix"},
                  {NativeCompletionReason::invalid_delta, "invalid_delta"},
                  {NativeCompletionReason::delta_position, "delta_position"},
                  {NativeCompletionReason::delta_identity, "delta_identity"},
                  {NativeCompletionReason::delta_after_done, "delta_after_done"},
                  {NativeCompletionReason::duplicate_done, "duplicate_done"},
                  {NativeCompletionReason::delta_final_type, "delta_final_type"},
                  {NativeCompletionReason::delta_final_identity, "delta_final_identity"},
                  {NativeCompletionReason::delta_final_text, "delta_final_text"},
                  {NativeCompletionReason::done_final_text, "done_final_text"},
                  {NativeCompletionReason::evidence_budget, "evidence_budget"},
                  {NativeCompletionReason::post_terminal, "post_terminal"},
                  {NativeCompletionReason::generic, "generic"});

struct NativeCompletionEvidence {
  NativeCompletionReason reason{};
  // Zero is a value like any other here, so a missing index has to be an empty optional:
  // "frame_index":0 and a body without the key read as different values.
  std::optional<std::uint64_t> frame_index;
  std::optional<model::ResponseEventShape> event;
  friend bool operator==(const NativeCompletionEvidence&, const NativeCompletionEvidence&) = default;
};
// Only the reason is sure to be in the output: evidence with neither optional is written as
// {"reason":"generic"}, with no nulls.
NORVANE_JSON_RECORD(NativeCompletionEvidence, "NativeCompletionEvidence", codec::strict,
                    field("reason", &NativeCompletionEvidence::reason),
                    field("frame_index", &NativeCompletionEvidence::frame_index).omit_none().omissible_at_end(),
                    field("event", &NativeCompletionEvidence::event).omit_none().omissible_at_end());

// An absent request token is written as null, an absent attempt token left out.
struct NativeCompletionUnknown {
  std::optional<identity::CorrelationToken> request_token;
  // A plain number, so it is written each time, and 0 cannot be told from an attempt index that
  // was never set.
  std::uint64_t attempt_index = 0;
  std::optional<identity::CorrelationToken> attempt_token;
  model::IngressProtocol upstream_protocol{};
  // Held by value, so the evidence type has to be complete above this one. Its key has no default,
  // and a body without it is rejected.
  NativeCompletionEvidence evidence;
  friend bool operator==(const NativeCompletionUnknown&, const NativeCompletionUnknown&) = default;
};
NORVANE_JSON_RECORD(NativeCompletionUnknown, "NativeCompletionUnknown", codec::strict,
                    field("request_token", &NativeCompletionUnknown::request_token).write_null(),
                    field("attempt_index", &NativeCompletionUnknown::attempt_index),
                    field("attempt_token", &NativeCompletionUnknown::attempt_token).omit_none().omissible_at_end(),
                    field("upstream_protocol", &NativeCompletionUnknown::upstream_protocol),
                    field("evidence", &NativeCompletionUnknown::evidence));

}  // namespace norvane_diagnostics::event::native_completion
