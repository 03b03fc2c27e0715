#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// A record of a subsystem whose model is not built yet, carried as the JSON it came in and written back
// unchanged, so nothing is lost on the way through. It derives from HeldRecord and names itself and the JSON
// types it accepts; any other type is a type error that names it:
//   NORVANE_HELD_RECORD(WorkerSettingsV1, object_or_array);
// or, to add members of its own (a `build` that checks it, say):
//   struct StoredPlanV1 : json::codec::HeldRecord {
//     static constexpr std::string_view record_name = "StoredPlanV1";
//     static constexpr json::codec::HeldForm form = json::codec::HeldForm::object_or_array;
//   };
namespace norvane_domain::json::codec {

// Records whose own rules allow the positional form take an array as well as an object.
enum class HeldForm : unsigned char { object, object_or_array };

struct HeldRecord {
  Value value = Object();
  friend bool operator==(const HeldRecord& a, const HeldRecord& b) { return equal(a.value, b.value); }
};

template <class T>
concept HeldRecordType = std::derived_from<T, HeldRecord> && requires {
  { T::record_name } -> std::convertible_to<std::string_view>;
  { T::form } -> std::convertible_to<HeldForm>;
};

template <HeldRecordType T>
struct Codec<T> {
  template <class Node>
  static Result<T> read(const Node& node, const ReadContext&) {
    const bool accepted =
        node.kind() == Kind::object || (T::form == HeldForm::object_or_array && node.kind() == Kind::array);
    if (!accepted) return std::unexpected(invalid_type(node, "struct " + std::string(T::record_name)));
    T held;
    held.value = node.to_value();
    return held;
  }
  template <class W>
  static void write(const T& held, W& writer) {
    writer.value(held.value);
  }
};

}  // namespace norvane_domain::json::codec

#define NORVANE_HELD_RECORD(Type, Form)                                                                        \
  struct Type : ::norvane_domain::json::codec::HeldRecord {                                                    \
    static constexpr std::string_view record_name = #Type;                                                     \
    static constexpr ::norvane_domain::json::codec::HeldForm form = ::norvane_domain::json::codec::HeldForm::Form; \
  }
