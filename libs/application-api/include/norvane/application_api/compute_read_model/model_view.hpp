#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// The daemon's view of one model saved in a compute source. The desktop reads it inside the management
// snapshot and passes it on unchanged; it never decides availability, reasons or prices itself.
namespace norvane_application_api::compute_read_model {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::compute_change::ComputeModelMembershipV2;
using norvane_domain::compute::management::ComputeManagedCapabilitiesV2;
using norvane_domain::compute::registry::BillingClass;
using norvane_domain::compute::source_price::PriceValuationKindV1;
using norvane_domain::routing::reasoning::NativeReasoningCapabilityV1;

// Whether a model can be used now. A type of its own beside the key availability, which lacks
// "needs_credentials": the two are never converted into one another.
enum class ComputeModelAvailabilityV1 : std::uint8_t {
  available,
  cooling_down,
  disabled,
  needs_credentials,
  unavailable,
  unknown,
};
NORVANE_JSON_ENUM(ComputeModelAvailabilityV1, "ComputeModelAvailabilityV1", codec::EnumOptions{},
                  {ComputeModelAvailabilityV1::available, "available"},
                  {ComputeModelAvailabilityV1::cooling_down, "cooling_down"},
                  {ComputeModelAvailabilityV1::disabled, "disabled"},
                  {ComputeModelAvailabilityV1::needs_credentials, "needs_credentials"},
                  {ComputeModelAvailabilityV1::unavailable, "unavailable"},
                  {ComputeModelAvailabilityV1::unknown, "unknown"});

// Why a model is not available. Any reason may stand beside any availability, an available model's too.
enum class ComputeModelAvailabilityReasonV1 : std::uint8_t {
  source_disabled,
  binding_disabled,
  credentials_missing,
  all_credentials_cooling,
  binding_not_ready,
  source_not_ready,
  subscription_updating,
  authentication_required,
  model_not_allowed,
  runtime_unavailable,
  facts_unavailable,
};
NORVANE_JSON_ENUM(ComputeModelAvailabilityReasonV1, "ComputeModelAvailabilityReasonV1", codec::EnumOptions{},
                  {ComputeModelAvailabilityReasonV1::source_disabled, "source_disabled"},
                  {ComputeModelAvailabilityReasonV1::binding_disabled, "binding_disabled"},
                  {ComputeModelAvailabilityReasonV1::credentials_missing, "credentials_missing"},
                  {ComputeModelAvailabilityReasonV1::all_credentials_cooling, "all_credentials_cooling"},
                  {ComputeModelAvailabilityReasonV1::binding_not_ready, "binding_not_ready"},
                  {ComputeModelAvailabilityReasonV1::source_not_ready, "source_not_ready"},
                  {ComputeModelAvailabilityReasonV1::subscription_updating, "subscription_updating"},
                  {ComputeModelAvailabilityReasonV1::authentication_required, "authentication_required"},
                  {ComputeModelAvailabilityReasonV1::model_not_allowed, "model_not_allowed"},
                  {ComputeModelAvailabilityReasonV1::runtime_unavailable, "runtime_unavailable"},
                  {ComputeModelAvailabilityReasonV1::facts_unavailable, "facts_unavailable"});

// One currency and valuation under which the model's price is looked up; with the model's binding it names
// one effective-price target. The currency's form is not checked.
struct ComputePriceContextV1 {
  std::string currency;
  PriceValuationKindV1 valuation_kind{};
  friend bool operator==(const ComputePriceContextV1&, const ComputePriceContextV1&) = default;
};
NORVANE_JSON_RECORD(ComputePriceContextV1, "ComputePriceContextV1", codec::object_only,
                    field("currency", &ComputePriceContextV1::currency),
                    field("valuation_kind", &ComputePriceContextV1::valuation_kind));

// Billing, availability and price contexts of a model. A model without price contexts has no price to
// look up, so the empty list is left out (null is refused).
struct ComputeModelPresentationV1 {
  BillingClass billing_class{};
  ComputeModelAvailabilityV1 availability{};
  std::optional<ComputeModelAvailabilityReasonV1> reason_code;
  std::int64_t evaluated_at_ms = 0;
  std::vector<ComputePriceContextV1> price_contexts;
  friend bool operator==(const ComputeModelPresentationV1&, const ComputeModelPresentationV1&) = default;
};
NORVANE_JSON_RECORD(ComputeModelPresentationV1, "ComputeModelPresentationV1", codec::object_only,
                    field("billing_class", &ComputeModelPresentationV1::billing_class),
                    field("availability", &ComputeModelPresentationV1::availability),
                    field("reason_code", &ComputeModelPresentationV1::reason_code).omit_none(),
                    field("evaluated_at_ms", &ComputeModelPresentationV1::evaluated_at_ms),
                    field("price_contexts", &ComputeModelPresentationV1::price_contexts).or_default().omit_empty());

// One saved model of a source. Nothing ties binding_id, model_ref or upstream_model_id to one another or to
// the source; a member that held null is written back without it.
struct ComputeManagedModelViewV2 {
  std::string model_ref;
  std::string binding_id;
  std::uint64_t revision = 0;
  std::string upstream_model_id;
  std::string display_name;
  std::optional<std::string> catalog_configuration_id;
  ComputeModelMembershipV2 membership{};
  ComputeManagedCapabilitiesV2 capabilities;
  std::optional<NativeReasoningCapabilityV1> native_reasoning;
  ComputeModelPresentationV1 presentation;
  friend bool operator==(const ComputeManagedModelViewV2&, const ComputeManagedModelViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeManagedModelViewV2, "ComputeManagedModelViewV2", codec::object_only,
                    field("model_ref", &ComputeManagedModelViewV2::model_ref),
                    field("binding_id", &ComputeManagedModelViewV2::binding_id),
                    field("revision", &ComputeManagedModelViewV2::revision),
                    field("upstream_model_id", &ComputeManagedModelViewV2::upstream_model_id),
                    field("display_name", &ComputeManagedModelViewV2::display_name),
                    field("catalog_configuration_id", &ComputeManagedModelViewV2::catalog_configuration_id)
                        .omit_none(),
                    field("membership", &ComputeManagedModelViewV2::membership),
                    field("capabilities", &ComputeManagedModelViewV2::capabilities),
                    field("native_reasoning", &ComputeManagedModelViewV2::native_reasoning).omit_none(),
                    field("presentation", &ComputeManagedModelViewV2::presentation));

}  // namespace norvane_application_api::compute_read_model
