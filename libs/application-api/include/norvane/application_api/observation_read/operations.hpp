#pragma once

#include <string_view>

#include "norvane/application_api/observation_read/request.hpp"

// Which daemon operation serves each observation request, and under which operation kind the host authority
// registers it. Held once, here: the host authority, the observation commands and the stand-in daemon all
// take their texts from this table.
namespace norvane_application_api::observation_read {

struct ObservationOperation {
  std::string_view operation;  // the daemon operation the request is sent as
  std::string_view kind;       // the operation kind the registration names
  friend bool operator==(const ObservationOperation&, const ObservationOperation&) = default;
};

// An "analysis" read goes where its query's own view says.
ObservationOperation analysis_operation(AnalysisViewV1 view);
ObservationOperation observation_operation(const ObservationReadIntentV2& intent);

// The deletion kinds are the desktop's assumption of the daemon's names.
inline constexpr ObservationOperation preview_session_deletion{"PreviewSessionDeletion",
                                                               "PreviewSessionDeletionV2"};
inline constexpr ObservationOperation apply_session_deletion{"ApplySessionDeletion",
                                                             "ApplySessionDeletionV2"};

// Whether a grant registered under `kind` admits a request for `operation`: for an operation this table
// names, exactly the kinds it pairs with it (one operation may serve several kinds); every other protected
// operation is registered under its own name.
bool grant_admits(std::string_view operation, std::string_view kind);

}  // namespace norvane_application_api::observation_read
