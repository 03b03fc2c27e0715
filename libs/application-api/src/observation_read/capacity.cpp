/*
 * Reads and writes a capacity limit that is either null or a positive byte count, and defines the
 * codec for the update record.
 */
#include <string>
#include <utility>

#include "norvane/application_api/observation_read/capacity.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::json::codec {

using CapacityLimitCodec = Codec<norvane_application_api::observation_read::ObservationCapacityLimit>;

// JSON null gives a default Limit, 4096 gives Limit{4096}, and 0 fails with capacity_not_positive.
// Errors from the integer codec are passed on unchanged.
Result<CapacityLimitCodec::Limit> CapacityLimitCodec::read(const Node& node, const ReadContext& context) {
  if (node.kind() == Kind::null) return Limit{};
  auto bytes = Codec<std::uint64_t>::read(node, context);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (*bytes == 0) {
    return std::unexpected(
        JsonError::custom(std::string(norvane_application_api::observation_read::capacity_not_positive)));
  }
  return Limit{*bytes};
}

void CapacityLimitCodec::write(const Limit& value, Writer& writer) {
  Codec<std::optional<std::uint64_t>>::write(value.bytes, writer);
}

}  // namespace norvane_domain::json::codec

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationCapacityUpdateV1);
}  // namespace norvane_application_api::observation_read
