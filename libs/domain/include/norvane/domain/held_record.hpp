#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_domain {

// Reads and writes a record of a neighbouring subsystem that this library carries before its own model
// exists: the record is kept as the JSON it came in and written back unchanged, so nothing is lost on the
// way through. Like any record it is read from an object or an array; anything else is a type error that
// names it. `T` holds `json::Value value` and names itself in `record_name`.
template <class T>
struct HeldRecordCodec {
  template <class Node>
  static json::codec::Result<T> read(const Node& node, const json::codec::ReadContext&) {
    if (node.kind() != json::Kind::object && node.kind() != json::Kind::array) {
      return std::unexpected(json::codec::invalid_type(node, "struct " + std::string(T::record_name)));
    }
    T held;
    held.value = node.to_value();
    return held;
  }
  template <class W>
  static void write(const T& held, W& writer) {
    writer.value(held.value);
  }
};

}  // namespace norvane_domain
