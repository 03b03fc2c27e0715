#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The model connection form's operations. The connection checks (the first version's three and the three
// that run under a network edit) and the preparation of a discovered connection are refused without a grant
// (one that does not match its kind and payload never gets here); with one they answer the state's data for the operation, otherwise its reply data file.
// "CancelNativeModelConnectionCheck" takes any check id and answers without data unless the state gives some.
// "ScanCompute" and the plain reads answer their reply data files through the general rule.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& model_connection_handlers();

}  // namespace norvane_standin
