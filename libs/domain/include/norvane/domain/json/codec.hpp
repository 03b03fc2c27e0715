#pragma once

#include <bitset>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/codec/errors.hpp"
#include "norvane/domain/json/codec/node.hpp"
#include "norvane/domain/json/codec/writer.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"

// The record codec: every record, enumeration and union declared once (declare.hpp) is read from a value
// tree or from text and written to a value tree or compact text by the generic code below.
//
// Entry points:
//   from_value<T>(value)        a collapsed tree (reply data, command arguments); messages carry no position
//   from_text<T>(text, limits)  one document or line, repeated members refused; messages carry a position
//   to_value(record)            the record as a value tree
//   write_compact(record, out)  compact text appended to `out` (a string, or a bounded or zeroizing buffer)
//   to_compact(record)          compact text
namespace norvane_domain::json::codec {

template <class T>
using Result = std::expected<T, JsonError>;

template <class T>
struct Codec;

template <class T>
concept Declared = requires { norvane_json_shape(std::type_identity<T>{}); };

template <class T>
inline constexpr auto shape_of = norvane_json_shape(std::type_identity<T>{});

#define NORVANE_CODEC_TRY(expression)                                  \
  do {                                                                 \
    auto norvane_codec_result_ = (expression);                         \
    if (!norvane_codec_result_) return norvane_codec_result_;          \
  } while (false)

namespace detail {

template <class S>
struct ShapeCategory {
  static constexpr int value = 0;
};
template <class T, class... F>
struct ShapeCategory<RecordShape<T, F...>> {
  static constexpr int value = 1;
};
template <class E, std::size_t N>
struct ShapeCategory<EnumShape<E, N>> {
  static constexpr int value = 2;
};
template <class U, class... V>
struct ShapeCategory<UnionShape<U, V...>> {
  static constexpr int value = 3;
};
template <class T>
struct ShapeCategory<TextShape<T>> {
  static constexpr int value = 4;
};

template <class T>
constexpr int category() {
  return ShapeCategory<std::remove_cvref_t<decltype(shape_of<T>)>>::value;
}

template <class Tuple, class F, std::size_t... I>
constexpr void for_each_index(const Tuple& tuple, F&& f, std::index_sequence<I...>) {
  (f(std::get<I>(tuple), std::integral_constant<std::size_t, I>{}), ...);
}

// Calls f(element) for the element at a run-time index.
template <class Tuple, class F, std::size_t... I>
constexpr void visit_index(const Tuple& tuple, std::size_t index, F&& f, std::index_sequence<I...>) {
  (void)((index == I ? (f(std::get<I>(tuple)), true) : false) || ...);
}

template <class Tuple>
constexpr auto sequence_of = std::make_index_sequence<std::tuple_size_v<Tuple>>{};

template <class Tuple, class F>
constexpr void for_each(const Tuple& tuple, F&& f) {
  for_each_index(tuple, std::forward<F>(f), sequence_of<Tuple>);
}
template <class Tuple, class F>
constexpr void visit(const Tuple& tuple, std::size_t index, F&& f) {
  visit_index(tuple, index, std::forward<F>(f), sequence_of<Tuple>);
}

template <class Tuple>
constexpr auto names_of(const Tuple& fields) {
  std::array<std::string_view, std::tuple_size_v<Tuple>> names{};
  for_each(fields, [&](const auto& field, auto index) { names[index] = field.name; });
  return names;
}

template <class Tuple>
constexpr std::size_t index_of(const Tuple& fields, std::string_view name) {
  std::size_t found = std::tuple_size_v<Tuple>;
  for_each(fields, [&](const auto& field, auto index) {
    if constexpr (!FlattenedField<std::remove_cvref_t<decltype(field)>>) {
      if (found == std::tuple_size_v<Tuple> && field.name == name) found = index;
    }
  });
  return found;
}

// The name a variant goes by in messages: its wire name in UpperCamelCase ("dependency_check_failed" is
// DependencyCheckFailed), unless the declaration names it.
std::string variant_type_name(std::string_view wire_name, const VariantTexts& texts);

// The texts a body of members uses in its messages: a plain record's, or a union variant's.
struct BodyTexts {
  std::string_view union_name;  // empty for a plain record
  std::string_view name;        // the record's name, or the variant's wire name
  VariantTexts variant{};
  bool long_in_sequence = false;  // too long is "N elements in sequence" whatever the context

