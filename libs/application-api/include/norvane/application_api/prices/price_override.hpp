#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/application_api/prices/targets.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// A change of the user's own price for one target, in two daemon operations: the requested change is
// previewed ("PreviewPriceOverrideChange"), and the change the preview describes is applied
// ("ApplyPriceOverrideChange") once the user accepts it. Between the two the desktop recomputes nothing:
// what it applies is what the daemon sealed with its change digest.
namespace norvane_application_api::prices {

using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::source_price::PriceOriginV1;
using norvane_domain::compute::source_price::PriceTargetV1;
using norvane_domain::compute::source_price::PriceValuationKindV1;
using norvane_domain::compute::source_price::SourcePriceSettingV1;
using norvane_domain::compute::source_price::TokenRateV1;

// The requested change, the payload of "PreviewPriceOverrideChange". Every member is always written (a
// missing binding revision as null), and the digest is taken over that same written tree, so the null
// member is part of what identifies a request.
struct PreviewPriceOverrideChangeV2 {
  PriceTargetLocatorV1 target_locator;
  std::string currency;  // not checked here; the daemon judges it
  PriceValuationKindV1 valuation_kind{};
  SourcePriceSettingV1 action;
  std::uint64_t expected_source_revision = 0;
  std::optional<std::uint64_t> expected_binding_revision;
  std::uint64_t expected_override_revision = 0;

  // The canonical digest of the tree `codec::to_value` gives, the one that is sent.
  CanonicalDigest digest() const;
};
NORVANE_JSON_RECORD(
    PreviewPriceOverrideChangeV2, "PreviewPriceOverrideChangeV2", codec::object_only,
    codec::field("target_locator", &PreviewPriceOverrideChangeV2::target_locator),
    codec::field("currency", &PreviewPriceOverrideChangeV2::currency),
    codec::field("valuation_kind", &PreviewPriceOverrideChangeV2::valuation_kind),
    codec::field("action", &PreviewPriceOverrideChangeV2::action),
    codec::field("expected_source_revision", &PreviewPriceOverrideChangeV2::expected_source_revision),
    codec::field("expected_binding_revision", &PreviewPriceOverrideChangeV2::expected_binding_revision)
        .write_null(),
    codec::field("expected_override_revision", &PreviewPriceOverrideChangeV2::expected_override_revision));

// ----- One changed field of a price -----

struct RateChange {
  PriceRateFieldV1 field{};
  TokenRateV1 before;
  TokenRateV1 after;
};
struct OriginChange {
  PriceOriginV1 before{};
  PriceOriginV1 after{};
};
struct SettingChange {
  std::optional<SourcePriceSettingV1> before;  // absent or null: there was no setting
  SourcePriceSettingV1 after;
};
// Tagged by "kind", which may stand anywhere; each variant takes only its own members.
struct PriceFieldChangeV1 : std::variant<RateChange, OriginChange, SettingChange> {
  using variant::variant;
  using Rate = RateChange;
  using Origin = OriginChange;
  using Setting = SettingChange;
};
NORVANE_JSON_UNION(PriceFieldChangeV1, "PriceFieldChangeV1", codec::object_tagged("kind"),
                   codec::fields<RateChange>("rate", codec::field("field", &RateChange::field),
                                             codec::field("before", &RateChange::before),
                                             codec::field("after", &RateChange::after)),
                   codec::fields<OriginChange>("origin", codec::field("before", &OriginChange::before),
                                               codec::field("after", &OriginChange::after)),
                   codec::fields<SettingChange>("setting",
                                                codec::field("before", &SettingChange::before).write_null(),
                                                codec::field("after", &SettingChange::after)));

// The daemon's preview of the change, read from the reply to "PreviewPriceOverrideChange": the target as
// the daemon resolved it, the quotes before and after, the changed fields, and the change sealed by its
// digest and revisions. All seven members are required; the digest is carried as whatever text it is.
struct PriceOverridePreviewV2 {
  PriceTargetV1 normalized_target;
  norvane_domain::compute::source_price::FrozenPriceQuoteV1 before;
  norvane_domain::compute::source_price::FrozenPriceQuoteV1 after;
  std::vector<PriceFieldChangeV1> field_changes;  // may be empty
  ChangeSpecV1 spec;
  CanonicalDigest change_digest;
  RevisionSetV1 expected_revisions;
};
NORVANE_JSON_RECORD(PriceOverridePreviewV2, "PriceOverridePreviewV2", codec::object_only,
                    codec::field("normalized_target", &PriceOverridePreviewV2::normalized_target),
                    codec::field("before", &PriceOverridePreviewV2::before),
                    codec::field("after", &PriceOverridePreviewV2::after),
                    codec::field("field_changes", &PriceOverridePreviewV2::field_changes),
                    codec::field("spec", &PriceOverridePreviewV2::spec),
                    codec::field("change_digest", &PriceOverridePreviewV2::change_digest),
                    codec::field("expected_revisions", &PriceOverridePreviewV2::expected_revisions));

// The accepted change, the payload of "ApplyPriceOverrideChange". Written only.
// The change, its digest and revisions are the preview's, unchanged.
struct ApplyPriceOverrideChangeV2 {
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::string idempotency_key;

  // Built as soon as the preview arrives, before the user decides: `spec`, the digest and the revisions are
  // copied from the preview as they are, neither recomputed nor validated (the target is validated at the
  // apply step), under the key the caller chose for the submission.
  static ApplyPriceOverrideChangeV2 from_preview(const PriceOverridePreviewV2& preview,
                                                 std::string idempotency_key);
};
NORVANE_JSON_RECORD(ApplyPriceOverrideChangeV2, "ApplyPriceOverrideChangeV2", codec::object_only,
                    codec::field("spec", &ApplyPriceOverrideChangeV2::spec),
                    codec::field("accept_digest", &ApplyPriceOverrideChangeV2::accept_digest),
                    codec::field("expected_revisions", &ApplyPriceOverrideChangeV2::expected_revisions),
                    codec::field("idempotency_key", &ApplyPriceOverrideChangeV2::idempotency_key));

}  // namespace norvane_application_api::prices
