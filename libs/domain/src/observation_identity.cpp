/*
 * Defines the JSON codecs of the observation identifiers and the extra limits a portable id meets
 * beyond a publication reference.
 */
#include "norvane/domain/observation/identity.hpp"

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/publication/projection.hpp"

namespace norvane_domain::observation::identity {

NORVANE_JSON_DEFINE(SessionId);
NORVANE_JSON_DEFINE(LogicalRequestId);
NORVANE_JSON_DEFINE(ReceiptId);
NORVANE_JSON_DEFINE(EventId);
NORVANE_JSON_DEFINE(StreamId);
NORVANE_JSON_DEFINE(TurnId);
NORVANE_JSON_DEFINE(ProducerId);
NORVANE_JSON_DEFINE(ProducerEpoch);

bool valid_portable_id(std::string_view text) {
  constexpr std::size_t longest = 160;
  // The length is in bytes: 160 passes, 161 fails. Inner slashes survive these checks, while "/a"
  // and "a/" are refused. Keep valid_reference first, since front() and back() need non-empty
  // text.
  return publication::valid_reference(text) && text.size() <= longest && text.front() != '/' && text.back() != '/';
}

}  // namespace norvane_domain::observation::identity
