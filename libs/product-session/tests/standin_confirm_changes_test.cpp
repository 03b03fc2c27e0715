#include <gtest/gtest.h>

#include "standin_desktop.hpp"

// The plan, price and agent-settings roads against the stand-in resident as a real process: applies
// recorded under their keys, refused, dropped after the request or answered with a result that disagrees.
namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;

using testing::code_of;
using testing::token_ref;

enum class Kind { plan, price, agent_change, agent_restore };

struct StandinDesktop : testing::StandinChangeDesktop {
  explicit StandinDesktop(const std::string& state) : StandinChangeDesktop(state) {
    desktop->answers(true);
    testing::register_token(*desktop->session);
    desktop->host->calls.clear();
  }
  std::expected<NativeOutcome, failure::DesktopFailure> run(Kind kind) {
    auto permit = desktop->open_gate();
    switch (kind) {
      case Kind::plan:
        return desktop->run(testing::plan_change(std::move(permit)), control::ActionOperation::rename);
      case Kind::price:
        return desktop->run(testing::price_change(std::move(permit)), control::ActionOperation::price_change);
      case Kind::agent_change:
        return desktop->run(testing::agent_change(std::move(permit), testing::configure_spec, false, true),
                            control::ActionOperation::agent_settings);
      case Kind::agent_restore:
        break;
    }
    return desktop->run(testing::agent_change(std::move(permit), testing::restore_spec, true, true),
                        control::ActionOperation::agent_settings);
  }
  // How many requests of the operation reached the resident.
  int received(std::string_view operation) const {
    int count = 0;
    for (const auto& line : request_lines()) {
      count += line.find(R"("operation_id":")" + std::string(operation) + '"') != std::string::npos;
    }
    return count;
  }
  bool called(const std::string& call) const {
    return std::ranges::find(desktop->host->calls, call) != desktop->host->calls.end();
  }
};

std::string operation_of(Kind kind) {
  switch (kind) {
    case Kind::plan:
      return "ApplyAgentPlanChange";
    case Kind::price:
      return "ApplyPriceOverrideChange";
    case Kind::agent_change:
      return "ApplyAgentConnectionChange";
    case Kind::agent_restore:
      break;
  }
  return "ApplyAgentConnectionRestore";
}

// Each row: the kind, the fault the resident is told to make (empty: none) and the state its operations end
// in, with what the action comes to.
TEST(StandinChanges, EveryKindThroughEveryFault) {
  struct Case {
    Kind kind;
    std::string fault;
    std::string expected;  // "<outcome state>/<operation state>" or the failure
    bool pending_kept;
  };
  std::vector<Case> cases;
  for (Kind kind : {Kind::plan, Kind::price, Kind::agent_change, Kind::agent_restore}) {
    cases.push_back({kind, "", "submitted/succeeded", true});
    // The reply is lost after the resident recorded the apply: its key finds the operation.
    cases.push_back({kind, "drop", "submitted/succeeded", true});
    cases.push_back({kind, "reject", "backend", false});
    cases.push_back({kind, "other_id", "RESPONSE_OPERATION_MISMATCH", true});
    cases.push_back({kind, "other_state", "RESPONSE_OPERATION_MISMATCH", true});
    cases.push_back({kind, "other_digest", "RESPONSE_OPERATION_MISMATCH", true});
  }
  for (const auto& each : cases) {
    const std::string name = operation_of(each.kind) + " " + each.fault;
    StandinDesktop standin(R"({"change_faults":{")" + operation_of(each.kind) + R"(":")" + each.fault +
                           R"("}})");
    auto result = standin.run(each.kind);
    std::string got = code_of(result);
    if (result) {
      const auto* mutation = testing::mutation_of(*result);
      ASSERT_NE(mutation, nullptr) << name;
      got = mutation->state + "/" + (mutation->operation ? mutation->operation->state : "none");
    }
    EXPECT_EQ(got, each.expected) << name;
    EXPECT_EQ(standin.received(operation_of(each.kind)), 1) << name;
    // Only a lost reply is settled by the key.
    EXPECT_EQ(standin.received("FindOperationByIdempotency"), each.fault == "drop" ? 1 : 0) << name;
    auto& session = *standin.desktop->session;
    EXPECT_EQ(session.pending.has_value(), each.pending_kept) << name;
    if (session.pending) {
      EXPECT_EQ(session.pending->operation_kind, operation_of(each.kind)) << name;
      EXPECT_EQ(session.pending->idempotency_key, testing::change_key) << name;
    }
    if (result) {
      // The resident holds the operation under the key the session recorded.
      auto found = session.find_pending();
      ASSERT_TRUE(found && *found) << name;
      EXPECT_EQ((*found)->operation_id, testing::mutation_of(*result)->operation->operation_id) << name;
    }
    if (each.kind == Kind::agent_change || each.kind == Kind::agent_restore) {
      // Released once the operation ended or nothing is pending; kept while the outcome is unclear.
      EXPECT_EQ(standin.called("release:" + token_ref), result.has_value() || !each.pending_kept) << name;
    }
    if (each.kind == Kind::agent_restore) {
      EXPECT_EQ(standin.desktop->host->calls.front(), "remove_login_item") << name;
      EXPECT_EQ(standin.called("compensate_login_item"), each.fault == "reject") << name;
    }
    EXPECT_TRUE(standin.desktop->lock_is_free()) << name;
  }
}

TEST(StandinChanges, ARolledBackRestoreRegistersTheLoginItemAgain) {
  StandinDesktop standin(R"({"apply_state":"rolled_back"})");
  auto result = standin.run(Kind::agent_restore);
  ASSERT_TRUE(result) << code_of(result);
  const auto& agent = *std::get<std::shared_ptr<AgentOutcome>>(*result);
  ASSERT_TRUE(agent.mutation && agent.mutation->operation);
  EXPECT_EQ(agent.mutation->operation->state, "rolled_back");
  EXPECT_EQ(standin.desktop->host->calls,
            (std::vector<std::string>{"remove_login_item", "release:" + token_ref, "compensate_login_item"}));
  EXPECT_EQ(standin.desktop->events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

TEST(StandinChanges, AStillRunningAgentChangeKeepsItsTokenUntilTheOperationEnds) {
  StandinDesktop standin(R"({"apply_state":"running"})");
  auto result = standin.run(Kind::agent_change);
  ASSERT_TRUE(result) << code_of(result);
  EXPECT_TRUE(standin.desktop->session->pending_model_inputs.contains(testing::change_key));
  EXPECT_FALSE(standin.called("release:" + token_ref));
  EXPECT_EQ(standin.desktop->events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

}  // namespace
}  // namespace norvane_product_session::commands
