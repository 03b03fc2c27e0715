/*
 * Reads JSON nodes into C++ objects and writes them back, driven by tables of names, offsets and
 * operations instead of code per type. read_record and read_union pick the form a node has, then
 * share read_members for objects and read_positional for arrays; each member's own operations read
 * its value, which may lead back here for nested types. Objects are reached through untyped
 * pointers, so a table must always be paired with the type it describes. Failures travel back as
 * values and the first one ends the read, which may leave the output partly filled.
 */
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"

// The generic reader and writer of every declared record, union, enumeration and text, driven by the
// tables NORVANE_JSON_DEFINE builds.
namespace norvane_domain::json::codec {

// Instantiates the writer for its two sinks in this source.
template class TextWriter<std::string>;
template class TextWriter<BoundedBuffer>;

namespace {

// The largest size_t, which no table position reaches.
constexpr std::size_t not_found = static_cast<std::size_t>(-1);

// The offset counts bytes from the start of the record, hence the char pointer. The result is
// valid only if `record` points to the type the field table was built for.
void* member_of(void* record, const FieldEntry& field) { return static_cast<char*>(record) + field.offset; }
const void* member_of(const void* record, const FieldEntry& field) {
  return static_cast<const char*>(record) + field.offset;
}

// The name a variant goes by in messages: its wire name in UpperCamelCase ("dependency_check_failed" is
// DependencyCheckFailed), unless the declaration names it.
std::string variant_type_name(std::string_view wire_name, const VariantTexts& texts) {
  if (!texts.type_name.empty()) return std::string(texts.type_name);
  std::string name;
  name.reserve(wire_name.size());
  // True at the start and after each separator. A character that is not a lower-case letter is
  // copied as it is but still uses up the flag, so "http_2x" becomes "Http2x".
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

// The texts a body of members uses in its messages: a plain record's, or a union variant's.
struct BodyTexts {
  std::string_view union_name;  // empty for a plain record
  std::string_view name;        // the record's name, or the variant's wire name
  VariantTexts variant{};
  bool long_in_sequence = false;  // too long is "N elements in sequence" whatever the context

  // An empty union_name is what marks a plain record, here and in too_short.
  std::string wrong_kind() const {
    if (union_name.empty()) return "struct " + std::string(name);
    return "struct variant " + std::string(union_name) + "::" + variant_type_name(name, variant);
  }
  std::string too_short(std::size_t count) const {
    // A variant names the expected number of elements only when its declaration asks for it;
    // otherwise the message is the same as for a wrong kind.
    if (union_name.empty() || variant.short_text_counts) {
      std::string text = struct_with_elements(wrong_kind(), count);
      // Some declarations want the plural even for one element, so the "s" is added to a text that
      // was built in the singular.
      if (variant.plural_always && count == 1) text.append("s");
      return text;
    }
    return wrong_kind();
  }
  std::string too_long(std::size_t count, bool buffered) const {
    // Held-back content is worded like a sequence even when the flag is not set.
    if (long_in_sequence || buffered) return elements_in_sequence(count);
    return "fewer elements in array";
  }
};

// A flattened entry never answers to a name of its own.
std::size_t index_of(std::span<const FieldEntry> fields, std::string_view name) {
  // A linear search for an exact name. The position found also numbers the field's bit in `Seen`,
  // so it must refer to the same span throughout one read.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].flattened == nullptr && fields[i].name == name) return i;
  }
  return not_found;
}

Result<void> read_field(const FieldEntry& field, void* record, const Node& node, const ReadContext& context) {
  void* member = member_of(record, field);
  // The value is stored before it is checked, so after a failed check the member still holds the
  // refused value.
  NORVANE_CODEC_TRY(field.ops->read(node, context, member));
  if (field.check != nullptr) {
    auto failure = field.ops->check(member, field.check);
    if (!failure.empty()) return std::unexpected(JsonError::custom(std::string(failure)));
  }
  return {};
}

void apply_default(const FieldEntry& field, void* record) {
  field.ops->assign_default(member_of(record, field), field.make_default);
}

using Seen = std::bitset<256>;

// After the last member: the first required member that did not occur fails; the others take none or
// their default.
Result<void> finish_members(std::span<const FieldEntry> fields, void* record, const Seen& seen) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldEntry& field = fields[i];
    // A flattened entry has no name to be seen by; read_flattened fills its members in a separate
    // pass, with their own missing-field check.
    if (field.flattened != nullptr || seen[i]) continue;
    if (field.presence == Presence::required) return std::unexpected(missing_field(field.name));
    apply_default(field, record);
  }
  return {};
}

