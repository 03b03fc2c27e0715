#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <string_view>

namespace norvane_domain::json {

// The JSON value tree of the whole system. Objects keep members in insertion or document order. A number
// is held as an unsigned 64-bit integer, a signed 64-bit integer (only below zero) or a finite double; a
// tree built by hand may hold a non-negative int64, which every function here treats as the unsigned
// integer of the same value.
using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;
using String = boost::json::string;

// The kinds the record codec tells apart. Integers are split by sign, not by storage.
enum class Kind : std::uint8_t { null, boolean, unsigned_integer, negative_integer, floating, string, array, object };

Kind kind_of(const Value& value) noexcept;

// Structural equality: an integer never equals a float (1 is not 1.0); objects compare their members by
// name, whatever their order; arrays compare element by element.
bool equal(const Value& a, const Value& b) noexcept;

}  // namespace norvane_domain::json
