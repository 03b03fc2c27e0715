#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The price override preview, answered from its reply data file made to fit the change sent. Its apply is one
// of the change operations (change_handlers.hpp).
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& price_handlers();

}  // namespace norvane_standin
