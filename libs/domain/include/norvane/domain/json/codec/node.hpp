#pragma once

#include <cstdint>
#include <string_view>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"

// The two inputs record readers walk: a collapsed value tree, and a parsed text that keeps repeated members
// so that a reader can refuse them. Both offer the same small interface, so each reader is written once.
namespace norvane_domain::json::codec {

// How a read is being made. A buffered read is one over content that an enclosing union held back, or a
// copy kept for several attempts: a few of its rules are looser, and its too-long text differs.
struct ReadContext {
  bool buffered = false;
};

class ValueNode {
 public:
  static constexpr bool keeps_repeats = false;

  explicit ValueNode(const Value& value) : value_(&value) {}

  Kind kind() const { return kind_of(*value_); }
  bool boolean() const { return value_->get_bool(); }
  std::uint64_t unsigned_integer() const {
    return value_->is_uint64() ? value_->get_uint64() : static_cast<std::uint64_t>(value_->get_int64());
  }
  std::int64_t negative_integer() const { return value_->get_int64(); }
  double floating() const { return value_->get_double(); }
  std::string_view string() const { return value_->get_string(); }
  std::size_t size() const {
    return value_->is_array() ? value_->get_array().size() : value_->get_object().size();
  }
  Value to_value() const { return *value_; }

  // Calls f(ValueNode) for each element in order until f returns false; returns whether all ran.
  template <class F>
  bool each_element(F&& f) const {
    for (const auto& element : value_->get_array()) {
      if (!f(ValueNode(element))) return false;
    }
    return true;
  }
  // Calls f(name, ValueNode) for each member in order until f returns false.
  template <class F>
  bool each_member(F&& f) const {
    for (const auto& member : value_->get_object()) {
      if (!f(std::string_view(member.key()), ValueNode(member.value()))) return false;
    }
    return true;
  }

 private:
  const Value* value_;
};

class DocumentNode {
 public:
  static constexpr bool keeps_repeats = true;

  DocumentNode(const Document& document, std::uint32_t index)
      : document_(&document), node_(&document.node(index)), index_(index) {}

  Kind kind() const { return node_->kind; }
  bool boolean() const { return node_->boolean; }
  std::uint64_t unsigned_integer() const { return node_->number.unsigned_integer; }
  std::int64_t negative_integer() const { return node_->number.negative_integer; }
  double floating() const { return node_->number.floating; }
  std::string_view string() const { return document_->string(*node_); }
  std::size_t size() const { return node_->count; }
  Value to_value() const { return document_->to_value(index_); }

  template <class F>
  bool each_element(F&& f) const {
    for (std::uint32_t child = index_ + 1; child < node_->end; child = document_->node(child).end) {
      if (!f(DocumentNode(*document_, child))) return false;
    }
    return true;
  }
  template <class F>
  bool each_member(F&& f) const {
    for (std::uint32_t child = index_ + 1; child < node_->end; child = document_->node(child).end) {
      if (!f(document_->key(document_->node(child)), DocumentNode(*document_, child))) return false;
    }
    return true;
  }

 private:
  const Document* document_;
  const Document::Node* node_;
  std::uint32_t index_;
};

}  // namespace norvane_domain::json::codec
