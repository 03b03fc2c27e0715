/*
 * Validates and builds the small identity values that diagnostic records carry, and converts bytes
 * to and from hex. The parse functions return nullopt for text outside their length or character
 * limits, so a value that exists has passed its check or was built from constants here.
 * VersionToken::parse() ties the version forms together by trying the fixed word, a revision and a
 * dotted version.
 */
#include "norvane/diagnostics/identity.hpp"

#include <unistd.h>

#include <algorithm>

#include "norvane/domain/text/hex.hpp"

namespace norvane_diagnostics::identity {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_lower(c) || (c >= 'A' && c <= 'Z'); }

// Three parts separated by ".", each 1 to 6 decimal digits.
bool is_version_core(std::string_view core) {
  int parts = 0;
  std::size_t digits = 0;
  for (char c : core) {
    if (c == '.') {
      // An empty part fails here, as in ".1.2" or "1..2".
      if (digits == 0) return false;
      ++parts;
      digits = 0;
      continue;
    }
    // The count is raised before it is compared, so the seventh digit of a part is the one
    // refused.
    if (!is_digit(c) || ++digits > 6) return false;
  }
  // Dots are counted, not parts, so three parts give 2. The last part has no dot after it and
  // needs its own check for digits: "1.20.3" passes, "1.2." does not.
  return digits != 0 && parts == 2;
}

// The ending the program's own source files have: C++ sources and headers.
bool has_source_extension(std::string_view text) { return text.ends_with(".cpp") || text.ends_with(".hpp"); }

}  // namespace

std::string encode_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High half first: 0x3f gives "3" and then "f".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0xf]);
  }
  return text;
}

bool decode_lower_hex(std::string_view text, std::span<std::uint8_t> out) {
  // The length must match exactly, so out.size() decides how much text is expected; an empty text
  // fits only an empty span.
  if (text.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    int high = norvane_domain::text::lower_hex_digit_value(text[2 * i]);
    int low = norvane_domain::text::lower_hex_digit_value(text[2 * i + 1]);
    // A character that is not a lower-case hex digit yields a negative value. Bytes decoded before
    // it stay written, so out is meaningful only when the result is true.
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

bool fill_random(std::span<std::uint8_t> out) {
  // getentropy serves at most 256 bytes per call.
  for (std::size_t done = 0; done < out.size();) {
    // A span of 600 bytes is filled in chunks of 256, 256 and 88. An empty span succeeds without
    // any call.
    std::size_t chunk = std::min<std::size_t>(256, out.size() - done);
    if (getentropy(out.data() + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

std::optional<VersionToken> VersionToken::from_revision(std::string_view text) {
  if (text.size() != 40 || !std::ranges::all_of(text, norvane_domain::text::is_hex_digit)) return std::nullopt;
  std::string lower(text);
  for (char& c : lower) {
    // Either case is accepted but lower case is stored, so two spellings of one revision give the
    // same token.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return VersionToken(std::move(lower));
}

std::optional<VersionToken> VersionToken::from_version(std::string_view text) {
  std::size_t split = text.find_first_of("-+");
  std::string_view core = text.substr(0, split);
  std::string_view suffix = split == std::string_view::npos ? std::string_view() : text.substr(split);
  // The suffix still includes its leading "-" or "+", so 33 means that separator and up to 32
  // characters. "1.2.3-rc.1" splits into "1.2.3" and "-rc.1".
  if (!is_version_core(core) || suffix.size() > 33) return std::nullopt;
  bool suffix_ok = suffix.empty() || std::ranges::all_of(suffix.substr(1), [](char c) {
    return is_letter(c) || is_digit(c) || c == '.' || c == '-' || c == '+';
  });
  if (!suffix_ok) return std::nullopt;
  return VersionToken(std::string(text));
}

std::optional<VersionToken> VersionToken::parse(std::string_view text) {
  // "unknown" has seven characters. Another text of that length, such as "1.20.30", cannot be a
  // 40-digit revision and goes straight to the version check.
  if (text.size() == 7) {
    if (text == "unknown") return VersionToken::unknown();
  } else if (auto revision = from_revision(text)) {
    return revision;
  }
  return from_version(text);
}

std::optional<SourceFileRef> SourceFileRef::parse(std::string_view text) {
  if (text.empty() || text.size() > 256 || text.front() == '/') return std::nullopt;
  // This is a plain substring test, so it refuses "a..b.cpp" as well as a step to a parent
  // directory.
  if (text.find("..") != std::string_view::npos) return std::nullopt;
  bool allowed = std::ranges::all_of(text, [](char c) {
    return is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '/' || c == '_';
  });
  if (!allowed || !has_source_extension(text)) return std::nullopt;
  return SourceFileRef(std::string(text));
}

std::optional<TargetTriple> TargetTriple::parse(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  bool allowed = std::ranges::all_of(text, [](char c) { return is_lower(c) || is_digit(c) || c == '_' || c == '-'; });
  if (!allowed) return std::nullopt;
  return TargetTriple(std::string(text));
}

// Joins system and processor, as in "linux-x86_64". It skips parse(), so a new constant must keep
// to the characters and length accepted there.
TargetTriple TargetTriple::current() {
#if defined(__APPLE__)
  constexpr std::string_view system = "macos";
#else
  constexpr std::string_view system = "linux";
#endif
#if defined(__aarch64__)
  constexpr std::string_view processor = "aarch64";
#else
  constexpr std::string_view processor = "x86_64";
#endif
  return TargetTriple(std::string(system) + "-" + std::string(processor));
}

}  // namespace norvane_diagnostics::identity
