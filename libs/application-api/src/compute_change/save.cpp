/*
 * Defines the JSON codecs for the records of a compute save, and builds the ready-made result for
 * an unknown operation.
 */
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_change {

// Sets just the disposition and reason; the other members keep the defaults of a fresh result.
ComputeSaveResultV2 ComputeSaveResultV2::operation_not_found() {
  ComputeSaveResultV2 result;
  result.disposition = ComputeSaveDispositionV2::needs_input;
  result.reason = "OPERATION_NOT_FOUND";
  return result;
}

NORVANE_JSON_DEFINE(ComputeSaveChangeViewV2);
NORVANE_JSON_DEFINE(ComputeSavePreviewV2);
NORVANE_JSON_DEFINE(ComputeSaveDispositionV2);
NORVANE_JSON_DEFINE(ComputeSavedBindingV2);
NORVANE_JSON_DEFINE(ComputeSaveResultV2);

}  // namespace norvane_application_api::compute_change
