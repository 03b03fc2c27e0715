/*
 * Defines the JSON form of the residual confirm request and accepts one only with the user's
 * confirmation, a non-zero expected revision, a well-formed run reference and a valid idempotency
 * key.
 */
#include "norvane/application_api/worker/rules.hpp"
#include "norvane/application_api/worker_cleanup/residual_confirm.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/operation/operation.hpp"

namespace norvane_application_api::worker_cleanup {

NORVANE_JSON_DEFINE(WorkerResidualConfirmRequestV1);

bool valid(const WorkerResidualConfirmRequestV1& request) {
  return request.user_confirmed && request.expected_revision != 0 && worker::reference(request.run_id) &&
         norvane_domain::operation::validate_idempotency_key(request.idempotency_key).has_value();
}

}  // namespace norvane_application_api::worker_cleanup