std::vector<std::string_view> names_of(std::span<const FieldEntry> fields) {
  std::vector<std::string_view> names;
  names.reserve(fields.size());
  for (const auto& field : fields) names.push_back(field.name);
  return names;
}

// Object form: members in document order; each is read when met. `each` calls its argument with every
// (name, node) pair in order until it returns false.
template <class Each>
Result<void> read_members(std::span<const FieldEntry> fields, void* record, Unknown unknown, const Each& each,
                          const ReadContext& context) {
  // One bit per table position, so a record can have at most 256 entries; indexing a bitset does
  // not check its range.
  Seen seen;
  Result<void> result;
  each([&](std::string_view name, const Node& node) {
    std::size_t index = index_of(fields, name);
    if (index == not_found) {
      // Returning true goes on to the next member without reading the value, so its contents are
      // not judged.
      if (unknown == Unknown::skip) return true;
      result = std::unexpected(unknown_field(name, names_of(fields)));
      return false;
    }
    // A repeated member fails even when both values are equal, and before the second one is read.
    if (seen[index]) {
      result = std::unexpected(duplicate_field(name));
      return false;
    }
    seen[index] = true;
    result = read_field(fields[index], record, node, context);
    // The path is assigned, not extended, so with nested records the name of the outermost member
    // remains. Unknown and duplicate names leave the path alone.
    if (!result) result.error().path = std::string(fields[index].name);
    return result.has_value();
  });
  // Returning first lets an error found in the document win over a missing member.
  if (!result) return result;
  return finish_members(fields, record, seen);
}

// Gives a node's members the shape read_members expects. The node is captured by reference, so the
// callable must not outlive it.
auto each_member_of(const Node& node) {
  return [&node](auto&& f) { node.each_member(f); };
}

// The same shape for members that were set aside earlier, replayed in the order they were met. It
// too only refers to the vector.
auto each_held(const std::vector<std::pair<std::string_view, Node>>& held) {
  return [&held](auto&& f) {
    for (const auto& [name, member] : held) {
      if (!f(name, member)) return;
    }
  };
}

// Positional form: the members' values in declaration order from element `first` on. Each element is read
// before the length is judged; members may be missing only at the end, and only when omissible.
Result<void> read_positional(std::span<const FieldEntry> fields, void* record, const Node& array, std::size_t first,
                             const BodyTexts& texts, const ReadContext& context) {
  const std::size_t count = fields.size();
  // Unsigned, so the array must have at least `first` elements. read_record passes 0, and
  // read_internal passes 1 only after refusing an empty array.
  const std::size_t length = array.size() - first;
  Result<void> result;
  std::size_t position = 0;
  array.each_element([&](const Node& element) {
    if (position < first) {
      ++position;
      return true;
    }
    std::size_t index = position - first;
    ++position;
    // Surplus elements are not read; stopping here without an error leaves them to the length test
    // below.
    if (index >= count) return false;
    result = read_field(fields[index], record, element, context);
    return result.has_value();
  });
  if (!result) return result;
  if (length < count) {
    // With three fields and two values, only index 2 is looked at: an omissible field gets its
    // default, any other fails with that index as the reported length.
    for (std::size_t index = length; index < count; ++index) {
      if (!fields[index].omissible) return std::unexpected(invalid_length(index, texts.too_short(count)));
      apply_default(fields[index], record);
    }
    return {};
  }
  // Judged last, so a bad value within the declared fields is reported before the excess length.
  if (length > count) return std::unexpected(invalid_length(length, texts.too_long(count, context.buffered)));
  return {};
}

