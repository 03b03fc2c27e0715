#include "norvane/domain/compute/release_facts.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::release_facts {

NORVANE_JSON_DEFINE(NativeReasoningRenderConventionV1);

}  // namespace norvane_domain::compute::release_facts

namespace norvane_domain::json::codec {

using compute::release_facts::NativeReasoningRenderConventionV1;

Result<NativeReasoningRenderConventionV1> Codec<NativeReasoningRenderConventionV1>::from_text(
    std::string_view text) {
  auto number = enum_from_text(table_of<Convention>(), text);
  if (!number) return std::unexpected(std::move(number).error());
  return static_cast<Convention>(*number);
}

std::string_view Codec<NativeReasoningRenderConventionV1>::text(Convention value) {
  return enum_text(table_of<Convention>(), static_cast<std::int64_t>(value));
}

std::span<const std::string_view> Codec<NativeReasoningRenderConventionV1>::names() {
  return table_of<Convention>().names;
}

Result<NativeReasoningRenderConventionV1> Codec<NativeReasoningRenderConventionV1>::read(const Node& node,
                                                                                         const ReadContext&) {
  // The enumeration reader takes `{}` under the key in a buffered read only; this one takes it always. The
  // checks and their order (entries, key, value) stay the enumeration reader's.
  auto number = read_enum(table_of<Convention>(), node, ReadContext{.buffered = true});
  if (!number) return std::unexpected(std::move(number).error());
  return static_cast<Convention>(*number);
}

void Codec<NativeReasoningRenderConventionV1>::write(Convention value, Writer& writer) {
  writer.string(text(value));
}

}  // namespace norvane_domain::json::codec
