/*
 * Validates the classifier choice of a complexity configuration and finds which custom service, if
 * any, stands behind it. The mode is a variant of local rules or one of three service generations;
 * validation forwards to the held service, and the identity lookup tries each generation in turn.
 * The native test is derived from that lookup, so a new service generation must be added to the
 * lookup or its custom connections would count as native.
 */
#include <set>
#include <type_traits>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/classifier.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/strategy.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(ComplexityClassifierModeV1);
NORVANE_JSON_DEFINE(ComplexityClassifierV1);

namespace {

template <class Service, class Custom>
std::optional<std::pair<std::string, std::uint64_t>> custom_identity(const Service& service) {
  // An empty result means that the service uses another kind of connection, not that it is
  // invalid.
  if (!std::holds_alternative<Custom>(service.connection)) return std::nullopt;
  return std::pair<std::string, std::uint64_t>(service.id, service.revision);
}

}  // namespace

bool ComplexityClassifierModeV1::validate() const {
  return std::visit(
      [](const auto& mode) {
        // The untaken branch is not instantiated, so the local rules need no service member.
        if constexpr (std::is_same_v<std::decay_t<decltype(mode)>, LocalRulesClassifier>) {
          return true;
        } else {
          return mode.service->validate();
        }
      },
      static_cast<const variant&>(*this));
}

std::optional<std::pair<std::string, std::uint64_t>> ComplexityClassifierModeV1::extension_identity() const {
  if (const auto* first = std::get_if<ServiceClassifier<DecisionServiceV1>>(this)) {
    return custom_identity<DecisionServiceV1, CustomConnection>(*first->service);
  }
  if (const auto* second = std::get_if<ServiceClassifier<DecisionServiceV2>>(this)) {
    return custom_identity<DecisionServiceV2, CustomConnectionV2>(*second->service);
  }
  if (const auto* third = std::get_if<ServiceClassifier<DecisionServiceV3>>(this)) {
    return custom_identity<DecisionServiceV3, CustomConnectionV2>(*third->service);
  }
  return std::nullopt;
}

bool ComplexityClassifierModeV1::uses_native_service() const {
  // Local rules have no extension identity either, so they must be ruled out separately.
  return !std::holds_alternative<LocalRulesClassifier>(*this) && !extension_identity();
}

bool ComplexityClassifierV1::validate() const {
  if (revision != complexity_classifier_revision) return false;
  if (!mode.validate()) return false;
  // The same keyword rule as a plan strategy's: count, checked text, unique once lower-cased.
  return strategy::validate_keywords(user_keywords) == strategy::valid;
}

}  // namespace norvane_domain::routing