  std::string wrong_kind() const;
  std::string too_short(std::size_t count) const;
  std::string too_long(std::size_t count, bool buffered) const;
};

template <class M>
bool is_empty_member(const M& member) {
  if constexpr (requires { member.empty(); }) {
    return member.empty();
  } else {
    return false;
  }
}

template <class T, class M>
bool omitted(const Field<T, M>& field, const M& member) {
  switch (field.write) {
    case WritePolicy::omit_none:
      if constexpr (is_optional<M>) return !member.has_value();
      return false;
    case WritePolicy::omit_empty:
      return is_empty_member(member);
    case WritePolicy::omit_false:
      if constexpr (std::is_same_v<M, bool>) return !member;
      return false;
    case WritePolicy::omit_when:
      return field.omit_predicate(member);
    case WritePolicy::unspecified:
    case WritePolicy::always:
      return false;
  }
  return false;
}

template <class Fields>
constexpr bool declaration_is_complete(const Fields& fields) {
  bool complete = true;
  for_each(fields, [&](const auto& field, auto) {
    using M = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (!FlattenedField<std::remove_cvref_t<decltype(field)>>) {
      // Digests depend on whether a none is written as null or left out: every optional member says which.
      if (is_optional<M> && field.write == WritePolicy::unspecified) complete = false;
    }
  });
  return complete;
}

template <class T, class M, class Node>
Result<void> read_field(const Field<T, M>& field, T& out, const Node& node, const ReadContext& context) {
  M& member = out.*field.pointer;
  if constexpr (is_optional<M>) {
    if (node.kind() == Kind::null) {
      member.reset();
    } else {
      auto value = Codec<typename M::value_type>::read(node, context);
      if (!value) return std::unexpected(std::move(value).error());
      member = std::move(*value);
    }
  } else {
    auto value = Codec<M>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    member = std::move(*value);
  }
  if (field.check != nullptr) {
    auto failure = field.check(member);
    if (!failure.empty()) return std::unexpected(JsonError::custom(std::string(failure)));
  }
  return {};
}

template <class T, class M>
void apply_default(const Field<T, M>& field, T& out) {
  if constexpr (is_optional<M>) {
    (out.*field.pointer).reset();
  } else {
    out.*field.pointer = field.make_default != nullptr ? field.make_default() : M{};
  }
}

// After the last member: the first required member that did not occur fails; the others take none or
// their default.
template <class T, class Fields, std::size_t N>
Result<void> finish_members(const Fields& fields, T& out, const std::bitset<N>& seen) {
  Result<void> result;
  for_each(fields, [&](const auto& field, auto index) {
    if constexpr (!FlattenedField<std::remove_cvref_t<decltype(field)>>) {
      if (!result || seen[index]) return;
      if (field.presence == Presence::required) {
        result = std::unexpected(missing_field(field.name));
        return;
      }
      apply_default(field, out);
    }
  });
  return result;
}

// Object form: members in document order; each is read when met. `each` calls its argument with every
// (name, node) pair in order until it returns false.
template <class T, class Fields, class Each>
Result<void> read_members(const Fields& fields, T& out, Unknown unknown, const Each& each,
                          const ReadContext& context) {
  constexpr std::size_t count = std::tuple_size_v<Fields>;
  std::bitset<count == 0 ? 1 : count> seen;
  Result<void> result;
  each([&](std::string_view name, const auto& node) {
    std::size_t index = index_of(fields, name);
    if (index == count) {
      if (unknown == Unknown::skip) return true;
      result = std::unexpected(unknown_field(name, names_of(fields)));
      return false;
    }
    if (seen[index]) {
      result = std::unexpected(duplicate_field(name));
      return false;
    }
    seen[index] = true;
    visit(fields, index, [&](const auto& field) {
      if constexpr (!FlattenedField<std::remove_cvref_t<decltype(field)>>) {
        result = read_field(field, out, node, context);
        if (!result) result.error().path = std::string(field.name);
      }
    });
    return result.has_value();
  });
  if (!result) return result;
  return finish_members(fields, out, seen);
}

// Positional form: the members' values in declaration order from element `first` on. Each element is read
// before the length is judged; members may be missing only at the end, and only when omissible.
template <class T, class Fields, class Node>
Result<void> read_positional(const Fields& fields, T& out, const Node& array, std::size_t first,
                             const BodyTexts& texts, const ReadContext& context) {
  constexpr std::size_t count = std::tuple_size_v<Fields>;
  const std::size_t length = array.size() - first;
  Result<void> result;
  std::size_t position = 0;
  array.each_element([&](const auto& element) {
    if (position < first) {
      ++position;
      return true;
    }
    std::size_t index = position - first;
    ++position;
    if (index >= count) return false;
    visit(fields, index, [&](const auto& field) { result = read_field(field, out, element, context); });
    return result.has_value();
  });
  if (!result) return result;
  if (length < count) {
    for_each(fields, [&](const auto& field, auto index) {
      if (!result || index < length) return;
      if (!field.omissible) {
        result = std::unexpected(invalid_length(index, texts.too_short(count)));
        return;
      }
      apply_default(field, out);
    });
    return result;
  }
  if (length > count) return std::unexpected(invalid_length(length, texts.too_long(count, context.buffered)));
  return {};
}

template <class T, class Fields, class W>
void write_fields(const Fields& fields, const T& value, W& writer) {
  for_each(fields, [&](const auto& field, auto) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (FlattenedField<F>) {
      write_fields(shape_of<typename F::Type>.fields, value.*field.pointer, writer);
    } else {
      const auto& member = value.*field.pointer;
      if (omitted(field, member)) return;
      writer.key(field.name);
      Codec<std::remove_cvref_t<decltype(member)>>::write(member, writer);
    }
  });
}

template <class Fields>
constexpr bool has_flattened() {
  bool found = false;
  for_each(Fields{}, [&](const auto& field, auto) {
    if constexpr (FlattenedField<std::remove_cvref_t<decltype(field)>>) found = true;
  });
  return found;
}

// Every member name a flattening record answers to: its own and its inner record's, in declaration order.
template <class Fields>
std::vector<std::string_view> flat_names(const Fields& fields) {
  std::vector<std::string_view> names;
  for_each(fields, [&](const auto& field, auto) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (FlattenedField<F>) {
      for (auto name : names_of(shape_of<typename F::Type>.fields)) names.push_back(name);
    } else {
      names.push_back(field.name);
    }
  });
  return names;
}

