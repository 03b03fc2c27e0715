#pragma once

#include <cstdint>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"

// What compute records share: their JSON form and the rules for their texts.
namespace norvane_domain::compute::common {

// Compute records travel as JSON objects only: a union is tagged by a member of its own object and has no
// array form.
using json::codec::object_tagged;

// The text rules answer 255 for a valid text and otherwise the domain validation kind of the fault, without
// telling which of their rules failed.
inline constexpr std::uint8_t valid = 255;

// The reference rule of `publication::valid_reference` (1 to 256 bytes of ASCII letters, digits, "-", ".",
// "/", ":" and "_", without "//" or ".."): 255, else 1.
std::uint8_t validate_identifier(std::string_view text);

// A canonical digest text ("sha256:" and 64 hex digits of either case) that is not the digest of empty
// content: 255, else 6.
std::uint8_t validate_evidence(std::string_view text);

// A model name as an upstream provider spells it, passed on unchanged: 1 to 512 bytes of UTF-8, no Unicode
// white space at either end and no C0 or C1 control character (nor DEL) anywhere. Allocates nothing.
bool valid_upstream_model_id(std::string_view text);

}  // namespace norvane_domain::compute::common
