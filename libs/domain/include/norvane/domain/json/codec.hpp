#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/codec/errors.hpp"
#include "norvane/domain/json/codec/node.hpp"
#include "norvane/domain/json/codec/writer.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"

// The record codec: every record, enumeration and union declared once (declare.hpp) is read from a value
// tree or from text and written to a value tree or compact text.
//
// Cost is part of the design. A declaration's code is generated once, where its module's source says
// NORVANE_JSON_DEFINE (codec/define.hpp): a table of its members, each with the offset of the member and
// the reader and writer of the member's type. The loops over those tables (members in any order, repeats,
// unknown members, defaults, the positional form, the four taggings of unions) are compiled once, in the
// codec's own source, for every record of the program. What a caller expands here is a call.
//
// Entry points:
//   from_value<T>(value)        a collapsed tree (reply data, command arguments); messages carry no position
//   from_text<T>(text, limits)  one document or line, repeated members refused; messages carry a position
//   from_parsed<T>(document, text)    the same, over a document parse_document gave
//   from_collapsed<T>(document, index)  a parsed subtree read as from_value reads its collapsed tree
//   to_value(record)            the record as a value tree
//   write_compact(record, out)  compact text appended to `out` (a string, or a bounded or zeroizing buffer)
//   to_compact(record)          compact text
namespace norvane_domain::json::codec {

template <class T>
using Result = std::expected<T, JsonError>;

template <class T>
struct Codec;

#define NORVANE_CODEC_TRY(expression)                                  \
  do {                                                                 \
    auto norvane_codec_result_ = (expression);                         \
    if (!norvane_codec_result_) return norvane_codec_result_;          \
  } while (false)

// ----- Tables -----

// A function pointer kept in a table whatever its type; cast back to its own type before the call.
using ErasedFunction = void (*)();

// What the generic code does with a member of one type. One per member type in a program.
struct MemberOps {
  Result<void> (*read)(const Node& node, const ReadContext& context, void* member);
  void (*write)(const void* member, Writer& writer);
  // The member's default: none for an optional, make() when given, else a value-initialized one.
  void (*assign_default)(void* member, ErasedFunction make);
  bool (*omitted)(const void* member, WritePolicy policy, ErasedFunction predicate);
  std::string_view (*check)(const void* member, ErasedFunction check);
};

struct FieldEntry {
  std::string_view name;
  Presence presence = Presence::required;
  WritePolicy write = WritePolicy::unspecified;
  bool omissible = false;
  std::size_t offset = 0;
  const MemberOps* ops = nullptr;
  ErasedFunction make_default = nullptr;
  ErasedFunction omit_predicate = nullptr;
  ErasedFunction check = nullptr;
  // A flattened member: the table of the record whose members stand in the enclosing object.
  const RecordTable& (*flattened)() = nullptr;
};

struct RecordTable {
  std::string_view name;
  RecordOptions options;
  std::span<const FieldEntry> fields;
  std::span<const std::string_view> names;  // every entry's name, in declaration order
  bool has_flattened = false;
  std::string_view (*validate)(const void* record) = nullptr;
};

struct EnumEntry {
  std::int64_t value;
  std::string_view text;
};

struct EnumTable {
  std::string_view name;
  EnumOptions options;
  std::span<const EnumEntry> cases;
  std::span<const std::string_view> names;
  std::int64_t (*load)(const void* value);
  void (*store)(void* value, std::int64_t number);
};

struct TextTable {
  std::string_view (*text)(const void* value);
  void (*make)(std::string_view text, void* value);
};

struct VariantEntry {
  std::string_view name;
  VariantForm form = VariantForm::unit;
  VariantTexts texts{};
  std::span<const FieldEntry> fields;                  // a data variant's own members
  const RecordTable& (*payload_record)() = nullptr;   // a payload that is a declared record
  void* (*emplace)(void* union_value) = nullptr;       // holds a value-initialized alternative; its address
  const void* (*get)(const void* union_value) = nullptr;
  const MemberOps* ops = nullptr;                      // the alternative read and written whole
};

struct UnionTable {
  std::string_view name;
  UnionOptions options;
  std::span<const VariantEntry> variants;
  std::span<const std::string_view> names;
  std::size_t (*index)(const void* union_value);
};

// The generic code, compiled once. `out` is a value-initialized object of the table's type.
Result<void> read_record(const RecordTable& table, const Node& node, const ReadContext& context, void* out);
void write_record(const RecordTable& table, const void* value, Writer& writer);
Result<void> read_union(const UnionTable& table, const Node& node, const ReadContext& context, void* out);
void write_union(const UnionTable& table, const void* value, Writer& writer);
Result<std::int64_t> enum_from_text(const EnumTable& table, std::string_view text);
Result<std::int64_t> read_enum(const EnumTable& table, const Node& node, const ReadContext& context);
std::string_view enum_text(const EnumTable& table, std::int64_t value);
Result<void> read_text(const TextTable& table, const Node& node, void* out);

// ----- Scalars -----

template <>
struct Codec<bool> {
  static Result<bool> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::boolean) return node.boolean();
    return std::unexpected(invalid_type(node, "a boolean"));
  }
  static void write(bool value, Writer& writer) {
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
  static void write(T value, Writer& writer) {
    if constexpr (std::is_unsigned_v<T>) {
      writer.unsigned_integer(value);
    } else {
      writer.integer(value);
    }
  }
};

