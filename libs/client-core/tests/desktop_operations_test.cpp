// The one list of daemon operations this desktop sends: the label each call is logged under, and the
// stand-in resident's answer to each.
#include "norvane/client_core/desktop_operations.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "norvane/client_core/typed_call.hpp"
#include "norvane/diagnostics/event/control.hpp"
#include "norvane/domain/json/value.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;

// Labels are for the diagnostic log alone: most operations share "other".
const std::map<std::string_view, std::string_view> labels = {
    {"ApplyAgentConnectionChange", "other"},
    {"ApplyAgentConnectionRestore", "other"},
    {"ApplyAgentPlanChange", "other"},
    {"ApplyComputeSave", "other"},
    {"ApplyModelFeedRemoval", "other"},
    {"ApplyModelFeedSettings", "other"},
    {"ApplyPriceOverrideChange", "other"},
    {"ApplySubscriptionCheck", "other"},
    {"CancelOperation", "other"},
    {"CheckAgentConnection", "other"},
    {"CheckNativeModelConnection", "other"},
    {"CheckNativeModelConnectionV2", "other"},
    {"CheckRegisteredModelConnection", "other"},
    {"CheckRegisteredModelConnectionV2", "other"},
    {"CheckSavedModelConnection", "other"},
    {"CheckSavedModelConnectionV2", "other"},
    {"FindOperationByIdempotency", "find_operation_by_idempotency"},
    {"GetAgentConnectionStatus", "other"},
    {"GetAgentSettingsSummary", "other"},
    {"GetClientServiceStatus", "get_client_service_status"},
    {"GetComputeDefaults", "other"},
    {"GetComputeKeyBudgets", "other"},
    {"GetComputeKeyMasksV1", "other"},
    {"GetComputeSaveResult", "other"},
    {"GetComputeV3", "other"},
    {"GetEffectivePrices", "get_effective_prices"},
    {"GetModelAvailability", "other"},
    {"GetModelFeedStatus", "other"},
    {"GetModelMetadata", "other"},
    {"GetNativeSourceNetworkV1", "other"},
    {"GetPlanEditorOptions", "get_plan_editor_options"},
    {"GetSubscriptionCheckResult", "other"},
    {"GetTrialSetupSnapshotV1", "other"},
    {"ListAgentPlanCatalog", "list_agent_plan_catalog"},
    {"ListComputeSubscriptions", "other"},
    {"ListComputeV3", "other"},
    {"ListConnectionOptions", "other"},
    {"ListDecisionConnectionSourcesV1", "other"},
    {"ListDecisionServices", "other"},
    {"ListDecisionServicesV2", "other"},
    {"ListDecisionServicesV3", "other"},
    {"ListModelMetadata", "other"},
    {"ManageSubscriptionLogin", "other"},
    {"PrepareDiscoveredModelConnection", "other"},
    {"PreviewAgentConnectionChange", "other"},
    {"PreviewAgentPreviousRouting", "other"},
    {"PreviewComputeKeyBudgets", "other"},
    {"PreviewComputeSave", "other"},
    {"PreviewComputeSaveV3", "other"},
    {"PreviewComputeSaveV4", "other"},
    {"PreviewDecisionContextV1", "other"},
    {"PreviewModelFeedRemoval", "other"},
    {"PreviewNativeNetworkRouteV1", "other"},
    {"PreviewNativeSourceNetworkV1", "other"},
    {"PreviewPriceOverrideChange", "other"},
    {"PreviewSubscriptionCheck", "other"},
    {"RefreshModelFeed", "other"},
    {"ReleaseSubscriptionCheck", "other"},
    {"ScanAgents", "other"},
    {"ScanCompute", "other"},
    {"SelectWorkerDependencies", "other"},
    {"ShowModel", "show_model"},
    {"TestClassifierDecision", "other"},
    {"TestDecisionServiceV2", "other"},
    {"TestDecisionServiceV3", "other"},
    {"WorkerCancel", "other"},
    {"WorkerConfirmResidual", "other"},
    {"WorkerContinue", "other"},
    {"WorkerDependenciesDiscover", "other"},
    {"WorkerExecutorAvailability", "worker_executor_availability"},
    {"WorkerList", "other"},
    {"WorkerPlans", "other"},
    {"WorkerRead", "other"},
    {"WorkerResult", "other"},
    {"WorkerSettingsGet", "worker_settings_get"},
    {"WorkerSettingsSet", "worker_settings_set"},
    {"WorkerStatus", "other"},
    {"WorkerWait", "other"},
};

// The count and the lookups work together: equal sizes alone would miss an operation renamed on
// one side, and lookups alone would miss a row left behind after its operation is no longer sent.
// This relies on the list naming no operation twice. The table is a map, so a row entered twice
// counts once.
TEST(DesktopOperations, EachSentOperationHasItsPinnedLabel) {
  // A newly sent operation needs its row above.
  ASSERT_EQ(labels.size(), desktop_operations.size());
  for (std::string_view operation : desktop_operations) {
    // The checks below don't give the operation's name in their own messages, so the trace is what
    // ties a failure to its entry.
    SCOPED_TRACE(operation);
    const auto pinned = labels.find(operation);
    // This must stop the test, since the next line dereferences the iterator and the end iterator
    // has no row behind it.
    ASSERT_NE(pinned, labels.end());
    // The label is compared as JSON text, hence the added quotes: ShowModel has to give
    // "show_model" with the quotes included. A mismatch doesn't end the loop, so one run reports
    // each wrong label.
    EXPECT_EQ(codec::to_compact(control::operation_from_wire(operation)), "\"" + std::string(pinned->second) + "\"");
  }
}

TEST(DesktopOperations, TheStandinAnswersEveryOne) {
  // Declared before the client because the endpoint is built from its socket path and pid;
  // destruction runs in reverse, so the client goes first.
  testing::StandinProcess standin;
  const Client client = Client("norvane-desktop", LocalEndpoint(standin.socket_path(), standin.pid()));
  // One process answers the whole list in order, so a change made by an earlier call can still be
  // there for a later one. The request label is cut at 32 characters, which keeps
  // CheckRegisteredModelConnection (30) and CheckRegisteredModelConnectionV2 (32) distinct.
  for (std::string_view operation : desktop_operations) {
    SCOPED_TRACE(operation);
    // The payload may well be refused; the operation must still be one the stand-in knows.
    auto reply = query<json::Value, json::Value>(client, testing::request_id(operation.substr(0, 32)), operation,
                                                 json::Value(json::Object{}));
    // Two layers of failure are kept apart here: this one means the call brought back no reply at
    // all, and it ends the test because the reply is dereferenced next.
    ASSERT_TRUE(reply) << codec::to_compact(reply.error());
    if (reply->error) {
      // The quotes belong to the JSON text of the code. Compared with the bare word, the two would
      // always differ and the check could never fail.
      EXPECT_NE(codec::to_compact(reply->error->code), "\"UNKNOWN_COMMAND\"");
    }
  }
}

}  // namespace
}  // namespace norvane_client_core
