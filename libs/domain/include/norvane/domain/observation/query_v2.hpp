#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"

// The queries with which the front end lists, searches and reads recorded requests, and the routing context
// the daemon reports for one request. A query is written into the observation read request, whose written
// form is digested and registered before it is sent: which keys each writer always writes, writes as null or
// leaves out is part of the contract with the daemon and must not change.
namespace norvane_domain::observation::query_v2 {

namespace codec = json::codec;
using codec::field;

// The list of recorded requests ("sessions" and "timeline" views). Identifiers and the outcome are plain
// texts here: the daemon matches them, the desktop never checks them.
struct ObservationRequestQuery {
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::optional<std::string> session_id;
  std::optional<std::string> request_id;
  std::uint16_t limit = 0;
  std::optional<std::string> cursor;
  std::optional<std::string> agent_id;
  std::optional<std::string> plan_id;
  std::optional<std::string> native_model;
  std::optional<std::string> outcome;
  bool only_model_switch = false;
  friend bool operator==(const ObservationRequestQuery&, const ObservationRequestQuery&) = default;
};
// The array form holds the first six always; the filters added later may be left off its end.
NORVANE_JSON_RECORD(ObservationRequestQuery, "ObservationRequestQuery", codec::strict,
                    field("from_ms", &ObservationRequestQuery::from_ms),
                    field("to_ms", &ObservationRequestQuery::to_ms),
                    field("session_id", &ObservationRequestQuery::session_id).write_null(),
                    field("request_id", &ObservationRequestQuery::request_id).write_null(),
                    field("limit", &ObservationRequestQuery::limit),
                    field("cursor", &ObservationRequestQuery::cursor).write_null(),
                    field("agent_id", &ObservationRequestQuery::agent_id).write_null().or_default(),
                    field("plan_id", &ObservationRequestQuery::plan_id).write_null().or_default(),
                    field("native_model", &ObservationRequestQuery::native_model).write_null().or_default(),
                    field("outcome", &ObservationRequestQuery::outcome).write_null().or_default(),
                    field("only_model_switch", &ObservationRequestQuery::only_model_switch).or_default());

enum class ObservationRoutingContextStateV1 : std::uint8_t {
  recorded,
  recorded_fixed,
  unavailable,
  conflicted
};
NORVANE_JSON_ENUM(ObservationRoutingContextStateV1, "ObservationRoutingContextStateV1", codec::EnumOptions{},
                  {ObservationRoutingContextStateV1::recorded, "recorded"},
                  {ObservationRoutingContextStateV1::recorded_fixed, "recorded_fixed"},
                  {ObservationRoutingContextStateV1::unavailable, "unavailable"},
                  {ObservationRoutingContextStateV1::conflicted, "conflicted"});

enum class ObservationRoutingContextNameStateV1 : std::uint8_t { recorded, unavailable };
NORVANE_JSON_ENUM(ObservationRoutingContextNameStateV1, "ObservationRoutingContextNameStateV1",
                  codec::EnumOptions{}, {ObservationRoutingContextNameStateV1::recorded, "recorded"},
                  {ObservationRoutingContextNameStateV1::unavailable, "unavailable"});

// By which agent plan a recorded request was routed. The front end names the route by `display_name` only
// when `state` is recorded.
struct ObservationRoutingContextV1 {
  ObservationRoutingContextStateV1 state{};
  std::optional<std::string> plan_id;
  std::optional<std::string> plan_revision;  // text, as the daemon keeps it
  std::optional<std::string> display_name;
  ObservationRoutingContextNameStateV1 name_state{};
  friend bool operator==(const ObservationRoutingContextV1&, const ObservationRoutingContextV1&) = default;
};
NORVANE_JSON_RECORD(ObservationRoutingContextV1, "ObservationRoutingContextV1", codec::strict,
                    field("state", &ObservationRoutingContextV1::state),
                    field("plan_id", &ObservationRoutingContextV1::plan_id).write_null(),
                    field("plan_revision", &ObservationRoutingContextV1::plan_revision).write_null(),
                    field("display_name", &ObservationRoutingContextV1::display_name).write_null(),
                    field("name_state", &ObservationRoutingContextV1::name_state));

// A keyword search over recorded requests ("search" and "session_search" views): the list's filters without
// the request, in their own order, and the keyword. Every key is always written, a none as null.
struct ObservationSearchQueryV2 {
  std::optional<std::string> agent_id;
  std::optional<std::string> plan_id;
  std::optional<std::string> native_model;
  std::optional<std::string> outcome;
  bool only_model_switch = false;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::optional<std::string> session_id;
  std::string keyword;
  std::uint16_t limit = 0;
  std::optional<std::string> cursor;
  friend bool operator==(const ObservationSearchQueryV2&, const ObservationSearchQueryV2&) = default;
};
// The leading filters take their defaults when an array ends before them, so a short array fails at the
// window's start; the cursor at its end keeps the array at eleven elements.
NORVANE_JSON_RECORD(ObservationSearchQueryV2, "ObservationSearchQueryV2", codec::strict,
                    field("agent_id", &ObservationSearchQueryV2::agent_id).write_null().or_default(),
                    field("plan_id", &ObservationSearchQueryV2::plan_id).write_null().or_default(),
                    field("native_model", &ObservationSearchQueryV2::native_model).write_null().or_default(),
                    field("outcome", &ObservationSearchQueryV2::outcome).write_null().or_default(),
                    field("only_model_switch", &ObservationSearchQueryV2::only_model_switch).or_default(),
                    field("from_ms", &ObservationSearchQueryV2::from_ms),
                    field("to_ms", &ObservationSearchQueryV2::to_ms),
                    field("session_id", &ObservationSearchQueryV2::session_id).write_null(),
                    field("keyword", &ObservationSearchQueryV2::keyword),
                    field("limit", &ObservationSearchQueryV2::limit),
                    field("cursor", &ObservationSearchQueryV2::cursor).write_null());

// One page of one content item of a recorded request ("content" view).
struct ObservationContentQueryV2 {
  std::optional<std::uint64_t> anchor_offset;
  identity::LogicalRequestId request_id;
  std::string content_id;
  std::optional<std::string> cursor;
  friend bool operator==(const ObservationContentQueryV2&, const ObservationContentQueryV2&) = default;
};
NORVANE_JSON_RECORD(
    ObservationContentQueryV2, "ObservationContentQueryV2", codec::strict,
    field("anchor_offset", &ObservationContentQueryV2::anchor_offset).write_null().or_default(),
    field("request_id", &ObservationContentQueryV2::request_id),
    field("content_id", &ObservationContentQueryV2::content_id),
    field("cursor", &ObservationContentQueryV2::cursor).write_null());

// The recorded facts of a recorded request ("facts" view); the flag is written only when set.
struct ObservationFactsQueryV2 {
  bool include_routing_observations = false;
  identity::LogicalRequestId request_id;
  std::uint16_t limit = 0;
  std::optional<std::string> cursor;
  friend bool operator==(const ObservationFactsQueryV2&, const ObservationFactsQueryV2&) = default;
};
NORVANE_JSON_RECORD(ObservationFactsQueryV2, "ObservationFactsQueryV2", codec::strict,
                    field("include_routing_observations",
                          &ObservationFactsQueryV2::include_routing_observations)
                        .or_default()
                        .omit_false(),
                    field("request_id", &ObservationFactsQueryV2::request_id),
                    field("limit", &ObservationFactsQueryV2::limit),
                    field("cursor", &ObservationFactsQueryV2::cursor).write_null());

}  // namespace norvane_domain::observation::query_v2
