#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/network.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The network side of one compute source and a change to it. The desktop only carries a mutation between
// the daemon and the front end: every text is held as read (no schema comparison, no identifier rule, the
// digest's letter case kept), so the record is written back exactly.
namespace norvane_domain::compute::network::records {

namespace codec = json::codec;

struct NativeSourceNetworkRecordV1 {
  std::string schema;
  std::string source_id;
  change::CanonicalDigest lineage_digest;
  std::uint64_t network_revision = 0;
  NativeNetworkPolicyV1 policy;
};
NORVANE_JSON_RECORD(NativeSourceNetworkRecordV1, "NativeSourceNetworkRecordV1", codec::object_only,
                    codec::field("schema", &NativeSourceNetworkRecordV1::schema),
                    codec::field("source_id", &NativeSourceNetworkRecordV1::source_id),
                    codec::field("lineage_digest", &NativeSourceNetworkRecordV1::lineage_digest),
                    codec::field("network_revision", &NativeSourceNetworkRecordV1::network_revision),
                    codec::field("policy", &NativeSourceNetworkRecordV1::policy));

// Either record may be none: a source that had no record before, or has none after.
struct NativeNetworkMutationV1 {
  std::string schema;
  std::optional<NativeSourceNetworkRecordV1> before;
  std::optional<NativeSourceNetworkRecordV1> after;
};
NORVANE_JSON_RECORD(NativeNetworkMutationV1, "NativeNetworkMutationV1", codec::object_only,
                    codec::field("schema", &NativeNetworkMutationV1::schema),
                    codec::field("before", &NativeNetworkMutationV1::before).write_null(),
                    codec::field("after", &NativeNetworkMutationV1::after).write_null());

}  // namespace norvane_domain::compute::network::records
