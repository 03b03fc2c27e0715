/*
 * Expands the JSON codec definition macro for the publication checkpoint change.
 */
#include "norvane/domain/operation/publication_checkpoint.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(PublicationCheckpointChangeV1);
}  // namespace norvane_domain::operation
