#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "standin_plan_support.hpp"

// A rename and the restore of the earlier name against a stand-in whose catalogue follows the changes it
// applied, as the daemon's does: the restore then takes effect and offers the name it replaced.
namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
using testing::code_of;
using testing::PlanEntry;
using testing::state_with;
using RestoreDesktop = testing::PlanDesktop;

// The display names of the catalogue's plans, as the desktop reads them now.
std::vector<std::string> restore_test_names(RestoreDesktop& standin) {
  auto read = standin.session().snapshot();
  EXPECT_TRUE(read);
  std::vector<std::string> names;
  if (!read) return names;
  for (const auto& plan : read->catalog.plans) {
    const auto desired = json::codec::to_value(plan.desired);
    names.emplace_back(desired.get_object().at("display_name").get_string());
  }
  return names;
}

// Applies a previewed change; the outcome's state, or why there is none.
std::string restore_test_apply(RestoreDesktop& standin, Result<Confirmation> confirmation) {
  if (!confirmation) return code_of(confirmation);
  auto outcome = standin.apply(std::move(*confirmation));
  if (!outcome) return "apply failed";
  const auto* mutation = testing::mutation_of(*outcome);
  return mutation ? mutation->state : "no mutation";
}

TEST(PlanRestore, AFollowingCatalogueTakesTheRenameAndTheRestoreBack) {
  RestoreDesktop standin(state_with({PlanEntry{}, PlanEntry{.id = "plan-b", .name = "Other"}},
                                    R"(,"catalog_follows_applies":true)"));
  ASSERT_EQ(restore_test_apply(standin, standin.session().preview({"plan-a", "Fast lane", "en"})),
            "submitted");
  EXPECT_EQ(restore_test_names(standin), (std::vector<std::string>{"Fast lane", "Other"}));
  EXPECT_EQ(standin.session().snapshot()->restore_names, (std::vector<RestoreName>{{"plan-a", "Slow lane"}}));

  ASSERT_EQ(restore_test_apply(standin, standin.session().preview_restore({"plan-a", "en"})), "submitted");
  EXPECT_EQ(restore_test_names(standin), (std::vector<std::string>{"Slow lane", "Other"}));
  // The name the restore replaced is offered back in turn.
  EXPECT_EQ(standin.session().restore_names, (std::vector<RestoreName>{{"plan-a", "Fast lane"}}));
  const auto applies = standin.payloads("ApplyAgentPlanChange");
  ASSERT_EQ(applies.size(), 2u);
  EXPECT_EQ(applies[1].get_object().at("change").get_object().at("editor").get_object().at("display_name"),
            json::Value("Slow lane"));
}

// Without the flag, or when the change did not succeed, the catalogue keeps the plan's name, so taking the
// earlier name back would change nothing.
TEST(PlanRestore, TheCatalogueKeepsItsNameUnlessAskedOrWhenTheChangeDidNotSucceed) {
  for (const std::string more :
       {"", R"(,"catalog_follows_applies":false)",
        R"(,"catalog_follows_applies":true,"apply_state":"running")",
        R"(,"catalog_follows_applies":true,"change_faults":{"ApplyAgentPlanChange":"reject"})"}) {
    RestoreDesktop standin(state_with({PlanEntry{}}, more));
    (void)restore_test_apply(standin, standin.session().preview({"plan-a", "Fast lane", "en"}));
    EXPECT_EQ(standin.payloads("ApplyAgentPlanChange").size(), 1u) << more;
    EXPECT_EQ(restore_test_names(standin), (std::vector<std::string>{"Slow lane"})) << more;
    EXPECT_EQ(code_of(standin.session().preview_restore({"plan-a", "en"})), "NAME_UNCHANGED") << more;
  }
}

}  // namespace
}  // namespace norvane_product_session::session
