#pragma once

#include <string>
#include <variant>

#include "norvane/application_api/model_catalog/ratings.hpp"
#include "norvane/domain/compute/ratings/reference.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// A question to the model catalogue, for one model configuration's reference view or for a rating
// resolution, and the catalogue's answer.
namespace norvane_application_api::model_catalog {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::compute::ratings::reference::ModelReferenceViewV1;

struct ReferenceQuery {
  std::string model_configuration_id;  // opaque; the empty text is forwarded too
};
struct RatingsQuery {
  ResolveModelRatingsV1 query;
};
struct ModelCatalogQueryV1 : std::variant<ReferenceQuery, RatingsQuery> {
  using variant::variant;
};
NORVANE_JSON_UNION(ModelCatalogQueryV1, "ModelCatalogQueryV1", codec::internally_tagged("kind"),
                   codec::fields<ReferenceQuery>("reference", field("model_configuration_id",
                                                                    &ReferenceQuery::model_configuration_id)),
                   codec::fields<RatingsQuery>("ratings", field("query", &RatingsQuery::query)));

struct ReferenceResult {
  ModelReferenceViewV1 model;
};
struct RatingsResult {
  ResolveModelRatingsResultV1 result;
};
struct ModelCatalogResultV1 : std::variant<ReferenceResult, RatingsResult> {
  using variant::variant;
};
NORVANE_JSON_UNION(ModelCatalogResultV1, "ModelCatalogResultV1", codec::internally_tagged("kind"),
                   codec::fields<ReferenceResult>("reference", field("model", &ReferenceResult::model)),
                   codec::fields<RatingsResult>("ratings", field("result", &RatingsResult::result)));

// Whether `result` is of the kind `query` asks for: a reference view for a reference query, resolved
// ratings for a ratings query. The catalogue's answer of the other kind is no answer to the question, so a
// caller must not pass it on as one.
bool answers(const ModelCatalogQueryV1& query, const ModelCatalogResultV1& result);

}  // namespace norvane_application_api::model_catalog
