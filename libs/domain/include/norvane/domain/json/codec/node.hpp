#pragma once

#include <cstdint>
#include <string_view>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"

// The input record readers walk: a member or element of a collapsed value tree, or of a parsed text that
// keeps repeated members so that a reader can refuse them. One type for both, so that every reader is
// compiled once.
namespace norvane_domain::json::codec {

// How a read is being made. A buffered read is one over content that an enclosing union held back, or a
// copy kept for several attempts: a few of its rules are looser, and its too-long text differs.
struct ReadContext {
  bool buffered = false;
};

class Node {
 public:
  explicit Node(const Value& value) : value_(&value) {}
  Node(const Document& document, std::uint32_t index)
      : document_(&document), node_(&document.node(index)), index_(index) {}

  // The subtree at `index` read as its collapsed value tree would be, without building it: of a member
  // name given twice, the first position with the last value.
  static Node collapsed(const Document& document, std::uint32_t index) {
    Node node(document, index);
    node.collapse_ = true;
    return node;
  }

  // The parsed text the node stands in, and its place there; null for a node of a value tree.
  const Document* document() const { return document_; }
  std::uint32_t index() const { return index_; }

  Kind kind() const { return document_ != nullptr ? node_->kind : kind_of(*value_); }
  bool boolean() const { return document_ != nullptr ? node_->boolean : value_->get_bool(); }
  std::uint64_t unsigned_integer() const {
    if (document_ != nullptr) return node_->unsigned_integer;
    return value_->is_uint64() ? value_->get_uint64() : static_cast<std::uint64_t>(value_->get_int64());
  }
  std::int64_t negative_integer() const {
    return document_ != nullptr ? node_->negative_integer : value_->get_int64();
  }
  double floating() const { return document_ != nullptr ? node_->floating : value_->get_double(); }
  std::string_view string() const {
    if (document_ != nullptr) return document_->string(*node_);
    return value_->get_string();
  }
  std::size_t size() const {
    if (document_ != nullptr) {
      if (collapse_ && node_->repeats) return document_->collapsed_members(index_).size();
      return node_->count;
    }
    return value_->is_array() ? value_->get_array().size() : value_->get_object().size();
  }
  Value to_value() const { return document_ != nullptr ? document_->to_value(index_) : *value_; }

  // Calls f(Node) for each element in order until f returns false; returns whether all ran.
  template <class F>
  bool each_element(F&& f) const {
    if (document_ != nullptr) {
      for (std::uint32_t child = index_ + 1; child < node_->end; child = document_->node(child).end) {
        if (!f(child_at(child))) return false;
      }
      return true;
    }
    for (const auto& element : value_->get_array()) {
      if (!f(Node(element))) return false;
    }
    return true;
  }
  // Calls f(name, Node) for each member in order until f returns false.
  template <class F>
  bool each_member(F&& f) const {
    if (document_ != nullptr) {
      if (collapse_ && node_->repeats) {
        for (std::uint32_t child : document_->collapsed_members(index_)) {
          if (!f(document_->key(document_->node(child)), child_at(child))) return false;
        }
        return true;
      }
      for (std::uint32_t child = index_ + 1; child < node_->end; child = document_->node(child).end) {
        if (!f(document_->key(document_->node(child)), child_at(child))) return false;
      }
      return true;
    }
    for (const auto& member : value_->get_object()) {
      if (!f(std::string_view(member.key()), Node(member.value()))) return false;
    }
    return true;
  }

 private:
  Node child_at(std::uint32_t index) const {
    Node child(*document_, index);
    child.collapse_ = collapse_;
    return child;
  }

  const Value* value_ = nullptr;
  const Document* document_ = nullptr;
  const Document::Node* node_ = nullptr;
  std::uint32_t index_ = 0;
  bool collapse_ = false;
};

}  // namespace norvane_domain::json::codec
