#include "norvane/host_runtime/storage_progress.hpp"

#include "norvane/domain/json/codec.hpp"

namespace norvane_host_runtime::storage_progress {

std::string_view phase_text(StorageUpgradePhase phase) {
  return codec::Codec<StorageUpgradePhase>::text(phase);
}

}  // namespace norvane_host_runtime::storage_progress