template <class T, class Fields, class Node>
Result<void> read_flattened(const Fields& fields, T& out, const Node& node, const ReadContext& context) {
  std::vector<std::pair<std::string_view, Node>> held;
  auto own = [&](auto&& f) {
    node.each_member([&](std::string_view name, const Node& member) {
      if (index_of(fields, name) == std::tuple_size_v<Fields>) {
        held.emplace_back(name, member);
        return true;
      }
      return f(name, member);
    });
  };
  NORVANE_CODEC_TRY(read_members(fields, out, Unknown::refuse, own, context));
  Result<void> result;
  for_each(fields, [&](const auto& field, auto) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (FlattenedField<F>) {
      if (!result) return;
      const auto& inner = shape_of<typename F::Type>.fields;
      auto each = [&](auto&& f) {
        for (const auto& [name, member] : held) {
          if (!f(name, member)) return;
        }
      };
      result = read_members(inner, out.*field.pointer, Unknown::skip, each, context);
      if (!result) return;
      for (const auto& entry : held) {
        if (index_of(inner, entry.first) == std::tuple_size_v<std::remove_cvref_t<decltype(inner)>>) {
          result = std::unexpected(unknown_field(entry.first, flat_names(fields)));
          return;
        }
      }
    }
  });
  return result;
}

template <class Node>
auto each_member_of(const Node& node) {
  return [&node](auto&& f) { node.each_member(f); };
}

}  // namespace detail

// ----- Scalars -----

template <>
struct Codec<bool> {
  template <class Node>
  static Result<bool> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::boolean) return node.boolean();
    return std::unexpected(invalid_type(node, "a boolean"));
  }
  template <class W>
  static void write(bool value, W& writer) {
    writer.boolean(value);
  }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
  static constexpr std::string_view expected() {
    if constexpr (std::is_unsigned_v<T>) {
      if constexpr (sizeof(T) == 1) return "u8";
      if constexpr (sizeof(T) == 2) return "u16";
      if constexpr (sizeof(T) == 4) return "u32";
      if constexpr (sizeof(T) == 8) return "u64";
    } else {
      if constexpr (sizeof(T) == 1) return "i8";
      if constexpr (sizeof(T) == 2) return "i16";
      if constexpr (sizeof(T) == 4) return "i32";
      if constexpr (sizeof(T) == 8) return "i64";
    }
  }

  template <class Node>
  static Result<T> read(const Node& node, const ReadContext&) {
    switch (node.kind()) {
      case Kind::unsigned_integer: {
        std::uint64_t value = node.unsigned_integer();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return std::unexpected(invalid_value(describe_integer(value), expected()));
        }
        return static_cast<T>(value);
      }
      case Kind::negative_integer: {
        std::int64_t value = node.negative_integer();
        if constexpr (std::is_signed_v<T>) {
          if (value >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(value);
        }
        return std::unexpected(invalid_value(describe_integer(value), expected()));
      }
      default:
        return std::unexpected(invalid_type(node, expected()));
    }
  }
  template <class W>
  static void write(T value, W& writer) {
    if constexpr (std::is_unsigned_v<T>) {
      writer.unsigned_integer(value);
    } else {
      writer.integer(value);
    }
  }
};

template <>
struct Codec<double> {
  template <class Node>
  static Result<double> read(const Node& node, const ReadContext&) {
    switch (node.kind()) {
      case Kind::floating:
        return node.floating();
      case Kind::unsigned_integer:
        return static_cast<double>(node.unsigned_integer());
      case Kind::negative_integer:
        return static_cast<double>(node.negative_integer());
      default:
        return std::unexpected(invalid_type(node, "f64"));
    }
  }
  template <class W>
  static void write(double value, W& writer) {
    writer.floating(value);
  }
};

