// A published plan as the stand-in's catalogue holds it, for the journeys that walk the routing area.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/stored_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge::page_test {

// The plan "plan-a" under `name` at head revision `head_revision` (its digits, as the daemon writes them),
// on the route the stand-in's content preview keeps.
inline std::string journey_plan(std::string_view name, std::string_view head_revision = "4") {
  const std::string route(
      norvane_domain::testing::stored_classified_plan(1).build()->body().materialized_route_digest.text());
  std::string desired(norvane_domain::testing::sample_plan_authoring);
  const std::string_view sample_name = R"("display_name":"Plan")";
  if (const auto at = desired.find(sample_name); at != std::string::npos) {
    desired.replace(at, sample_name.size(), R"("display_name":)" + js_string(name));
  }
  return R"({"protocol_advice":{"supported":[],"native":[]},"agent_plan_id":"plan-a","desired":)" + desired +
         R"(,"head":{"reference":{"workspace_id":"personal/default","plan_id":"plan-a","content_revision":4,)"
         R"("content_digest":"sha256:c"},"head_revision":)" +
         std::string(head_revision) +
         R"(,"model_alias":"plan-1","status":"enabled"},"editable_route_digest":")" + route +
         R"(","agent_plan_revision":1,"model_alias":"plan-1","materialized_route_digest":")" + route +
         R"(","publication":{"revision":1,"digest":"sha256:p"},"execution":"ready","revisions":{"target":1}})";
}

// The stand-in's catalogue holding `plan`, and its request log at `log`, while the journey runs. A catalogue
// that follows applies shows a plan's new name once its change succeeded, as the daemon's does.
class PlanCatalogEnvironment {
 public:
  PlanCatalogEnvironment(const std::string& plan, const std::filesystem::path& log,
                         bool follows_applies = false) {
    const std::string state = R"({"catalog":{"plans":[)" + plan + "]}" +
                              (follows_applies ? R"(,"catalog_follows_applies":true)" : "") + "}";
    ::setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
    ::setenv("NORVANE_STANDIN_REQUEST_LOG", log.c_str(), 1);
  }
  ~PlanCatalogEnvironment() {
    ::unsetenv("NORVANE_STANDIN_STATE");
    ::unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
  PlanCatalogEnvironment(const PlanCatalogEnvironment&) = delete;
  PlanCatalogEnvironment& operator=(const PlanCatalogEnvironment&) = delete;
};

// What the stand-in logged so far.
inline std::string journey_log(const std::filesystem::path& log) {
  std::ifstream input(log);
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

}  // namespace norvane_desktop::bridge::page_test
