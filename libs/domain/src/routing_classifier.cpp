/*
 * Checks the transport settings that several kinds of decision service share: the endpoint text,
 * the timeout and an optional auth header. The transport check stops at the first failure and
 * looks at the header rules last. Validators of the service types call it for their connections,
 * so a limit changed here moves for all of them.
 */
#include "norvane/domain/routing/classifier.hpp"

#include <algorithm>
#include <array>

#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(ClassifierAuthHeaderV1);

namespace {

// The tchar set of HTTP: letters, digits and fifteen punctuation characters.
bool valid_header_name(std::string_view name) {
  return !name.empty() && name.size() <= 128 && text_rules::only_bytes(name, "!#$%&'*+-.^_`|~");
}

// Headers that frame or route the request itself; a configured header must not override them.
bool reserved_header_name(std::string_view name) {
  static constexpr std::array<std::string_view, 8> reserved = {
      "host", "te", "connection", "upgrade", "trailer", "content-type", "content-length", "transfer-encoding"};
  // HTTP header names are case-insensitive, so Content-Type must be caught just like content-type.
  return std::ranges::any_of(
      reserved, [&](std::string_view candidate) { return text_rules::equal_ignoring_ascii_case(name, candidate); });
}

}  // namespace

bool valid_bounded_text(std::string_view text, std::uint64_t max) { return text_rules::checked_text(text, 1, max); }

bool valid_classifier_transport(std::string_view endpoint, std::uint64_t timeout_ms,
                                const std::optional<ClassifierAuthHeaderV1>& header) {
  if (!valid_bounded_text(endpoint, 2048)) return false;
  // Both ends are allowed: 1 and 3,600,000 ms (one hour) pass, while 0 and 3,600,001 fail.
  if (timeout_ms < 1 || timeout_ms > 3'600'000) return false;
  if (!header) return true;
  if (!valid_header_name(header->name) || reserved_header_name(header->name)) return false;
  return valid_bounded_text(header->value_secret_ref, 256) &&
         text_rules::only_bytes(header->value_secret_ref, "-./:_");
}

}  // namespace norvane_domain::routing