template <>
struct Codec<std::string> {
  template <class Node>
  static Result<std::string> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::string) return std::string(node.string());
    return std::unexpected(invalid_type(node, "a string"));
  }
  template <class W>
  static void write(const std::string& value, W& writer) {
    writer.string(value);
  }
};

// Any JSON value, kept as read (collapsed) and written back unchanged.
template <>
struct Codec<Value> {
  template <class Node>
  static Result<Value> read(const Node& node, const ReadContext&) {
    return node.to_value();
  }
  template <class W>
  static void write(const Value& value, W& writer) {
    writer.value(value);
  }
};

// Only null: the null alternative of an untagged union.
template <>
struct Codec<std::monostate> {
  template <class Node>
  static Result<std::monostate> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::null) return std::monostate{};
    return std::unexpected(invalid_type(node, "unit"));
  }
  template <class W>
  static void write(std::monostate, W& writer) {
    writer.null();
  }
};

template <class T>
struct Codec<std::optional<T>> {
  template <class Node>
  static Result<std::optional<T>> read(const Node& node, const ReadContext& context) {
    if (node.kind() == Kind::null) return std::optional<T>();
    auto value = Codec<T>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    return std::optional<T>(std::move(*value));
  }
  template <class W>
  static void write(const std::optional<T>& value, W& writer) {
    if (!value) return writer.null();
    Codec<T>::write(*value, writer);
  }
};

// ----- Containers -----

template <class T, class Container, class Node, class Add>
Result<Container> read_sequence(const Node& node, const ReadContext& context, Add add) {
  if (node.kind() != Kind::array) return std::unexpected(invalid_type(node, "a sequence"));
  Container container;
  Result<Container> failure;
  node.each_element([&](const auto& element) {
    auto value = Codec<T>::read(element, context);
    if (!value) {
      failure = std::unexpected(std::move(value).error());
      return false;
    }
    add(container, std::move(*value));
    return true;
  });
  if (!failure) return failure;
  return container;
}

template <class T>
struct Codec<std::vector<T>> {
  template <class Node>
  static Result<std::vector<T>> read(const Node& node, const ReadContext& context) {
    return read_sequence<T, std::vector<T>>(node, context, [](auto& list, T&& value) {
      list.push_back(std::move(value));
    });
  }
  template <class W>
  static void write(const std::vector<T>& list, W& writer) {
    writer.begin_array();
    for (const auto& element : list) Codec<T>::write(element, writer);
    writer.end_array();
  }
};

// A set is read from an array; repeats collapse and it is written in ascending order (texts by bytes,
// enumerations in declaration order, integers numerically).
template <class T>
struct Codec<std::set<T>> {
  template <class Node>
  static Result<std::set<T>> read(const Node& node, const ReadContext& context) {
    return read_sequence<T, std::set<T>>(node, context, [](auto& set, T&& value) { set.insert(std::move(value)); });
  }
  template <class W>
  static void write(const std::set<T>& set, W& writer) {
    writer.begin_array();
    for (const auto& element : set) Codec<T>::write(element, writer);
    writer.end_array();
  }
};

template <class K>
struct MapKey;

template <>
struct MapKey<std::string> {
  static Result<std::string> read(std::string_view name) { return std::string(name); }
  static std::string_view text(const std::string& key) { return key; }
};

// A map keyed by text or by an enumeration is held sorted and written in that order.
template <class K, class T>
struct Codec<std::map<K, T>> {
  template <class Node>
  static Result<std::map<K, T>> read(const Node& node, const ReadContext& context) {
    if (node.kind() != Kind::object) return std::unexpected(invalid_type(node, "a map"));
    std::map<K, T> map;
    Result<std::map<K, T>> failure;
    node.each_member([&](std::string_view name, const auto& element) {
      auto key = MapKey<K>::read(name);
      if (!key) {
        failure = std::unexpected(std::move(key).error());
        return false;
      }
      auto value = Codec<T>::read(element, context);
      if (!value) {
        failure = std::unexpected(std::move(value).error());
        return false;
      }
      map.insert_or_assign(std::move(*key), std::move(*value));
      return true;
    });
    if (!failure) return failure;
    return map;
  }
  template <class W>
  static void write(const std::map<K, T>& map, W& writer) {
    writer.begin_object();
    for (const auto& [key, value] : map) {
      writer.key(MapKey<K>::text(key));
      Codec<T>::write(value, writer);
    }
    writer.end_object();
  }
};

