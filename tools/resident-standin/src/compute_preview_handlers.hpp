#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The compute save previews that carry more than the change, and the paged key budgets.
//
// "PreviewComputeSaveV3", "PreviewComputeSaveV4" and "PreviewComputeKeyBudgets" answer the preview of the
// reply data file "PreviewComputeKeyBudgets.json" with its spec's desired state replaced by the change they
// were sent, as a daemon keeps it: a version 3 envelope that carries a link is held as the version 5
// envelope around it (the link outside), the version 4 payload as a saved-network change
// (its network edit held as the mutation from no record to the edited policy at the next revision), and the
// key-budget request as the version 6 envelope around its change (its saved-network form when it carries a
// network edit) with its key-budget edits. A payload without the member the operation needs is refused as
// invalid arguments.
//
// "GetComputeKeyBudgets" answers "GetComputeKeyBudgets.json" for a query without a cursor, and for the
// cursor that page names the last page: the same source and bindings, no budgets and no next cursor. Any
// other cursor is refused as invalid arguments.
//
// The state's "data" for any of these operations answers in place of all of the above.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& compute_preview_handlers();

}  // namespace norvane_standin
