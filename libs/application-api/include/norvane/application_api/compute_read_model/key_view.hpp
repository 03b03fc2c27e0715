#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The daemon's view of one managed API key of a saved source: never the key, nor its mask (masks travel
// only in the masked-key records). Lists keep the daemon's order; keys are not sorted by ordinal.
namespace norvane_application_api::compute_read_model {

namespace codec = norvane_domain::json::codec;

// Whether a key can serve a model now. Not the model availability: a key has no "needs_credentials".
enum class ComputeManagedKeyAvailabilityV2 : std::uint8_t { available, cooling_down, disabled, unavailable, unknown };
NORVANE_JSON_ENUM(ComputeManagedKeyAvailabilityV2, "ComputeManagedKeyAvailabilityV2", codec::EnumOptions{},
                  {ComputeManagedKeyAvailabilityV2::available, "available"},
                  {ComputeManagedKeyAvailabilityV2::cooling_down, "cooling_down"},
                  {ComputeManagedKeyAvailabilityV2::disabled, "disabled"},
                  {ComputeManagedKeyAvailabilityV2::unavailable, "unavailable"},
                  {ComputeManagedKeyAvailabilityV2::unknown, "unknown"});

// A key's status for one model binding of its source; nothing ties the binding to the source's models.
struct ComputeManagedKeyModelStatusV2 {
  std::string binding_id;
  ComputeManagedKeyAvailabilityV2 availability{};
  std::optional<std::int64_t> cooldown_until_ms;
  friend bool operator==(const ComputeManagedKeyModelStatusV2&, const ComputeManagedKeyModelStatusV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagedKeyModelStatusV2, "ComputeManagedKeyModelStatusV2", codec::object_only,
                    codec::field("binding_id", &ComputeManagedKeyModelStatusV2::binding_id),
                    codec::field("availability", &ComputeManagedKeyModelStatusV2::availability),
                    codec::field("cooldown_until_ms", &ComputeManagedKeyModelStatusV2::cooldown_until_ms)
                        .omit_none());

// One managed key. An edit of the key names its generation as the one it expects, and the masked-key entry
// of the same id and generation shows this key.
struct ComputeManagedKeyViewV2 {
  std::string key_id;
  std::uint64_t generation = 0;
  std::string fingerprint_hint;
  std::uint32_t ordinal = 0;
  bool enabled = false;
  std::vector<ComputeManagedKeyModelStatusV2> model_statuses;
  friend bool operator==(const ComputeManagedKeyViewV2&, const ComputeManagedKeyViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagedKeyViewV2, "ComputeManagedKeyViewV2", codec::object_only,
                    codec::field("key_id", &ComputeManagedKeyViewV2::key_id),
                    codec::field("generation", &ComputeManagedKeyViewV2::generation),
                    codec::field("fingerprint_hint", &ComputeManagedKeyViewV2::fingerprint_hint),
                    codec::field("ordinal", &ComputeManagedKeyViewV2::ordinal),
                    codec::field("enabled", &ComputeManagedKeyViewV2::enabled),
                    codec::field("model_statuses", &ComputeManagedKeyViewV2::model_statuses));

}  // namespace norvane_application_api::compute_read_model