void write_fields(std::span<const FieldEntry> fields, const void* record, Writer& writer) {
  for (const auto& field : fields) {
    const void* member = member_of(record, field);
    // A flattened record adds its members to the object already open, without a key or braces of
    // its own.
    if (field.flattened != nullptr) {
      write_fields(field.flattened().fields, member, writer);
      continue;
    }
    // Must come before the key is written, or an omitted member would leave a key without a value.
    if (field.ops->omitted(member, field.write, field.omit_predicate)) continue;
    writer.key(field.name);
    field.ops->write(member, writer);
  }
}

// Every member name a flattening record answers to: its own and its inner record's, in declaration order.
std::vector<std::string_view> flat_names(std::span<const FieldEntry> fields) {
  std::vector<std::string_view> names;
  for (const auto& field : fields) {
    if (field.flattened != nullptr) {
      for (const auto& inner : field.flattened().fields) names.push_back(inner.name);
    } else {
      names.push_back(field.name);
    }
  }
  return names;
}

Result<void> read_flattened(std::span<const FieldEntry> fields, void* record, const Node& node,
                            const ReadContext& context) {
  // Members the outer record does not know. They can only be judged once the flattened record's
  // names have been tried.
  std::vector<std::pair<std::string_view, Node>> held;
  auto own = [&](auto&& f) {
    node.each_member([&](std::string_view name, const Node& member) {
      if (index_of(fields, name) == not_found) {
        held.emplace_back(name, member);
        return true;
      }
      return f(name, member);
    });
  };
  // `own` passes on known names only, so the refusal of unknown names cannot trigger here; it is
  // made up for after the inner pass.
  NORVANE_CODEC_TRY(read_members(fields, record, Unknown::refuse, own, context));
  for (const auto& field : fields) {
    if (field.flattened == nullptr) continue;
    const auto inner = field.flattened().fields;
    // Unknown names are skipped in this pass so that the loop after it can refuse them with a
    // message listing outer and inner names together.
    NORVANE_CODEC_TRY(read_members(inner, member_of(record, field), Unknown::skip, each_held(held), context));
    // Take an outer record with "a" and an inner one with "b", read from {"b":1,"c":3,"a":2}: "a"
    // is read first, "b" and "c" are held, "b" is read, and "c" fails here.
    for (const auto& entry : held) {
      if (index_of(inner, entry.first) == not_found) {
        return std::unexpected(unknown_field(entry.first, flat_names(fields)));
      }
    }
  }
  return {};
}

std::string_view struct_name(const RecordTable& table) {
  // A declaration may replace the name used in messages; the table's own name is the fallback.
  return table.options.struct_text.empty() ? table.name : table.options.struct_text;
}

}  // namespace

Result<void> read_record(const RecordTable& table, const Node& node, const ReadContext& context, void* out) {
  Result<void> result;
  if (table.has_flattened) {
    // A flattening record has no positional form, so an array is refused whatever the options say.
    if (node.kind() != Kind::object) {
      return std::unexpected(invalid_type(node, "struct " + std::string(struct_name(table))));
    }
    result = read_flattened(table.fields, out, node, context);
  } else if (node.kind() == Kind::object) {
    result = read_members(table.fields, out, table.options.unknown, each_member_of(node), context);
  } else if (node.kind() == Kind::array && table.options.positional) {
    // The empty union name selects the wording for a plain record.
    BodyTexts body{{}, struct_name(table), {}, false};
    result = read_positional(table.fields, out, node, 0, body, context);
  } else {
    return std::unexpected(invalid_type(node, "struct " + std::string(struct_name(table))));
  }
  if (!result) return result;
  // Runs once every member has been read or given its default, so a rule may compare members with
  // each other.
  if (table.validate != nullptr) {
    auto failure = table.validate(out);
    if (!failure.empty()) return std::unexpected(JsonError::custom(std::string(failure)));
  }
  return {};
}

