#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

// What the page submits to a delegated worker: the kind of submission a key belongs to, and the four texts
// of a run's task.
namespace norvane_application_api::delegation_tasks {

namespace codec = norvane_domain::json::codec;

// Which submission a caller's key names: the one that started a task, or a continuation of it.
enum class DelegationSubmissionOperationV1 { start, continue_task };
NORVANE_JSON_ENUM(DelegationSubmissionOperationV1, "DelegationSubmissionOperationV1", codec::EnumOptions{},
                  {DelegationSubmissionOperationV1::start, "start"},
                  {DelegationSubmissionOperationV1::continue_task, "continue"});

// What a run is asked to do. Only the goal is required; the other texts read as empty when absent.
struct DelegationTaskInputV1 {
  std::string goal;
  std::string context;
  std::string constraints;
  std::string acceptance_criteria;
  friend bool operator==(const DelegationTaskInputV1&, const DelegationTaskInputV1&) = default;
};
NORVANE_JSON_RECORD(
    DelegationTaskInputV1, "DelegationTaskInputV1", codec::strict,
    codec::field("goal", &DelegationTaskInputV1::goal),
    codec::field("context", &DelegationTaskInputV1::context).or_default(),
    codec::field("constraints", &DelegationTaskInputV1::constraints).or_default(),
    codec::field("acceptance_criteria", &DelegationTaskInputV1::acceptance_criteria).or_default());

// The four texts together may hold at most this many bytes.
inline constexpr std::size_t task_input_max_bytes = 262144;

// A goal with something besides Unicode white space, no NUL in any text, and at most 256 KiB of text in
// all. The texts are not trimmed or changed.
bool valid(const DelegationTaskInputV1& input);

// The byte length of `prompt(input)`, found without composing it: the four texts and 55 bytes of headings.
std::size_t prompt_size(const DelegationTaskInputV1& input);

// The four texts under their headings, separated by blank lines, exactly as given: nothing is trimmed,
// escaped or added at the end.
std::string prompt(const DelegationTaskInputV1& input);

}  // namespace norvane_application_api::delegation_tasks
