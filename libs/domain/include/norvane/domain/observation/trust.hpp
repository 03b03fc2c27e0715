#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The trust figures of one agent plan ("plan_trust" view) and their replay under thresholds
// ("plan_trust_replay" view). Both queries are written with every key, the defaults spelled out, so the
// digested read request does not depend on whether the front end sent them.
namespace norvane_domain::observation::trust {

namespace codec = json::codec;
using codec::field;

enum class TrustRevisionNameV1 : unsigned char { active, all };
NORVANE_JSON_ENUM(TrustRevisionNameV1, "TrustRevisionNameV1", codec::EnumOptions{},
                  {TrustRevisionNameV1::active, "active"}, {TrustRevisionNameV1::all, "all"});

// A revision number or a revision name, tried in that order.
struct TrustRevisionV1 : std::variant<std::uint64_t, TrustRevisionNameV1> {
  using variant::variant;
};
NORVANE_JSON_UNION(TrustRevisionV1, "TrustRevisionV1", codec::untagged, codec::alternative<std::uint64_t>(),
                   codec::alternative<TrustRevisionNameV1>());

enum class TrustGroupByV1 : unsigned char { model, executor };
NORVANE_JSON_ENUM(TrustGroupByV1, "TrustGroupByV1", codec::EnumOptions{}, {TrustGroupByV1::model, "model"},
                  {TrustGroupByV1::executor, "executor"});

struct PlanTrustQueryV1 {
  std::string plan_id;  // any string: no identifier rule applies here
  std::optional<std::string> branch_id;
  TrustRevisionV1 revision{TrustRevisionNameV1::active};
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
  TrustGroupByV1 group_by = TrustGroupByV1::model;
  friend bool operator==(const PlanTrustQueryV1&, const PlanTrustQueryV1&) = default;
};
NORVANE_JSON_RECORD(PlanTrustQueryV1, "PlanTrustQueryV1", codec::strict, field("plan_id", &PlanTrustQueryV1::plan_id),
                    field("branch_id", &PlanTrustQueryV1::branch_id).write_null().omissible_at_end(),
                    field("revision", &PlanTrustQueryV1::revision).or_default(+[] {
                      return TrustRevisionV1(TrustRevisionNameV1::active);
                    }),
                    field("from_ms", &PlanTrustQueryV1::from_ms).write_null().omissible_at_end(),
                    field("to_ms", &PlanTrustQueryV1::to_ms).write_null().omissible_at_end(),
                    field("group_by", &PlanTrustQueryV1::group_by).or_default());

// The trust query's keys stand in the replay query's own object, so it has no array form.
struct PlanTrustReplayQueryV1 {
  PlanTrustQueryV1 query;
  std::vector<std::uint16_t> thresholds_millis;  // thousandths; no count, order or range rule
  friend bool operator==(const PlanTrustReplayQueryV1&, const PlanTrustReplayQueryV1&) = default;
};
NORVANE_JSON_RECORD(PlanTrustReplayQueryV1, "PlanTrustReplayQueryV1", codec::object_only,
                    codec::flatten(&PlanTrustReplayQueryV1::query),
                    field("thresholds_millis", &PlanTrustReplayQueryV1::thresholds_millis));

}  // namespace norvane_domain::observation::trust
