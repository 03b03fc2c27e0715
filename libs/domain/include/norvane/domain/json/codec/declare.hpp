#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// The vocabulary of record, enumeration and union declarations. A type is declared once, next to it, with
// one of the NORVANE_JSON_* macros below, and its code is generated once, by one NORVANE_JSON_DEFINE line
// in a source file of its module (codec/define.hpp). See libs/domain/README.md for a worked example of
// each kind.
namespace norvane_domain::json::codec {

// What a declaration's code is reached through: a table that the generic reader and writer (compiled
// once, in the codec's own source) walk. Built by NORVANE_JSON_DEFINE.
struct RecordTable;
struct EnumTable;
struct UnionTable;
struct TextTable;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional = IsOptional<T>::value;

// ----- Records -----

// How a member is read when it is absent, null or missing from the end of the positional form.
enum class Presence : unsigned char {
  required,   // absent: missing field; null: the member type's own type error
  optional,   // std::optional member: absent or null is none
  defaulted,  // absent, or missing at the end of an array: the default; null is refused
};

// When a member is written.
enum class WritePolicy : unsigned char {
  unspecified,  // only for non-optional members, where it means always
  always,       // written; an optional none is written as null
  omit_none,    // an optional none is left out
  omit_empty,   // an empty list, set or map is left out
  omit_false,   // false is left out
  omit_when,    // left out when the member's predicate says so
};

// What a member's declaration says, apart from where the member lies: the same for every record that has
// a member of type M, so that the code built from it is shared.
template <class M>
struct FieldRules {
  using Type = M;

  std::string_view name;
  Presence presence = is_optional<M> ? Presence::optional : Presence::required;
  WritePolicy write = WritePolicy::unspecified;
  bool omissible = false;
  M (*make_default)() = nullptr;
  bool (*omit_predicate)(const M&) = nullptr;
  // A check run when the member has been read; a non-empty text fails the read with exactly that text.
  std::string_view (*check)(const M&) = nullptr;
};

template <class T, class M>
struct Field : FieldRules<M> {
  using Record = T;

  M T::*pointer = nullptr;

  // Absent (or missing at the end of an array) takes the default: a value-initialized member, or make().
  // For an optional member this only makes it omissible at the end of the positional form.
  constexpr Field or_default(M (*make)() = nullptr) const {
    Field copy = *this;
    if (!is_optional<M>) copy.presence = Presence::defaulted;
    copy.make_default = make;
    copy.omissible = true;
    return copy;
  }
  // May be missing at the end of the positional form (a member its writer leaves out when none).
  constexpr Field omissible_at_end() const {
    Field copy = *this;
    copy.omissible = true;
    return copy;
  }
  constexpr Field write_null() const { return with(WritePolicy::always); }
  constexpr Field omit_none() const { return with(WritePolicy::omit_none); }
  constexpr Field omit_empty() const { return with(WritePolicy::omit_empty); }
  constexpr Field omit_false() const { return with(WritePolicy::omit_false); }
  constexpr Field omit_when(bool (*predicate)(const M&)) const {
    Field copy = with(WritePolicy::omit_when);
    copy.omit_predicate = predicate;
    return copy;
  }
  constexpr Field checked(std::string_view (*run)(const M&)) const {
    Field copy = *this;
    copy.check = run;
    return copy;
  }

 private:
  constexpr Field with(WritePolicy policy) const {
    Field copy = *this;
    copy.write = policy;
    return copy;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*pointer) {
  Field<T, M> declared{};
  declared.name = name;
  declared.pointer = pointer;
  return declared;
}

// A record whose members stand directly in the enclosing record's object. The enclosing record is read
// from an object only: its own members are read when met, the others are held back and read afterwards
// as the inner record, and an entry neither took fails as unknown.
template <class T, class M>
struct Flattened {
  using Record = T;
  using Type = M;
  static constexpr bool flattened = true;
  M T::*pointer;
  std::string_view name{};
};

template <class T, class M>
constexpr Flattened<T, M> flatten(M T::*pointer) {
  return Flattened<T, M>{pointer};
}

template <class F>
concept FlattenedField = requires { F::flattened; };

enum class Unknown : unsigned char { refuse, skip };

struct RecordOptions {
  Unknown unknown = Unknown::refuse;
  bool positional = true;          // the array form is accepted
  std::string_view struct_text{};  // replaces "struct Name" in messages, where a record names itself apart
  // A check of the whole record once read; a non-empty text fails the read with exactly that text.
};

inline constexpr RecordOptions strict{};
inline constexpr RecordOptions lenient{.unknown = Unknown::skip};
inline constexpr RecordOptions object_only{.positional = false};

template <class T, class... Fields>
struct RecordShape {
  static constexpr std::size_t size = sizeof...(Fields);
  std::string_view name;
  RecordOptions options;
  std::tuple<Fields...> fields;
  std::string_view (*validate)(const T&) = nullptr;

