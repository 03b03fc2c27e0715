#pragma once

#include <string>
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
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& observation_handlers();

}  // namespace norvane_standin
