#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/secret_memory.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_domain::json {

// Limits of one parse. Depth counts nested arrays and objects, the outermost value at level 1: with
// max_depth 127 a document of 127 levels reads and one of 128 fails. Each entry point chooses its own.
struct ParseOptions {
  std::size_t max_depth = 128;
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
};

inline constexpr std::size_t control_frame_depth = 127;
inline constexpr std::size_t default_depth = 128;

// Strict RFC 8259 text into a collapsed value tree: a repeated member name keeps one entry, at the position
// of its first occurrence, holding the value of its last. Only white space (space, tab, LF, CR) may
// surround the value. Failures carry their position.
std::expected<Value, JsonError> parse(std::string_view text, const ParseOptions& options = {});

// A parsed text that keeps every member occurrence in document order, so that record readers can refuse a
// repeated member. Nodes are stored in document order; a node's subtree ends at `end`. The text of its
// strings and keys may be a secret the page or a peer sent: their storage is zeroed whenever it is released.
class Document {
 public:
  struct Node {
    struct Text {
      std::uint32_t begin;
      std::uint32_t size;
    };
    Kind kind = Kind::null;
    bool repeats = false;         // an object some member name of which occurs more than once
    std::uint32_t end = 0;        // index one past the last node of this subtree
    std::uint32_t key_begin = 0;  // member name, when the node is an object member's value
    std::uint32_t key_size = 0;
    // What the kind holds; a container's count takes every occurrence of a member.
    union {
      std::uint64_t unsigned_integer = 0;
      std::int64_t negative_integer;
      double floating;
      bool boolean;
      Text string;
      std::uint32_t count;  // elements or members
    };
  };

  const Node& node(std::uint32_t index) const { return nodes_[index]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
  std::string_view key(const Node& node) const { return text(node.key_begin, node.key_size); }
  std::string_view string(const Node& node) const { return text(node.string.begin, node.string.size); }

  // The members of the object at `index` as its collapsed value tree holds them: each name once, at the
  // position of its first occurrence, with the node of its last. For an object without repeats, every member.
  std::vector<std::uint32_t> collapsed_members(std::uint32_t index) const;

  // Whether some node is a double, or an object with a repeated member name: when neither, no subtree
  // holds one.
  bool holds_floating_or_repeats() const { return floating_or_repeats_; }

  // The subtree at `index` as a collapsed value tree, held in `storage`.
  Value to_value(std::uint32_t index = 0, const boost::json::storage_ptr& storage = {}) const;

 private:
  friend class DocumentBuilder;
  // An empty text still points somewhere: a document of empty strings has no storage at all.
  std::string_view text(std::uint32_t begin, std::uint32_t size) const {
    return size == 0 ? std::string_view("") : std::string_view(strings_.data() + begin, size);
  }
  std::vector<Node> nodes_;
  std::vector<char, WipingAllocator<char>> strings_;
  bool floating_or_repeats_ = false;
};

std::expected<Document, JsonError> parse_document(std::string_view text, const ParseOptions& options = {});

}  // namespace norvane_domain::json