template <>
struct Codec<double> {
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
  static void write(double value, Writer& writer) {
    writer.floating(value);
  }
};

template <>
struct Codec<std::string> {
  static Result<std::string> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::string) return std::string(node.string());
    return std::unexpected(invalid_type(node, "a string"));
  }
  static void write(const std::string& value, Writer& writer) {
    writer.string(value);
  }
};

// Any JSON value, kept as read (collapsed) and written back unchanged.
template <>
struct Codec<Value> {
  static Result<Value> read(const Node& node, const ReadContext&) {
    return node.to_value();
  }
  static void write(const Value& value, Writer& writer) {
    writer.value(value);
  }
};

// Only null: the null alternative of an untagged union.
template <>
struct Codec<std::monostate> {
  static Result<std::monostate> read(const Node& node, const ReadContext&) {
    if (node.kind() == Kind::null) return std::monostate{};
    return std::unexpected(invalid_type(node, "unit"));
  }
  static void write(std::monostate, Writer& writer) {
    writer.null();
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Result<std::optional<T>> read(const Node& node, const ReadContext& context) {
    if (node.kind() == Kind::null) return std::optional<T>();
    auto value = Codec<T>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    return std::optional<T>(std::move(*value));
  }
  static void write(const std::optional<T>& value, Writer& writer) {
    if (!value) return writer.null();
    Codec<T>::write(*value, writer);
  }
};

// A value kept behind its own allocation and copied whole: a union's alternative that would otherwise make
// every value of the union as large, or a large member most holders leave small. Read and written as the
// value itself.
template <class T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

  friend bool operator==(const Boxed& left, const Boxed& right) { return *left.value_ == *right.value_; }

 private:
  // Null only in a moved-from box, which is only assigned to or destroyed.
  std::unique_ptr<T> value_;
};

template <class T>
struct Codec<Boxed<T>> {
  static Result<Boxed<T>> read(const Node& node, const ReadContext& context) {
    auto value = Codec<T>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    return Boxed<T>(std::move(*value));
  }
  static void write(const Boxed<T>& value, Writer& writer) { Codec<T>::write(*value, writer); }
};

// ----- Containers -----

template <class T, class Container, class Add>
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
  static Result<std::vector<T>> read(const Node& node, const ReadContext& context) {
    return read_sequence<T, std::vector<T>>(node, context, [](auto& list, T&& value) {
      list.push_back(std::move(value));
    });
  }
  static void write(const std::vector<T>& list, Writer& writer) {
    writer.begin_array();
    for (const auto& element : list) Codec<T>::write(element, writer);
    writer.end_array();
  }
};

