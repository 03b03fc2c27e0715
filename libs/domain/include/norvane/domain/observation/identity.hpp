#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/domain/json/codec/declare.hpp"

// Identifiers of what the daemon's observation store records. They are opaque texts the daemon generates:
// read from any JSON string and written back byte for byte, never checked on the way. Only the deletion
// command tests a session identifier, with `valid_portable_id`, before it names one to the daemon.
namespace norvane_domain::observation::identity {

template <class Tag>
class ObservationId {
 public:
  ObservationId() = default;
  explicit ObservationId(std::string text) : text_(std::move(text)) {}
  static ObservationId from_text(std::string_view text) { return ObservationId(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const ObservationId&, const ObservationId&) = default;
  friend std::strong_ordering operator<=>(const ObservationId&, const ObservationId&) = default;

 private:
  std::string text_;
};

template <class Tag>
constexpr auto observation_id_shape() {
  return json::codec::text<ObservationId<Tag>>(
      +[](const ObservationId<Tag>& id) -> std::string_view { return id.text(); },
      &ObservationId<Tag>::from_text);
}

// A recorded session. Not the diagnostic log's session identifier, which shares the short name.
using SessionId = ObservationId<struct SessionTag>;
// A recorded request.
using LogicalRequestId = ObservationId<struct LogicalRequestTag>;
// The store's other identifiers; no record the desktop exchanges carries them yet.
using ReceiptId = ObservationId<struct ReceiptTag>;
using EventId = ObservationId<struct EventTag>;
using StreamId = ObservationId<struct StreamTag>;
using TurnId = ObservationId<struct TurnTag>;
using ProducerId = ObservationId<struct ProducerTag>;
using ProducerEpoch = ObservationId<struct ProducerEpochTag>;

NORVANE_JSON_SHAPE(SessionId, observation_id_shape<SessionTag>());
NORVANE_JSON_SHAPE(LogicalRequestId, observation_id_shape<LogicalRequestTag>());
NORVANE_JSON_SHAPE(ReceiptId, observation_id_shape<ReceiptTag>());
NORVANE_JSON_SHAPE(EventId, observation_id_shape<EventTag>());
NORVANE_JSON_SHAPE(StreamId, observation_id_shape<StreamTag>());
NORVANE_JSON_SHAPE(TurnId, observation_id_shape<TurnTag>());
NORVANE_JSON_SHAPE(ProducerId, observation_id_shape<ProducerTag>());
NORVANE_JSON_SHAPE(ProducerEpoch, observation_id_shape<ProducerEpochTag>());

// An identifier safe to use as a path segment or a key anywhere: 1 to 160 bytes of ASCII letters, digits,
// "-", ".", "/", ":" and "_", neither starting nor ending with "/", without "//" and without "..".
bool valid_portable_id(std::string_view text);

}  // namespace norvane_domain::observation::identity
