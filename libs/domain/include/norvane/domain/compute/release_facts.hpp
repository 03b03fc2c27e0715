#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "norvane/domain/json/codec.hpp"

// Facts the catalogue publishes about how a model release is driven.
namespace norvane_domain::compute::release_facts {

namespace codec = json::codec;

// The convention in which a model's native reasoning is rendered.
enum class NativeReasoningRenderConventionV1 : std::uint8_t {
  claude_adaptive_effort_messages,
  zhipu_thinking_chat,
};
NORVANE_JSON_ENUM(NativeReasoningRenderConventionV1, "NativeReasoningRenderConventionV1",
                  codec::EnumOptions{},
                  {NativeReasoningRenderConventionV1::claude_adaptive_effort_messages,
                   "claude_adaptive_effort_messages"},
                  {NativeReasoningRenderConventionV1::zhipu_thinking_chat, "zhipu_thinking_chat"});

}  // namespace norvane_domain::compute::release_facts

namespace norvane_domain::json::codec {

// Read like any enumeration (the name, or an object with the name as its one key), except that the value
// under the key may be `{}` as well as null in every read, not only in content held back by an enclosing
// union. Written as the name.
template <>
struct Codec<compute::release_facts::NativeReasoningRenderConventionV1> {
  using Convention = compute::release_facts::NativeReasoningRenderConventionV1;

  static Result<Convention> from_text(std::string_view text);
  static std::string_view text(Convention value);
  static std::span<const std::string_view> names();
  static Result<Convention> read(const Node& node, const ReadContext& context);
  static void write(Convention value, Writer& writer);
};

}  // namespace norvane_domain::json::codec