void write_record(const RecordTable& table, const void* value, Writer& writer) {
  // Always the object form, even for a record that can also be read from an array.
  writer.begin_object();
  write_fields(table.fields, value, writer);
  writer.end_object();
}

// ----- Enumerations -----

Result<std::int64_t> enum_from_text(const EnumTable& table, std::string_view text) {
  // The match is exact, including case.
  for (const auto& entry : table.cases) {
    if (entry.text == text) return entry.value;
  }
  // A declared text replaces the usual message that lists the known names.
  if (!table.options.unknown_text.empty()) {
    return std::unexpected(JsonError::custom(std::string(table.options.unknown_text)));
  }
  return std::unexpected(unknown_variant(text, table.names));
}

std::string_view enum_text(const EnumTable& table, std::int64_t value) {
  // If two cases share a value, the earlier one gives the text that is written. A value outside
  // the table gives an empty view, which the caller has to expect.
  for (const auto& entry : table.cases) {
    if (entry.value == value) return entry.text;
  }
  return {};
}

Result<std::int64_t> read_enum(const EnumTable& table, const Node& node, const ReadContext& context) {
  if (node.kind() == Kind::string) return enum_from_text(table, node.string());
  if (node.kind() == Kind::object && table.options.object_form) {
    // With exactly one member, the callback below runs once, so `result` is always set by it.
    if (node.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    Result<std::int64_t> result;
    node.each_member([&](std::string_view name, const Node& inner) {
      result = enum_from_text(table, name);
      if (!result) return false;
      // The object form is {"name": null}; in held-back content an empty object counts as null
      // too.
      bool unit =
          inner.kind() == Kind::null || (context.buffered && inner.kind() == Kind::object && inner.size() == 0);
      // The name is judged first, so an unknown name is reported even when its value is wrong as
      // well.
      if (!unit) result = std::unexpected(invalid_type(inner, "unit"));
      return false;
    });
    return result;
  }
  std::string_view expected = table.options.expected_text;
  if (expected.empty()) expected = table.options.object_form ? "string or map" : "a string";
  return std::unexpected(invalid_type(node, expected));
}

// ----- Texts -----

Result<void> read_text(const TextTable& table, const Node& node, void* out) {
  // No conversion from other kinds: a number is refused, not turned into text.
  if (node.kind() != Kind::string) return std::unexpected(invalid_type(node, "a string"));
  table.make(node.string(), out);
  return {};
}

// ----- Unions -----

namespace {

// Reads one union value into `out`, which must already hold a constructed union. A variant's
// emplace makes it the active alternative and answers the address its members are read into.
struct UnionReader {
  const UnionTable& table;
  void* out;

  std::size_t count() const { return table.variants.size(); }
  std::string union_text(std::string_view kind) const { return std::string(kind) + std::string(table.name); }

  // A data variant's members: declared with the union, or, for a payload, the payload record's own.
  static bool has_body_fields(const VariantEntry& variant) {
    return variant.form == VariantForm::fields || variant.payload_record != nullptr;
  }
  // Call only when has_body_fields holds: a payload without a record has no payload_record to
  // call.
  static std::span<const FieldEntry> body_fields(const VariantEntry& variant) {
    if (variant.form == VariantForm::fields) return variant.fields;
    return variant.payload_record().fields;
  }
  BodyTexts body_texts(const VariantEntry& variant, bool long_in_sequence) const {
    return BodyTexts{table.name, variant.name, variant.texts, long_in_sequence};
  }

  // The variant a tag names: its wire name, or (where integers are allowed) its position.
  Result<std::size_t> read_tag(const Node& node, const ReadContext& context) const {
    if (node.kind() == Kind::string) {
      // Names and variants run in parallel, so the position found in one is used to index the
      // other.
      for (std::size_t i = 0; i < count(); ++i) {
        if (table.names[i] == node.string()) return i;
      }
      return std::unexpected(unknown_variant(node.string(), table.names));
    }
    if (node.kind() == Kind::unsigned_integer && (context.buffered || table.options.integer_tags)) {
      // Positions count from 0: with three variants, 2 names the last and 3 is out of range.
      if (node.unsigned_integer() < count()) return static_cast<std::size_t>(node.unsigned_integer());
      return std::unexpected(variant_index_out_of_range(node.unsigned_integer(), count()));
    }
    return std::unexpected(invalid_type(node, "variant identifier"));
  }

  // The members of a data variant, from (name, node) pairs.
  template <class Each>
  Result<void> read_variant_members(const VariantEntry& variant, const Each& each, const ReadContext& context) const {
    // Has to come before the members, which need a live alternative to be read into. If one of
    // them fails, the union stays on this variant, partly filled.
    void* alternative = variant.emplace(out);
    // A variant without body fields looks at none of the pairs, so extra members beside its tag
    // are not reported.
    if (!has_body_fields(variant)) return {};
    return read_members(body_fields(variant), alternative, variant.texts.unknown, each, context);
  }

  Result<void> read_variant_positional(const VariantEntry& variant, const Node& array, std::size_t first,
                                       bool long_in_sequence, const ReadContext& context) const {
    void* alternative = variant.emplace(out);
    if (has_body_fields(variant)) {
      return read_positional(body_fields(variant), alternative, array, first, body_texts(variant, long_in_sequence),
                             context);
    }
    // A variant without members allows nothing behind the elements already used.
    std::size_t extra = array.size() - first;
    if (extra != 0) return std::unexpected(invalid_length(extra, elements_in_sequence(0)));
    return {};
  }

  // The body of an externally or adjacently tagged variant.
  Result<void> read_body(const VariantEntry& variant, const Node& body, const ReadContext& context) const {
    switch (variant.form) {
      case VariantForm::unit: {
        bool unit =
            body.kind() == Kind::null || (context.buffered && body.kind() == Kind::object && body.size() == 0);
        if (!unit) return std::unexpected(invalid_type(body, "unit"));
        // The body is checked first, so a wrong one leaves the union as it was.
        variant.emplace(out);
        return {};
      }
      case VariantForm::fields:
        if (body.kind() == Kind::object) return read_variant_members(variant, each_member_of(body), context);
        if (body.kind() == Kind::array) return read_variant_positional(variant, body, 0, false, context);
        return std::unexpected(invalid_type(body, body_texts(variant, false).wrong_kind()));
      case VariantForm::payload:
        break;
    }
    // Payloads go to the reader of their own type, which accepts whatever forms that type has.
    return variant.ops->read(body, context, variant.emplace(out));
  }

  Result<void> read_internal(const Node& node, const ReadContext& context) const {
    const std::string_view tag = table.options.tag;
    if (node.kind() == Kind::object) {
      std::optional<std::size_t> index;
      // The tag may stand anywhere in the object, so members are collected until the variant, and
      // with it their types, is known.
      std::vector<std::pair<std::string_view, Node>> held;
      Result<void> failure;
      node.each_member([&](std::string_view name, const Node& member) {
        if (name != tag) {
          held.emplace_back(name, member);
          return true;
        }
        if (index) {
          failure = std::unexpected(duplicate_field(tag));
          return false;
        }
        auto found = read_tag(member, context);
        if (!found) {
          failure = std::unexpected(std::move(found).error());
          return false;
        }
        index = *found;
        return true;
      });
      if (!failure) return failure;
      // Only known after the whole object has been walked; a bad or repeated tag has already ended
      // the walk.
      if (!index) return std::unexpected(missing_field(tag));
      // What stood beside the tag is read as held-back content.
      return read_variant_members(table.variants[*index], each_held(held), ReadContext{.buffered = true});
    }
    if (node.kind() == Kind::array && table.options.positional) {
      // The first element is the tag, so an empty array is a missing tag, not a wrong length. This
      // also ensures the one element skipped later exists.
      if (node.size() == 0) return std::unexpected(missing_field(tag));
      // Starts as an error, which the callback replaces; it returns false to stop after the first
      // element.
      Result<std::size_t> index = std::unexpected(JsonError{});
      node.each_element([&](const Node& first) {
        index = read_tag(first, context);
        return false;
      });
      if (!index) return std::unexpected(std::move(index).error());
      // As in the object form, the members after the tag are read as held-back content.
      return read_variant_positional(table.variants[*index], node, 1, true, ReadContext{.buffered = true});
    }
    return std::unexpected(invalid_type(node, union_text("internally tagged enum ")));
  }

  // A unit variant is a bare string and a data variant an object with one member, its name leading
  // to its body: "a" or {"b": {...}}.
  Result<void> read_external(const Node& node, const ReadContext& context) const {
    if (node.kind() == Kind::string) {
      for (std::size_t i = 0; i < count(); ++i) {
        const VariantEntry& variant = table.variants[i];
        if (table.names[i] != node.string()) continue;
        // A data variant cannot be given by name alone, as its members would have no values.
        if (variant.form != VariantForm::unit) {
          return std::unexpected(invalid_type("unit variant", body_texts(variant, false).wrong_kind()));
        }
        variant.emplace(out);
        return {};
      }
      return std::unexpected(unknown_variant(node.string(), table.names));
    }
    if (node.kind() == Kind::object) {
      if (node.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
      Result<void> result = std::unexpected(JsonError{});
      node.each_member([&](std::string_view name, const Node& body) {
        std::size_t index = not_found;
        for (std::size_t i = 0; i < count(); ++i) {
          if (table.names[i] == name) index = i;
        }
        if (index == not_found) {
          result = std::unexpected(unknown_variant(name, table.names));
          return false;
        }
        // A unit variant written as {"a": null} is normally accepted through read_body; this
        // option leaves only the bare string.
        if (table.options.unit_names_only && table.variants[index].form == VariantForm::unit) {
          result = std::unexpected(invalid_type("newtype variant", "unit variant"));
          return false;
        }
        result = read_body(table.variants[index], body, context);
        return false;
      });
      return result;
    }
    return std::unexpected(invalid_type(node, "string or map"));
  }

  Result<void> read_adjacent(const Node& node, const ReadContext& context) const {
    const std::string_view tag = table.options.tag;
    const std::string_view content = table.options.content;
    if (node.kind() == Kind::object) {
      const std::array<std::string_view, 2> members{tag, content};
      std::optional<std::size_t> index;
      // The content may come before the tag, when its type is still unknown, so the node is kept
      // until the walk ends.
      std::optional<Node> body;
      Result<void> failure;
      node.each_member([&](std::string_view name, const Node& member) {
        if (name == tag) {
          if (index) {
            failure = std::unexpected(duplicate_field(tag));
          } else if (auto found = read_tag(member, context); found) {
            index = *found;
            return true;
          } else {
            failure = std::unexpected(std::move(found).error());
          }
        } else if (name == content) {
          if (!body) {
            body = member;
            return true;
          }
          failure = std::unexpected(duplicate_field(content));
        } else {
          failure = std::unexpected(unknown_field(name, members));
        }
        // Reached only with `failure` set, since each accepted member has returned true above.
        return false;
      });
      if (!failure) return failure;
      if (!index) return std::unexpected(missing_field(tag));
      // A null pointer means the content member is absent, which is not the same as a content
      // member holding null.
      return read_adjacent_body(*index, body ? &*body : nullptr);
    }
    if (node.kind() == Kind::array && table.options.positional) {
      // Both elements are required, for a unit variant too, whose second element must then read as
      // unit.
      if (node.size() != 2) {
        return std::unexpected(invalid_length(node.size(), union_text("adjacently tagged enum ")));
      }
      std::optional<Node> first;
      std::optional<Node> second;
      node.each_element([&](const Node& element) {
        (first ? second : first) = element;
        return true;
      });
      auto index = read_tag(*first, context);
      if (!index) return std::unexpected(std::move(index).error());
      return read_adjacent_body(*index, &*second);
    }
    return std::unexpected(invalid_type(node, union_text("adjacently tagged enum ")));
  }

  // The content of an adjacently tagged union is read as a value whether it came before or after the tag,
  // so the result never depends on member order.
  Result<void> read_adjacent_body(std::size_t index, const Node* body) const {
    const VariantEntry& variant = table.variants[index];
    if (body == nullptr) {
      // A unit variant needs no content, which matches how write_union leaves it out.
      if (variant.form == VariantForm::unit) {
        variant.emplace(out);
        return {};
      }
      // With this option absent content is read as null. A variant with declared fields still
      // fails then, as null is neither an object nor an array.
      if (!table.options.missing_content_as_null) return std::unexpected(missing_field(table.options.content));
      static const Value null_content;
      return read_body(variant, Node(null_content), ReadContext{});
    }
    return read_body(variant, *body, ReadContext{});
  }

  Result<void> read_untagged(const Node& node) const {
    const ReadContext attempt{.buffered = true};
    // The first variant that reads wins, so table order decides between variants that accept the
    // same input. Each attempt replaces the one before and its error is dropped; if none fits,
    // `out` is left on the last one tried.
    for (const auto& variant : table.variants) {
      if (variant.ops->read(node, attempt, variant.emplace(out))) return {};
    }
    return std::unexpected(untagged_mismatch(table.name));
  }
};

void write_body(const VariantEntry& variant, const void* alternative, Writer& writer) {
  // Declared fields have no type with operations of its own, so the braces are written here; a
  // payload writes itself whole.
  if (variant.form == VariantForm::fields) {
    writer.begin_object();
    write_fields(variant.fields, alternative, writer);
    writer.end_object();
    return;
  }
  variant.ops->write(alternative, writer);
}

}  // namespace

Result<void> read_union(const UnionTable& table, const Node& node, const ReadContext& context, void* out) {
  UnionReader reader{table, out};
  switch (table.options.tagging) {
    case Tagging::internal:
      return reader.read_internal(node, context);
    case Tagging::external:
      return reader.read_external(node, context);
    case Tagging::adjacent:
      return reader.read_adjacent(node, context);
    case Tagging::untagged:
      return reader.read_untagged(node);
  }
  // Reached only if the option holds none of the four values above.
  return reader.read_untagged(node);
}

void write_union(const UnionTable& table, const void* value, Writer& writer) {
  // The active alternative gives the position in the table, so variants must be listed in the
  // order index() counts them.
  const VariantEntry& variant = table.variants[table.index(value)];
  const void* alternative = variant.get(value);
  switch (table.options.tagging) {
    case Tagging::untagged:
      return variant.ops->write(alternative, writer);
    case Tagging::internal:
      writer.begin_object();
      writer.key(table.options.tag);
      writer.string(variant.name);
      // The members follow the tag in the same object, so a payload record is written field by
      // field here instead of through its own writer, which would open a second object.
      if (UnionReader::has_body_fields(variant)) write_fields(UnionReader::body_fields(variant), alternative, writer);
      return writer.end_object();
    case Tagging::external:
      // Mirrors read_external: the bare name for a unit variant, a one-member object for the
      // others.
      if (variant.form == VariantForm::unit) return writer.string(variant.name);
      writer.begin_object();
      writer.key(variant.name);
      write_body(variant, alternative, writer);
      return writer.end_object();
    case Tagging::adjacent:
      writer.begin_object();
      writer.key(table.options.tag);
      writer.string(variant.name);
      // A unit variant is written as its tag alone, with no content member.
      if (variant.form != VariantForm::unit) {
        writer.key(table.options.content);
        write_body(variant, alternative, writer);
      }
      return writer.end_object();
  }
}

TextPosition end_position(std::string_view text) {
  // Looks for the last character that is not JSON white space: in "{}" followed by a newline that
  // is index 1. Text of nothing but white space gives the position of index 0.
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return position_of(text, end == std::string_view::npos ? 0 : end);
}

}  // namespace norvane_domain::json::codec
