#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_application_api {

namespace json = norvane_domain::json;

// Which JSON types a held record accepts: records whose own rules allow the positional form take an array
// as well as an object.
enum class HeldForm : unsigned char { object, object_or_array };

// A record of a later subsystem that the protocol carries before that record's own model exists: it is kept
// as the JSON it came in and written back unchanged, so nothing is lost on the way through. A held record
// derives from this and names itself and its accepted form:
//   struct WorkerSettingsV1 : HeldRecord {
//     static constexpr std::string_view record_name = "WorkerSettingsV1";
//     static constexpr HeldForm form = HeldForm::object_or_array;
//   };
struct HeldRecord {
  json::Value value = json::Object();
  friend bool operator==(const HeldRecord& a, const HeldRecord& b) { return json::equal(a.value, b.value); }
};

template <class T>
concept HeldRecordType = std::derived_from<T, HeldRecord> && requires {
  { T::record_name } -> std::convertible_to<std::string_view>;
  { T::form } -> std::convertible_to<HeldForm>;
};

}  // namespace norvane_application_api

namespace norvane_domain::json::codec {

// A JSON type the record does not accept is a type error that names the record.
template <norvane_application_api::HeldRecordType T>
struct Codec<T> {
  template <class Node>
  static Result<T> read(const Node& node, const ReadContext&) {
    const bool accepted =
        node.kind() == Kind::object ||
        (T::form == norvane_application_api::HeldForm::object_or_array && node.kind() == Kind::array);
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

// Declares a held record in the current namespace: NORVANE_HELD_RECORD(WorkerSettingsV1, object_or_array);
#define NORVANE_HELD_RECORD(Type, Form)                                                                    \
  struct Type : ::norvane_application_api::HeldRecord {                                                    \
    static constexpr std::string_view record_name = #Type;                                                 \
    static constexpr ::norvane_application_api::HeldForm form = ::norvane_application_api::HeldForm::Form; \
  }
