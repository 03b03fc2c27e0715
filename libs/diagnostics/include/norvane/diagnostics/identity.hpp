#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"

// The small identity values every diagnostic record carries, with their text forms. Parsing never says
// why a text was refused: the log only needs to know that it was.
namespace norvane_diagnostics::identity {

struct InvalidTokenError {
  static constexpr std::string_view text = "invalid diagnostic identifier token";
  static constexpr std::string_view debug_text = "InvalidTokenError";
  friend bool operator==(InvalidTokenError, InvalidTokenError) = default;
};

// The operating system's entropy source failed.
struct EntropyUnavailable {
  friend bool operator==(EntropyUnavailable, EntropyUnavailable) = default;
};

// Hexadecimal text held without allocating, for writers on the emitting thread.
template <std::size_t Size>
struct HexText {
  std::array<char, Size> digits{};
  std::string_view view() const { return {digits.data(), digits.size()}; }
};

// Two lower-case digits per byte, high nibble first.
std::string encode_hex(std::span<const std::uint8_t> bytes);

// Fills `out` from exactly 2 * out.size() lower-case hexadecimal digits; false on any other text.
bool decode_lower_hex(std::string_view text, std::span<std::uint8_t> out);

// Fills `out` from the entropy source; false when it fails.
bool fill_random(std::span<std::uint8_t> out);

// A fixed-size identifier whose text form is its bytes in lower-case hexadecimal.
template <class Tag, std::size_t Size>
class HexIdentifier {
 public:
  static constexpr std::size_t size = Size;
  using Bytes = std::array<std::uint8_t, Size>;

  HexIdentifier() = default;
  explicit HexIdentifier(const Bytes& bytes) : bytes_(bytes) {}

  static std::expected<HexIdentifier, InvalidTokenError> parse(std::string_view text) {
    Bytes bytes{};
    if (!decode_lower_hex(text, bytes)) return std::unexpected(InvalidTokenError{});
    return HexIdentifier(bytes);
  }
  static std::expected<HexIdentifier, EntropyUnavailable> random() {
    Bytes bytes{};
    if (!fill_random(bytes)) return std::unexpected(EntropyUnavailable{});
    return HexIdentifier(bytes);
  }

  const Bytes& bytes() const { return bytes_; }
  HexText<2 * Size> hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    HexText<2 * Size> text;
    for (std::size_t i = 0; i < Size; ++i) {
      text.digits[2 * i] = digits[bytes_[i] >> 4];
      text.digits[2 * i + 1] = digits[bytes_[i] & 0xf];
    }
    return text;
  }
  std::string to_hex() const { return std::string(hex().view()); }

  friend bool operator==(const HexIdentifier&, const HexIdentifier&) = default;

 private:
  Bytes bytes_{};
};

// One diagnostic run of the desktop; the daemon it starts gets the text as its parent session.
using SessionId = HexIdentifier<struct SessionIdTag, 16>;
// One start of an emitting runtime.
using BootId = HexIdentifier<struct BootIdTag, 16>;
// One emitting context.
using SpanId = HexIdentifier<struct SpanIdTag, 16>;
// The keyed pseudonym a record carries in place of a request, operation or other identifier.
using CorrelationToken = HexIdentifier<struct CorrelationTokenTag, 32>;

// A release version ("1.2.3-beta.1"), a 40-digit source revision, or "unknown".
class VersionToken {
 public:
  VersionToken() = default;
  static std::optional<VersionToken> from_version(std::string_view text);
  static std::optional<VersionToken> from_revision(std::string_view text);
  static std::optional<VersionToken> parse(std::string_view text);
  static VersionToken unknown() { return VersionToken("unknown"); }

  std::string_view text() const { return text_; }
  friend bool operator==(const VersionToken&, const VersionToken&) = default;

 private:
  explicit VersionToken(std::string text) : text_(std::move(text)) {}
  std::string text_ = "unknown";
};

// A relative path of one of the program's own source files.
class SourceFileRef {
 public:
  static std::optional<SourceFileRef> parse(std::string_view text);

  std::string_view text() const { return text_; }
  friend bool operator==(const SourceFileRef&, const SourceFileRef&) = default;

  SourceFileRef() = default;

 private:
  explicit SourceFileRef(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The operating system and processor a program was built for, as "linux-x86_64".
class TargetTriple {
 public:
  static std::optional<TargetTriple> parse(std::string_view text);
  // The platform this program was built for.
  static TargetTriple current();

  std::string_view text() const { return text_; }
  friend bool operator==(const TargetTriple&, const TargetTriple&) = default;

  TargetTriple() = default;

 private:
  explicit TargetTriple(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Identity values travel as JSON strings in their text form; a refused text fails the read with the
// text of InvalidTokenError.
template <class T>
struct TokenJson;

template <class Tag, std::size_t Size>
struct TokenJson<HexIdentifier<Tag, Size>> {
  using Type = HexIdentifier<Tag, Size>;
  static std::optional<Type> read(std::string_view text) {
    auto parsed = Type::parse(text);
    if (!parsed) return std::nullopt;
    return *parsed;
  }
  static HexText<2 * Size> text(const Type& value) { return value.hex(); }
};

template <class T>
  requires(std::is_same_v<T, VersionToken> || std::is_same_v<T, SourceFileRef> || std::is_same_v<T, TargetTriple>)
struct TokenJson<T> {
  static std::optional<T> read(std::string_view text) { return T::parse(text); }
  static std::string_view text(const T& value) { return value.text(); }
};

template <class T>
concept TokenText = requires { TokenJson<T>::read(std::string_view{}); };

}  // namespace norvane_diagnostics::identity

namespace norvane_domain::json::codec {

template <norvane_diagnostics::identity::TokenText T>
struct Codec<T> {
  template <class Node>
  static Result<T> read(const Node& node, const ReadContext&) {
    if (node.kind() != Kind::string) return std::unexpected(invalid_type(node, "a string"));
    auto value = norvane_diagnostics::identity::TokenJson<T>::read(node.string());
    if (!value) {
      return std::unexpected(
          JsonError::custom(std::string(norvane_diagnostics::identity::InvalidTokenError::text)));
    }
    return std::move(*value);
  }
  template <class W>
  static void write(const T& value, W& writer) {
    const auto& text = norvane_diagnostics::identity::TokenJson<T>::text(value);
    if constexpr (requires { text.view(); }) {
      writer.string(text.view());
    } else {
      writer.string(text);
    }
  }
};

}  // namespace norvane_domain::json::codec
