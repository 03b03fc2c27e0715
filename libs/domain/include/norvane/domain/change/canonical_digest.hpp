#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_domain::change {

// Sorts every object in the tree by member name (unsigned UTF-8 bytes, a prefix first), recursively; arrays
// keep their order. Members are moved, never copied.
json::Value canonicalize_json(json::Value value);

// Why a digest could not be made or read: a text that is not a digest, or an input whose JSON writer failed.
class CanonicalDigestError {
 public:
  enum class Kind { InvalidFormat, Serialization };

  static CanonicalDigestError invalid_format() { return CanonicalDigestError(Kind::InvalidFormat, {}); }
  static CanonicalDigestError serialization(json::JsonError error) {
    return CanonicalDigestError(Kind::Serialization, std::move(error));
  }

  Kind kind() const { return kind_; }
  // The writer's error of a Serialization failure.
  const std::optional<json::JsonError>& writer_error() const { return writer_error_; }
  // "InvalidFormat", or "Serialization(" + the writer's message + ")".
  std::string debug() const;

  friend bool operator==(const CanonicalDigestError&, const CanonicalDigestError&) = default;

 private:
  CanonicalDigestError(Kind kind, std::optional<json::JsonError> error)
      : kind_(kind), writer_error_(std::move(error)) {}
  Kind kind_;
  std::optional<json::JsonError> writer_error_;
};

// "sha256:" and 64 lower-case hex digits of the SHA-256 of a value's canonical JSON. Made by `of`,
// `of_bytes` or `parse` the text always has that form; read from JSON it holds whatever string the JSON
// carried (code that needs a verified digest calls `parse`).
class CanonicalDigest {
 public:
  static constexpr std::size_t text_size = 71;

  // Holds no text, as a member of a record about to be read does; only of, of_bytes and parse make
  // digests that are known to be well formed.
  CanonicalDigest() = default;

  // The digest of the canonical text of a value tree. Never fails for a tree; records go through their own
  // JSON writer first (see the record codec's `digest_of`).
  static CanonicalDigest of(const json::Value& value);
  // The digest of the bytes exactly as given.
  static CanonicalDigest of_bytes(std::span<const unsigned char> bytes);
  static CanonicalDigest of_bytes(std::string_view bytes);
  // A well-formed digest text, lower-cased; anything else is InvalidFormat.
  static std::expected<CanonicalDigest, CanonicalDigestError> parse(std::string_view text);
  // Whatever string a JSON member held, unchecked.
  static CanonicalDigest from_unchecked_text(std::string text) { return CanonicalDigest(std::move(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const CanonicalDigest&, const CanonicalDigest&) = default;
  friend auto operator<=>(const CanonicalDigest&, const CanonicalDigest&) = default;

 private:
  explicit CanonicalDigest(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// In JSON a digest is a string; reading takes any string as it stands (code that needs a verified digest
// calls parse).
NORVANE_JSON_SHAPE(CanonicalDigest,
                   json::codec::text<CanonicalDigest>(
                       [](const CanonicalDigest& digest) -> std::string_view { return digest.text(); },
                       [](std::string_view text) { return CanonicalDigest::from_unchecked_text(std::string(text)); }));

}  // namespace norvane_domain::change
