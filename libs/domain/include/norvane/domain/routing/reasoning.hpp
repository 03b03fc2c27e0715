#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/validation.hpp"

// How a model's native reasoning is steered: the control a model offers (`NativeReasoningCapabilityV1`), the
// user's choice for one candidate (`ReasoningSelectionV1`) and the exact control that goes upstream
// (`ExactNativeReasoningV1`). The three are distinct vocabularies with look-alike variants; none is derived
// from another here. The desktop reads and writes them as they come; only the exact control has a check.
//
// Each is an object tagged by "kind" (the tag anywhere when read, first when written) and also reads
// `[tag, members...]`; inside content an enclosing record buffered first, the tag may be the variant's
// position.
namespace norvane_domain::routing::reasoning {

namespace codec = json::codec;
using codec::field;

// ----- Native reasoning capability -----
// Readers check the shape only: empty texts, an empty or repeating profile list, a default profile that is
// not listed, crossed bounds and a zero step all read. The page checks what the user declares.

struct FixedCapability {
  std::string profile;
  friend bool operator==(const FixedCapability&, const FixedCapability&) = default;
};
struct ToggleCapability {
  std::string parameter;
  friend bool operator==(const ToggleCapability&, const ToggleCapability&) = default;
};
struct DiscreteCapability {
  std::string parameter;
  std::vector<std::string> profiles;
  std::optional<std::string> default_profile;
  friend bool operator==(const DiscreteCapability&, const DiscreteCapability&) = default;
};
struct BudgetCapability {
  std::string parameter;
  std::uint32_t minimum_tokens = 0;
  std::uint32_t maximum_tokens = 0;
  std::uint32_t step_tokens = 0;
  friend bool operator==(const BudgetCapability&, const BudgetCapability&) = default;
};

struct NativeReasoningCapabilityV1
    : std::variant<FixedCapability, ToggleCapability, DiscreteCapability, BudgetCapability> {
  using variant::variant;
  using Fixed = FixedCapability;
  using Toggle = ToggleCapability;
  using Discrete = DiscreteCapability;
  using Budget = BudgetCapability;
};
NORVANE_JSON_UNION(
    NativeReasoningCapabilityV1, "NativeReasoningCapabilityV1", codec::internally_tagged("kind"),
    codec::fields<FixedCapability>("fixed", field("profile", &FixedCapability::profile)),
    codec::fields<ToggleCapability>("toggle", field("parameter", &ToggleCapability::parameter)),
    // Without a default profile the member is left out, never null, and the array form may end before it.
    codec::fields<DiscreteCapability>(
        "discrete", field("parameter", &DiscreteCapability::parameter),
        field("profiles", &DiscreteCapability::profiles),
        field("default_profile", &DiscreteCapability::default_profile).omit_none().omissible_at_end()),
    codec::fields<BudgetCapability>("budget", field("parameter", &BudgetCapability::parameter),
                                    field("minimum_tokens", &BudgetCapability::minimum_tokens),
                                    field("maximum_tokens", &BudgetCapability::maximum_tokens),
                                    field("step_tokens", &BudgetCapability::step_tokens)));

// ----- Reasoning selection -----
// The user's choice for one routing candidate, carried as is: never checked against a capability.

struct ToggleSelection {
  bool enabled = false;
  friend bool operator==(const ToggleSelection&, const ToggleSelection&) = default;
};
struct ProfileSelection {
  std::string profile;
  friend bool operator==(const ProfileSelection&, const ProfileSelection&) = default;
};
struct BudgetSelection {
  std::uint32_t tokens = 0;
  friend bool operator==(const BudgetSelection&, const BudgetSelection&) = default;
};

// Two selections are equal when they are of the same variant with equal members.
struct ReasoningSelectionV1 : std::variant<ToggleSelection, ProfileSelection, BudgetSelection> {
  using variant::variant;
  using Toggle = ToggleSelection;
  using Profile = ProfileSelection;
  using Budget = BudgetSelection;
};
NORVANE_JSON_UNION(ReasoningSelectionV1, "ReasoningSelectionV1", codec::internally_tagged("kind"),
                   codec::fields<ToggleSelection>("toggle", field("enabled", &ToggleSelection::enabled)),
                   codec::fields<ProfileSelection>("profile", field("profile", &ProfileSelection::profile)),
                   codec::fields<BudgetSelection>("budget", field("tokens", &BudgetSelection::tokens)));

// Selections by candidate binding id. A candidate without a selection has no entry, so a null value is
// refused; entries are written in ascending byte order of their keys.
using ReasoningSelectionsV1 = std::map<std::string, ReasoningSelectionV1>;

// ----- Exact native reasoning -----

enum class ReasoningRenderModeV1 : std::uint8_t {
  no_control_parameter,  // nothing about reasoning is put into the upstream request
  explicit_native,       // the control goes upstream as an explicit native parameter
};
NORVANE_JSON_ENUM(ReasoningRenderModeV1, "ReasoningRenderModeV1", codec::EnumOptions{},
                  {ReasoningRenderModeV1::no_control_parameter, "no_control_parameter"},
                  {ReasoningRenderModeV1::explicit_native, "explicit_native"});

struct FixedControl {
  std::string profile;
  ReasoningRenderModeV1 render_mode{};
  friend bool operator==(const FixedControl&, const FixedControl&) = default;
};
struct ToggleControl {
  std::string parameter;
  bool enabled = false;
  ReasoningRenderModeV1 render_mode{};
  friend bool operator==(const ToggleControl&, const ToggleControl&) = default;
};
struct ProfileControl {
  std::string parameter;
  std::string profile;
  ReasoningRenderModeV1 render_mode{};
  friend bool operator==(const ProfileControl&, const ProfileControl&) = default;
};
struct BudgetControl {
  std::string parameter;
  std::uint32_t tokens = 0;
  ReasoningRenderModeV1 render_mode{};
  friend bool operator==(const BudgetControl&, const BudgetControl&) = default;
};

// The resolved control that goes upstream with one candidate. Its members and forms enter the digests of
// stored and compiled plans. Every member is required and none takes null.
struct ExactNativeReasoningV1 : std::variant<FixedControl, ToggleControl, ProfileControl, BudgetControl> {
  using variant::variant;
  using Fixed = FixedControl;
  using Toggle = ToggleControl;
  using Profile = ProfileControl;
  using Budget = BudgetControl;

