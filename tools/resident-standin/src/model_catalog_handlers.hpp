#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The model catalogue's "ShowModel": the state's data for it when the state gives one, otherwise the reply
// data file of the query's kind, "ShowModel.<reference|ratings>.json". A query of neither kind is refused as
// invalid arguments. The state may make it answer the file of the other kind, as a daemon that mixed up the
// question would:
//   "show_model": "other_kind"
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& model_catalog_handlers();

}  // namespace norvane_standin
