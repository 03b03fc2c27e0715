/*
 * Defines the JSON codecs for the trial setup and management snapshots and for the model, source
 * and retained connection views.
 */
#include "norvane/application_api/trial_setup/snapshot.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::trial_setup {

NORVANE_JSON_DEFINE(TrialModelViewV1);
NORVANE_JSON_DEFINE(TrialSourceViewV1);
NORVANE_JSON_DEFINE(TrialRetainedApiConnectionV1);
NORVANE_JSON_DEFINE(TrialManagementSnapshotV1);
NORVANE_JSON_DEFINE(TrialSetupSnapshotV1);

}  // namespace norvane_application_api::trial_setup
