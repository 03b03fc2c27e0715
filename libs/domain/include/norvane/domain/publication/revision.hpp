/*
 * Wraps a revision number in an ordered type of its own and gives it a codec that hands the work
 * to the plain 64-bit one, so revision 7 is written as 7, not as an object.
 */
#pragma once

#include <compare>
#include <cstdint>

#include "norvane/domain/json/codec.hpp"

namespace norvane_domain::publication {

// The revision of the gateway's publication. Travels as the bare number.
struct GatewayPublicationRevision {
  std::uint64_t value = 0;
  friend auto operator<=>(const GatewayPublicationRevision&, const GatewayPublicationRevision&) = default;
};

}  // namespace norvane_domain::publication

// Placed outside the publication namespace because a specialization must be declared in a
// namespace that encloses its template.
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::publication::GatewayPublicationRevision> {
  template <class Node>
  static Result<publication::GatewayPublicationRevision> read(const Node& node, const ReadContext& context) {
    auto number = Codec<std::uint64_t>::read(node, context);
    // The integer codec's error is passed on unchanged.
    if (!number) return std::unexpected(std::move(number).error());
    return publication::GatewayPublicationRevision{*number};
  }
  template <class W>
  static void write(const publication::GatewayPublicationRevision& revision, W& writer) {
    writer.unsigned_integer(revision.value);
  }
};
