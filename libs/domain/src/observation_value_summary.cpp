/*
 * Expands the JSON codec definition macro for the version 2 observation value query.
 */
#include "norvane/domain/observation/value_summary.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::value_summary {

NORVANE_JSON_DEFINE(ObservationValueQueryV2);

}  // namespace norvane_domain::observation::value_summary
