#include <algorithm>
#include <array>
#include <string>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agent_plan/identity.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/domain/text/hex.hpp"
#include "text_rules.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_plan {

namespace {

using text::is_lower_hex_digit;
using text_rules::is_ascii_digit;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_lower_alphanumeric(char c) { return (c >= 'a' && c <= 'z') || is_ascii_digit(c); }

bool valid_model_alias(std::string_view text) {
  if (text.empty()) return false;
  constexpr std::string_view generated_prefix = "norvane/";
  if (text.size() == generated_prefix.size() + 16 && text.starts_with(generated_prefix)) {
    if (std::ranges::all_of(text.substr(generated_prefix.size()), is_lower_hex_digit)) return true;
  }
  if (text.size() > 64) return false;
  if (!is_lower_alphanumeric(text.front())) return false;
  for (char c : text) {
    if (!is_lower_alphanumeric(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// Display names and purposes: a scalar count in [minimum, maximum], no white space at either end, no
// controls, no credential. Text that is not UTF-8 cannot be counted and is refused.
bool valid_user_text(std::string_view text, std::size_t minimum, std::size_t maximum) {
  return text_rules::checked_text(text, minimum, maximum) && !looks_like_sensitive_material(text);
}

// Lower-case forms of the markers that give a credential away. The header is "Authorization: Bearer " and
// the keys are the PEM openings of PKCS #8 and PKCS #1 RSA private keys.
constexpr std::array<std::string_view, 7> sensitive_markers = {
    "://",
    "authorization: bearer ",
    "api_key=",
    "api-key=",
    "credential_value=",
    "-----begin private key-----",
    "-----begin rsa private key-----",
};

// A secret API key: "sk-" and then letters, digits, "-" or "_", 23 bytes at least. Today's keys carry
// "-" and "_" after the prefix ("sk-proj-…"), so those count as key characters.
bool looks_like_secret_key(std::string_view token) {
  constexpr std::string_view prefix = "sk-";
  if (token.size() < 23 || !token.starts_with(prefix)) return false;
  return text_rules::only_bytes(token.substr(prefix.size()), "-_");
}

bool is_token_separator(char32_t scalar) { return scalar == ':' || scalar == '=' || text_rules::is_white_space(scalar); }

}  // namespace

bool valid_identifier(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  if (text.front() == '/' || text.back() == '/') return false;
  if (contains(text, "//") || contains(text, "..")) return false;
  return text_rules::only_bytes(text, "-./_");
}

bool looks_like_sensitive_material(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view marker : sensitive_markers) {
    if (contains(lower, marker)) return true;
  }
  // Tokens end at white space, ":" and "="; a byte that is not UTF-8 is part of a token.
  std::string_view view = lower;
  std::size_t start = 0;
  for (std::size_t offset = 0; offset < view.size();) {
    text_rules::Decoded decoded = text_rules::decode_at(view, offset);
    if (decoded.valid && is_token_separator(decoded.scalar)) {
      if (looks_like_secret_key(view.substr(start, offset - start))) return true;
      start = offset + decoded.size;
    }
    offset += decoded.size;
  }
  return looks_like_secret_key(view.substr(start));
}

Validated<AgentPlanId> AgentPlanId::parse(std::string_view text) {
  if (!valid_identifier(text)) return std::unexpected(ValidationFailure::plan_identifier);
  return AgentPlanId(std::string(text));
}

Validated<ModelAlias> ModelAlias::parse(std::string_view text) {
  if (!valid_model_alias(text)) return std::unexpected(ValidationFailure::model_alias_or_reference);
  return ModelAlias(std::string(text));
}

Validated<AgentPlanDisplayName> AgentPlanDisplayName::parse(std::string_view text) {
  if (!valid_user_text(text, 1, 128)) return std::unexpected(ValidationFailure::display_name);
  return AgentPlanDisplayName(std::string(text));
}

Validated<AgentPlanPurpose> AgentPlanPurpose::parse(std::string_view text) {
  if (!valid_user_text(text, 0, 512)) return std::unexpected(ValidationFailure::purpose_or_idempotency_key);
  return AgentPlanPurpose(std::string(text));
}

Validated<> AgentPlanIdentityV1::validate() const {
  NORVANE_TRY(AgentPlanId::parse(agent_plan_id.text()));
  NORVANE_TRY(ModelAlias::parse(model_alias.text()));
  NORVANE_TRY(AgentPlanDisplayName::parse(display_name.text()));
  NORVANE_TRY(AgentPlanPurpose::parse(purpose.text()));
  return {};
}

}  // namespace norvane_domain::agent_plan

namespace norvane_domain::agent_plan {
NORVANE_JSON_DEFINE(AgentPlanId);
NORVANE_JSON_DEFINE(ModelAlias);
NORVANE_JSON_DEFINE(AgentPlanDisplayName);
NORVANE_JSON_DEFINE(AgentPlanPurpose);
}  // namespace norvane_domain::agent_plan
