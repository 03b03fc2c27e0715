#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/classifier.hpp"

// The first-version decision service: the model-based judge a complexity classifier can consult, reached
// through the kestrion decision service or a custom endpoint.
namespace norvane_domain::routing {

// The checked-text rule under the name this version's callers know it by.
inline bool text(std::string_view value, std::uint64_t max) { return valid_bounded_text(value, max); }

struct KestrionConnection {
  std::string provider;
  std::string model;
  std::string endpoint;
  std::uint64_t timeout_ms = 0;
  ClassifierAuthHeaderV1 auth_header;
  friend bool operator==(const KestrionConnection&, const KestrionConnection&) = default;
};

struct CustomConnection {
  std::string endpoint;
  std::uint64_t timeout_ms = 0;
  std::optional<ClassifierAuthHeaderV1> auth_header;
  friend bool operator==(const CustomConnection&, const CustomConnection&) = default;
};

struct DecisionConnectionV1 : std::variant<KestrionConnection, CustomConnection> {
  using variant::variant;

  // A kestrion connection always authenticates; a custom one only when it names a header.
  bool carries_auth_header() const;
};
NORVANE_JSON_UNION(DecisionConnectionV1, "DecisionConnectionV1", json::codec::internally_tagged("kind"),
                   json::codec::fields<KestrionConnection>(
                       "kestrion", json::codec::field("provider", &KestrionConnection::provider),
                       json::codec::field("model", &KestrionConnection::model),
                       json::codec::field("endpoint", &KestrionConnection::endpoint),
                       json::codec::field("timeout_ms", &KestrionConnection::timeout_ms),
                       json::codec::field("auth_header", &KestrionConnection::auth_header))
                       .with_texts({.short_text_counts = false}),
                   json::codec::fields<CustomConnection>(
                       "custom", json::codec::field("endpoint", &CustomConnection::endpoint),
                       json::codec::field("timeout_ms", &CustomConnection::timeout_ms),
                       json::codec::field("auth_header", &CustomConnection::auth_header).write_null())
                       .with_texts({.short_text_counts = false}));

struct DecisionServiceV1 {
  std::string id;
  std::uint64_t revision = 0;
  std::string name;
  DecisionConnectionV1 connection;

  // True when the service may be saved: a decision-service identifier, a revision from 1, a checked name of
  // 128 characters, a callable transport and, for kestrion, a checked provider (128) and model (256).
  bool validate() const;

  friend bool operator==(const DecisionServiceV1&, const DecisionServiceV1&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceV1, "DecisionServiceV1", json::codec::strict,
                    json::codec::field("id", &DecisionServiceV1::id),
                    json::codec::field("revision", &DecisionServiceV1::revision),
                    json::codec::field("name", &DecisionServiceV1::name),
                    json::codec::field("connection", &DecisionServiceV1::connection));

}  // namespace norvane_domain::routing
