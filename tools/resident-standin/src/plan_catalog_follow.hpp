#pragma once

#include "handlers.hpp"

// The catalogue after a plan change took effect. By default the catalogue stays as the state wrote it; with
//   "catalog_follows_applies": true
// a content change applied to a published plan of "catalog" renames that plan there (the first entry with
// its id): its desired record takes the change's display name, as the daemon's catalogue shows it after the
// publication. Changes of other kinds, and names of plans the catalogue does not hold, change nothing. A
// state that follows changes (see following.hpp) follows every plan change instead.
namespace norvane_standin {

// Called with the state unlocked, once the apply of `change` was recorded as succeeded.
void follow_plan_change(ProductState& state, const json::Value& change);

}  // namespace norvane_standin
