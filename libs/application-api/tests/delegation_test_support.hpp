#pragma once

#include <string>
#include <string_view>

#include "protocol_test_support.hpp"

// Least well-formed run and task views, shared by the tests of the records that nest them: each case
// changes one member of these texts.
namespace norvane_application_api::test_support {

// Every required member and nothing else, in writer order.
inline constexpr std::string_view least_run_view =
    R"({"task_id":"t","run_id":"r","ordinal":0,"admission_sequence":1,"accepted_time_state":"recorded",)"
    R"("executor":{"basis":"unavailable"},"state":"running","state_revision":2,"cleanup":"pending",)"
    R"("result_available":false,"scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3}})";
inline constexpr std::string_view least_run_view_written =
    R"({"task_id":"t","run_id":"r","ordinal":0,"continued_from":null,"admission_sequence":1,"accepted_at_ms":null,)"
    R"("accepted_time_state":"recorded","executor":{"harness":null,"display_name":null,"basis":"unavailable"},)"
    R"("state":"running","state_revision":2,"cleanup":"pending","result_available":false,)"
    R"("scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3}})";

inline std::string least_task_view() {
  return R"({"task_id":"t","created_at_ms":5,"latest_admission_sequence":1,"content_availability":"available",)"
         R"("plan_id":"plan-main","plan_revision":4,"latest_run_id":"r","run":)" +
         std::string(least_run_view) + "}";
}
inline std::string least_task_view_written() {
  return R"({"task_id":"t","created_at_ms":5,"latest_admission_sequence":1,"title":null,"brief":null,)"
         R"("content_availability":"available","plan_id":"plan-main","plan_revision":4,"latest_run_id":"r","run":)" +
         std::string(least_run_view_written) +
         R"(,"resumable_until_ms":null,"session_ids":[],)"
         R"("session_links_complete":false})";
}

}  // namespace norvane_application_api::test_support
