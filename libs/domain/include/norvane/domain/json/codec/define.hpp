#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "norvane/domain/json/codec.hpp"

// Generates the code of declared types. A module's source file includes this header and names each type
// its headers declare once, inside the type's namespace:
//   namespace norvane_domain::example {
//   NORVANE_JSON_DEFINE(LimitsV1);
//   NORVANE_JSON_DEFINE(RouteV1);
//   }  // namespace norvane_domain::example
// Every other file that reads or writes the type links to what this line generates; a type without its
// line fails to link.
namespace norvane_domain::json::codec::detail {

template <class M>
struct MemberOpsOf {
  static Result<void> read(const Node& node, const ReadContext& context, void* member) {
    auto value = Codec<M>::read(node, context);
    if (!value) return std::unexpected(std::move(value).error());
    *static_cast<M*>(member) = std::move(*value);
    return {};
  }
  static void write(const void* member, Writer& writer) { Codec<M>::write(*static_cast<const M*>(member), writer); }
  static void assign_default(void* member, ErasedFunction make) {
    M& target = *static_cast<M*>(member);
    if constexpr (is_optional<M>) {
      target.reset();
    } else if (make != nullptr) {
      target = reinterpret_cast<M (*)()>(make)();
    } else {
      target = M{};
    }
  }
  static bool omitted(const void* member, WritePolicy policy, ErasedFunction predicate) {
    const M& value = *static_cast<const M*>(member);
    switch (policy) {
      case WritePolicy::omit_none:
        if constexpr (is_optional<M>) return !value.has_value();
        return false;
      case WritePolicy::omit_empty:
        if constexpr (requires { value.empty(); }) return value.empty();
        return false;
      case WritePolicy::omit_false:
        if constexpr (std::is_same_v<M, bool>) return !value;
        return false;
      case WritePolicy::omit_when:
        return reinterpret_cast<bool (*)(const M&)>(predicate)(value);
      case WritePolicy::unspecified:
      case WritePolicy::always:
        return false;
    }
    return false;
  }
  static std::string_view check(const void* member, ErasedFunction run) {
    return reinterpret_cast<std::string_view (*)(const M&)>(run)(*static_cast<const M*>(member));
  }
  static constexpr MemberOps ops{&read, &write, &assign_default, &omitted, &check};
};

template <class T>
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
inline constexpr auto shape_of = norvane_json_shape(std::type_identity<T>{});

template <class T>
constexpr int category() {
  return ShapeCategory<std::remove_cvref_t<decltype(shape_of<T>)>>::value;
}

template <class T>
constexpr bool is_declared_record() {
  if constexpr (requires { norvane_json_shape(std::type_identity<T>{}); }) {
    return category<T>() == 1;
  } else {
    return false;
  }
}

template <class Tuple, class F, std::size_t... I>
constexpr void for_each_index(const Tuple& tuple, F&& f, std::index_sequence<I...>) {
  (f(std::get<I>(tuple), std::integral_constant<std::size_t, I>{}), ...);
}
template <class Tuple, class F>
constexpr void for_each(const Tuple& tuple, F&& f) {
  for_each_index(tuple, std::forward<F>(f), std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class F>
concept FlattenedField = requires { F::flattened; };

template <class Fields>
constexpr bool declaration_is_complete(const Fields& fields) {
  bool complete = true;
  for_each(fields, [&](const auto& field, auto) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (!FlattenedField<F>) {
      // Digests depend on whether a none is written as null or left out: every optional member says which.
      if (is_optional<typename F::Type> && field.write == WritePolicy::unspecified) complete = false;
    }
  });
  return complete;
}

// One member's entry; `offset` is where the member lies within the object the table reads. Built from
// the rules alone, so one function serves every member of a type.
template <class M>
void put_entry(FieldEntry& entry, const FieldRules<M>& field, std::size_t offset) {
  entry.name = field.name;
  entry.offset = offset;
  entry.presence = field.presence;
  entry.write = field.write;
  entry.omissible = field.omissible;
  entry.ops = &MemberOpsOf<M>::ops;
  entry.make_default = reinterpret_cast<ErasedFunction>(field.make_default);
  entry.omit_predicate = reinterpret_cast<ErasedFunction>(field.omit_predicate);
  entry.check = reinterpret_cast<ErasedFunction>(field.check);
}

template <class T, class M>
void put_entry(FieldEntry& entry, const Flattened<T, M>&, std::size_t offset) {
  entry.offset = offset;
  entry.flattened = &table_of<M>;
}

// The offset of a member within Holder, taken from a value-initialized Holder.
template <class Holder, class Pointer>
std::size_t offset_in(const Holder& probe, Pointer pointer) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*pointer)) -
                                  reinterpret_cast<const char*>(&probe));
}