  // The checks of the control's variant in order, stopping at the first that fails:
  //   plan_identifier (0)        a parameter or profile name that is not 1 to 64 bytes of ASCII letters,
  //                              digits, "-", "." and "_";
  //   reasoning_budget (7)       a budget of zero tokens;
  //   reserved_profile (8)       a profile that reads "ultra" in any ASCII letter case;
  //   reasoning_render_mode (9)  "no_control_parameter" on anything but a fixed control, or
  //                              "explicit_native" on a fixed one.
  Validated<> validate() const;
};
NORVANE_JSON_UNION(ExactNativeReasoningV1, "ExactNativeReasoningV1", codec::internally_tagged("kind"),
                   codec::fields<FixedControl>("fixed", field("profile", &FixedControl::profile),
                                               field("render_mode", &FixedControl::render_mode)),
                   codec::fields<ToggleControl>("toggle", field("parameter", &ToggleControl::parameter),
                                                field("enabled", &ToggleControl::enabled),
                                                field("render_mode", &ToggleControl::render_mode)),
                   codec::fields<ProfileControl>("profile", field("parameter", &ProfileControl::parameter),
                                                 field("profile", &ProfileControl::profile),
                                                 field("render_mode", &ProfileControl::render_mode)),
                   codec::fields<BudgetControl>("budget", field("parameter", &BudgetControl::parameter),
                                                field("tokens", &BudgetControl::tokens),
                                                field("render_mode", &BudgetControl::render_mode)));

}  // namespace norvane_domain::routing::reasoning
