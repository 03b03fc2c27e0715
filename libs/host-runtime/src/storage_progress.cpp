/*
 * Turns an upgrade phase into text through its JSON codec, so that the phase names are defined in
 * one place for both uses.
 */
#include "norvane/host_runtime/storage_progress.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_host_runtime::storage_progress {

std::string_view phase_text(StorageUpgradePhase phase) {
  return codec::Codec<StorageUpgradePhase>::text(phase);
}

}  // namespace norvane_host_runtime::storage_progress

namespace norvane_host_runtime::storage_progress {
NORVANE_JSON_DEFINE(StorageUpgradePhase);
}  // namespace norvane_host_runtime::storage_progress