  constexpr RecordShape validated(std::string_view (*run)(const T&)) const {
    RecordShape copy = *this;
    copy.validate = run;
    return copy;
  }
};

template <class T, class... Fields>
constexpr RecordShape<T, Fields...> record(std::string_view name, RecordOptions options, Fields... fields) {
  return RecordShape<T, Fields...>{name, options, std::tuple<Fields...>(fields...)};
}

// ----- Enumerations without data -----

struct EnumOptions {
  bool object_form = true;              // {"value": null} is read as "value"
  std::string_view unknown_text{};      // replaces the unknown-variant message for any other string
  std::string_view expected_text{};     // replaces the expectation of the invalid-type message
};

inline constexpr EnumOptions strings_only{.object_form = false};

template <class E>
struct EnumCase {
  E value;
  std::string_view text;
};

template <class E, std::size_t N>
struct EnumShape {
  std::string_view name;
  EnumOptions options;
  std::array<EnumCase<E>, N> cases;
};

template <class E, std::size_t N>
constexpr EnumShape<E, N> enumeration(std::string_view name, EnumOptions options, std::array<EnumCase<E>, N> cases) {
  return EnumShape<E, N>{name, options, cases};
}

// ----- Unions -----

enum class Tagging : unsigned char { internal, adjacent, external, untagged };

enum class VariantForm : unsigned char {
  unit,     // no data
  fields,   // members declared in the union's declaration
  payload,  // the alternative is written and read by its own declaration
};

struct VariantTexts {
  std::string_view type_name{};   // the variant's name in messages; derived from the wire name when empty
  bool short_text_counts = true;  // "struct variant U::V with N elements", or without the count
  bool plural_always = false;     // "with 1 elements"
  Unknown unknown = Unknown::refuse;  // members of a data variant that are not its own
};

template <class V, VariantForm Form, class... Fields>
struct VariantShape {
  using Type = V;
  static constexpr VariantForm form = Form;
  static constexpr std::size_t size = sizeof...(Fields);
  std::string_view name;
  std::tuple<Fields...> fields;
  VariantTexts texts{};

