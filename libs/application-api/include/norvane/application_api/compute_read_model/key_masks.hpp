#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The daemon's masked renderings of a source's managed keys, asked for to name the keys a change touches.
// The masked text is for display only: never derived, checked or stored here.
namespace norvane_application_api::compute_read_model {

namespace codec = norvane_domain::json::codec;

// The source whose keys are wanted, at the revision the caller last read.
struct ComputeKeyMasksQueryV1 {
  std::string source_id;
  std::uint64_t expected_source_revision = 0;
  friend bool operator==(const ComputeKeyMasksQueryV1&, const ComputeKeyMasksQueryV1&) = default;
};
NORVANE_JSON_RECORD(ComputeKeyMasksQueryV1, "ComputeKeyMasksQueryV1", codec::object_only,
                    codec::field("source_id", &ComputeKeyMasksQueryV1::source_id),
                    codec::field("expected_source_revision", &ComputeKeyMasksQueryV1::expected_source_revision));

// One key's mask; it describes the key only at this generation.
struct ComputeKeyMaskViewV1 {
  std::string key_id;
  std::uint64_t generation = 0;
  std::string masked_key;
  friend bool operator==(const ComputeKeyMaskViewV1&, const ComputeKeyMaskViewV1&) = default;
};
NORVANE_JSON_RECORD(ComputeKeyMaskViewV1, "ComputeKeyMaskViewV1", codec::object_only,
                    codec::field("key_id", &ComputeKeyMaskViewV1::key_id),
                    codec::field("generation", &ComputeKeyMaskViewV1::generation),
                    codec::field("masked_key", &ComputeKeyMaskViewV1::masked_key));

// The masks of one source at the revision they were taken from, one entry per key in the daemon's order;
// entries of one key at different generations are all kept.
struct ComputeKeyMasksViewV1 {
  std::string source_id;
  std::uint64_t source_revision = 0;
  std::vector<ComputeKeyMaskViewV1> keys;

  // The mask that belongs to a key edit: the entry whose key id and generation both equal the edit's key
  // id and expected generation, or none. A mask of the same key at another generation shows another secret.
  const ComputeKeyMaskViewV1* mask_for(std::string_view key_id, std::uint64_t expected_generation) const;
  // The first entry of the key at whatever generation, or none: for naming a key whose generation the
  // caller does not know, such as one in a new key order.
  const ComputeKeyMaskViewV1* first_mask_of(std::string_view key_id) const;

  friend bool operator==(const ComputeKeyMasksViewV1&, const ComputeKeyMasksViewV1&) = default;
};
NORVANE_JSON_RECORD(ComputeKeyMasksViewV1, "ComputeKeyMasksViewV1", codec::object_only,
                    codec::field("source_id", &ComputeKeyMasksViewV1::source_id),
                    codec::field("source_revision", &ComputeKeyMasksViewV1::source_revision),
                    codec::field("keys", &ComputeKeyMasksViewV1::keys));

}  // namespace norvane_application_api::compute_read_model
