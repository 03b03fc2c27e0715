#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

// The phase a storage upgrade at the daemon's start is in: carried by the daemon's progress frames and
// handed on to the start-up report.
namespace norvane_host_runtime::storage_progress {

namespace codec = norvane_domain::json::codec;

// The order is the order the daemon runs the phases in; progress may only move forward in it.
enum class StorageUpgradePhase : std::uint8_t {
  source_check,
  backup,
  conversion,
  validation,
  service_recovery,
};
// Only the five texts, byte for byte: no object form, no case folding.
NORVANE_JSON_ENUM(StorageUpgradePhase, "StorageUpgradePhase", codec::strings_only,
                  {StorageUpgradePhase::source_check, "source_check"}, {StorageUpgradePhase::backup, "backup"},
                  {StorageUpgradePhase::conversion, "conversion"}, {StorageUpgradePhase::validation, "validation"},
                  {StorageUpgradePhase::service_recovery, "service_recovery"});

std::string_view phase_text(StorageUpgradePhase phase);

// The last phase a starting daemon reported. One cell is shared by the start (which stores) and the
// start-up report (which loads), on different threads.
class UpgradePhaseCell {
 public:
  void store(StorageUpgradePhase phase) {
    std::lock_guard lock(mutex_);
    phase_ = phase;
  }
  std::optional<StorageUpgradePhase> load() const {
    std::lock_guard lock(mutex_);
    return phase_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<StorageUpgradePhase> phase_;
};

// Absent (null) when nobody watches the start.
using UpgradePhaseSlot = std::shared_ptr<UpgradePhaseCell>;

}  // namespace norvane_host_runtime::storage_progress
