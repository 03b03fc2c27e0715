/*
 * Defines a request that consists of its schema name alone, so a default-built record is already
 * complete.
 */
#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::operation {

inline constexpr std::string_view publication_checkpoint_change_schema = "norvane.publication-checkpoint-change/v1";

// The request for a publication checkpoint; only ever written.
struct PublicationCheckpointChangeV1 {
  // Braces are needed because std::string converts from a string_view only explicitly.
  std::string schema{publication_checkpoint_change_schema};
};
NORVANE_JSON_RECORD(PublicationCheckpointChangeV1, "PublicationCheckpointChangeV1", json::codec::strict,
                    json::codec::field("schema", &PublicationCheckpointChangeV1::schema));

}  // namespace norvane_domain::operation
