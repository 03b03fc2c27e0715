/*
 * Turns a byte offset into a line and column for error text, and compares JSON values by meaning
 * rather than by how they are stored. Equality rests on the classification of kinds: both sides
 * are classified first, and contents are looked at only when the kinds agree. Containers recurse
 * through the same comparison.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_domain::json {

std::string JsonError::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

TextPosition position_of(std::string_view text, std::size_t offset) {
  if (text.empty()) return {};
  // An offset at or past the end is taken as the last byte, so an error at the end of input still
  // gets a position.
  offset = std::min(offset, text.size() - 1);
  TextPosition position;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      line_start = i + 1;
    }
  }
  // Columns count bytes from 1: in "a\nbc", offset 3 has its line start at 2 and gives column 2. A
  // newline at the offset itself still belongs to the line it ends.
  position.column = offset - line_start + 1;
  return position;
}

Kind kind_of(const Value& value) noexcept {
  switch (value.kind()) {
    case boost::json::kind::null:
      return Kind::null;
    case boost::json::kind::bool_:
      return Kind::boolean;
    case boost::json::kind::uint64:
      return Kind::unsigned_integer;
    case boost::json::kind::int64:
      // A signed 5 and an unsigned 5 must get the same kind, or equal would tell them apart.
      return value.get_int64() < 0 ? Kind::negative_integer : Kind::unsigned_integer;
    case boost::json::kind::double_:
      return Kind::floating;
    case boost::json::kind::string:
      return Kind::string;
    case boost::json::kind::array:
      return Kind::array;
    case boost::json::kind::object:
      return Kind::object;
  }
  return Kind::null;
}

namespace {

// The integer as the system's value model holds it: unsigned when not below zero.
std::uint64_t magnitude_bits(const Value& value) {
  return value.is_uint64() ? value.get_uint64() : static_cast<std::uint64_t>(value.get_int64());
}

}  // namespace

bool equal(const Value& a, const Value& b) noexcept {
  Kind kind = kind_of(a);
  if (kind != kind_of(b)) return false;
  switch (kind) {
    case Kind::null:
      return true;
    case Kind::boolean:
      return a.get_bool() == b.get_bool();
    case Kind::unsigned_integer:
    case Kind::negative_integer:
      // The kinds already agree on sign, so -1, whose bits are those of the largest uint64, never
      // meets that number here.
      return magnitude_bits(a) == magnitude_bits(b);
    case Kind::floating:
      // Bitwise for zero's sign; finite values otherwise compare as numbers.
      return a.get_double() == b.get_double() && std::signbit(a.get_double()) == std::signbit(b.get_double());
    case Kind::string:
      return a.get_string() == b.get_string();
    case Kind::array: {
      const auto& x = a.get_array();
      const auto& y = b.get_array();
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](auto& p, auto& q) {
               return equal(p, q);
             });
    }
    case Kind::object: {
      const auto& x = a.get_object();
      const auto& y = b.get_object();
      // Member order does not matter. Names are unique within an object, so with equal sizes
      // looking up one side's names in the other is enough.
      if (x.size() != y.size()) return false;
      for (const auto& member : x) {
        auto found = y.find(member.key());
        if (found == y.end() || !equal(member.value(), found->value())) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace norvane_domain::json
