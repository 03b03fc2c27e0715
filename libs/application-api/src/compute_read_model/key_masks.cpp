/*
 * Defines the JSON codecs for key masks and looks masks up in the view, either for one exact key
 * generation or for the key alone.
 */
#include "norvane/application_api/compute_read_model/key_masks.hpp"

#include <algorithm>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {

NORVANE_JSON_DEFINE(ComputeKeyMasksQueryV1);
NORVANE_JSON_DEFINE(ComputeKeyMaskViewV1);
NORVANE_JSON_DEFINE(ComputeKeyMasksViewV1);

// A mask of another generation counts as absent: with only generation 2 held, asking for 3 gives
// null. The pointer aims into keys, so it lasts no longer than that element.
const ComputeKeyMaskViewV1* ComputeKeyMasksViewV1::mask_for(std::string_view key_id,
                                                            std::uint64_t expected_generation) const {
  const auto found = std::ranges::find_if(keys, [&](const ComputeKeyMaskViewV1& mask) {
    return mask.key_id == key_id && mask.generation == expected_generation;
  });
  return found == keys.end() ? nullptr : &*found;
}

// Ignores the generation, so with several masks for one key the order of keys decides.
const ComputeKeyMaskViewV1* ComputeKeyMasksViewV1::first_mask_of(std::string_view key_id) const {
  const auto found =
      std::ranges::find_if(keys, [&](const ComputeKeyMaskViewV1& mask) { return mask.key_id == key_id; });
  return found == keys.end() ? nullptr : &*found;
}

}  // namespace norvane_application_api::compute_read_model