// Fills the entries of a body of members, the declaration read at compile time: one small function per
// member, and one per member type, so that what a record costs to compile grows slowly with its members.
template <class Holder, const auto& fields, std::size_t I, std::size_t N>
void put_member(const Holder& probe, std::array<FieldEntry, N>& entries) {
  constexpr const auto& field = std::get<I>(fields);
  put_entry(entries[I], field, offset_in(probe, field.pointer));
}

template <class Holder, const auto& fields, std::size_t N, std::size_t... I>
void fill_fields(std::array<FieldEntry, N>& entries, std::array<std::string_view, N>& names,
                 std::index_sequence<I...>) {
  static_assert(N <= 256, "a record has at most 256 members");
  [[maybe_unused]] const Holder probe{};
  (put_member<Holder, fields, I>(probe, entries), ...);
  // The names are kept apart as well, for the messages that list them.
  for (std::size_t i = 0; i < N; ++i) names[i] = entries[i].name;
}

template <class Fields>
constexpr bool has_flattened() {
  bool found = false;
  for_each(Fields{}, [&](const auto& field, auto) {
    if constexpr (FlattenedField<std::remove_cvref_t<decltype(field)>>) found = true;
  });
  return found;
}

template <class T, int Category = category<T>()>
struct Definition;

template <class T>
struct Definition<T, 1> {
  static constexpr auto& shape = shape_of<T>;
  using Fields = std::remove_cvref_t<decltype(shape.fields)>;
  static constexpr std::size_t count = std::tuple_size_v<Fields>;
  static_assert(declaration_is_complete(shape.fields),
                "every optional member must say whether a none is written as null or left out");
  static constexpr bool flattened = has_flattened<Fields>();

  std::array<FieldEntry, count> fields{};
  std::array<std::string_view, count> names{};
  RecordTable table;

  Definition() {
    fill_fields<T, shape.fields>(fields, names, std::make_index_sequence<count>{});
    table.name = shape.name;
    table.options = shape.options;
    table.fields = fields;
    table.names = names;
    table.has_flattened = flattened;
    if (shape.validate != nullptr) {
      table.validate = [](const void* record) { return shape.validate(*static_cast<const T*>(record)); };
    }
  }
};

template <class E>
struct Definition<E, 2> {
  static constexpr auto& shape = shape_of<E>;
  static constexpr std::size_t count = shape.cases.size();

  std::array<EnumEntry, count> cases{};
  std::array<std::string_view, count> names{};
  EnumTable table;

  Definition() {
    for (std::size_t i = 0; i < count; ++i) {
      cases[i] = EnumEntry{static_cast<std::int64_t>(shape.cases[i].value), shape.cases[i].text};
      names[i] = shape.cases[i].text;
    }
    table.name = shape.name;
    table.options = shape.options;
    table.cases = cases;
    table.names = names;
    table.load = [](const void* value) { return static_cast<std::int64_t>(*static_cast<const E*>(value)); };
    table.store = [](void* value, std::int64_t number) { *static_cast<E*>(value) = static_cast<E>(number); };
  }
};

