/*
 * Checks a delegation task input and composes its four texts into one prompt, besides defining the
 * JSON codecs for submission. The size, check and compose steps share task_texts, whose order must
 * match prompt_headings.
 */
#include <array>

#include "norvane/application_api/delegation_tasks/submission.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_application_api::delegation_tasks {

NORVANE_JSON_DEFINE(DelegationSubmissionOperationV1);
NORVANE_JSON_DEFINE(DelegationTaskInputV1);

namespace {

constexpr std::array<std::string_view, 4> prompt_headings = {
    "Goal:\n", "\n\nContext:\n", "\n\nConstraints:\n", "\n\nAcceptance criteria:\n"};

// The pointers aim into input, so the array must not outlive it.
std::array<const std::string*, 4> task_texts(const DelegationTaskInputV1& input) {
  return {&input.goal, &input.context, &input.constraints, &input.acceptance_criteria};
}

}  // namespace

// Only the goal must be non-blank; the other texts may be empty. A NUL byte in any text is
// refused.
bool valid(const DelegationTaskInputV1& input) {
  if (norvane_domain::text::is_blank(input.goal)) return false;
  std::size_t total = 0;
  for (const std::string* text : task_texts(input)) {
    if (text->find('\0') != std::string::npos) return false;
    total += text->size();
  }
  // Counts bytes, not characters, and leaves out the headings.
  return total <= task_input_max_bytes;
}

// The headings take 6 + 11 + 15 + 23 = 55 bytes, so a 3-byte goal with the rest empty gives 58.
std::size_t prompt_size(const DelegationTaskInputV1& input) {
  std::size_t size = 0;
  for (std::string_view heading : prompt_headings) size += heading.size();
  for (const std::string* text : task_texts(input)) size += text->size();
  return size;
}

std::string prompt(const DelegationTaskInputV1& input) {
  const auto texts = task_texts(input);
  std::string composed;
  composed.reserve(prompt_size(input));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    composed += prompt_headings[i];
    composed += *texts[i];
  }
  return composed;
}

}  // namespace norvane_application_api::delegation_tasks
