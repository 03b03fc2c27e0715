#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"

// The reader's failure texts. They are the system's own and reach the page, so each is built exactly from
// its template.
namespace norvane_domain::json::codec {

// How an offending value is named in a message: null, boolean `true`, integer `7`, floating point `1.5`,
// string "text", sequence, map.
template <class Node>
concept JsonNode = requires(const Node& node) { node.kind(); };

template <JsonNode Node>
std::string describe(const Node& node);

std::string describe_integer(std::uint64_t value);
std::string describe_integer(std::int64_t value);
std::string describe_floating(double value);
std::string describe_string(std::string_view text);

// `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string name_list(std::span<const std::string_view> names);

JsonError invalid_type(std::string found, std::string_view expected);
JsonError invalid_value(std::string found, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view name);
JsonError duplicate_field(std::string_view name);
JsonError unknown_field(std::string_view name, std::span<const std::string_view> expected);
JsonError unknown_variant(std::string_view text, std::span<const std::string_view> expected);
JsonError untagged_mismatch(std::string_view union_name);
JsonError variant_index_out_of_range(std::uint64_t index, std::size_t count);

// "struct Name with N elements" (1 element when N is 1).
std::string struct_with_elements(std::string_view struct_text, std::size_t count);
// "N elements in sequence" (1 element in sequence).
std::string elements_in_sequence(std::size_t count);

template <JsonNode Node>
std::string describe(const Node& node) {
  switch (node.kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return node.boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer:
      return describe_integer(node.unsigned_integer());
    case Kind::negative_integer:
      return describe_integer(node.negative_integer());
    case Kind::floating:
      return describe_floating(node.floating());
    case Kind::string:
      return describe_string(node.string());
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return "null";
}

template <JsonNode Node>
JsonError invalid_type(const Node& node, std::string_view expected) {
  return invalid_type(describe(node), expected);
}

}  // namespace norvane_domain::json::codec