// A set is read from an array; repeats collapse and it is written in ascending order (texts by bytes,
// enumerations in declaration order, integers numerically).
template <class T>
struct Codec<std::set<T>> {
  static Result<std::set<T>> read(const Node& node, const ReadContext& context) {
    return read_sequence<T, std::set<T>>(node, context, [](auto& set, T&& value) { set.insert(std::move(value)); });
  }
  static void write(const std::set<T>& set, Writer& writer) {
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
  static void write(const std::map<K, T>& map, Writer& writer) {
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
  static void write(const std::tuple<T...>& tuple, Writer& writer) {
    writer.begin_array();
    std::apply(
        [&](const auto&... element) { (Codec<std::remove_cvref_t<decltype(element)>>::write(element, writer), ...); },
        tuple);
    writer.end_array();
  }
};

// ----- Declared types -----

template <class T>
concept Declared = requires { norvane_json_codec(std::type_identity<T>{}); };

template <class T>
using TableOf = std::remove_cvref_t<decltype(norvane_json_codec(std::type_identity<T>{}))>;

template <class T>
const TableOf<T>& table_of() {
  return norvane_json_codec(std::type_identity<T>{});
}

template <class T>
concept DeclaredRecord = Declared<T> && std::is_same_v<TableOf<T>, RecordTable>;
template <class T>
concept DeclaredUnion = Declared<T> && std::is_same_v<TableOf<T>, UnionTable>;
template <class T>
concept DeclaredEnum = Declared<T> && std::is_same_v<TableOf<T>, EnumTable>;
template <class T>
concept DeclaredText = Declared<T> && std::is_same_v<TableOf<T>, TextTable>;

template <DeclaredRecord T>
struct Codec<T> {
  static Result<T> read(const Node& node, const ReadContext& context) {
    T out{};
    auto read = read_record(table_of<T>(), node, context, &out);
    if (!read) return std::unexpected(std::move(read).error());
    return out;
  }
  static void write(const T& value, Writer& writer) { write_record(table_of<T>(), &value, writer); }
};

template <DeclaredUnion U>
struct Codec<U> {
  static Result<U> read(const Node& node, const ReadContext& context) {
    U out{};
    auto read = read_union(table_of<U>(), node, context, &out);
    if (!read) return std::unexpected(std::move(read).error());
    return out;
  }
  static void write(const U& value, Writer& writer) { write_union(table_of<U>(), &value, writer); }
  // The variants' wire names, in the variants' order.
  static std::span<const std::string_view> names() { return table_of<U>().names; }
};

template <DeclaredEnum E>
struct Codec<E> {
  static Result<E> from_text(std::string_view text) {
    auto number = enum_from_text(table_of<E>(), text);
    if (!number) return std::unexpected(std::move(number).error());
    return static_cast<E>(*number);
  }
  static std::string_view text(E value) { return enum_text(table_of<E>(), static_cast<std::int64_t>(value)); }
  // The texts, in the declaration's order.
  static std::span<const std::string_view> names() { return table_of<E>().names; }

  static Result<E> read(const Node& node, const ReadContext& context) {
    auto number = read_enum(table_of<E>(), node, context);
    if (!number) return std::unexpected(std::move(number).error());
    return static_cast<E>(*number);
  }
  static void write(E value, Writer& writer) { writer.string(text(value)); }
};

template <DeclaredText T>
struct Codec<T> {
  static Result<T> read(const Node& node, const ReadContext&) {
    T out{};
    auto read = read_text(table_of<T>(), node, &out);
    if (!read) return std::unexpected(std::move(read).error());
    return out;
  }
  static void write(const T& value, Writer& writer) { writer.string(table_of<T>().text(&value)); }
};

template <DeclaredEnum E>
struct MapKey<E> {
  static Result<E> read(std::string_view name) { return Codec<E>::from_text(name); }
  static std::string_view text(E key) { return Codec<E>::text(key); }
};

template <DeclaredText T>
struct MapKey<T> {
  static Result<T> read(std::string_view name) {
    T out{};
    table_of<T>().make(name, &out);
    return out;
  }
  static std::string_view text(const T& key) { return table_of<T>().text(&key); }
};

// ----- Entry points -----

template <class T>
Result<T> from_value(const Value& value, const ReadContext& context = {}) {
  return Codec<T>::read(Node(value), context);
}

// Where a failed text read is reported: the last byte of the document that is not white space.
TextPosition end_position(std::string_view text);

// Reads a document already parsed from `text`, as from_text does.
template <class T>
Result<T> from_parsed(const Document& document, std::string_view text) {
  auto result = Codec<T>::read(Node(document, 0), ReadContext{});
  if (!result) {
    JsonError error = std::move(result).error();
    error.position = end_position(text);
    return std::unexpected(std::move(error));
  }
  return result;
}

// Reads one document from text. A member given twice is refused; a failure carries its position.
template <class T>
Result<T> from_text(std::string_view text, const ParseOptions& options = {}) {
  auto document = parse_document(text, options);
  if (!document) return std::unexpected(std::move(document).error());
  return from_parsed<T>(*document, text);
}

// Reads the subtree at `index` exactly as from_value reads its collapsed tree (a repeated member keeps its
// first position and its last value; messages carry no position), without building that tree.
template <class T>
Result<T> from_collapsed(const Document& document, std::uint32_t index) {
  return Codec<T>::read(Node::collapsed(document, index), ReadContext{});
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
