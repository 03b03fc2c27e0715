#include <set>
#include <type_traits>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/classifier.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(ComplexityClassifierModeV1);
NORVANE_JSON_DEFINE(ComplexityClassifierV1);

namespace {

template <class Service, class Custom>
std::optional<std::pair<std::string, std::uint64_t>> custom_identity(const Service& service) {
  if (!std::holds_alternative<Custom>(service.connection)) return std::nullopt;
  return std::pair<std::string, std::uint64_t>(service.id, service.revision);
}

}  // namespace

bool ComplexityClassifierModeV1::validate() const {
  return std::visit(
      [](const auto& mode) {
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

bool ComplexityClassifierV1::validate() const {
  if (revision != complexity_classifier_revision) return false;
  if (user_keywords.size() > max_complexity_keywords) return false;
  if (!mode.validate()) return false;
  for (const auto& keyword : user_keywords) {
    if (!valid_bounded_text(keyword, max_complexity_keyword_characters)) return false;
  }
  std::set<std::string> lowered;
  for (const auto& keyword : user_keywords) {
    auto lower = text_rules::unicode_lower(keyword);
    if (!lower || !lowered.insert(std::move(*lower)).second) return false;
  }
  return true;
}

}  // namespace norvane_domain::routing
