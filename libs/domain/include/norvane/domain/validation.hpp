#pragma once

#include <cstdint>
#include <expected>

namespace norvane_domain {

// The one list of failure kinds that every check of the domain component answers with. Callers only tell
// success from failure and map any failure to a code of their own, so the numbers matter only in that
// they are shared: a check never invents a kind outside this list.
enum class ValidationFailure : std::uint8_t {
  plan_identifier = 0,            // also a native reasoning parameter or profile name
  model_alias_or_reference = 1,   // a model alias, or a malformed identifier or slot reference
  purpose_or_idempotency_key = 2,
  display_name = 3,
  reasoning_budget = 7,           // a native reasoning budget of zero tokens
  reserved_profile = 8,           // the reserved reasoning profile "ultra", in any letter case
  reasoning_render_mode = 9,      // a render mode that does not fit the reasoning control
  unfit_change = 11,              // a change that does not fit what it carries, or an unusable revision
};

constexpr std::uint8_t failure_kind(ValidationFailure failure) { return static_cast<std::uint8_t>(failure); }

// The outcome of a check: the checked value (or nothing), or the failure kind.
template <class T = void>
using Validated = std::expected<T, ValidationFailure>;

}  // namespace norvane_domain