  constexpr VariantShape with_texts(VariantTexts replacement) const {
    VariantShape copy = *this;
    copy.texts = replacement;
    return copy;
  }
};

template <class V>
constexpr VariantShape<V, VariantForm::unit> unit(std::string_view name) {
  return {name, {}};
}
template <class V, class... Fields>
constexpr VariantShape<V, VariantForm::fields, Fields...> fields(std::string_view name, Fields... members) {
  return {name, std::tuple<Fields...>(members...)};
}
template <class V>
constexpr VariantShape<V, VariantForm::payload> payload(std::string_view name) {
  return {name, {}};
}
// An alternative of an untagged union.
template <class V>
constexpr VariantShape<V, VariantForm::payload> alternative() {
  return {{}, {}};
}

struct UnionOptions {
  Tagging tagging = Tagging::internal;
  std::string_view tag{};      // internal and adjacent
  std::string_view content{};  // adjacent
  bool positional = true;      // internal: [tag, members...]; adjacent: [tag, content]
  bool integer_tags = false;   // the variant's position is taken for its name on every read, not only buffered
  // external: a unit variant is read from its name alone; an object naming it is refused, null body or not.
  bool unit_names_only = false;
  // adjacent: a data variant whose content member is missing is read as if the content were null, so that a
  // variant over an optional value takes none. Off, a missing content is a missing field.
  bool missing_content_as_null = false;
};

inline constexpr UnionOptions internally_tagged(std::string_view tag) { return {Tagging::internal, tag, {}}; }
inline constexpr UnionOptions adjacently_tagged(std::string_view tag, std::string_view content) {
  return {Tagging::adjacent, tag, content};
}
// Tagged by a member that may stand anywhere in the object, and with no array form.
inline constexpr UnionOptions object_tagged(std::string_view tag) {
  return {Tagging::internal, tag, {}, false};
}
inline constexpr UnionOptions externally_tagged{Tagging::external};
// Externally tagged, with every unit variant read from its name only: only a data variant is an object.
inline constexpr UnionOptions externally_tagged_names_only{.tagging = Tagging::external, .unit_names_only = true};
inline constexpr UnionOptions untagged{Tagging::untagged};

template <class U, class... Variants>
struct UnionShape {
  static constexpr std::size_t size = sizeof...(Variants);
  std::string_view name;
  UnionOptions options;
  std::tuple<Variants...> variants;
};

template <class U, class... Variants>
constexpr UnionShape<U, Variants...> union_of(std::string_view name, UnionOptions options, Variants... variants) {
  return UnionShape<U, Variants...>{name, options, std::tuple<Variants...>(variants...)};
}

// ----- Texts held in another type -----

// A type written as a JSON string and read from any string, unchecked: identifiers and digests whose own
// rules apply only where code calls their parse.
template <class T>
struct TextShape {
  std::string_view (*text)(const T&);
  T (*make)(std::string_view);
};

template <class T>
constexpr TextShape<T> text(std::string_view (*get)(const T&), T (*make)(std::string_view)) {
  return TextShape<T>{get, make};
}

template <class Shape>
struct TableFor;
template <class T, class... F>
struct TableFor<RecordShape<T, F...>> {
  using type = RecordTable;
};
template <class E, std::size_t N>
struct TableFor<EnumShape<E, N>> {
  using type = EnumTable;
};
template <class U, class... V>
struct TableFor<UnionShape<U, V...>> {
  using type = UnionTable;
};
template <class T>
struct TableFor<TextShape<T>> {
  using type = TextTable;
};

}  // namespace norvane_domain::json::codec

// Declares how a type travels as JSON. Put it in the type's own namespace, right after the type:
//   NORVANE_JSON_RECORD(SchemaVersion, "SchemaVersion", json::codec::lenient,
//                       json::codec::field("major", &SchemaVersion::major), ...);
// and, in one source file of the module, inside the same namespace: NORVANE_JSON_DEFINE(SchemaVersion);
#define NORVANE_JSON_RECORD(Type, Name, Options, ...)                                              \
  template <class NorvaneShaped = Type>                                                            \
  [[maybe_unused]] constexpr auto norvane_json_shape(std::type_identity<Type>) {                   \
    return ::norvane_domain::json::codec::record<NorvaneShaped>(Name, Options __VA_OPT__(, ) __VA_ARGS__);  \
  }                                                                                                \
  const ::norvane_domain::json::codec::RecordTable& norvane_json_codec(std::type_identity<Type>)

#define NORVANE_JSON_ENUM(Type, Name, Options, ...)                                                  \
  template <class NorvaneShaped = Type>                                                              \
  [[maybe_unused]] constexpr auto norvane_json_shape(std::type_identity<Type>) {                     \
    using Case = ::norvane_domain::json::codec::EnumCase<NorvaneShaped>;                             \
    return ::norvane_domain::json::codec::enumeration<NorvaneShaped>(Name, Options,                  \
                                                                     std::to_array<Case>({__VA_ARGS__})); \
  }                                                                                                  \
  const ::norvane_domain::json::codec::EnumTable& norvane_json_codec(std::type_identity<Type>)

#define NORVANE_JSON_UNION(Type, Name, Options, ...)                                     \
  template <class NorvaneShaped = Type>                                                  \
  [[maybe_unused]] constexpr auto norvane_json_shape(std::type_identity<Type>) {         \
    return ::norvane_domain::json::codec::union_of<NorvaneShaped>(Name, Options, __VA_ARGS__); \
  }                                                                                      \
  const ::norvane_domain::json::codec::UnionTable& norvane_json_codec(std::type_identity<Type>)

// Any declaration built by hand (a record with a whole-record check, say).
#define NORVANE_JSON_SHAPE(Type, ...)                                                                    \
  [[maybe_unused]] constexpr auto norvane_json_shape(std::type_identity<Type>) {                         \
    return __VA_ARGS__;                                                                                  \
  }                                                                                                      \
  const typename ::norvane_domain::json::codec::TableFor<decltype(norvane_json_shape(                   \
      std::type_identity<Type>{}))>::type& norvane_json_codec(std::type_identity<Type>)
