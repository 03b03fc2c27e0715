#include "norvane/domain/json/codec.hpp"

namespace norvane_domain::json::codec::detail {

std::string variant_type_name(std::string_view wire_name, const VariantTexts& texts) {
  if (!texts.type_name.empty()) return std::string(texts.type_name);
  std::string name;
  name.reserve(wire_name.size());
  bool upper = true;
  for (char c : wire_name) {
    if (c == '_' || c == '-') {
      upper = true;
      continue;
    }
    name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return name;
}

std::string BodyTexts::wrong_kind() const {
  if (union_name.empty()) return "struct " + std::string(name);
  return "struct variant " + std::string(union_name) + "::" + variant_type_name(name, variant);
}

std::string BodyTexts::too_short(std::size_t count) const {
  if (union_name.empty() || variant.short_text_counts) {
    std::string text = struct_with_elements(wrong_kind(), count);
    if (variant.plural_always && count == 1) text.append("s");
    return text;
  }
  return wrong_kind();
}

std::string BodyTexts::too_long(std::size_t count, bool buffered) const {
  if (long_in_sequence || buffered) return elements_in_sequence(count);
  return "fewer elements in array";
}

}  // namespace norvane_domain::json::codec::detail
