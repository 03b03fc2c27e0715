#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/value.hpp"

namespace norvane_domain::json {

// The text writers of the whole system. Compact text has no white space; strings escape only the double
// quote, the backslash and characters below U+0020; numbers follow the system's own float layout (never
// Boost's serializer). A non-finite double is written as null.

// Output targets are any type with append(const char*, std::size_t) and push_back(char): std::string, or a
// bounded or zeroizing buffer.

// Formats a double in the system's layout into `out` (at least 32 bytes) and returns the length.
std::size_t format_double(double value, char* out) noexcept;

template <class Out>
void write_double(Out& out, double value) {
  char buffer[32];
  out.append(buffer, format_double(value, buffer));
}

template <class Out>
void write_unsigned(Out& out, std::uint64_t value) {
  char buffer[20];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<std::size_t>(end - p));
}

template <class Out>
void write_integer(Out& out, std::int64_t value) {
  if (value >= 0) return write_unsigned(out, static_cast<std::uint64_t>(value));
  out.push_back('-');
  write_unsigned(out, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value));
}

namespace detail {
// Bytes a string writes as an escape: the double quote, the backslash and everything below U+0020.
inline constexpr auto needs_escape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

// Writes the escape of a byte that needs one into `out` (room for six bytes) and returns its length.
inline std::size_t write_escape(unsigned char c, char* out) {
  static constexpr char hex[] = "0123456789abcdef";
  out[0] = '\\';
  switch (c) {
    case '"':
      out[1] = '"';
      return 2;
    case '\\':
      out[1] = '\\';
      return 2;
    case '\b':
      out[1] = 'b';
      return 2;
    case '\t':
      out[1] = 't';
      return 2;
    case '\n':
      out[1] = 'n';
      return 2;
    case '\f':
      out[1] = 'f';
      return 2;
    case '\r':
      out[1] = 'r';
      return 2;
    default:
      out[1] = 'u';
      out[2] = '0';
      out[3] = '0';
      out[4] = hex[c >> 4];
      out[5] = hex[c & 0xf];
      return 6;
  }
}
}  // namespace detail

namespace detail {
// Whether any of the eight bytes of `word` needs an escape: one below 0x20, a double quote or a backslash.
// Each test is exact for the word as a whole, whatever the bytes above 0x7F.
inline bool word_needs_escape(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  return (((word - ones * 0x20) & ~word & highs) | has_zero_byte(word ^ (ones * '"')) |
          has_zero_byte(word ^ (ones * '\\'))) != 0;
}
}  // namespace detail

template <class Out>
void write_string(Out& out, std::string_view text) {
  out.push_back('"');
  const char* run = text.data();
  const char* end = text.data() + text.size();
  const char* p = run;
  while (p != end) {
    // Eight bytes at a time while none needs an escape; a word that has one is looked at byte by byte.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!detail::word_needs_escape(word)) [[likely]] {
        p += 8;
        continue;
      }
    }
    const char* stop = end - p >= 8 ? p + 8 : end;
    for (; p != stop; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (!detail::needs_escape[c]) [[likely]]
        continue;
      out.append(run, static_cast<std::size_t>(p - run));
      run = p + 1;
      char escape[6];
      out.append(escape, detail::write_escape(c, escape));
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

// Compact text of a value tree, members in their stored order.
void write_compact(std::string& out, const Value& value);
std::string to_compact(const Value& value);

class Document;
// Compact text of a parsed subtree: the same text as write_compact of document.to_value(index), written
// straight from the parsed document without building the tree.
void write_compact(std::string& out, const Document& document, std::uint32_t index);

// The bytes of `text`, which `document` was parsed from, that hold the subtree at `index`, when they are
// byte for byte what write_compact(out, document, index) writes: no white space between its tokens, each
// escape in the writer's form (\" \\ \b \f \n \r \t, \u00xx in lower case for other control characters
// only), integers only (a double's text has many spellings) and no member name given twice in one object.
// None when any of that does not hold.
std::optional<std::string_view> compact_source(std::string_view text, const Document& document,
                                               std::uint32_t index);

// The member `name` of the object that is the whole of `text`, found without parsing into a tree, when all
// of the text is as the compact writer writes it (what compact_source requires of a subtree, throughout)
// and arrays and objects nest at most `max_depth` levels, the object counting as the first: the bytes of
// the member's value and how many nodes parse_document gives that value's subtree. Such a text is one
// parse_document takes, and compact_source of that member gives the same bytes. None when anything
// else holds, or the object has no such member: that says nothing of whether the text is valid.
struct CompactMember {
  std::string_view text;
  std::uint32_t nodes = 0;
};
std::optional<CompactMember> compact_member(std::string_view text, std::string_view name, std::size_t max_depth);

// Canonical text: compact text with every object's members sorted by name as unsigned UTF-8 bytes. The
// tree is not changed.
void write_canonical(std::string& out, const Value& value);
std::string to_canonical(const Value& value);

// Where text goes that is never held whole: each piece is handed to `consume` with `context`, in order.
struct PieceSink {
  void (*consume)(void* context, const char* bytes, std::size_t size);
  void* context;
  void append(const char* bytes, std::size_t size) const { consume(context, bytes, size); }
};

// The same canonical text, handed to `sink` in pieces of up to a few kilobytes (a digest fed as the text is
// written).
void write_canonical(const Value& value, PieceSink sink);

// Pretty text: two-space indentation, one member or element per line, "name": value, no final newline;
// empty containers as {} and [].
std::string to_pretty(const Value& value);

}  // namespace norvane_domain::json
