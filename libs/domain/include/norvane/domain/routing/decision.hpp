#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"

// Deliberately minimal: the first-version decision service and its connection with their full JSON form,
// but only the part of `DecisionServiceV1::validate` that needs no other rule of the decision-service model
// (the identifier and the revision). The checked-text rule for names, providers and models and the
// classifier transport rule for endpoints, time-outs and headers arrive with that model and join
// `validate` then.
namespace norvane_domain::routing {

// The header that authenticates calls to an endpoint; the secret stays in the store, only its reference
// travels.
struct ClassifierAuthHeaderV1 {
  std::string name;
  std::string value_secret_ref;
  friend bool operator==(const ClassifierAuthHeaderV1&, const ClassifierAuthHeaderV1&) = default;
};
NORVANE_JSON_RECORD(ClassifierAuthHeaderV1, "ClassifierAuthHeaderV1", json::codec::strict,
                    json::codec::field("name", &ClassifierAuthHeaderV1::name),
                    json::codec::field("value_secret_ref", &ClassifierAuthHeaderV1::value_secret_ref));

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
                       json::codec::field("auth_header", &CustomConnection::auth_header).omit_none().omissible_at_end())
                       .with_texts({.short_text_counts = false}));

struct DecisionServiceV1 {
  std::string id;
  std::uint64_t revision = 0;
  std::string name;
  DecisionConnectionV1 connection;

  // True when the service may be saved. See the header comment for what is checked so far.
  bool validate() const;

  friend bool operator==(const DecisionServiceV1&, const DecisionServiceV1&) = default;
};
NORVANE_JSON_RECORD(DecisionServiceV1, "DecisionServiceV1", json::codec::strict,
                    json::codec::field("id", &DecisionServiceV1::id),
                    json::codec::field("revision", &DecisionServiceV1::revision),
                    json::codec::field("name", &DecisionServiceV1::name),
                    json::codec::field("connection", &DecisionServiceV1::connection));

}  // namespace norvane_domain::routing
