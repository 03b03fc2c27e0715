#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The observation store's session deletion and its capacity. The deletion's two steps are protected (the
// control server has checked their grants); the capacity takes none.
//
// The state's "deletion" member, an object, shapes the preview: "managed_scopes" (a list of
// ManagedScopeDeletionV2) and "other_session": true, which previews another session than the one asked for.
// The state's "observation_capacity" member is the capacity status; a set changes its limit. The deleted
// session ids are kept in "deleted_sessions".
//
// The observation reads ("ListSessions", "GetSession", ...) take the page's observation request as their
// payload and are protected: without a grant they are refused; with one, the control server has checked that
// its kind is the one the name table gives for the request's view and its digest that of the payload. They
// answer the state's data for the operation ("data" member), or a small well-formed default.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& observation_handlers();

// Whether the operation is one of the observation reads.
bool is_observation_read(std::string_view operation);

// The kind an observation read's grant must name: the table's kind for the view of the request its payload
// holds, when the table sends that view to this operation; none otherwise.
std::optional<std::string_view> observation_read_kind(const protocol::LocalControlWireRequestV2& request);

}  // namespace norvane_standin