// A tuple travels as an array of its elements in order.
template <class... T>
struct Codec<std::tuple<T...>> {
  template <class Node>
  static Result<std::tuple<T...>> read(const Node& node, const ReadContext& context) {
    constexpr std::size_t count = sizeof...(T);
    const std::string expected = "a tuple of size " + std::to_string(count);
    if (node.kind() != Kind::array) return std::unexpected(invalid_type(node, expected));
    if (node.size() != count) return std::unexpected(invalid_length(node.size(), expected));
    std::vector<Node> elements;
    node.each_element([&](const Node& element) {
      elements.push_back(element);
      return true;
    });
    std::tuple<T...> tuple;
    Result<void> result;
    std::size_t index = 0;
    std::apply(
        [&](auto&... slot) {
          auto read_one = [&](auto& target) {
            if (!result) return;
            auto value = Codec<std::remove_cvref_t<decltype(target)>>::read(elements[index++], context);
            if (!value) {
              result = std::unexpected(std::move(value).error());
              return;
            }
            target = std::move(*value);
          };
          (read_one(slot), ...);
        },
        tuple);
    if (!result) return std::unexpected(std::move(result).error());
    return tuple;
  }
  template <class W>
  static void write(const std::tuple<T...>& tuple, W& writer) {
    writer.begin_array();
    std::apply(
        [&](const auto&... element) { (Codec<std::remove_cvref_t<decltype(element)>>::write(element, writer), ...); },
        tuple);
    writer.end_array();
  }
};

// ----- Declared types -----

template <Declared T>
  requires(detail::category<T>() == 4)
struct MapKey<T> {
  static Result<T> read(std::string_view name) { return shape_of<T>.make(name); }
  static std::string_view text(const T& key) { return shape_of<T>.text(key); }
};

template <Declared T>
  requires(detail::category<T>() == 4)
struct Codec<T> {
  template <class Node>
  static Result<T> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::string) return shape_of<T>.make(node.string());
    return std::unexpected(invalid_type(node, "a string"));
  }
  template <class W>
  static void write(const T& value, W& writer) {
    writer.string(shape_of<T>.text(value));
  }
};

template <Declared T>
  requires(detail::category<T>() == 1)
struct Codec<T> {
  static constexpr auto shape = shape_of<T>;
  static_assert(detail::declaration_is_complete(shape.fields),
                "every optional member must say whether a none is written as null or left out");

  static std::string_view struct_name() {
    return shape.options.struct_text.empty() ? shape.name : shape.options.struct_text;
  }

  template <class Node>
  static Result<T> read(const Node& node, const ReadContext& context) {
    T out{};
    Result<void> result;
    if constexpr (detail::has_flattened<std::remove_cvref_t<decltype(shape.fields)>>()) {
      if (node.kind() != Kind::object) {
        return std::unexpected(invalid_type(node, "struct " + std::string(struct_name())));
      }
      result = detail::read_flattened(shape.fields, out, node, context);
    } else if (node.kind() == Kind::object) {
      result = detail::read_members(shape.fields, out, shape.options.unknown, detail::each_member_of(node), context);
    } else if (node.kind() == Kind::array && shape.options.positional) {
      detail::BodyTexts body{{}, struct_name(), {}, false};
      result = detail::read_positional(shape.fields, out, node, 0, body, context);
    } else {
      return std::unexpected(invalid_type(node, "struct " + std::string(struct_name())));
    }
    if (!result) return std::unexpected(std::move(result).error());
    if (shape.validate != nullptr) {
      auto failure = shape.validate(out);
      if (!failure.empty()) return std::unexpected(JsonError::custom(std::string(failure)));
    }
    return out;
  }

  template <class W>
  static void write(const T& value, W& writer) {
    writer.begin_object();
    detail::write_fields(shape.fields, value, writer);
    writer.end_object();
  }
};

template <Declared E>
  requires(detail::category<E>() == 2)
struct Codec<E> {
  static constexpr auto shape = shape_of<E>;
  static constexpr auto names = [] {
    std::array<std::string_view, shape.cases.size()> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = shape.cases[i].text;
    return list;
  }();

  static Result<E> from_text(std::string_view text) {
    for (const auto& entry : shape.cases) {
      if (entry.text == text) return entry.value;
    }
    if (!shape.options.unknown_text.empty()) {
      return std::unexpected(JsonError::custom(std::string(shape.options.unknown_text)));
    }
    return std::unexpected(unknown_variant(text, names));
  }
  static std::string_view text(E value) {
    for (const auto& entry : shape.cases) {
      if (entry.value == value) return entry.text;
    }
    return {};
  }

