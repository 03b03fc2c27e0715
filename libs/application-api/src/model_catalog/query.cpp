#include "norvane/application_api/model_catalog/query.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_catalog {
NORVANE_JSON_DEFINE(ModelCatalogQueryV1);
NORVANE_JSON_DEFINE(ModelCatalogResultV1);

// The two unions list their variants in the same order: reference, then ratings.
bool answers(const ModelCatalogQueryV1& query, const ModelCatalogResultV1& result) {
  return query.index() == result.index();
}
}  // namespace norvane_application_api::model_catalog
