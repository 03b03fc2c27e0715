#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/routing/decision_v2.hpp"
#include "norvane/domain/routing/decision_v3.hpp"

// Who sorts a request as simple or complex (or picks a branch for it): local rules, or a decision service
// of one of its three versions. Plain values: read, checked, compared, written and digested here; applying
// a classifier to a live request is the daemon's business.
namespace norvane_domain::routing {

// A service held through one owning pointer (a mode is embedded in many records, most of which hold local
// rules), yet a value in every other respect: copies are deep and equality compares the records.
template <class T>
using OwnedRecord = json::codec::Boxed<T>;

}  // namespace norvane_domain::routing

namespace norvane_domain::routing {

// The revision every valid classifier record names.
inline constexpr std::string_view complexity_classifier_revision = "norvane-complexity-v1";
inline constexpr std::size_t max_complexity_keywords = 64;
inline constexpr std::size_t max_complexity_keyword_characters = 64;

struct LocalRulesClassifier {
  friend bool operator==(const LocalRulesClassifier&, const LocalRulesClassifier&) = default;
};

// A decision service of one version deciding the class.
template <class Service>
struct ServiceClassifier {
  OwnedRecord<Service> service;
  friend bool operator==(const ServiceClassifier&, const ServiceClassifier&) = default;
};

// Any member beside the tag of local rules is ignored; a service variant refuses members other than
// "service".
struct ComplexityClassifierModeV1
    : std::variant<LocalRulesClassifier, ServiceClassifier<DecisionServiceV1>,
                   ServiceClassifier<DecisionServiceV2>, ServiceClassifier<DecisionServiceV3>> {
  using variant::variant;

  // Local rules are valid; a service variant is valid when its service passes its own version's check.
  bool validate() const;
  // The id and revision of the held service when it is reached through a custom endpoint (an extension);
  // none for local rules and for the kestrion and native connections.
  std::optional<std::pair<std::string, std::uint64_t>> extension_identity() const;
  // A decision service reached through kestrion or a native connection: what a judge protocol needs.
  bool uses_native_service() const;
};
NORVANE_JSON_UNION(
    ComplexityClassifierModeV1, "ComplexityClassifierModeV1", json::codec::internally_tagged("kind"),
    json::codec::unit<LocalRulesClassifier>("local_rules"),
    json::codec::fields<ServiceClassifier<DecisionServiceV1>>(
        "decision_service", json::codec::field("service", &ServiceClassifier<DecisionServiceV1>::service)),
    json::codec::fields<ServiceClassifier<DecisionServiceV2>>(
        "decision_service_v2", json::codec::field("service", &ServiceClassifier<DecisionServiceV2>::service)),
    json::codec::fields<ServiceClassifier<DecisionServiceV3>>(
        "decision_service_v3",
        json::codec::field("service", &ServiceClassifier<DecisionServiceV3>::service)));

// The classifier a materialized route carries. Reading never validates: another revision or 65 keywords
// read, and only `validate` refuses them.
struct ComplexityClassifierV1 {
  std::string revision;
  ComplexityClassifierModeV1 mode;
  std::vector<std::string> user_keywords;  // as typed; only the uniqueness test lower-cases them

  // In order: the revision byte for byte, at most 64 keywords, a valid mode, each keyword a bounded text of
  // at most 64 characters, and no keyword lower-casing (Unicode's full mapping) like an earlier one.
  bool validate() const;

  friend bool operator==(const ComplexityClassifierV1&, const ComplexityClassifierV1&) = default;
};
NORVANE_JSON_RECORD(ComplexityClassifierV1, "ComplexityClassifierV1", json::codec::strict,
                    json::codec::field("revision", &ComplexityClassifierV1::revision),
                    json::codec::field("mode", &ComplexityClassifierV1::mode),
                    json::codec::field("user_keywords", &ComplexityClassifierV1::user_keywords).or_default());

}  // namespace norvane_domain::routing
