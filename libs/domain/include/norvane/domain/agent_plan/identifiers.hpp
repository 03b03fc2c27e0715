#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/validation.hpp"

// The validated texts that name an agent plan and describe it to the user. Each type owns its text byte for
// byte. Made by `parse`, a value satisfies its type's rule; read from JSON it holds whatever string the JSON
// carried, and code that relies on the rule calls `parse` on it. Ordered containers keyed by these types
// order by the text's bytes.
namespace norvane_domain::agent_plan {

// 1 to 256 bytes of ASCII letters, digits, "-", ".", "/" and "_"; no leading or trailing "/", no "//",
// no "..". Also the rule for plan-draft identifiers.
bool valid_identifier(std::string_view text);

// True when a user's text looks as if it held a credential: a URL, a bearer Authorization header, an API
// key assignment, a PEM private key, or a token shaped like a secret API key ("sk-" and at least 20 more
// letters, digits, "-" or "_"). ASCII case is ignored.
bool looks_like_sensitive_material(std::string_view text);

class AgentPlanId {
 public:
  AgentPlanId() = default;
  // Failure kind plan_identifier for any text that breaks `valid_identifier`.
  static Validated<AgentPlanId> parse(std::string_view text);
  static AgentPlanId from_unchecked_text(std::string_view text) { return AgentPlanId(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const AgentPlanId&, const AgentPlanId&) = default;
  friend std::strong_ordering operator<=>(const AgentPlanId&, const AgentPlanId&) = default;

 private:
  explicit AgentPlanId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// A generated alias, "norvane/" and 16 lower-case hexadecimal digits, or a plain lower-case name of at most
// 64 bytes ([a-z0-9][a-z0-9._-]*).
class ModelAlias {
 public:
  ModelAlias() = default;
  // Failure kind model_alias_or_reference.
  static Validated<ModelAlias> parse(std::string_view text);
  static ModelAlias from_unchecked_text(std::string_view text) { return ModelAlias(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const ModelAlias&, const ModelAlias&) = default;
  friend std::strong_ordering operator<=>(const ModelAlias&, const ModelAlias&) = default;

 private:
  explicit ModelAlias(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The user's name for a plan: 1 to 128 characters (Unicode scalar values), no white space at either end,
// no control characters, nothing that looks like a credential.
class AgentPlanDisplayName {
 public:
  AgentPlanDisplayName() = default;
  // Failure kind display_name; text that is not valid UTF-8 is refused too.
  static Validated<AgentPlanDisplayName> parse(std::string_view text);
  static AgentPlanDisplayName from_unchecked_text(std::string_view text) {
    return AgentPlanDisplayName(std::string(text));
  }

  const std::string& text() const { return text_; }
  friend bool operator==(const AgentPlanDisplayName&, const AgentPlanDisplayName&) = default;
  friend std::strong_ordering operator<=>(const AgentPlanDisplayName&, const AgentPlanDisplayName&) = default;

 private:
  explicit AgentPlanDisplayName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The user's description of a plan: as a display name, but 0 to 512 characters.
class AgentPlanPurpose {
 public:
  AgentPlanPurpose() = default;
  // Failure kind purpose_or_idempotency_key; text that is not valid UTF-8 is refused too.
  static Validated<AgentPlanPurpose> parse(std::string_view text);
  static AgentPlanPurpose from_unchecked_text(std::string_view text) { return AgentPlanPurpose(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const AgentPlanPurpose&, const AgentPlanPurpose&) = default;
  friend std::strong_ordering operator<=>(const AgentPlanPurpose&, const AgentPlanPurpose&) = default;

 private:
  explicit AgentPlanPurpose(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

NORVANE_JSON_SHAPE(AgentPlanId, json::codec::text<AgentPlanId>(
                                    +[](const AgentPlanId& id) -> std::string_view { return id.text(); },
                                    &AgentPlanId::from_unchecked_text));
NORVANE_JSON_SHAPE(ModelAlias, json::codec::text<ModelAlias>(
                                   +[](const ModelAlias& alias) -> std::string_view { return alias.text(); },
                                   &ModelAlias::from_unchecked_text));
NORVANE_JSON_SHAPE(AgentPlanDisplayName,
                   json::codec::text<AgentPlanDisplayName>(
                       +[](const AgentPlanDisplayName& name) -> std::string_view { return name.text(); },
                       &AgentPlanDisplayName::from_unchecked_text));
NORVANE_JSON_SHAPE(AgentPlanPurpose,
                   json::codec::text<AgentPlanPurpose>(
                       +[](const AgentPlanPurpose& purpose) -> std::string_view { return purpose.text(); },
                       &AgentPlanPurpose::from_unchecked_text));

}  // namespace norvane_domain::agent_plan