  template <class Node>
  static Result<E> read(const Node& node, const ReadContext& context) {
    if (node.kind() == Kind::string) return from_text(node.string());
    if (node.kind() == Kind::object && shape.options.object_form) {
      if (node.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
      Result<E> result;
      node.each_member([&](std::string_view name, const auto& inner) {
        result = from_text(name);
        if (!result) return false;
        bool unit = inner.kind() == Kind::null ||
                    (context.buffered && inner.kind() == Kind::object && inner.size() == 0);
        if (!unit) result = std::unexpected(invalid_type(inner, "unit"));
        return false;
      });
      return result;
    }
    std::string_view expected = shape.options.expected_text;
    if (expected.empty()) expected = shape.options.object_form ? "string or map" : "a string";
    return std::unexpected(invalid_type(node, expected));
  }
  template <class W>
  static void write(E value, W& writer) {
    writer.string(text(value));
  }
};

template <Declared E>
  requires(detail::category<E>() == 2)
struct MapKey<E> {
  static Result<E> read(std::string_view name) { return Codec<E>::from_text(name); }
  static std::string_view text(E key) { return Codec<E>::text(key); }
};

namespace detail {

// A data variant's members: declared with the union, or, for a payload, the payload record's own.
template <class V>
constexpr bool has_body_fields() {
  if constexpr (V::form == VariantForm::fields) {
    return true;
  } else if constexpr (V::form == VariantForm::payload && Declared<typename V::Type>) {
    return category<typename V::Type>() == 1;
  } else {
    return false;
  }
}

template <class V>
const auto& variant_fields(const V& variant) {
  if constexpr (V::form == VariantForm::payload) {
    return shape_of<typename V::Type>.fields;
  } else {
    return variant.fields;
  }
}

}  // namespace detail

template <Declared U>
  requires(detail::category<U>() == 3)
struct Codec<U> {
  static constexpr auto shape = shape_of<U>;
  static constexpr std::size_t count = shape.size;
  static constexpr auto names = [] {
    std::array<std::string_view, count> list{};
    detail::for_each(shape.variants, [&](const auto& variant, auto index) { list[index] = variant.name; });
    return list;
  }();

  static constexpr bool complete = [] {
    bool ok = true;
    detail::for_each(shape.variants, [&](const auto& variant, auto) {
      if constexpr (std::remove_cvref_t<decltype(variant)>::form == VariantForm::fields) {
        ok = ok && detail::declaration_is_complete(variant.fields);
      }
    });
    return ok;
  }();
  static_assert(complete, "every optional member must say whether a none is written as null or left out");

  static std::string union_text(std::string_view kind) { return std::string(kind) + std::string(shape.name); }

