#include "norvane/domain/routing/reasoning.hpp"

#include <optional>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing::reasoning {

NORVANE_JSON_DEFINE(NativeReasoningCapabilityV1);
NORVANE_JSON_DEFINE(ReasoningSelectionV1);
NORVANE_JSON_DEFINE(ReasoningRenderModeV1);
NORVANE_JSON_DEFINE(ExactNativeReasoningV1);

namespace {

// Names are taken as they are: no trimming, no case folding.
bool valid_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && text_rules::only_bytes(name, "-._");
}

// Exactly five bytes that are "ultra" once ASCII capitals are made small; "ultra-fast" is not reserved.
bool reserved(std::string_view profile) {
  constexpr std::string_view word = "ultra";
  if (profile.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = profile[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

using Failure = std::optional<ValidationFailure>;
using enum ValidationFailure;

// A profile breaks the name rule before it can be the reserved one.
Failure profile_failure(std::string_view profile) {
  if (!valid_name(profile)) return plan_identifier;
  if (reserved(profile)) return reserved_profile;
  return std::nullopt;
}

Failure render_mode_failure(ReasoningRenderModeV1 mode, ReasoningRenderModeV1 expected) {
  return mode == expected ? Failure() : reasoning_render_mode;
}

// Each variant's checks in order; the first that fails decides.
struct FirstFailure {
  Failure operator()(const FixedControl& control) const {
    if (auto failure = profile_failure(control.profile)) return failure;
    return render_mode_failure(control.render_mode, ReasoningRenderModeV1::no_control_parameter);
  }
  Failure operator()(const ToggleControl& control) const {
    if (!valid_name(control.parameter)) return plan_identifier;
    return render_mode_failure(control.render_mode, ReasoningRenderModeV1::explicit_native);
  }
  Failure operator()(const ProfileControl& control) const {
    if (!valid_name(control.parameter)) return plan_identifier;
    if (auto failure = profile_failure(control.profile)) return failure;
    return render_mode_failure(control.render_mode, ReasoningRenderModeV1::explicit_native);
  }
  Failure operator()(const BudgetControl& control) const {
    if (!valid_name(control.parameter)) return plan_identifier;
    if (control.tokens == 0) return reasoning_budget;
    return render_mode_failure(control.render_mode, ReasoningRenderModeV1::explicit_native);
  }
};

}  // namespace

Validated<> ExactNativeReasoningV1::validate() const {
  if (auto failure = std::visit(FirstFailure{}, static_cast<const variant&>(*this)))
    return std::unexpected(*failure);
  return {};
}

}  // namespace norvane_domain::routing::reasoning
