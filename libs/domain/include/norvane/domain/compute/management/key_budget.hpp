#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// Spend budgets of the keys the product issues for a compute source. The daemon keeps the budgets and
// works out every figure; the desktop reads, carries and writes these records and checks none of their
// values (a cap under "reset", figures that do not add up and unknown key ids all pass through).
namespace norvane_domain::compute::management::key_budget {

namespace codec = json::codec;
using codec::field;

// ----- Renewal -----

enum class KeyBudgetPeriodV1 : std::uint8_t { daily, weekly, monthly, yearly };
NORVANE_JSON_ENUM(KeyBudgetPeriodV1, "KeyBudgetPeriodV1", codec::EnumOptions{},
                  {KeyBudgetPeriodV1::daily, "daily"}, {KeyBudgetPeriodV1::weekly, "weekly"},
                  {KeyBudgetPeriodV1::monthly, "monthly"}, {KeyBudgetPeriodV1::yearly, "yearly"});

enum class KeyBudgetRenewalModeV1 : std::uint8_t { reset, accumulate };
NORVANE_JSON_ENUM(KeyBudgetRenewalModeV1, "KeyBudgetRenewalModeV1", codec::EnumOptions{},
                  {KeyBudgetRenewalModeV1::reset, "reset"},
                  {KeyBudgetRenewalModeV1::accumulate, "accumulate"});

// When and how an allowance is topped up. The anchor is a local "YYYY-MM-DDTHH:MM:SS" read in `timezone`;
// both texts are held as received, the empty text included.
struct KeyBudgetRenewalV1 {
  KeyBudgetPeriodV1 period = KeyBudgetPeriodV1::daily;
  KeyBudgetRenewalModeV1 mode = KeyBudgetRenewalModeV1::reset;
  std::string anchor_local;
  std::string timezone;
  std::optional<std::uint64_t> balance_cap_micros;  // the ceiling of an accumulating balance
  friend bool operator==(const KeyBudgetRenewalV1&, const KeyBudgetRenewalV1&) = default;
};
NORVANE_JSON_RECORD(KeyBudgetRenewalV1, "KeyBudgetRenewalV1", codec::strict,
                    field("period", &KeyBudgetRenewalV1::period), field("mode", &KeyBudgetRenewalV1::mode),
                    field("anchor_local", &KeyBudgetRenewalV1::anchor_local),
                    field("timezone", &KeyBudgetRenewalV1::timezone),
                    field("balance_cap_micros", &KeyBudgetRenewalV1::balance_cap_micros).write_null());

// ----- Policies, definitions and views -----
// Amounts are micros of the policy's currency (1 unit = 1000000 micros).

// Without a renewal the amount is a one-time allowance; with one it is the amount per period.
struct KeyBudgetPolicyV1 {
  std::string currency;  // three upper-case letters by convention; any text is carried
  std::uint64_t amount_micros = 0;
  std::optional<KeyBudgetRenewalV1> renewal;
  friend bool operator==(const KeyBudgetPolicyV1&, const KeyBudgetPolicyV1&) = default;
};
NORVANE_JSON_RECORD(KeyBudgetPolicyV1, "KeyBudgetPolicyV1", codec::strict,
                    field("currency", &KeyBudgetPolicyV1::currency),
                    field("amount_micros", &KeyBudgetPolicyV1::amount_micros),
                    field("renewal", &KeyBudgetPolicyV1::renewal).write_null());

struct KeyBudgetDefinitionV1 {
  std::string budget_id;
  std::uint64_t revision = 0;
  std::string display_name;
  KeyBudgetPolicyV1 policy;
  friend bool operator==(const KeyBudgetDefinitionV1&, const KeyBudgetDefinitionV1&) = default;
};
NORVANE_JSON_RECORD(KeyBudgetDefinitionV1, "KeyBudgetDefinitionV1", codec::strict,
                    field("budget_id", &KeyBudgetDefinitionV1::budget_id),
                    field("revision", &KeyBudgetDefinitionV1::revision),
                    field("display_name", &KeyBudgetDefinitionV1::display_name),
                    field("policy", &KeyBudgetDefinitionV1::policy));

// A saved budget as the daemon shows it. The balance is the one signed figure: it may run below zero.
struct KeyBudgetViewV1 {
  KeyBudgetDefinitionV1 definition;
  std::int64_t balance_micros = 0;
  std::uint64_t reserved_micros = 0;  // held for spend not yet settled
  std::uint64_t available_micros = 0;
  std::uint64_t spent_micros = 0;
  std::uint64_t lifetime_spent_micros = 0;
  std::optional<std::int64_t> next_renewal_at_ms;
  std::uint64_t key_count = 0;
  friend bool operator==(const KeyBudgetViewV1&, const KeyBudgetViewV1&) = default;
};
NORVANE_JSON_RECORD(KeyBudgetViewV1, "KeyBudgetViewV1", codec::strict,
                    field("definition", &KeyBudgetViewV1::definition),
                    field("balance_micros", &KeyBudgetViewV1::balance_micros),
                    field("reserved_micros", &KeyBudgetViewV1::reserved_micros),
                    field("available_micros", &KeyBudgetViewV1::available_micros),
                    field("spent_micros", &KeyBudgetViewV1::spent_micros),
                    field("lifetime_spent_micros", &KeyBudgetViewV1::lifetime_spent_micros),
                    field("next_renewal_at_ms", &KeyBudgetViewV1::next_renewal_at_ms).write_null(),
                    field("key_count", &KeyBudgetViewV1::key_count));

// ----- Assignments -----

// The key runs under no budget.
struct UnlimitedBudget {
  friend bool operator==(const UnlimitedBudget&, const UnlimitedBudget&) = default;
};
// The key joins a saved budget, at the revision the edit saw.
struct SharedBudget {
  std::string budget_id;
  std::uint64_t expected_revision = 0;
  friend bool operator==(const SharedBudget&, const SharedBudget&) = default;
};
// The key gets a budget the edit itself describes; without an id the daemon makes a new one.
struct ConfiguredBudget {
  std::optional<std::string> budget_id;
  std::uint64_t expected_revision = 0;
  std::string display_name;
  KeyBudgetPolicyV1 policy;
  std::optional<std::uint64_t> initial_remaining_micros;  // 0 is a value, not none
  friend bool operator==(const ConfiguredBudget&, const ConfiguredBudget&) = default;
};

// "unlimited" drops whatever stands beside the tag; "share" and "configure" refuse members of their own
// kind's table only. Members beside the tag are held back until the tag is read, so a renewal's period or
// mode in a configured policy may also be given as {"weekly":{}}.
struct KeyBudgetAssignmentV1 : std::variant<UnlimitedBudget, SharedBudget, ConfiguredBudget> {
  using variant::variant;
  using Unlimited = UnlimitedBudget;
  using Share = SharedBudget;
  using Configure = ConfiguredBudget;
};
NORVANE_JSON_UNION(
    KeyBudgetAssignmentV1, "KeyBudgetAssignmentV1", codec::internally_tagged("intent"),
    codec::unit<UnlimitedBudget>("unlimited"),
    codec::fields<SharedBudget>("share", field("budget_id", &SharedBudget::budget_id),
                                field("expected_revision", &SharedBudget::expected_revision)),
    codec::fields<ConfiguredBudget>(
        "configure", field("budget_id", &ConfiguredBudget::budget_id).write_null(),
        field("expected_revision", &ConfiguredBudget::expected_revision),
        field("display_name", &ConfiguredBudget::display_name), field("policy", &ConfiguredBudget::policy),
        field("initial_remaining_micros", &ConfiguredBudget::initial_remaining_micros).write_null()));

// ----- Selectors and edits -----

// A key already saved on the edited source.
struct SavedKey {
  std::string key_id;
  friend bool operator==(const SavedKey&, const SavedKey&) = default;
};
// A key the same change adds, named by its protected input candidate since it has no id yet.
struct InputKey {
  std::string candidate_ref;
  friend bool operator==(const InputKey&, const InputKey&) = default;
};

struct KeyBudgetSelectorV1 : std::variant<SavedKey, InputKey> {
  using variant::variant;
  using Saved = SavedKey;
  using Input = InputKey;
};
NORVANE_JSON_UNION(KeyBudgetSelectorV1, "KeyBudgetSelectorV1", codec::internally_tagged("kind"),
                   codec::fields<SavedKey>("saved", field("key_id", &SavedKey::key_id)),
                   codec::fields<InputKey>("input", field("candidate_ref", &InputKey::candidate_ref)));

// Sets the budget of one key. Whether the key exists, or is named by another edit too, is the daemon's to
// judge.
struct KeyBudgetEditV1 {
  KeyBudgetSelectorV1 key;
  KeyBudgetAssignmentV1 assignment;
  friend bool operator==(const KeyBudgetEditV1&, const KeyBudgetEditV1&) = default;
};
NORVANE_JSON_RECORD(KeyBudgetEditV1, "KeyBudgetEditV1", codec::strict, field("key", &KeyBudgetEditV1::key),
                    field("assignment", &KeyBudgetEditV1::assignment));

}  // namespace norvane_domain::compute::management::key_budget
