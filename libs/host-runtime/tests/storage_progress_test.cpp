/*
 * Checks the JSON text of StorageUpgradePhase in both directions, alone and as an optional member
 * of a record, and the cell that holds the latest phase. ReportBody carries the phase through the
 * record codec: its fields are registered near the top and its codec is defined at the end, after
 * the tests that use it.
 */
#include "norvane/host_runtime/storage_progress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_host_runtime::storage_progress {
namespace {

using norvane_domain::json::codec::from_text;
using norvane_domain::json::codec::to_compact;

// The shape of the start-up report's member: always written, null standing for no phase.
struct ReportBody {
  std::optional<StorageUpgradePhase> upgrade_phase;
};
// write_null() keeps the member in the output when the optional is empty; the expected
// {"upgrade_phase":null} below depends on it.
NORVANE_JSON_RECORD(ReportBody, "ReportBody", codec::strict,
                    codec::field("upgrade_phase", &ReportBody::upgrade_phase).write_null());

TEST(StorageUpgradePhaseTest, ReadsAndWritesTheFiveTextsInOrder) {
  const std::pair<StorageUpgradePhase, std::string> phases[] = {
      {StorageUpgradePhase::source_check, "source_check"}, {StorageUpgradePhase::backup, "backup"},
      {StorageUpgradePhase::conversion, "conversion"},     {StorageUpgradePhase::validation, "validation"},
      {StorageUpgradePhase::service_recovery, "service_recovery"}};
  for (const auto& [phase, text] : phases) {
    EXPECT_EQ(phase_text(phase), text);
    EXPECT_EQ(to_compact(phase), "\"" + text + "\"");
    auto read = from_text<StorageUpgradePhase>("\"" + text + "\"");
    // Stops the test on a failed read, since dereferencing an empty result below would be
    // undefined.
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, phase);
  }
  EXPECT_LT(StorageUpgradePhase::source_check, StorageUpgradePhase::service_recovery);
}

TEST(StorageUpgradePhaseTest, RefusesEveryOtherText) {
  // Near misses first (wrong case, hyphen for underscore, empty, trailing space), then JSON that
  // is not a string at all.
  for (const char* text : {"\"Backup\"", "\"BACKUP\"", "\"source-check\"", "\"\"", "\"backup \"",
                           "{\"backup\":null}", "1", "null"}) {
    EXPECT_FALSE(from_text<StorageUpgradePhase>(text).has_value()) << text;
  }
}

TEST(StorageUpgradePhaseTest, AnAbsentPhaseIsWrittenAsNull) {
  EXPECT_EQ(to_compact(ReportBody{}), R"({"upgrade_phase":null})");
  EXPECT_EQ(to_compact(ReportBody{StorageUpgradePhase::validation}), R"({"upgrade_phase":"validation"})");
}

TEST(UpgradePhaseCellTest, KeepsTheLastStoredPhase) {
  UpgradePhaseCell cell;
  EXPECT_EQ(cell.load(), std::nullopt);
  cell.store(StorageUpgradePhase::backup);
  cell.store(StorageUpgradePhase::conversion);
  EXPECT_EQ(cell.load(), StorageUpgradePhase::conversion);
}

}  // namespace
}  // namespace norvane_host_runtime::storage_progress

namespace norvane_host_runtime::storage_progress {
namespace {
// Reopening the unnamed namespace in the same translation unit reaches the same ReportBody as
// above.
NORVANE_JSON_DEFINE(ReportBody);
}  // namespace
}  // namespace norvane_host_runtime::storage_progress
