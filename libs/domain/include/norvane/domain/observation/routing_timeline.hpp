#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"

// The routing timeline of one recorded session, read onward from a watermark ("routing_timeline" view). The
// written form is digested with the read request: the watermark is always written (null to read from the
// start), a flag only when set.
namespace norvane_domain::observation::routing_timeline {

namespace codec = json::codec;
using codec::field;

struct RoutingTimelineQueryV1 {
  identity::SessionId session_id;
  std::optional<std::string> after_watermark;  // opaque to the desktop
  std::uint16_t limit = 0;
  bool include_presentation = false;
  bool include_decision_failure = false;
  friend bool operator==(const RoutingTimelineQueryV1&, const RoutingTimelineQueryV1&) = default;
};
// The watermark is declared with a default, so an array that ends before it fails at the limit.
NORVANE_JSON_RECORD(
    RoutingTimelineQueryV1, "RoutingTimelineQueryV1", codec::strict,
    field("session_id", &RoutingTimelineQueryV1::session_id),
    field("after_watermark", &RoutingTimelineQueryV1::after_watermark).write_null().or_default(),
    field("limit", &RoutingTimelineQueryV1::limit),
    field("include_presentation", &RoutingTimelineQueryV1::include_presentation).or_default().omit_false(),
    field("include_decision_failure", &RoutingTimelineQueryV1::include_decision_failure)
        .or_default()
        .omit_false());

}  // namespace norvane_domain::observation::routing_timeline
