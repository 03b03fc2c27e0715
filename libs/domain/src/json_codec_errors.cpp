/*
 * Builds the error texts for JSON that parsed but does not fit the type it is read into. One group
 * of functions turns a found value or an expected shape into a phrase; the other joins such
 * phrases into a sentence and wraps it with `JsonError::custom`. The functions keep no state
 * between calls, so they can be called in any order. Names and strings taken from the input are
 * cut by `shortened` before they are quoted, except in `duplicate_field`, which quotes its name
 * whole.
 */
#include "norvane/domain/json/codec/errors.hpp"

#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json::codec {

namespace {

// A value the input held is quoted in an error at most this many characters long: a megabyte of text sent
// where a number belongs comes back as a short error, not as itself.
constexpr std::size_t quoted_value_limit = 128;

// The first `quoted_value_limit` characters of `text` and an ellipsis, or all of it when it is no longer.
// A character is counted at its UTF-8 lead byte, so no character is cut in two.
std::string_view shortened(std::string_view text, std::string& storage) {
  // The result views either `text` or `storage`, so both must outlive it; callers declare
  // `storage` as a local beside the view.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Tested before counting, so exactly 128 characters come back whole and only the lead byte of
    // a 129th triggers the cut. `i` is then that byte's offset, which ends the copy on a character
    // boundary.
    if (characters == quoted_value_limit) {
      storage.assign(text.substr(0, i));
      storage.append("\u2026");
      return storage;
    }
    ++characters;
  }
  return text;
}

std::string quoted(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text.push_back('`');
  text.append(name);
  text.push_back('`');
  return text;
}

}  // namespace

// The argument must already be one of the two 64-bit types: a plain `int` converts equally well to
// both overloads and the call is ambiguous.
std::string describe_integer(std::uint64_t value) {
  std::string text = "integer `";
  write_unsigned(text, value);
  text.push_back('`');
  return text;
}

std::string describe_integer(std::int64_t value) {
  std::string text = "integer `";
  write_integer(text, value);
  text.push_back('`');
  return text;
}

std::string describe_floating(double value) {
  std::string text = "floating point `";
  write_double(text, value);
  text.push_back('`');
  return text;
}

// The limit applies to the content before `write_string` renders it.
std::string describe_string(std::string_view content) {
  std::string storage;
  std::string text = "string ";
  write_string(text, shortened(content, storage));
  return text;
}

// Two names give "`a` or `b`", three give "one of `a`, `b`, `c`". An empty list would leave a bare
// "one of ", so `unknown_field` and `unknown_variant` handle that case before calling.
std::string name_list(std::span<const std::string_view> names) {
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text.append(", ");
    text.append(quoted(names[i]));
  }
  return text;
}

JsonError invalid_type(std::string found, std::string_view expected) {
  return JsonError::custom("invalid type: " + found + ", expected " + std::string(expected));
}

JsonError invalid_value(std::string found, std::string_view expected) {
  return JsonError::custom("invalid value: " + found + ", expected " + std::string(expected));
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return JsonError::custom("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

JsonError missing_field(std::string_view name) { return JsonError::custom("missing field " + quoted(name)); }

JsonError duplicate_field(std::string_view name) { return JsonError::custom("duplicate field " + quoted(name)); }

JsonError unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  std::string storage;
  const std::string_view name = shortened(field, storage);
  if (expected.empty()) return JsonError::custom("unknown field " + quoted(name) + ", there are no fields");
  return JsonError::custom("unknown field " + quoted(name) + ", expected " + name_list(expected));
}

JsonError unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string storage;
  const std::string_view text = shortened(variant, storage);
  if (expected.empty()) return JsonError::custom("unknown variant " + quoted(text) + ", there are no variants");
  return JsonError::custom("unknown variant " + quoted(text) + ", expected " + name_list(expected));
}

JsonError untagged_mismatch(std::string_view union_name) {
  return JsonError::custom("data did not match any variant of untagged enum " + std::string(union_name));
}

// Index 5 with 3 variants reads "invalid value: integer `5`, expected variant index 0 <= i < 3".
JsonError variant_index_out_of_range(std::uint64_t index, std::size_t count) {
  return invalid_value(describe_integer(index), "variant index 0 <= i < " + std::to_string(count));
}

// The result fits as an `expected` text: `invalid_length(2, ...)` with "struct P" and 3 gives
// "invalid length 2, expected struct P with 3 elements". Zero takes the plural.
std::string struct_with_elements(std::string_view struct_text, std::size_t count) {
  return std::string(struct_text) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace norvane_domain::json::codec
