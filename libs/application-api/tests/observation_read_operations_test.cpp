/*
 * Checks, pair by pair, whether a grant of a given kind admits a given operation, with refused
 * pairs beside the admitted ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/observation_read/operations.hpp"

namespace norvane_application_api::observation_read {
namespace {

TEST(ObservationOperations, AGrantAdmitsTheOperationsItsKindPairsWith) {
  // An operation paired with versioned kinds is not admitted by its bare name: `GetSession`
  // accepts `GetSessionTimelineV2` but not `GetSession`. `CheckAgentConnection` has no such kind
  // in the table and is admitted under its own name. The refused rows also cross real kinds with
  // the wrong operation, so a known kind is not enough by itself.
  const struct {
    std::string operation;
    std::string kind;
    bool admitted;
  } cases[] = {
      {"PreviewSessionDeletion", "PreviewSessionDeletionV2", true},
      {"ApplySessionDeletion", "ApplySessionDeletionV2", true},
      {"PreviewSessionDeletion", "ApplySessionDeletionV2", false},
      {"PreviewSessionDeletion", "PreviewSessionDeletion", false},
      // One operation serves several kinds, each only for it.
      {"GetSession", "GetSessionTimelineV2", true},
      {"GetSession", "ReadSessionContentV2", true},
      {"GetSession", "ReadSessionAncestryV2", true},
      {"GetSession", "ListSessionsV2", false},
      {"ListSessions", "SearchSessionContentV2", true},
      {"GetValue", "GetValueV2", true},
      {"GetRoutingReceipt", "ReadSessionFactsV2", true},
      {"GetSession", "GetSession", false},
      // Every other protected operation under its own name.
      {"CheckAgentConnection", "CheckAgentConnection", true},
      {"ApplySubscriptionCheck", "ApplySubscriptionCheck", true},
      {"ApplyComputeSave", "CheckAgentConnection", false},
      {"ApplyComputeSave", "GetValueV2", false},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(grant_admits(each.operation, each.kind), each.admitted) << each.operation << " / " << each.kind;
  }
}

}  // namespace
}  // namespace norvane_application_api::observation_read