template <class T>
struct Definition<T, 4> {
  static constexpr auto& shape = shape_of<T>;
  TextTable table{
      [](const void* value) { return shape.text(*static_cast<const T*>(value)); },
      [](std::string_view text, void* value) { *static_cast<T*>(value) = shape.make(text); },
  };
};

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);

template <class U>
using VariantBase = decltype(variant_base(std::declval<const U&>()));

template <class U, std::size_t I, const auto& variant, std::size_t N>
void fill_variant(VariantEntry& entry, std::array<FieldEntry, N>& fields, std::array<std::string_view, N>& names) {
  using V = std::remove_cvref_t<decltype(variant)>;
  using Alternative = typename V::Type;
  static_assert(std::is_same_v<Alternative, std::variant_alternative_t<I, VariantBase<U>>>,
                "a union's variants are declared in the order of its alternatives");
  entry.name = variant.name;
  entry.form = V::form;
  entry.texts = variant.texts;
  entry.emplace = [](void* value) -> void* {
    return &static_cast<VariantBase<U>*>(static_cast<U*>(value))->template emplace<I>();
  };
  entry.get = [](const void* value) -> const void* {
    return &std::get<I>(*static_cast<const VariantBase<U>*>(static_cast<const U*>(value)));
  };
  if constexpr (V::form == VariantForm::fields) {
    fill_fields<Alternative, variant.fields>(fields, names, std::make_index_sequence<V::size>{});
    entry.fields = std::span<const FieldEntry>(fields.data(), V::size);
  } else if constexpr (V::form == VariantForm::payload) {
    entry.ops = &MemberOpsOf<Alternative>::ops;
    if constexpr (is_declared_record<Alternative>()) entry.payload_record = &table_of<Alternative>;
  }
}

// A union's fields: the variants' own members, each variant's in a table of its own.
template <class V>
struct VariantFields {
  std::array<FieldEntry, V::size> fields{};
  std::array<std::string_view, V::size> names{};
};

template <class U>
struct Definition<U, 3> {
  static constexpr auto& shape = shape_of<U>;
  using Variants = std::remove_cvref_t<decltype(shape.variants)>;
  static constexpr std::size_t count = shape.size;

  static constexpr bool complete = [] {
    bool ok = true;
    for_each(shape.variants, [&](const auto& variant, auto) {
      if constexpr (std::remove_cvref_t<decltype(variant)>::form == VariantForm::fields) {
        ok = ok && declaration_is_complete(variant.fields);
      }
    });
    return ok;
  }();
  static_assert(complete, "every optional member must say whether a none is written as null or left out");

  template <class>
  struct FieldStore;
  template <class... V>
  struct FieldStore<std::tuple<V...>> {
    using type = std::tuple<VariantFields<V>...>;
  };

  typename FieldStore<Variants>::type variant_fields{};
  std::array<VariantEntry, count> variants{};
  std::array<std::string_view, count> names{};
  UnionTable table;

  template <std::size_t... I>
  void fill(std::index_sequence<I...>) {
    (fill_variant<U, I, std::get<I>(shape.variants)>(variants[I], std::get<I>(variant_fields).fields,
                                                     std::get<I>(variant_fields).names),
     ...);
    ((names[I] = variants[I].name), ...);
  }

  Definition() {
    fill(std::make_index_sequence<count>{});
    table.name = shape.name;
    table.options = shape.options;
    table.variants = variants;
    table.names = names;
    table.index = [](const void* value) { return static_cast<const VariantBase<U>*>(static_cast<const U*>(value))->index(); };
  }
};

}  // namespace norvane_domain::json::codec::detail

#define NORVANE_JSON_DEFINE(Type)                                                                          \
  decltype(norvane_json_codec(std::type_identity<Type>{})) norvane_json_codec(std::type_identity<Type>) { \
    static const ::norvane_domain::json::codec::detail::Definition<Type> definition;                     \
    return definition.table;                                                                              \
  }                                                                                                       \
  static_assert(true)