  // The variant a tag names: its wire name, or (where integers are allowed) its position.
  template <class Node>
  static Result<std::size_t> read_tag(const Node& node, const ReadContext& context) {
    if (node.kind() == Kind::string) {
      for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == node.string()) return i;
      }
      return std::unexpected(unknown_variant(node.string(), names));
    }
    if (node.kind() == Kind::unsigned_integer && (context.buffered || shape.options.integer_tags)) {
      if (node.unsigned_integer() < count) return static_cast<std::size_t>(node.unsigned_integer());
      return std::unexpected(variant_index_out_of_range(node.unsigned_integer(), count));
    }
    return std::unexpected(invalid_type(node, "variant identifier"));
  }

  template <class V>
  static detail::BodyTexts body_texts(const V& variant, bool long_in_sequence) {
    return detail::BodyTexts{shape.name, variant.name, variant.texts, long_in_sequence};
  }

  // The members of a data variant, from (name, node) pairs.
  template <class V, class Each>
  static Result<U> read_variant_members(const V& variant, const Each& each, const ReadContext& context) {
    using Alternative = typename V::Type;
    Alternative out{};
    if constexpr (detail::has_body_fields<V>()) {
      auto result = detail::read_members(detail::variant_fields(variant), out, variant.texts.unknown, each, context);
      if (!result) return std::unexpected(std::move(result).error());
    }
    return U(std::move(out));
  }

  template <class V, class Node>
  static Result<U> read_variant_positional(const V& variant, const Node& array, std::size_t first,
                                           bool long_in_sequence, const ReadContext& context) {
    using Alternative = typename V::Type;
    Alternative out{};
    if constexpr (detail::has_body_fields<V>()) {
      auto result = detail::read_positional(detail::variant_fields(variant), out, array, first,
                                            body_texts(variant, long_in_sequence), context);
      if (!result) return std::unexpected(std::move(result).error());
    } else {
      std::size_t extra = array.size() - first;
      if (extra != 0) return std::unexpected(invalid_length(extra, elements_in_sequence(0)));
    }
    return U(std::move(out));
  }

  // The body of an externally or adjacently tagged variant.
  template <class V, class Node>
  static Result<U> read_body(const V& variant, const Node& body, const ReadContext& context) {
    using Alternative = typename V::Type;
    if constexpr (V::form == VariantForm::unit) {
      bool unit = body.kind() == Kind::null || (context.buffered && body.kind() == Kind::object && body.size() == 0);
      if (!unit) return std::unexpected(invalid_type(body, "unit"));
      return U(Alternative{});
    } else if constexpr (V::form == VariantForm::fields) {
      if (body.kind() == Kind::object) {
        return read_variant_members(variant, detail::each_member_of(body), context);
      }
      if (body.kind() == Kind::array) return read_variant_positional(variant, body, 0, false, context);
      return std::unexpected(invalid_type(body, body_texts(variant, false).wrong_kind()));
    } else {
      auto value = Codec<Alternative>::read(body, context);
      if (!value) return std::unexpected(std::move(value).error());
      return U(std::move(*value));
    }
  }

  template <class Node>
  static Result<U> read_internal(const Node& node, const ReadContext& context) {
    const std::string_view tag = shape.options.tag;
    if (node.kind() == Kind::object) {
      std::optional<std::size_t> index;
      std::vector<std::pair<std::string_view, Node>> held;
      Result<U> failure = std::unexpected(JsonError{});
      bool failed = false;
      node.each_member([&](std::string_view name, const Node& member) {
        if (name != tag) {
          held.emplace_back(name, member);
          return true;
        }
        if (index) {
          failure = std::unexpected(duplicate_field(tag));
          failed = true;
          return false;
        }
        auto found = read_tag(member, context);
        if (!found) {
          failure = std::unexpected(std::move(found).error());
          failed = true;
          return false;
        }
        index = *found;
        return true;
      });
      if (failed) return failure;
      if (!index) return std::unexpected(missing_field(tag));
      // What stood beside the tag is read as held-back content.
      ReadContext inner{.buffered = true};
      auto each = [&held](auto&& f) {
        for (const auto& [name, member] : held) {
          if (!f(name, member)) return;
        }
      };
      Result<U> result = std::unexpected(JsonError{});
      detail::visit(shape.variants, *index, [&](const auto& variant) {
        result = read_variant_members(variant, each, inner);
      });
      return result;
    }
    if (node.kind() == Kind::array && shape.options.positional) {
      if (node.size() == 0) return std::unexpected(missing_field(tag));
      Result<std::size_t> index = std::unexpected(JsonError{});
      node.each_element([&](const Node& first) {
        index = read_tag(first, context);
        return false;
      });
      if (!index) return std::unexpected(std::move(index).error());
      Result<U> result = std::unexpected(JsonError{});
      detail::visit(shape.variants, *index, [&](const auto& variant) {
        result = read_variant_positional(variant, node, 1, true, context);
      });
      return result;
    }
    return std::unexpected(invalid_type(node, union_text("internally tagged enum ")));
  }

  template <class Node>
  static Result<U> read_external(const Node& node, const ReadContext& context) {
    if (node.kind() == Kind::string) {
      Result<U> result = std::unexpected(unknown_variant(node.string(), names));
      for (std::size_t i = 0; i < count; ++i) {
        if (names[i] != node.string()) continue;
        detail::visit(shape.variants, i, [&](const auto& variant) {
          using V = std::remove_cvref_t<decltype(variant)>;
          if constexpr (V::form == VariantForm::unit) {
            result = U(typename V::Type{});
          } else {
            result = std::unexpected(invalid_type("unit variant", body_texts(variant, false).wrong_kind()));
          }
        });
      }
      return result;
    }
    if (node.kind() == Kind::object) {
      if (node.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
      Result<U> result = std::unexpected(JsonError{});
      node.each_member([&](std::string_view name, const Node& body) {
        std::size_t index = count;
        for (std::size_t i = 0; i < count; ++i) {
          if (names[i] == name) index = i;
        }
        if (index == count) {
          result = std::unexpected(unknown_variant(name, names));
          return false;
        }
        detail::visit(shape.variants, index, [&](const auto& variant) { result = read_body(variant, body, context); });
        return false;
      });
      return result;
    }
    return std::unexpected(invalid_type(node, "string or map"));
  }

  template <class Node>
  static Result<U> read_adjacent(const Node& node, const ReadContext& context) {
    const std::string_view tag = shape.options.tag;
    const std::string_view content = shape.options.content;
    static constexpr std::array<std::string_view, 2> members{shape.options.tag, shape.options.content};
    if (node.kind() == Kind::object) {
      std::optional<std::size_t> index;
      std::optional<Node> body;
      Result<U> failure = std::unexpected(JsonError{});
      bool failed = false;
      node.each_member([&](std::string_view name, const Node& member) {
        if (name == tag) {
          if (index) {
            failure = std::unexpected(duplicate_field(tag));
          } else if (auto found = read_tag(member, context); found) {
            index = *found;
            return true;
          } else {
            failure = std::unexpected(std::move(found).error());
          }
        } else if (name == content) {
          if (!body) {
            body = member;
            return true;
          }
          failure = std::unexpected(duplicate_field(content));
        } else {
          failure = std::unexpected(unknown_field(name, members));
        }
        failed = true;
        return false;
      });
      if (failed) return failure;
      if (!index) return std::unexpected(missing_field(tag));
      return read_adjacent_body(*index, body ? &*body : nullptr);
    }
    if (node.kind() == Kind::array && shape.options.positional) {
      if (node.size() != 2) {
        return std::unexpected(invalid_length(node.size(), union_text("adjacently tagged enum ")));
      }
      std::optional<Node> first;
      std::optional<Node> second;
      node.each_element([&](const Node& element) {
        (first ? second : first) = element;
        return true;
      });
      auto index = read_tag(*first, context);
      if (!index) return std::unexpected(std::move(index).error());
      return read_adjacent_body(*index, &*second);
    }
    return std::unexpected(invalid_type(node, union_text("adjacently tagged enum ")));
  }

  // The content of an adjacently tagged union is read as a value whether it came before or after the tag,
  // so the result never depends on member order.
  template <class Node>
  static Result<U> read_adjacent_body(std::size_t index, const Node* body) {
    Result<U> result = std::unexpected(JsonError{});
    detail::visit(shape.variants, index, [&](const auto& variant) {
      using V = std::remove_cvref_t<decltype(variant)>;
      if (body == nullptr) {
        if constexpr (V::form == VariantForm::unit) {
          result = U(typename V::Type{});
        } else {
          result = std::unexpected(missing_field(shape.options.content));
        }
        return;
      }
      result = read_body(variant, *body, ReadContext{});
    });
    return result;
  }

  template <class Node>
  static Result<U> read_untagged(const Node& node, const ReadContext&) {
    ReadContext attempt{.buffered = true};
    std::optional<U> found;
    detail::for_each(shape.variants, [&](const auto& variant, auto) {
      if (found) return;
      using Alternative = typename std::remove_cvref_t<decltype(variant)>::Type;
      auto value = Codec<Alternative>::read(node, attempt);
      if (value) found.emplace(U(std::move(*value)));
    });
    if (found) return std::move(*found);
    return std::unexpected(untagged_mismatch(shape.name));
  }

  template <class Node>
  static Result<U> read(const Node& node, const ReadContext& context) {
    if constexpr (shape.options.tagging == Tagging::internal) {
      return read_internal(node, context);
    } else if constexpr (shape.options.tagging == Tagging::external) {
      return read_external(node, context);
    } else if constexpr (shape.options.tagging == Tagging::adjacent) {
      return read_adjacent(node, context);
    } else {
      return read_untagged(node, context);
    }
  }

  template <class W>
  static void write(const U& value, W& writer) {
    detail::visit(shape.variants, value.index(), [&](const auto& variant) {
      using V = std::remove_cvref_t<decltype(variant)>;
      using Alternative = typename V::Type;
      const auto& alternative = std::get<Alternative>(value);
      if constexpr (shape.options.tagging == Tagging::untagged) {
        Codec<Alternative>::write(alternative, writer);
      } else if constexpr (shape.options.tagging == Tagging::internal) {
        writer.begin_object();
        writer.key(shape.options.tag);
        writer.string(variant.name);
        if constexpr (detail::has_body_fields<V>()) {
          detail::write_fields(detail::variant_fields(variant), alternative, writer);
        }
        writer.end_object();
      } else if constexpr (shape.options.tagging == Tagging::external) {
        if constexpr (V::form == VariantForm::unit) {
          writer.string(variant.name);
        } else {
          writer.begin_object();
          writer.key(variant.name);
          write_body(variant, alternative, writer);
          writer.end_object();
        }
      } else {
        writer.begin_object();
        writer.key(shape.options.tag);
        writer.string(variant.name);
        if constexpr (V::form != VariantForm::unit) {
          writer.key(shape.options.content);
          write_body(variant, alternative, writer);
        }
        writer.end_object();
      }
    });
  }

  template <class V, class Alternative, class W>
  static void write_body(const V& variant, const Alternative& alternative, W& writer) {
    if constexpr (V::form == VariantForm::fields) {
      writer.begin_object();
      detail::write_fields(variant.fields, alternative, writer);
      writer.end_object();
    } else {
      Codec<Alternative>::write(alternative, writer);
    }
  }
};

// ----- Entry points -----

template <class T>
Result<T> from_value(const Value& value, const ReadContext& context = {}) {
  return Codec<T>::read(ValueNode(value), context);
}

// Reads one document from text. A member given twice is refused; a failure carries its position.
template <class T>
Result<T> from_text(std::string_view text, const ParseOptions& options = {}) {
  auto document = parse_document(text, options);
  if (!document) return std::unexpected(std::move(document).error());
  auto result = Codec<T>::read(DocumentNode(*document, 0), ReadContext{});
  if (!result) {
    JsonError error = std::move(result).error();
    std::size_t end = text.find_last_not_of(" \t\r\n");
    error.position = position_of(text, end == std::string_view::npos ? 0 : end);
    return std::unexpected(std::move(error));
  }
  return result;
}

template <class T>
Value to_value(const T& record) {
  ValueWriter writer;
  Codec<T>::write(record, writer);
  return writer.take();
}

template <class T, class Out>
void write_compact(const T& record, Out& out) {
  TextWriter<Out> writer(out);
  Codec<T>::write(record, writer);
}

template <class T>
std::string to_compact(const T& record) {
  std::string out;
  out.reserve(128);
  write_compact(record, out);
  return out;
}

}  // namespace norvane_domain::json::codec
