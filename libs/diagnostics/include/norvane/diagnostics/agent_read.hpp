/*
 * Defines the record for one timed stage of an agent read and its JSON form. An AgentReadTiming
 * says what kind of read it was, which stage was measured and how long that took, and carries the
 * counts of what was touched. The enums and records are each declared first and then listed again
 * for the codec, so a change to one has to be made in both places.
 */
#pragma once

#include <cstdint>

#include "norvane/domain/json/codec.hpp"

// One timed stage of an agent read in the daemon.
namespace norvane_diagnostics::agent_read {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class AgentReadCategory : std::uint8_t {
  home_summary,
  model,
  collaboration,
  management,
  settings_planning,
  resident_service,
  grant_provenance,
};
// The texts are the JSON form of the values. They are written out separately, so renaming an
// enumerator alone leaves the JSON unchanged.
NORVANE_JSON_ENUM(AgentReadCategory, "AgentReadCategory", codec::EnumOptions{},
                  {AgentReadCategory::home_summary, "home_summary"}, {AgentReadCategory::model, "model"},
                  {AgentReadCategory::collaboration, "collaboration"},
                  {AgentReadCategory::management, "management"},
                  {AgentReadCategory::settings_planning, "settings_planning"},
                  {AgentReadCategory::resident_service, "resident_service"},
                  {AgentReadCategory::grant_provenance, "grant_provenance"});

enum class AgentReadStage : std::uint8_t {
  total,
  lock_wait,
  lock_held,
  snapshot_copy,
  locator,
  verify,
  native_read,
  fence,
  grant_authentication,
};
// A new stage needs its own pair in this list, as nothing here derives the text from the
// enumerator.
NORVANE_JSON_ENUM(AgentReadStage, "AgentReadStage", codec::EnumOptions{}, {AgentReadStage::total, "total"},
                  {AgentReadStage::lock_wait, "lock_wait"}, {AgentReadStage::lock_held, "lock_held"},
                  {AgentReadStage::snapshot_copy, "snapshot_copy"}, {AgentReadStage::locator, "locator"},
                  {AgentReadStage::verify, "verify"}, {AgentReadStage::native_read, "native_read"},
                  {AgentReadStage::fence, "fence"}, {AgentReadStage::grant_authentication, "grant_authentication"});

// What one read touched.
struct AgentReadCounts {
  // The counts start at zero, so a stage that touched nothing can leave them alone.
  std::uint64_t operations = 0;
  std::uint64_t operation_bytes = 0;
  std::uint64_t payloads = 0;
  std::uint64_t payload_bytes = 0;
  std::uint64_t grant_authentications = 0;
  friend bool operator==(const AgentReadCounts&, const AgentReadCounts&) = default;
};
// Lists the members by hand. The defaulted comparison picks up a new member by itself, but this
// list does not.
NORVANE_JSON_RECORD(AgentReadCounts, "AgentReadCounts", codec::strict,
                    field("operations", &AgentReadCounts::operations),
                    field("operation_bytes", &AgentReadCounts::operation_bytes),
                    field("payloads", &AgentReadCounts::payloads),
                    field("payload_bytes", &AgentReadCounts::payload_bytes),
                    field("grant_authentications", &AgentReadCounts::grant_authentications));

struct AgentReadTiming {
  // Empty braces give the enumerator with value zero, so a default record reads as home_summary
  // and total, not as unset.
  AgentReadCategory category{};
  AgentReadStage stage{};
  std::uint64_t elapsed_us = 0;
  AgentReadCounts counts;
  friend bool operator==(const AgentReadTiming&, const AgentReadTiming&) = default;
};
NORVANE_JSON_RECORD(AgentReadTiming, "AgentReadTiming", codec::strict, field("category", &AgentReadTiming::category),
                    field("stage", &AgentReadTiming::stage), field("elapsed_us", &AgentReadTiming::elapsed_us),
                    field("counts", &AgentReadTiming::counts));

}  // namespace norvane_diagnostics::agent_read
