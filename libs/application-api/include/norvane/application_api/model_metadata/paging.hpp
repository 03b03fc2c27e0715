#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// The pages and single records of the daemon's model directory. The desktop reads the front end's question,
// forwards it unchanged and hands the daemon's answer back; what a kind, a search or a cursor means is the
// daemon's. Every member is written, none as null.
namespace norvane_application_api::model_metadata {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::change::CanonicalDigest;

// One state of the directory. The digest is carried as received: its form is the daemon's to check.
struct ModelMetadataSnapshotRefV1 {
  std::uint64_t generation = 0;
  std::uint64_t data_revision = 0;
  CanonicalDigest data_digest;
};
NORVANE_JSON_RECORD(ModelMetadataSnapshotRefV1, "ModelMetadataSnapshotRefV1", codec::strict,
                    field("generation", &ModelMetadataSnapshotRefV1::generation),
                    field("data_revision", &ModelMetadataSnapshotRefV1::data_revision),
                    field("data_digest", &ModelMetadataSnapshotRefV1::data_digest));

struct ListModelMetadataV1 {
  std::optional<std::string> kind;
  std::optional<std::string> search;
  std::optional<std::uint16_t> page_size;
  std::optional<std::string> cursor;  // the `next_cursor` of the page before; none asks for the first page
};
NORVANE_JSON_RECORD(ListModelMetadataV1, "ListModelMetadataV1", codec::strict,
                    field("kind", &ListModelMetadataV1::kind).write_null(),
                    field("search", &ListModelMetadataV1::search).write_null(),
                    field("page_size", &ListModelMetadataV1::page_size).write_null(),
                    field("cursor", &ListModelMetadataV1::cursor).write_null());

// A lookup pinned to `snapshot` is answered from that state of the directory or refused as stale.
struct GetModelMetadataV1 {
  std::string kind;
  std::string key;
  std::optional<ModelMetadataSnapshotRefV1> snapshot;
};
NORVANE_JSON_RECORD(GetModelMetadataV1, "GetModelMetadataV1", codec::strict,
                    field("kind", &GetModelMetadataV1::kind), field("key", &GetModelMetadataV1::key),
                    field("snapshot", &GetModelMetadataV1::snapshot).write_null());

// `value` is the record in its family's shape: any JSON value, null included, written back as it came.
struct ModelMetadataEntryV1 {
  std::string kind;
  std::string key;
  std::string origin;
  std::string qualification;
  norvane_domain::json::Value value;
};
NORVANE_JSON_RECORD(ModelMetadataEntryV1, "ModelMetadataEntryV1", codec::strict,
                    field("kind", &ModelMetadataEntryV1::kind), field("key", &ModelMetadataEntryV1::key),
                    field("origin", &ModelMetadataEntryV1::origin),
                    field("qualification", &ModelMetadataEntryV1::qualification),
                    field("value", &ModelMetadataEntryV1::value));

struct ModelMetadataPageV1 {
  ModelMetadataSnapshotRefV1 snapshot;
  std::vector<ModelMetadataEntryV1> records;  // in the daemon's order
  std::uint64_t total = 0;                    // over all pages
  std::optional<std::string> next_cursor;     // none: no further page
  bool complete = false;
};
NORVANE_JSON_RECORD(ModelMetadataPageV1, "ModelMetadataPageV1", codec::strict,
                    field("snapshot", &ModelMetadataPageV1::snapshot),
                    field("records", &ModelMetadataPageV1::records),
                    field("total", &ModelMetadataPageV1::total),
                    field("next_cursor", &ModelMetadataPageV1::next_cursor).write_null(),
                    field("complete", &ModelMetadataPageV1::complete));

struct ModelMetadataDetailV1 {
  ModelMetadataSnapshotRefV1 snapshot;
  ModelMetadataEntryV1 record;
};
NORVANE_JSON_RECORD(ModelMetadataDetailV1, "ModelMetadataDetailV1", codec::strict,
                    field("snapshot", &ModelMetadataDetailV1::snapshot),
                    field("record", &ModelMetadataDetailV1::record));

}  // namespace norvane_application_api::model_metadata
