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

// A record held through one owning pointer (a mode is embedded in many records, most of which hold local
// rules), yet a value in every other respect: copies are deep and equality compares the records.
template <class T>
class OwnedRecord {
 public:
  OwnedRecord() : held_(std::make_unique<T>()) {}
  OwnedRecord(T value) : held_(std::make_unique<T>(std::move(value))) {}  // NOLINT: a value converts
  OwnedRecord(const OwnedRecord& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  OwnedRecord(OwnedRecord&&) noexcept = default;
  OwnedRecord& operator=(const OwnedRecord& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  OwnedRecord& operator=(OwnedRecord&&) noexcept = default;
  ~OwnedRecord() = default;

  // Never empty, except after a move.
  const T& operator*() const { return *held_; }
  T& operator*() { return *held_; }
  const T* operator->() const { return held_.get(); }
  T* operator->() { return held_.get(); }

  friend bool operator==(const OwnedRecord& a, const OwnedRecord& b) { return *a.held_ == *b.held_; }

 private:
  std::unique_ptr<T> held_;
};

}  // namespace norvane_domain::routing

// Travels as the record it holds.
template <class T>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::OwnedRecord<T>> {
  static Result<norvane_domain::routing::OwnedRecord<T>> read(const Node& node, const ReadContext& context) {
    auto value = Codec<T>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    return norvane_domain::routing::OwnedRecord<T>(std::move(*value));
  }
  static void write(const norvane_domain::routing::OwnedRecord<T>& value, Writer& writer) {
    Codec<T>::write(*value, writer);
  }
};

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
