#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"

// The content catalogue of one recorded request and the ancestry of one of its transcript roots ("catalog"
// and "ancestry" views). The written form is digested with the read request: the cursor is always written
// (null for the first page), a flag only when set.
namespace norvane_domain::observation::content_catalog {

namespace codec = json::codec;
using codec::field;

struct ObservationCatalogQueryV2 {
  identity::LogicalRequestId request_id;
  std::uint16_t limit = 0;
  std::optional<std::string> cursor;
  bool include_input_selection = false;
  bool include_semantic_metadata = false;
  friend bool operator==(const ObservationCatalogQueryV2&, const ObservationCatalogQueryV2&) = default;
};
NORVANE_JSON_RECORD(ObservationCatalogQueryV2, "ObservationCatalogQueryV2", codec::strict,
                    field("request_id", &ObservationCatalogQueryV2::request_id),
                    field("limit", &ObservationCatalogQueryV2::limit),
                    field("cursor", &ObservationCatalogQueryV2::cursor).write_null(),
                    field("include_input_selection", &ObservationCatalogQueryV2::include_input_selection)
                        .or_default()
                        .omit_false(),
                    field("include_semantic_metadata", &ObservationCatalogQueryV2::include_semantic_metadata)
                        .or_default()
                        .omit_false());

struct ObservationAncestryQueryV2 {
  identity::LogicalRequestId request_id;
  std::string transcript_root;  // as a catalogue reply named it
  friend bool operator==(const ObservationAncestryQueryV2&, const ObservationAncestryQueryV2&) = default;
};
NORVANE_JSON_RECORD(ObservationAncestryQueryV2, "ObservationAncestryQueryV2", codec::strict,
                    field("request_id", &ObservationAncestryQueryV2::request_id),
                    field("transcript_root", &ObservationAncestryQueryV2::transcript_root));

}  // namespace norvane_domain::observation::content_catalog
